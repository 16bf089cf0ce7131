// What the two guide windows share: the kind, the icon, the picture, the main prompt and the
// button, their setters, and the button's report of the guide's kind.
#pragma once

#include "core/reports/DataReport.h"
#include "hostui/tips/KWTipWindowBase.h"

// Helpers of the guide windows' setters: nothing when the part was not found.
void SetPartImage(IPWImage* image, const char16_t* path);
void SetPartText(IPWStatic* text, const char16_t* value);
void SetPartOffsets(IUnknown* part, PWRect offsets);

template <class TMain, class Derived>
class CKWGuideTipsWndBase : public CKWTipWindowBase<TMain, Derived> {
 public:
  HRESULT SetKind(DWORD kind) override {
    kind_ = kind;
    return S_OK;
  }
  HRESULT SetIcon(const char16_t* path) override {
    SetPartImage(icon_, path);
    return S_OK;
  }
  HRESULT SetPicture(const char16_t* path) override {
    SetPartImage(picture_, path);
    return S_OK;
  }
  HRESULT SetMainText(const char16_t* text) override {
    SetPartText(mainText_, text);
    return S_OK;
  }
  HRESULT SetButtonText(const char16_t* text) override {
    if (button_) button_->SetCaption(text);
    return S_OK;
  }
  HRESULT SetPictureOffsets(PWRect offsets) override {
    SetPartOffsets(picture_, offsets);
    return S_OK;
  }

  HRESULT FinalDestroy() override {
    icon_ = nullptr;
    picture_ = nullptr;
    mainText_ = nullptr;
    button_ = nullptr;
    return CKWTipWindowBase<TMain, Derived>::FinalDestroy();
  }

 protected:
  // Builds the part, finds the shared parts and subscribes the button.
  HRESULT BuildGuide(const char16_t* part, HRESULT (Derived::*onButton)(PWEventArgs*)) {
    if (FAILED(this->BuildPart(part))) return E_FAIL;
    FindChildImage(this, u"GuideTips_Icon", &icon_);
    FindChildImage(this, u"GuideTips_Image", &picture_);
    FindChildStatic(this, u"GuideTips_MainPrompt", &mainText_);
    FindChildButton(this, u"GuideTips_Btn", &button_);
    this->AdviseButton(button_, onButton);
    return S_OK;
  }
  // A press reports the guide's kind (kinds 1, 3 and 4 have ids) and closes the window.
  void ReportAndClose() {
    CKWDataReport::GetInstance()->ReportTipWindowByKind(static_cast<int>(kind_));
    this->Close(kPWAnswerOk);
  }

  DWORD kind_ = 0;
  CKWComPtr<IPWImage> icon_;
  CKWComPtr<IPWImage> picture_;
  CKWComPtr<IPWStatic> mainText_;
  CKWComPtr<IPWButton> button_;
};
