#include "hostui/tips/KWCollectionGuideTipsWndEx.h"

#include "core/reports/DataReport.h"
#include "hostui/tips/KWCollectionGuideTipsWnd.h"

HRESULT CKWCollectionGuideTipsWndEx::SetKind(DWORD kind) {
  kind_ = kind;
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetIcon(const char16_t* path) {
  SetPartImage(icon_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetPicture(const char16_t* path) {
  SetPartImage(picture_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetMainText(const char16_t* text) {
  SetPartText(mainText_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummaryIcon(const char16_t* path) {
  SetPartImage(summaryIcon_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummaryMainText(const char16_t* text) {
  SetPartText(summaryMain_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummarySubText(const char16_t* text) {
  SetPartText(summarySub_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetButtonText(const char16_t* text) {
  if (button_) button_->SetCaption(text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetPictureOffsets(PWRect offsets) {
  SetPartOffsets(picture_, offsets);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummaryOffsets(PWRect offsets) {
  SetPartOffsets(summaryPanel_, offsets);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWndEx::RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) {
  if (!answer) return E_POINTER;
  *answer = CKWTipWindowBase::RunForAnswer(ownerHwnd, flags);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWndEx::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"CollectionGuidTipsWndEx"))) return E_FAIL;
  FindChildImage(this, u"GuideTips_Icon", &icon_);
  FindChildImage(this, u"GuideTips_Image", &picture_);
  FindChildImage(this, u"GuideTips_IconSummary", &summaryIcon_);
  FindChildStatic(this, u"GuideTips_MainPrompt", &mainText_);
  FindChildStatic(this, u"GuideTips_MainSummary", &summaryMain_);
  FindChildStatic(this, u"GuideTips_SubSummary", &summarySub_);
  FindChildPanel(this, u"GuidePanel_Summary", &summaryPanel_);
  FindChildButton(this, u"GuideTips_Btn", &button_);
  AdviseButton(button_, &CKWCollectionGuideTipsWndEx::OnButtonClick);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWndEx::FinalDestroy() {
  icon_ = nullptr;
  picture_ = nullptr;
  summaryIcon_ = nullptr;
  mainText_ = nullptr;
  summaryMain_ = nullptr;
  summarySub_ = nullptr;
  summaryPanel_ = nullptr;
  button_ = nullptr;
  return CKWTipWindowBase::FinalDestroy();
}

HRESULT CKWCollectionGuideTipsWndEx::OnButtonClick(PWEventArgs*) {
  CKWDataReport::GetInstance()->ReportTipWindowByKind(static_cast<int>(kind_));
  answer_ = 1;
  Close(kPWAnswerOk);
  return S_OK;
}
