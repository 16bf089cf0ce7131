// A bubble tip with an arrow: a picture, a title, a summary and a button. Run modally it answers
// 1 when its button was pressed.
#pragma once

#include "hostui/tips/KWTipWindowBase.h"

// What callers see of the bubble window. Except for the arrow style, the texts and the picture go
// straight to child controls, so they are to be set once the window has been created.
struct IKWCollectionBubbleTipsWnd : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405105");
  virtual HRESULT SetPicture(const char16_t* path) = 0;
  virtual HRESULT SetBubbleTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  virtual HRESULT SetButtonText(const char16_t* text) = 0;
  // The HRESULT only tells whether the answer pointer was usable; the user's choice comes back
  // through answer.
  virtual HRESULT RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) = 0;
  // The skin style of the arrow, set before the window is built.
  virtual HRESULT SetArrowStyle(const char16_t* style) = 0;
  virtual HRESULT GetArrowStyle(CKWStringW* style) = 0;

 protected:
  // Protected, so holders cannot delete the window through this interface and let go of it by
  // releasing their reference.
  ~IKWCollectionBubbleTipsWnd() = default;
};

inline constexpr char16_t kBubbleArrowTopRight[] = u"CollectBubbleTipWndArrowTopRight";
inline constexpr char16_t kBubbleArrowTopLeft[] = u"CollectBubbleTipWndArrowTopLeft";

class CKWCollectionBubbleTipsWnd
    : public CKWTipWindowBase<IKWCollectionBubbleTipsWnd, CKWCollectionBubbleTipsWnd>,
      public CKWObjectRoot {
 public:
  // The interface id serves as the class id too, so changing one changes both.
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionBubbleTipsWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionBubbleTipsWnd)
  KW_END_INTERFACE_MAP()

  HRESULT SetPicture(const char16_t* path) override;
  HRESULT SetBubbleTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT SetButtonText(const char16_t* text) override;
  HRESULT RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) override;
  HRESULT SetArrowStyle(const char16_t* style) override;
  HRESULT GetArrowStyle(CKWStringW* style) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT OnButtonClick(PWEventArgs* args);

 private:
  // Only kept and handed back by this class; setting it does not touch a control.
  CKWStringW style_;
  // The four controls are found in OnCreate and released in FinalDestroy, and are null outside
  // that span.
  CKWComPtr<IPWImage> picture_;
  CKWComPtr<IPWStatic> title_;
  CKWComPtr<IPWStatic> summary_;
  CKWComPtr<IPWButton> button_;
};
