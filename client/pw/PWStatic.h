// The static text: the element's text under its own name.
#pragma once

#include "client/pw/PWElementImpl.h"

// An element whose own text is its content: the IPWStatic calls forward to the element's SetText
// and GetText, so text set through either way is the same text.
class CPWStatic : public CPWElement, public IPWStatic {
 public:
  explicit CPWStatic(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == KW_IID(IPWStatic)) return PWGiveInterface<IPWStatic>(this, ppv);
    return CPWElement::InternalQueryInterface(riid, ppv);
  }
  HRESULT SetStaticText(const char16_t* text) override { return SetText(text); }
  HRESULT GetStaticText(CKWStringW* text) override { return GetText(text); }
};
