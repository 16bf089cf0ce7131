// The client's timers, fired on the UI loop (or, under the virtual clock, by KWClock::Advance).
// A timer is keyed by (callback, id): setting it again replaces it. The timer service holds a
// reference to the callback while the timer is set.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWTimerCallback : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F20");
  virtual HRESULT OnTimer(DWORD timerId) = 0;
  virtual HRESULT OnTimerReserved1() = 0;
  virtual HRESULT OnTimerReserved2() = 0;

 protected:
  ~IKWTimerCallback() = default;
};

namespace KWTimer {
HRESULT SetTimeout(DWORD ms, IKWTimerCallback* callback, DWORD timerId);
HRESULT SetInterval(DWORD ms, IKWTimerCallback* callback, DWORD timerId);
HRESULT EraseTimerCallback(IKWTimerCallback* callback, DWORD timerId);
// Whether (callback, id) is set; the number of timers set.
bool IsTimerSet(IKWTimerCallback* callback, DWORD timerId);
size_t GetTimerCount();
// Drops every timer (the fixture's tear-down and the clock switches).
void EraseAll();
}  // namespace KWTimer
