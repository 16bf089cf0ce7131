// The one-time guide window with a summary block, run modally: the web-assistant offer and the
// mobile-client install and update offers. Its answer is 1 when the user pressed its button.
#pragma once

#include "hostui/tips/KWGuideTipsWndBase.h"

struct IKWCollectionGuideTipsWndEx : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405104");
  virtual HRESULT SetKind(DWORD kind) = 0;
  virtual HRESULT SetIcon(const char16_t* path) = 0;
  virtual HRESULT SetPicture(const char16_t* path) = 0;
  virtual HRESULT SetMainText(const char16_t* text) = 0;
  virtual HRESULT SetSummaryIcon(const char16_t* path) = 0;
  virtual HRESULT SetSummaryMainText(const char16_t* text) = 0;
  virtual HRESULT SetSummarySubText(const char16_t* text) = 0;
  virtual HRESULT SetButtonText(const char16_t* text) = 0;
  virtual HRESULT SetPictureOffsets(PWRect offsets) = 0;
  virtual HRESULT SetSummaryOffsets(PWRect offsets) = 0;
  // Runs the window modally; the answer once it has closed.
  virtual HRESULT RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) = 0;

 protected:
  ~IKWCollectionGuideTipsWndEx() = default;
};

class CKWCollectionGuideTipsWndEx
    : public CKWGuideTipsWndBase<IKWCollectionGuideTipsWndEx, CKWCollectionGuideTipsWndEx>,
      public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionGuideTipsWndEx);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionGuideTipsWndEx)
  KW_END_INTERFACE_MAP()

  HRESULT SetSummaryIcon(const char16_t* path) override;
  HRESULT SetSummaryMainText(const char16_t* text) override;
  HRESULT SetSummarySubText(const char16_t* text) override;
  HRESULT SetSummaryOffsets(PWRect offsets) override;
  HRESULT RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT OnButtonClick(PWEventArgs* args);

 private:
  CKWComPtr<IPWImage> summaryIcon_;
  CKWComPtr<IPWStatic> summaryMain_;
  CKWComPtr<IPWStatic> summarySub_;
  CKWComPtr<IPWPanel> summaryPanel_;
};
