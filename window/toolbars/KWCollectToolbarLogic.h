// The personal window's toolbar: the new-note button, the first-use guide tips, syncing all
// drafts through the UI task manager, and the task queue's and the list refresh's events.
#pragma once

#include <functional>

#include "core/async/KWEventDelegates.h"
#include "core/async/KWSafeDelegate.h"
#include "core/async/KWTimerDelegate.h"
#include "items/base/KWElementEventMap.h"
#include "window/toolbars/KWWindowToolbarLogic.h"

class CKWCollectToolbarLogic : public CKWWindowToolbarLogic, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5167");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWCollectToolbarLogic();
  ~CKWCollectToolbarLogic() override;

  HRESULT Init(IPWFrame* ctrl, IKWData* data) override;

  HRESULT OnNewItemClick(PWEventArgs* args);
  HRESULT OnTimer(DWORD timerId);
  HRESULT OnUserInfo(int result, int kind, IKWData* data);
  HRESULT OnUITaskQueEvent(int type, IKWData* data);
  HRESULT OnUpdateListEvent(int eUpdate, IKWData* data);
  HRESULT OnSyncServerDataEvent(IKWData* data);

 protected:
  bool OnOwnEvent(DWORD eventId, IKWData* data) override;

 private:
  void SyncAllDrafts();
  // The storage is full: the window hears so, and the task queue is told it has nothing to run.
  void ReportNoCapacity(bool opening);
  void ShowGuideTips();
  HRESULT ShowEditorTip();
  HRESULT ShowAnchoredTip(const char* key, const std::function<bool(PWRect*)>& anchorOf, int dx, DWORD arrow, const char16_t* picture,
                          const char16_t* title, const char16_t* summary, const char16_t* button, bool report);
  bool FolderAnchor(PWRect* rc);

  CKWElementEventMap<CKWCollectToolbarLogic> events_;
  CKWComPtr<IPWElement> newItemBtn_;
  CKWComPtr<CKWTimerDelegate<CKWCollectToolbarLogic>> timer_;
  CKWComPtr<CKWSafeDelegate1x3<CKWCollectToolbarLogic>> userInfo_;
  CKWComPtr<CKWDelegate27<CKWCollectToolbarLogic>> trovaryEvents_;
};
