/*
 * Adapts the common server configuration to the small interface the extension manager reads, with
 * an adapter that holds no state and forwards each call. The adapter serves only when the module
 * context hands down no configuration.
 */
#include "hostui/extmgr/ExtServerConfig.h"

#include "core/base/KWModuleContext.h"
#include "hostui/serverconfig/CommonServerConfig.h"

namespace {

struct PushedServerConfig final : IExtServerConfig {
  void GetRedPoint(DWORD* show, DWORD* id, CKWStringW* text) override {
    // The DWORD passes through a bool both ways, so a value the configuration leaves alone keeps
    // its meaning but not its number: 5 comes back as 1.
    bool shown = show && *show != 0;
    CCommonServerConfig::GetInstance().GetRedPoint(show ? &shown : nullptr, id, text);
    if (show) *show = shown ? 1 : 0;
  }
  void IncClickedCount(DWORD id) override { CCommonServerConfig::GetInstance().IncClickedCount(id); }
  void IncShowedCount(DWORD id) override { CCommonServerConfig::GetInstance().IncShowedCount(id); }
  bool GetMainMenuToolItem(CKWStringW* url) override {
    bool show = false;
    CCommonServerConfig::GetInstance().GetMainMenuToolItem(&show, url);
    return show;
  }
};

}  // namespace

// Looked up anew on each call. The caller does not own the result and must not delete it.
IExtServerConfig* ExtServerConfig() {
  if (IExtServerConfig* handed = CKWModuleContext::Service<IExtServerConfig>()) return handed;
  return &CKWModuleContext::Singleton<PushedServerConfig>();
}
