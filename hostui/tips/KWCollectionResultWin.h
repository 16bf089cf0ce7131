// The result tip after a collect: an icon and one line, centred on the point of the collect by
// the tips manager; it closes itself 1000 ms after it was built.
#pragma once

#include "hostui/tips/KWTipWindowBase.h"

struct IKWCollectionResultWin : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405101");
  // Kept and applied when the window is built.
  virtual HRESULT SetIconPath(const char16_t* path) = 0;
  virtual HRESULT SetTipText(const char16_t* text) = 0;

 protected:
  ~IKWCollectionResultWin() = default;
};

inline constexpr DWORD kResultTipLifeMs = 1000;

class CKWCollectionResultWin : public CKWTipWindowBase<IKWCollectionResultWin, CKWCollectionResultWin>,
                               public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionResultWin);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionResultWin)
  KW_END_INTERFACE_MAP()

  HRESULT SetIconPath(const char16_t* path) override;
  HRESULT SetTipText(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  // Its own height; the width of its stack panel plus 10.
  HRESULT GetSize(PWSize* size) override;

 private:
  CKWStringW icon_;
  CKWStringW text_;
};
