// Window operations of the element object: handle, placement, show states, the closing request
// and the modal run on the test clock.
#include <algorithm>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimerQueue.h"
#include "client/pw/PWElementImpl.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWEventIds.h"
#include "client/relay/Relay.h"
#include "client/shell/KWScreen.h"

namespace {
// A modal run under the test clock gives up when this much virtual time passes without the
// window closing: an interval timer that never closes it would otherwise spin for ever.
constexpr uint64_t kModalClockLimitMs = 24ull * 3600 * 1000;

size_t PumpManualLoops() {
  size_t ran = 0;
  if (auto* logic = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetLogicThreadLoop()))
    ran += logic->RunUntilIdle();
  if (auto* main = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetMainThreadLoop()))
    ran += main->RunUntilIdle();
  return ran;
}
}  // namespace

HRESULT CPWElement::GetHWND(DWORD* hwnd) {
  if (!hwnd) return E_POINTER;
  CPWElement* w = WindowCore();
  if (!w) return E_FAIL;
  *hwnd = w->hwnd_;
  return S_OK;
}

#define PW_WINDOW_ONLY() \
  if (kind_ != kPWKindWindow) return E_NOTIMPL

HRESULT CPWElement::Popup(DWORD ownerHwnd, PWPoint screenPt) {
  PW_WINDOW_ONLY();
  ownerHwnd_ = ownerHwnd;
  screenPos_ = screenPt;
  RequestLayout();
  return Show();
}
HRESULT CPWElement::SetOwnerWindow(DWORD ownerHwnd) {
  PW_WINDOW_ONLY();
  ownerHwnd_ = ownerHwnd;
  return S_OK;
}
HRESULT CPWElement::GetOwnerWindow(DWORD* ownerHwnd) {
  PW_WINDOW_ONLY();
  return PWGive(ownerHwnd, ownerHwnd_);
}
HRESULT CPWElement::SetTopMost(BOOL topMost) {
  PW_WINDOW_ONLY();
  topMost_ = topMost;
  return S_OK;
}
HRESULT CPWElement::SetAlpha(BYTE alpha) {
  PW_WINDOW_ONLY();
  return SetLayeredAlpha(alpha);
}
HRESULT CPWElement::SetLayeredAlpha(BYTE alpha) {
  alpha_ = alpha;
  return S_OK;
}
HRESULT CPWElement::GetLayeredAlpha(BYTE* alpha) {
  return PWGive(alpha, alpha_);
}
HRESULT CPWElement::SetTitle(const char16_t* title) {
  PW_WINDOW_ONLY();
  title_ = title ? title : u"";
  return S_OK;
}
HRESULT CPWElement::GetTitle(CKWStringW* title) {
  PW_WINDOW_ONLY();
  return PWGive(title, title_);
}

HRESULT CPWElement::CenterWindow(DWORD ownerHwnd) {
  PW_WINDOW_ONLY();
  PWRect area{0, 0, 0, 0};
  Util::Shell::GetPrimaryScreenSize(&area.right, &area.bottom);
  if (CPWElement* owner = PWWindowRegistry::Find(ownerHwnd ? ownerHwnd : ownerHwnd_)) {
    if (owner != this) owner->GetPlacement(&area);
  }
  screenPos_ = {area.left + (area.Width() - askedSize_.cx) / 2, area.top + (area.Height() - askedSize_.cy) / 2};
  RequestLayout();
  return S_OK;
}

