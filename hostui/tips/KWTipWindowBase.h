// What the tip windows share: their skin part of "Misc\Trovary.xml" built into the window, a
// one-shot close timer, the click of their button routed through an element event map, and the
// modal run that answers whether the button was pressed.
#pragma once

#include <memory>

#include "client/basalt/KWTimer.h"
#include "client/pw/PWEventIds.h"
#include "core/async/KWTimerDelegate.h"
#include "items/base/KWElementEventMap.h"
#include "items/base/KWWindowBase.h"
#include "items/base/UiTimerIds.h"

template <class TMain, class Derived>
class CKWTipWindowBase : public CKWWindowBase<TMain> {
 public:
  CKWTipWindowBase() = default;
  ~CKWTipWindowBase() override { DropTimer(); }

  HRESULT FinalDestroy() override {
    DropTimer();
    if (events_) events_->UnadviseAll();
    return CKWWindowBase<TMain>::FinalDestroy();
  }

 protected:
  // Builds the part (E_FAIL when it cannot be built).
  HRESULT BuildPart(const char16_t* part) {
    CKWStringW reference = GetXtmlPathPrefix();
    reference.str() += u"Misc\\Trovary.xml|";
    reference.str() += part;
    return this->CreateFromXtml(reference, nullptr, nullptr);
  }
  // The window closes itself after `ms` of the clock.
  void StartCloseTimer(DWORD ms) {
    if (!timer_ && SUCCEEDED(CreateTimerDelegate(timer_, static_cast<Derived*>(this))))
      ConnectHandler(timer_, &CKWTipWindowBase::OnTipTimer);
    if (timer_) KWTimer::SetTimeout(ms, timer_.get(), kUiTimerTipClose);
  }
  void AdviseButton(IPWButton* button, HRESULT (Derived::*handler)(PWEventArgs*)) {
    CKWComPtr<IPWElement> element = CKWComPtr<IPWButton>(button).template As<IPWElement>();
    if (!element) return;
    // Made here, once the whole window is built: the map binds the derived object.
    if (!events_) events_ = std::make_unique<CKWElementEventMap<Derived>>(static_cast<Derived*>(this));
    events_->Advise(element, kPWEventClick, handler);
  }
  // Runs the window modally and answers 1 when the button ended the run, else 0.
  DWORD RunForAnswer(DWORD ownerHwnd, DWORD flags) {
    answer_ = 0;
    this->RunModal(ownerHwnd, flags);
    return answer_;
  }

  DWORD answer_ = 0;

 private:
  HRESULT OnTipTimer(DWORD timerId) {
    if (timerId == kUiTimerTipClose) this->Close(kPWAnswerOk);
    return S_OK;
  }
  void DropTimer() {
    if (!timer_) return;
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerTipClose);
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }

  CKWComPtr<CKWTimerDelegate<Derived>> timer_;
  std::unique_ptr<CKWElementEventMap<Derived>> events_;
};
