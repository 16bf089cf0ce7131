// Window operations of the element object: handle, placement, show states, the closing request
// and the modal run on the test clock.
#include <algorithm>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimerQueue.h"
#include "client/pw/PWWindow.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWEventIds.h"
#include "client/relay/Relay.h"
#include "client/shell/KWScreen.h"

namespace {
// A modal run under the test clock gives up when this much virtual time passes without the
// window closing: an interval timer that never closes it would otherwise spin for ever.
constexpr uint64_t kModalClockLimitMs = 24ull * 3600 * 1000;
}  // namespace

namespace {
// The handle of the active window; 0: none.
DWORD g_activeHwnd = 0;
}  // namespace

// The new handle comes from PWWindowRegistry, which the owner and activation lookups below use to
// turn a handle back into an element.
CPWWindow::CPWWindow(DWORD kind) : CPWElement(kind) {
  // A window is built hidden and shows when asked.
  hwnd_ = PWWindowRegistry::Add(this);
  hidden_ = true;
}

CPWWindow::~CPWWindow() {
  // Clears the active handle directly instead of through Deactivate, so destruction raises no
  // events. Without this the global would go on naming a window that is gone.
  if (g_activeHwnd == hwnd_) g_activeHwnd = 0;
  PWWindowRegistry::Remove(hwnd_);
}

HRESULT CPWWindow::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWWindow)) return PWGiveInterface<IPWWindow>(this, ppv);
  if (ppv && riid == KW_IID(IPWWindowExt)) return PWGiveInterface<IPWWindowExt>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

bool CPWWindow::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  // False tells the caller that the key was not handled here.
  if (key != "title") return false;
  title_ = value;
  return true;
}

void CPWWindow::OnFinalDestroy() {
  Deactivate();
  // Both flags are set without raising the closed event. Setting modalEnded_ also lets a RunModal
  // loop still on the stack leave at its next check.
  closed_ = true;
  modalEnded_ = true;
}

CPWElement* CPWWindow::TopOwner() const { return ownerHwnd_ ? PWWindowRegistry::Find(ownerHwnd_) : nullptr; }

// Moves activation from the old window to this one. If 5 is active and 7 activates, 5 gets its two
// deactivation events, the second carrying 7, and then 7 gets its own two. S_FALSE means the
// window was active already and no event was raised.
HRESULT CPWWindow::Activate() {
  if (destroyed_ || closed_) return E_FAIL;
  if (g_activeHwnd == hwnd_) return S_FALSE;
  CKWComPtr<IUnknown> keep = Outer();
  if (CPWElement* old = PWWindowRegistry::Find(g_activeHwnd)) {
    // Cleared before the events, so a handler of the old window that asks IsActive no longer sees
    // it as active.
    g_activeHwnd = 0;
    old->RaiseSimple(kPWEventNcActivated, 0);
    old->RaiseSimple(kPWEventDeactivated, hwnd_);
  }
  g_activeHwnd = hwnd_;
  RaiseSimple(kPWEventNcActivated, 1);
  RaiseSimple(kPWEventActivated, 0);
  return S_OK;
}
HRESULT CPWWindow::IsActive(BOOL* active) { return PWGive(active, g_activeHwnd == hwnd_ ? TRUE : FALSE); }
// Does nothing unless this window is the active one, so callers need no check. The handle is
// cleared first, which makes a nested call from a handler return at once. The 0 in the second
// event says that no other window took over.
void CPWWindow::Deactivate() {
  if (g_activeHwnd != hwnd_) return;
  g_activeHwnd = 0;
  RaiseSimple(kPWEventNcActivated, 0);
  RaiseSimple(kPWEventDeactivated, 0);
}

