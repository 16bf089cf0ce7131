// The yellow bar (IKWCollectYellowBar.h).
#pragma once

#include "core/async/KWTimerDelegate.h"
#include "hostui/yellowbar/IKWCollectYellowBar.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"

class CKWCollectYellowBar : public CKWControlBase<IKWCollectYellowBar, IPWFrame>, public CKWObjectRoot {
 public:
  // The interface's own id doubles as the class id, and CreateCollectYellowBar asks for the object
  // by it.
  static constexpr CLSID kCLSID = KW_IID(IKWCollectYellowBar);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectYellowBar)
  KW_END_INTERFACE_MAP()

  CKWCollectYellowBar();
  ~CKWCollectYellowBar() override;

  HRESULT Create(IPWElement* parent, IKWData* init) override;
  HRESULT SetCloseButtonState(DWORD shown) override;
  HRESULT GetCloseButtonState(DWORD* shown) override;
  HRESULT SetPromptText(const char16_t* text) override;
  HRESULT GetPromptText(CKWStringW* text) override;
  HRESULT GetAutoClose(DWORD* autoClose) override;

  // Lets go of timers, handlers and child controls before the base class tears the element down.
  HRESULT FinalDestroy() override;

  HRESULT OnTimer(DWORD timerId);
  HRESULT OnCloseClick(PWEventArgs* args);

 private:
  // Tells the owner how the bar went and destroys it; the timers go first, so a closed bar
  // never reports again.
  void CloseBar(DWORD autoClosed);
  void EraseTimers();

  CKWComPtr<IPWButton> close_;
  CKWComPtr<IPWStatic> prompt_;
  CKWComPtr<CKWTimerDelegate<CKWCollectYellowBar>> timer_;
  // Multiplies the 5 px step of the roll-up. It starts at 1, since with 0 the first tick would
  // move nothing.
  DWORD step_ = 1;
  DWORD autoClose_ = 0;
  // Set by CloseBar and FinalDestroy and never cleared; once true, OnTimer and OnCloseClick do
  // nothing.
  bool closed_ = false;
  CKWElementEventMap<CKWCollectYellowBar> events_;
};
