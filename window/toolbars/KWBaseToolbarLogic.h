// What both toolbars share: the sync button, whose clicks ask the window to sync unless a sync
// runs, with its eight-frame animation that always ends on its first frame, and the
// web-assistant button. The window's toolbar logics wrap it.
#pragma once

#include "core/async/KWTimerDelegate.h"
#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
#include "window/toolbars/IKWToolbarLogic.h"

class CKWBaseToolbarLogic : public CKWForwardingLogic<IKWToolbarLogic, IKWLogic>,
                            public IKWEventHandler,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWToolbarLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWBaseToolbarLogic();
  ~CKWBaseToolbarLogic() override;

  HRESULT Init(IPWFrame* ctrl, IKWData* data) override;
  HRESULT GetCtrl(IPWFrame** ctrl) override;
  HRESULT SetSyncing(BOOL syncing) override;
  HRESULT IsSyncing(BOOL* syncing) override;
  HRESULT StopSync() override;
  HRESULT StartSync() override;
  HRESULT SetGroupID(DWORD) override { return E_NOTIMPL; }
  HRESULT GetGroupID(DWORD*) override { return E_NOTIMPL; }
  // The events the window's toolbar passes on end here.
  HRESULT OnEvent(DWORD, DWORD, const char16_t*, IKWData*) override { return S_OK; }

  HRESULT OnSyncClick(PWEventArgs* args);
  HRESULT OnWebAssistClick(PWEventArgs* args);
  HRESULT OnTimer(DWORD timerId);

  DWORD Frame() const { return frame_; }

 private:
  CKWComPtr<IPWFrame> ctrl_;
  CKWComPtr<IPWElement> syncBtn_;
  CKWElementEventMap<CKWBaseToolbarLogic> events_;
  CKWComPtr<CKWTimerDelegate<CKWBaseToolbarLogic>> timer_;
  BOOL syncing_ = FALSE;
  BOOL stopRequested_ = FALSE;
  BOOL animating_ = FALSE;
  DWORD frame_ = 0;
};