HRESULT CPWWindow::Popup(DWORD ownerHwnd, PWPoint screenPt) {
  ownerHwnd_ = ownerHwnd;
  screenPos_ = screenPt;
  RequestLayout();
  return Show();
}
HRESULT CPWWindow::SetOwnerWindow(DWORD ownerHwnd) {
  ownerHwnd_ = ownerHwnd;
  return S_OK;
}
HRESULT CPWWindow::GetOwnerWindow(DWORD* ownerHwnd) {
  return PWGive(ownerHwnd, ownerHwnd_);
}
HRESULT CPWWindow::SetTopMost(BOOL topMost) {
  topMost_ = topMost;
  return S_OK;
}
HRESULT CPWWindow::SetAlpha(BYTE alpha) {
  return SetLayeredAlpha(alpha);
}
HRESULT CPWWindow::SetLayeredAlpha(BYTE alpha) {
  alpha_ = alpha;
  return S_OK;
}
HRESULT CPWWindow::GetLayeredAlpha(BYTE* alpha) {
  return PWGive(alpha, alpha_);
}
HRESULT CPWWindow::SetTitle(const char16_t* title) {
  title_ = title ? title : u"";
  return S_OK;
}
HRESULT CPWWindow::GetTitle(CKWStringW* title) {
  return PWGive(title, title_);
}

// Centres on the owner's placement, or on the primary screen when no owner is found. A 400 by 300
// window on a 1920 by 1080 screen lands at 760, 390. The argument takes precedence over the stored
// owner for this call and is not saved.
HRESULT CPWWindow::CenterWindow(DWORD ownerHwnd) {
  PWRect area{0, 0, 0, 0};
  Util::Shell::GetPrimaryScreenSize(&area.right, &area.bottom);
  if (CPWElement* owner = PWWindowRegistry::Find(ownerHwnd ? ownerHwnd : ownerHwnd_)) {
    if (owner != this) owner->GetPlacement(&area);
  }
  screenPos_ = {area.left + (area.Width() - askedSize_.cx) / 2, area.top + (area.Height() - askedSize_.cy) / 2};
  RequestLayout();
  return S_OK;
}

HRESULT CPWWindow::SetPlacement(PWRect screenRect) {
  screenPos_ = {screenRect.left, screenRect.top};
  // A negative width or height becomes 0, so the size asked for is never negative.
  askedSize_ = {std::max(0, screenRect.Width()), std::max(0, screenRect.Height())};
  RequestLayout();
  return S_OK;
}
HRESULT CPWWindow::GetPlacement(PWRect* screenRect) {
  if (!screenRect) return E_POINTER;
  return GetScreenRect(screenRect);
}

void CPWWindow::SetShowState(DWORD state, DWORD eventId) {
  showState_ = state;
  RaiseSimple(eventId, state);
}

// Also reopens a closed window. Only the hidden state turns into normal; a maximized or minimized
// state stays as it was. modalEnded_ is left alone, so RunModal has to reset it itself.
HRESULT CPWWindow::Show() {
  closed_ = false;
  if (showState_ == kPWShowHidden) showState_ = kPWShowNormal;
  if (hidden_) return SetHidden(FALSE);
  return S_OK;
}
HRESULT CPWWindow::Hide() {
  Deactivate();
  showState_ = kPWShowHidden;
  return SetHidden(TRUE);
}
HRESULT CPWWindow::Restore() {
  if (showState_ == kPWShowMaximized) SetPlacement(restoreRect_);
  hidden_ = false;
  closed_ = false;
  SetShowState(kPWShowNormal, kPWEventRestored);
  return S_OK;
}
HRESULT CPWWindow::Maximize() {
  // Saved only on the way into the maximized state. A second Maximize would otherwise overwrite
  // the rectangle that Restore needs with the full screen.
  if (showState_ != kPWShowMaximized) GetPlacement(&restoreRect_);
  PWRect screen{0, 0, 0, 0};
  Util::Shell::GetPrimaryScreenSize(&screen.right, &screen.bottom);
  SetPlacement(screen);
  hidden_ = false;
  SetShowState(kPWShowMaximized, kPWEventMaximized);
  return S_OK;
}
HRESULT CPWWindow::Minimize() {
  SetShowState(kPWShowMinimized, kPWEventMinimized);
  return S_OK;
}
HRESULT CPWWindow::GetShowState(DWORD* state) {
  // hidden_ outranks showState_: a newly built window has showState_ 0 but must report hidden.
  return PWGive(state, hidden_ ? static_cast<DWORD>(kPWShowHidden) : showState_);
}

