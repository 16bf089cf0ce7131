// Makes the status strip's controls from a parameter tree and applies later trees to them: the
// newer-version notice is a text of the skin, the other three are the controls of
// IKWStatusBar.h, made through the framework's object factory. Every control starts hidden.
#pragma once

#include "window/statusbar/IKWStatusBar.h"

class CStatusBarCtrlFactory : public IKWStatusCtrlFactory, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWStatusCtrlFactory)
  KW_END_INTERFACE_MAP()

  HRESULT CreateCtrl(IPWFrame* parent, IKWData* params, IPWFrame** control) override;
  HRESULT UpdateCtrl(IPWFrame* control, IKWData* params) override;

  // A new factory, counted.
  static HRESULT Make(IKWStatusCtrlFactory** factory);
};
