#include "hostui/tips/KWCollectionGuideTipsWnd.h"

#include "core/reports/DataReport.h"

void SetPartImage(IPWImage* image, const char16_t* path) {
  if (image) image->SetImage(path);
}

void SetPartText(IPWStatic* text, const char16_t* value) {
  if (text) text->SetStaticText(value);
}

void SetPartOffsets(IUnknown* part, PWRect offsets) {
  CKWComPtr<IPWFrame> frame;
  if (part && SUCCEEDED(part->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) && frame)
    frame->SetMargins(offsets);
}

HRESULT CKWCollectionGuideTipsWnd::SetKind(DWORD kind) {
  kind_ = kind;
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetIcon(const char16_t* path) {
  SetPartImage(icon_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetPicture(const char16_t* path) {
  SetPartImage(picture_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetMainText(const char16_t* text) {
  SetPartText(mainText_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetSubText(const char16_t* text) {
  SetPartText(subText_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetButtonText(const char16_t* text) {
  if (button_) button_->SetCaption(text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWnd::SetPictureOffsets(PWRect offsets) {
  SetPartOffsets(picture_, offsets);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWnd::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"CollectionGuidTipsWnd"))) return E_FAIL;
  FindChildImage(this, u"GuideTips_Icon", &icon_);
  FindChildImage(this, u"GuideTips_Image", &picture_);
  FindChildStatic(this, u"GuideTips_MainPrompt", &mainText_);
  FindChildStatic(this, u"GuideTips_SubPrompt", &subText_);
  FindChildButton(this, u"GuideTips_Btn", &button_);
  AdviseButton(button_, &CKWCollectionGuideTipsWnd::OnButtonClick);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWnd::FinalDestroy() {
  icon_ = nullptr;
  picture_ = nullptr;
  mainText_ = nullptr;
  subText_ = nullptr;
  button_ = nullptr;
  return CKWTipWindowBase::FinalDestroy();
}

HRESULT CKWCollectionGuideTipsWnd::OnButtonClick(PWEventArgs*) {
  CKWDataReport::GetInstance()->ReportTipWindowByKind(static_cast<int>(kind_));
  Close(kPWAnswerOk);
  return S_OK;
}
