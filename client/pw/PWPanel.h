// The panel: a container with a border colour (the core paints the border).
#pragma once

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWGive.h"

class CPWPanel : public CPWElement, public IPWPanel {
 public:
  explicit CPWPanel(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == KW_IID(IPWPanel)) return PWGiveInterface<IPWPanel>(this, ppv);
    return CPWElement::InternalQueryInterface(riid, ppv);
  }
  HRESULT SetBorderColor(DWORD argb) override {
    borderColor_ = argb;
    return S_OK;
  }
  HRESULT GetBorderColor(DWORD* argb) override { return PWGive(argb, borderColor_); }
};
