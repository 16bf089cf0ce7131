// The one-time guide window that the tips manager shows without waiting (the first-use guide,
// the update pushed to the mobile client): an icon, a picture, two lines and a button that
// reports the guide's kind and closes it.
#pragma once

#include "hostui/tips/KWGuideTipsWndBase.h"

struct IKWCollectionGuideTipsWnd : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405103");
  virtual HRESULT SetKind(DWORD kind) = 0;
  virtual HRESULT SetIcon(const char16_t* path) = 0;
  virtual HRESULT SetPicture(const char16_t* path) = 0;
  virtual HRESULT SetMainText(const char16_t* text) = 0;
  virtual HRESULT SetSubText(const char16_t* text) = 0;
  virtual HRESULT SetButtonText(const char16_t* text) = 0;
  // Left, top, right, bottom from the picture's anchor.
  virtual HRESULT SetPictureOffsets(PWRect offsets) = 0;

 protected:
  ~IKWCollectionGuideTipsWnd() = default;
};

class CKWCollectionGuideTipsWnd
    : public CKWGuideTipsWndBase<IKWCollectionGuideTipsWnd, CKWCollectionGuideTipsWnd>,
      public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionGuideTipsWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionGuideTipsWnd)
  KW_END_INTERFACE_MAP()

  HRESULT SetSubText(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT OnButtonClick(PWEventArgs* args);

 private:
  CKWComPtr<IPWStatic> subText_;
};