HRESULT CPWElement::SetPlacement(PWRect screenRect) {
  PW_WINDOW_ONLY();
  screenPos_ = {screenRect.left, screenRect.top};
  askedSize_ = {std::max(0, screenRect.Width()), std::max(0, screenRect.Height())};
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetPlacement(PWRect* screenRect) {
  PW_WINDOW_ONLY();
  if (!screenRect) return E_POINTER;
  return GetScreenRect(screenRect);
}

void CPWElement::SetShowState(DWORD state, DWORD eventId) {
  showState_ = state;
  RaiseSimple(eventId, state);
}

HRESULT CPWElement::Show() {
  PW_WINDOW_ONLY();
  closed_ = false;
  if (showState_ == kPWShowHidden) showState_ = kPWShowNormal;
  if (hidden_) return SetHidden(FALSE);
  return S_OK;
}
HRESULT CPWElement::Hide() {
  PW_WINDOW_ONLY();
  showState_ = kPWShowHidden;
  return SetHidden(TRUE);
}
HRESULT CPWElement::Restore() {
  PW_WINDOW_ONLY();
  if (showState_ == kPWShowMaximized) SetPlacement(restoreRect_);
  hidden_ = false;
  closed_ = false;
  SetShowState(kPWShowNormal, kPWEventRestored);
  return S_OK;
}
HRESULT CPWElement::Maximize() {
  PW_WINDOW_ONLY();
  if (showState_ != kPWShowMaximized) GetPlacement(&restoreRect_);
  PWRect screen{0, 0, 0, 0};
  Util::Shell::GetPrimaryScreenSize(&screen.right, &screen.bottom);
  SetPlacement(screen);
  hidden_ = false;
  SetShowState(kPWShowMaximized, kPWEventMaximized);
  return S_OK;
}
HRESULT CPWElement::Minimize() {
  PW_WINDOW_ONLY();
  SetShowState(kPWShowMinimized, kPWEventMinimized);
  return S_OK;
}
HRESULT CPWElement::GetShowState(DWORD* state) {
  PW_WINDOW_ONLY();
  return PWGive(state, hidden_ ? static_cast<DWORD>(kPWShowHidden) : showState_);
}

HRESULT CPWElement::FinishClose(DWORD code) {
  CKWComPtr<IUnknown> keep = Outer();
  closed_ = true;
  hidden_ = true;
  showState_ = kPWShowHidden;
  modalCode_ = code;
  modalEnded_ = true;
  RaiseSimple(kPWEventClosed, code);
  return S_OK;
}

HRESULT CPWElement::Close(DWORD code) {
  PW_WINDOW_ONLY();
  if (closed_ || destroyed_) return S_FALSE;
  CKWComPtr<IUnknown> keep = Outer();
  PWEventArgs request;
  request.id = kPWEventCloseRequest;
  request.param = code;
  CKWComPtr<IPWElement> me = OuterElement();
  OuterFrame()->OnEvent(me, &request);
  if (request.result == kPWCloseRefused) return S_FALSE;
  return FinishClose(code);
}
HRESULT CPWElement::IsClosed(BOOL* closed) {
  PW_WINDOW_ONLY();
  return PWGive(closed, closed_ ? TRUE : FALSE);
}

HRESULT CPWElement::RunModal(DWORD ownerHwnd, DWORD /*flags*/) {
  PW_WINDOW_ONLY();
  if (destroyed_) return E_FAIL;
  CKWComPtr<IUnknown> keep = Outer();
  if (ownerHwnd) ownerHwnd_ = ownerHwnd;
  modalEnded_ = false;
  Show();
  ++modalDepth_;
  HRESULT hr = S_OK;
  if (!KWClock::IsVirtual()) {
    // Headless on the real clock nobody can answer the window: it closes as cancelled.
    FinishClose(kPWAnswerCancel);
  }
  const uint64_t limit = KWClock::TickCount64() + kModalClockLimitMs;
  while (!modalEnded_) {
    if (PumpManualLoops() > 0) continue;
    if (modalEnded_) break;
    if (!KWTimerQueue::FireNextVirtual(limit)) {
      hr = E_FAIL;  // nothing is left that could close the window
      break;
    }
  }
  --modalDepth_;
  if (FAILED(hr)) return hr;
  return static_cast<HRESULT>(modalCode_);
}
HRESULT CPWElement::EndModal(DWORD code) {
  PW_WINDOW_ONLY();
  return FinishClose(code);
}
HRESULT CPWElement::IsModal(BOOL* modal) {
  PW_WINDOW_ONLY();
  return PWGive(modal, modalDepth_ > 0 ? TRUE : FALSE);
}
