// The UI configuration the server pushes to the client (menu entry, guide window, status-bar tip,
// red point) and the per-user counters of how often each pushed tip was clicked and shown. One
// holder for the module, born in the module context.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/base/KWModuleContext.h"

class CCommonServerConfig {
 public:
  static CCommonServerConfig& GetInstance();

  // Reads the pushed XML again when forced or when nothing is held; false when it cannot be had
  // or converted (the tree held before stays).
  bool Load(bool force);

  // Each getter leaves its outputs untouched when no tree or no element of its path is there.
  void GetMainMenuToolItem(bool* show, CKWStringW* url);
  void GetPushBPGuideWin(bool* show, CKWStringW* url);
  void GetStatusBarTip(bool* show, DWORD* id, CKWStringW* text, CKWStringW* url);
  void GetRedPoint(bool* show, DWORD* id, CKWStringW* text);

  // Whether the id's click (show) count is still below the limit.
  bool CanClick(DWORD id, DWORD limit);
  bool CanShow(DWORD id, DWORD limit);
  void IncClickedCount(DWORD id);
  void IncShowedCount(DWORD id);

 private:
  friend class CKWModuleContext;
  CCommonServerConfig();
  ~CCommonServerConfig() = default;
  CCommonServerConfig(const CCommonServerConfig&) = delete;
  CCommonServerConfig& operator=(const CCommonServerConfig&) = delete;

  // The first element of each name along the path, or null.
  CKWComPtr<IKWData> Follow(std::initializer_list<const char*> path);

  CKWComPtr<IKWData> tree_;
};

// Whether the browser plug-in is installed: its "InstallDir" is set and not empty.
bool IsBrowserPluginInstalled();
// 1 always, 2 only without the browser plug-in, anything else never.
bool CheckPushCondition(DWORD condition);
