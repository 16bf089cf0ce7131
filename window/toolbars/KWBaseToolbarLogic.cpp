/*
 * Connects the toolbar's sync and web-assistant buttons and runs the sync animation. syncing_
 * tells whether a sync is under way and animating_ whether the timer runs. The two part at
 * StopSync, which clears the first at once and leaves the second to OnTimer. A sync click only
 * fires an event for the window; it does not call StartSync itself.
 */
#include "window/toolbars/KWBaseToolbarLogic.h"

#include "client/basalt/KWStringTable.h"
#include "client/granite/KWOpenUrl.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"

namespace {
// Frames run from 0 to 7, for the pictures SyncData0.png to SyncData7.png.
constexpr DWORD kSyncFrames = 8;
}  // namespace

CKWBaseToolbarLogic::CKWBaseToolbarLogic() : events_(this) {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWBaseToolbarLogic::OnTimer);
}

CKWBaseToolbarLogic::~CKWBaseToolbarLogic() {
  events_.UnadviseAll();
  if (timer_) {
    // The timer is erased while its delegate still exists, and the handlers are cut before the
    // delegate is released.
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSyncAnimation);
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
}

HRESULT CKWBaseToolbarLogic::Init(IPWFrame* ctrl, IKWData*) {
  // Init may run again: the former control's clicks are dropped first, and a null control leaves
  // the logic unbound.
  events_.UnadviseAll();
  ctrl_ = ctrl;
  syncBtn_ = nullptr;
  if (!ctrl_) return S_OK;
  CKWComPtr<IPWElement> root = ctrl_.As<IPWElement>();
  FindChildElement(root, u"SyncDataBtn", &syncBtn_);
  events_.AdviseChild(root, u"SyncDataBtn", kPWEventClick, &CKWBaseToolbarLogic::OnSyncClick);
  events_.AdviseChild(root, u"WebAssistBtn", kPWEventClick, &CKWBaseToolbarLogic::OnWebAssistClick);
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::GetCtrl(IPWFrame** ctrl) {
  if (!ctrl) return E_POINTER;
  *ctrl = nullptr;
  if (ctrl_) ctrl_.CopyTo(ctrl);
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::SetSyncing(BOOL syncing) {
  // Changes the flag only; the animation is neither started nor stopped.
  syncing_ = syncing;
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::IsSyncing(BOOL* syncing) {
  if (!syncing) return E_POINTER;
  *syncing = syncing_;
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::StopSync() {
  syncing_ = FALSE;
  // A request that OnTimer carries out: stopped on frame 5, the button still shows 6, 7 and 0
  // before the timer ends.
  stopRequested_ = TRUE;
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::StartSync() {
  // While an earlier animation is still running out, its timer and frame are kept, and clearing
  // the stop request lets it go on.
  if (!animating_) {
    frame_ = 0;
    animating_ = TRUE;
    KWTimer::SetInterval(kSyncAnimationMs, timer_.get(), kUiTimerSyncAnimation);
  }
  stopRequested_ = FALSE;
  syncing_ = TRUE;
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::OnTimer(DWORD timerId) {
  if (timerId != kUiTimerSyncAnimation) return S_OK;
  frame_ = (frame_ + 1) % kSyncFrames;
  // Without a button the frames are still counted, so a requested stop is still reached.
  if (CKWComPtr<IPWFrame> button = syncBtn_.As<IPWFrame>()) {
    CKWStringW picture = GetMiscResPath();
    picture += u"Trovary\\SyncData";
    picture += CKWStringW::FromUtf8(std::to_string(frame_) + ".png");
    button->SetBackground(picture.c_str());
  }
  // The animation ends only on its first frame.
  if (frame_ == 0 && stopRequested_) {
    stopRequested_ = FALSE;
    animating_ = FALSE;
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSyncAnimation);
  }
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::OnSyncClick(PWEventArgs*) {
  // A click during a sync fires no event, but it is still reported below.
  if (!syncing_ && ctrl_) {
    DWORD hwnd = 0;
    ctrl_->GetHWND(&hwnd);
    CKWEventCenter::GetInstance()->Fire(hwnd, kUiSyncClicked, 0, u"", nullptr);
  }
  CKWDataReport::GetInstance()->ReportSyncBtnClick();
  return S_OK;
}

HRESULT CKWBaseToolbarLogic::OnWebAssistClick(PWEventArgs*) {
  // The address comes from the string table, not from the code.
  CKWStringW url = KWLoadString(u"URL_SettingMenu_WebAsst", GetPlatformModuleName());
  Util::URL::OpenUrlInIM(url.c_str());
  return S_OK;
}
