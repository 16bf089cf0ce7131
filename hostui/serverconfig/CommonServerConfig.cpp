/*
 * Reads the XML configuration pushed by the server into a data tree and answers questions about
 * single elements of it. Load fills the tree, Follow walks down to an element, and the getters
 * turn its text attributes into flags, ids and strings. The status-bar tip and the red point also
 * depend on the stored click and show counters, so their answer can change while the tree stays
 * the same.
 */
#include "hostui/serverconfig/CommonServerConfig.h"

#include <cstdlib>
#include <string>

#include "client/services/IKWServerConfigService.h"
#include "client/services/KWXmlConvert.h"
#include "client/shell/KWRegistry.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/LogLevels.h"
#include "hostui/serverconfig/PushCounters.h"

namespace {

constexpr size_t kInstallDirBufferBytes = 520;

// The host's text-to-integer reading: leading digits, 0 when there are none.
DWORD ToNumber(const CKWStringW& text) {
  // "12abc" gives 12 and "abc" gives 0, so a missing or unreadable flag reads as off and such a
  // limit as 0.
  const std::string s = text.ToUtf8();
  return static_cast<DWORD>(std::strtol(s.c_str(), nullptr, 10));
}

// Child elements are kept as arrays under their name, and only the first one is used. A null tree,
// a missing name or an empty array gives null.
CKWComPtr<IKWData> FirstChild(IKWData* tree, const char* name) {
  CKWComPtr<IKWArray> list;
  CKWComPtr<IKWData> first;
  if (tree && SUCCEEDED(tree->GetArray(name, &list)) && list && list->GetCount() > 0) list->GetData(0, &first);
  return first;
}

}  // namespace

CCommonServerConfig& CCommonServerConfig::GetInstance() { return CKWModuleContext::Singleton<CCommonServerConfig>(); }

// A failed first load leaves the tree null; the getters then change nothing until a later Load
// succeeds.
CCommonServerConfig::CCommonServerConfig() { Load(true); }

bool CCommonServerConfig::Load(bool force) {
  if (!force && tree_) return true;
  CKWComPtr<IKWServerConfigService> service;
  CKWComPtr<IKWData> record;
  if (!CoreGetService(SID_KWServerConfigService, &service) || !service ||
      FAILED(service->GetConfigRecord(kKWServerConfigMainType, kKWServerConfigSubType, &record)) || !record) {
    TROVARY_LOG(kLogProgress, u"获取CSC失败！");
    return false;
  }
  CKWComPtr<IKWBuffer> bytes;
  record->GetBuffer("CommonServerConfig_bufContent", &bytes);
  // The buffer carries its own size and need not end in a zero. Without a buffer an empty string
  // goes to the converter, whose result decides.
  const CKWStringW xml = bytes ? CKWStringW::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes->GetData()),
                                                                          bytes->GetSize()))
                               : CKWStringW();
  CKWComPtr<IKWData> tree;
  if (FAILED(Util::Convert::ConvertXMLStrToTXData(xml, &tree)) || !tree) {
    TROVARY_LOG(kLogProgress, u"无法转换CSC XML配置文件！");
    return false;
  }
  // Assigned only after the conversion has succeeded, so a failed reload keeps the earlier
  // configuration in use.
  tree_ = tree;
  return true;
}

// For {"StatusBar", "Tip"} this takes the first StatusBar under the root, then the first Tip
// inside it. A missing step ends the walk with null.
CKWComPtr<IKWData> CCommonServerConfig::Follow(std::initializer_list<const char*> path) {
  CKWComPtr<IKWData> at = tree_;
  for (const char* name : path) {
    if (!at) break;
    at = FirstChild(at, name);
  }
  return at;
}

void CCommonServerConfig::GetMainMenuToolItem(bool* show, CKWStringW* url) {
  CKWComPtr<IKWData> item = Follow({"MainMenu", "ToolSubMenu", "MenuItem"});
  if (!item) return;
  if (show) *show = ToNumber(item->GetString("show")) != 0;
  if (url) *url = item->GetString("url");
}

void CCommonServerConfig::GetPushBPGuideWin(bool* show, CKWStringW* url) {
  CKWComPtr<IKWData> win = Follow({"GuideWin", "PushBPWin"});
  if (!win) return;
  if (show) *show = ToNumber(win->GetString("show")) != 0;
  if (url) *url = win->GetString("url");
}

// The tip shows only if its condition holds, both counters are below their limits and it has text.
// With canshowcount 3 and a stored show count of 2 it may still show; at 3 it no longer does. The
// id, text and URL are filled in even when show comes out false.
void CCommonServerConfig::GetStatusBarTip(bool* show, DWORD* id, CKWStringW* text, CKWStringW* url) {
  CKWComPtr<IKWData> tip = Follow({"StatusBar", "Tip"});
  if (!tip) return;
  const DWORD tipId = ToNumber(tip->GetString("id"));
  const CKWStringW tipText = tip->GetString("text");
  if (show) {
    *show = CheckPushCondition(ToNumber(tip->GetString("condition"))) &&
            CanClick(tipId, ToNumber(tip->GetString("canclickcount"))) &&
            CanShow(tipId, ToNumber(tip->GetString("canshowcount"))) && !tipText.IsEmpty();
  }
  if (id) *id = tipId;
  if (text) *text = tipText;
  if (url) *url = tip->GetString("url");
}

void CCommonServerConfig::GetRedPoint(bool* show, DWORD* id, CKWStringW* text) {
  CKWComPtr<IKWData> point = Follow({"MainPanel", "RedPoint"});
  if (!point) return;
  const DWORD pointId = ToNumber(point->GetString("id"));
  // Unlike the status-bar tip, the red point has no condition and may show with an empty text.
  if (show) {
    *show = CanClick(pointId, ToNumber(point->GetString("canclickcount"))) &&
            CanShow(pointId, ToNumber(point->GetString("canshowcount")));
  }
  if (id) *id = pointId;
  if (text) *text = point->GetString("text");
}

bool CCommonServerConfig::CanClick(DWORD id, DWORD limit) { return PushCountBelow(kClickedCountsKey, id, limit); }
bool CCommonServerConfig::CanShow(DWORD id, DWORD limit) { return PushCountBelow(kShowedCountsKey, id, limit); }
void CCommonServerConfig::IncClickedCount(DWORD id) { PushCountIncrement(kClickedCountsKey, id); }
void CCommonServerConfig::IncShowedCount(DWORD id) { PushCountIncrement(kShowedCountsKey, id); }

bool IsBrowserPluginInstalled() {
  CKWStringW dir;
  return Util::Registry::ReadString(kKWHkeyCurrentUser, u"Software\\Corvane\\VelaTYIEBP", u"InstallDir",
                                    kInstallDirBufferBytes, &dir) &&
         !dir.IsEmpty();
}

// Condition 0, which is also what a missing or unreadable attribute becomes, keeps the tip hidden.
bool CheckPushCondition(DWORD condition) {
  if (condition == 1) return true;
  if (condition == 2) return !IsBrowserPluginInstalled();
  return false;
}
