// A prompt with an icon and a text over a parent window; it closes itself 3000 ms after it was
// built.
#pragma once

#include "hostui/tips/KWTipWindowBase.h"

struct IKWCollectionPopupPromptWnd : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405102");
  virtual HRESULT SetPromptIcon(const char16_t* path) = 0;
  virtual HRESULT SetPromptText(const char16_t* text) = 0;

 protected:
  // Protected, so that no caller can delete the window through this interface.
  ~IKWCollectionPopupPromptWnd() = default;
};

inline constexpr DWORD kPopupPromptLifeMs = 3000;

class CKWCollectionPopupPromptWnd
    : public CKWTipWindowBase<IKWCollectionPopupPromptWnd, CKWCollectionPopupPromptWnd>,
      public CKWObjectRoot {
 public:
  // The interface id doubles as the class id; it is what the manager passes to CoreCreateObject.
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionPopupPromptWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionPopupPromptWnd)
  KW_END_INTERFACE_MAP()

  HRESULT SetPromptIcon(const char16_t* path) override;
  HRESULT SetPromptText(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

 private:
  // Both parts are null before OnCreate and after FinalDestroy. One that the search did not find
  // stays null too, and its setter then skips it.
  CKWComPtr<IPWImage> icon_;
  CKWComPtr<IPWStatic> text_;
};
