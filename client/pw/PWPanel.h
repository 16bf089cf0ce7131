// The panel: a container with a border colour (the core paints the border), a texture kept for
// its owner and a display value.
#pragma once

#include "client/pw/IPWWidgets.h"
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
  HRESULT SetTexture(IPWTexture* texture) override {
    texture_ = texture;
    return S_OK;
  }
  HRESULT GetTexture(IPWTexture** texture) override { return texture_.CopyTo(texture); }
  HRESULT SetDisplayValue(DWORD value) override {
    display_ = value;
    return S_OK;
  }
  HRESULT GetDisplayValue(DWORD* value) override { return PWGive(value, display_); }

 protected:
  void OnFinalDestroy() override {
    texture_ = nullptr;
    CPWElement::OnFinalDestroy();
  }

 private:
  CKWComPtr<IPWTexture> texture_;
  DWORD display_ = 0;
};
