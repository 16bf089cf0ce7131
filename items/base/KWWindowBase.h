// The wrapper base of the module's windows: the control scheme over an inner framework window,
// with the window operations forwarded too and one step that loads a window's skin part.
#pragma once

#include "items/base/KWControlBase.h"

#define KW_WINDOW_BASE_ENTRIES() \
  KW_CONTROL_BASE_ENTRIES()      \
  KW_INTERFACE_ENTRY(IPWWindow)

template <class TMain = IPWWindow>
class CKWWindowBase : public CKWWindowForwarder<TMain> {
 public:
  CKWWindowBase() {
    CreateInnerWindow(&this->inner_);
    this->SetOuter(static_cast<IPWElement*>(this));
  }

  // Builds the window's skin part: into the inner window when there is one; otherwise the
  // window is made from the skin into the inner-window slot (and told its outer object).
  HRESULT CreateFromXtml(const char16_t* reference, IPWElement* parent, IKWCore* core) {
    if (this->inner_) return CreateElementByXtmlRoot(reference, this->inner_.get(), parent, core, 0);
    CKWComPtr<IPWElement> made;
    if (FAILED(CreateElementByXtmlRoot2(reference, &made, parent, core)) || !made) return E_FAIL;
    CKWComPtr<IPWWindow> window = made.As<IPWWindow>();
    if (!window) {
      CKWComPtr<IPWFrame> frame = made.As<IPWFrame>();
      if (frame) frame->Destroy();
      return E_FAIL;
    }
    this->inner_ = window;
    this->inner_->SetOuter(static_cast<IPWElement*>(this));
    return S_OK;
  }
};