// The common end of Close, CloseImmediately and EndModal. The state is complete before the closed
// event goes out, so its handler sees a closed window, and the code is kept for RunModal to
// return.
HRESULT CPWWindow::FinishClose(DWORD code) {
  CKWComPtr<IUnknown> keep = Outer();
  Deactivate();
  closed_ = true;
  hidden_ = true;
  showState_ = kPWShowHidden;
  modalCode_ = code;
  modalEnded_ = true;
  RaiseSimple(kPWEventClosed, code);
  return S_OK;
}

HRESULT CPWWindow::Close(DWORD code) { return RequestClose(code, false); }
HRESULT CPWWindow::CloseImmediately(DWORD code) { return RequestClose(code, true); }
// Asks before closing: a handler refuses by setting the request's result, and the window then
// stays as it is. S_FALSE covers both a refusal and a window already closed or destroyed.
HRESULT CPWWindow::RequestClose(DWORD code, bool immediate) {
  if (closed_ || destroyed_) return S_FALSE;
  // Handlers may drop their references to the window; this one keeps it alive until the close is
  // finished.
  CKWComPtr<IUnknown> keep = Outer();
  PWEventArgs request;
  request.id = kPWEventCloseRequest;
  request.param = code;
  request.immediate = immediate ? TRUE : FALSE;
  CKWComPtr<IPWElement> me = OuterElement();
  OuterFrame()->OnEvent(me, &request);
  if (request.result == kPWCloseRefused) return S_FALSE;
  return FinishClose(code);
}
HRESULT CPWWindow::IsClosed(BOOL* closed) {
  return PWGive(closed, closed_ ? TRUE : FALSE);
}

HRESULT CPWWindow::RunModal(DWORD ownerHwnd, DWORD /*flags*/) {
  if (destroyed_) return E_FAIL;
  CKWComPtr<IUnknown> keep = Outer();
  if (ownerHwnd) ownerHwnd_ = ownerHwnd;
  // Reset before Show, so that a close made while the window is being shown still ends the loop
  // below.
  modalEnded_ = false;
  Show();
  ++modalDepth_;
  HRESULT hr = S_OK;
  if (!KWClock::IsVirtual()) {
    // Headless on the real clock nobody can answer the window: it closes as cancelled.
    FinishClose(kPWAnswerCancel);
  }
  // An absolute tick: a run that starts at 1,000 gives up at 86,401,000.
  const uint64_t limit = KWClock::TickCount64() + kModalClockLimitMs;
  while (!modalEnded_) {
    // Posted tasks go first; virtual time moves on only when both loops are idle.
    if (PWPumpManualLoops() > 0) continue;
    if (modalEnded_) break;
    if (!KWTimerQueue::FireNextVirtual(limit)) {
      hr = E_FAIL;  // nothing is left that could close the window
      break;
    }
  }
  --modalDepth_;
  // A run that gave up leaves the window open and reports the failure instead of a close code.
  if (FAILED(hr)) return hr;
  return static_cast<HRESULT>(modalCode_);
}
// Skips the close request, so handlers cannot refuse this way of closing.
HRESULT CPWWindow::EndModal(DWORD code) {
  return FinishClose(code);
}
HRESULT CPWWindow::IsModal(BOOL* modal) {
  return PWGive(modal, modalDepth_ > 0 ? TRUE : FALSE);
}

size_t PWPumpManualLoops() {
  size_t ran = 0;
  // The cast gives null for a missing loop or one of another kind, which is then skipped.
  if (auto* logic = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetLogicThreadLoop()))
    ran += logic->RunUntilIdle();
  if (auto* main = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetMainThreadLoop()))
    ran += main->RunUntilIdle();
  return ran;
}
