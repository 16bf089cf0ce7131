// The notices of a collection window's status strip (newer version, pushed tip, voice item
// playing, file downloading): what the window logic base hands to the strip. The strip's folder
// makes the object under this interface's id; the base keeps one for its whole life, sets it up
// each time the window is built and tears it down when the window goes.
#pragma once

#include "client/basalt/KWData.h"
#include "window/base/IKWMainWndLogic.h"

struct IKWWindowStatusNotices : IUnknown {
  KW_DECLARE_IID("4C1F8A20-6B3E-4D7A-9E52-3A1B0C9D5402");
  // The logic whose list selects the row of a clicked notice; kept without a reference (the
  // owner detaches with null before it goes).
  virtual HRESULT SetOwner(IKWMainWndLogic* owner) = 0;
  // The window was built: the strip's queue over the root frame's "StatusBarFrame".
  virtual HRESULT SetUp(IPWFrame* root) = 0;
  // The window went: the queue goes, the controls are forgotten and the removal timers erased.
  virtual HRESULT TearDown() = 0;
  virtual HRESULT ShowUpdateNotice(BOOL show) = 0;
  // The pushed tip, when the configuration has one; each call counts one showing.
  virtual HRESULT RefreshServerPushTip() = 0;
  virtual HRESULT ShowMusicPlayStatus(IKWData* state) = 0;
  virtual HRESULT ShowDownloadStatus(DWORD itemId, const char16_t* fileName) = 0;
  // An item was deleted: the notice of its playing goes.
  virtual HRESULT OnItemRemoved(DWORD itemId) = 0;
  // The file events' item deletion: the notice of its download goes; the download's removal
  // timer is erased in any case.
  virtual HRESULT OnDownloadItemDeleted(DWORD itemId) = 0;

 protected:
  ~IKWWindowStatusNotices() = default;
};
