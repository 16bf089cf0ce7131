#pragma once
// A collection window logic and the window it shows, taken down as the user would close it.

#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWEventCenter.h"
#include "testing/client/KWUiFixture.h"

template <class WindowLogic>
class ShownWindowFixture : public KWUiFixture {
 protected:
  // The window goes first and the loops finish with it before the logic is let go.
  void DestroyShownWindow() {
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    client().RunLoopsUntilIdle();
    wnd_ = nullptr;
    CKWEventCenter::Reset();
  }

  CKWComPtr<WindowLogic> wnd_;
  CKWComPtr<IPWWindow> window_;
};
