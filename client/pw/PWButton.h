// The button: a caption and a checked state; a click inside a selection group selects it, one
// inside an extension bar reaches the extension that gave it.
#pragma once

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

class CPWButton : public CPWElement, public IPWButton {
 public:
  explicit CPWButton(DWORD kind) : CPWElement(kind) {}
  DWORD AccessibleRole() const override { return kPWRolePushButton; }
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == KW_IID(IPWButton)) return PWGiveInterface<IPWButton>(this, ppv);
    return CPWElement::InternalQueryInterface(riid, ppv);
  }
  HRESULT SetCaption(const char16_t* text) override { return SetText(text); }
  HRESULT GetCaption(CKWStringW* text) override { return GetText(text); }
  HRESULT SetChecked(BOOL checked) override {
    checked_ = checked ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT GetChecked(BOOL* checked) override { return PWGive(checked, checked_); }
  void OnGroupSelected(bool selected) override { checked_ = selected ? TRUE : FALSE; }
  HRESULT SetStateTexture(DWORD state, IPWTexture* texture) override;
  HRESULT GetStateTexture(DWORD state, IPWTexture** texture) override;

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override {
    if (key != "checked") return false;
    checked_ = PWIsSet(value) ? TRUE : FALSE;
    return true;
  }
  void DefaultAction(PWEventArgs* args) override;
  // The mouse state follows the events before any handler sees them, handled or not.
  void PrepareEvent(PWEventArgs* args) override;
  void PaintContent(IPWCanvas* canvas, PWRect rc) override;

 private:
  static constexpr DWORD kStates = 3;
  BOOL checked_ = FALSE;
  DWORD mouseState_ = kPWButtonNormal;
  CKWComPtr<IPWTexture> stateTextures_[kStates];
};
