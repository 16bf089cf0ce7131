// The timer callback of an owner: handed to KWTimer::SetTimeout / SetInterval, its OnTimer calls
// handler 0 with the timer id. The owner erases its timers and releases the delegate
// (ReleaseDelegate) before it goes.
#pragma once

#include "client/basalt/KWTimer.h"
#include "core/async/KWDelegate.h"

using KWTimerSlots = KWDelegateSlots<&IKWTimerCallback::OnTimer>;

template <class Owner>
class CKWTimerDelegate final : public CKWDelegate<IKWTimerCallback, KWTimerSlots, Owner> {
  using Base = CKWDelegate<IKWTimerCallback, KWTimerSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnTimer(DWORD timerId) override { return this->template Call<0>(timerId); }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }
};

template <class Owner>
HRESULT CreateTimerDelegate(CKWComPtr<CKWTimerDelegate<Owner>>& holder, Owner* owner) {
  return KWCreateDelegate(holder, owner);
}
