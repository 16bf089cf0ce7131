// A one-shot test timer that runs a step when it fires: set on the test clock, it looks at what
// is open while a modal run waits, and may press a button or close a window there.
#pragma once

#include <functional>

#include "client/basalt/KWTimer.h"

class CProbeTimer : public IKWTimerCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()
  HRESULT OnTimer(DWORD) override {
    if (step) step();
    return S_OK;
  }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }
  std::function<void()> step;
};
