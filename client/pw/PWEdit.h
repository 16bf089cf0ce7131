// The single-line edit: its text (the element's text), a selection, a length limit and typing
// ("numberonly": digits only).
#pragma once

#include "client/pw/PWElementImpl.h"

// The text lives in the base class, so this class adds the selection and the typing rules around
// it.
class CPWEdit : public CPWElement, public IPWEdit {
 public:
  explicit CPWEdit(DWORD kind) : CPWElement(kind) {}
  DWORD AccessibleRole() const override { return kPWRoleText; }
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SetEditText(const char16_t* text) override;
  HRESULT GetEditText(CKWStringW* text) override;
  HRESULT SetReadOnly(BOOL readOnly) override;
  HRESULT GetReadOnly(BOOL* readOnly) override;
  HRESULT SetLimitText(DWORD limit) override;
  HRESULT SetSel(int32_t start, int32_t end) override;
  HRESULT GetSel(int32_t* start, int32_t* end) override;
  HRESULT ReplaceSel(const char16_t* text) override;
  HRESULT SetEditFont(const char16_t* face, DWORD size) override;
  HRESULT GetEditFont(CKWStringW* face, DWORD* size) override;
  HRESULT SetEncoding(const char16_t* name) override;
  HRESULT GetEncoding(CKWStringW* name) override;

 protected:
  // Returning true ends the handling of the key; false passes it on to the attributes common to
  // all elements.
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void DefaultAction(PWEventArgs* args) override;

 private:
  BOOL readOnly_ = FALSE;
  bool numberOnly_ = false;
  // Counted in UTF-16 units, 0 for none. Setting it does not shorten a text already there.
  DWORD limit_ = 0;
  // UTF-16 offsets with selStart_ at or below selEnd_; equal values are a caret.
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;
  // An empty face together with size 0 means that no font was set.
  std::u16string fontFace_;
  DWORD fontSize_ = 0;
  std::u16string encoding_ = u"UTF16";
};
