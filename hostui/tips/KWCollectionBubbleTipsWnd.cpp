/*
 * Fills and runs the bubble window. OnCreate builds the skin part and looks up the controls, the
 * setters write to them, and the button's click sets the answer that a modal run returns.
 */
#include "hostui/tips/KWCollectionBubbleTipsWnd.h"

#include "hostui/tips/KWGuideTipsWndBase.h"

HRESULT CKWCollectionBubbleTipsWnd::SetPicture(const char16_t* path) {
  SetPartImage(picture_, path);
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::SetBubbleTitle(const char16_t* text) {
  SetPartText(title_, text);
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::SetSummary(const char16_t* text) {
  SetPartText(summary_, text);
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::SetButtonText(const char16_t* text) {
  // There is no button before OnCreate or after FinalDestroy, and the text is then dropped.
  if (button_) button_->SetCaption(text);
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) {
  if (!answer) return E_POINTER;
  *answer = CKWTipWindowBase::RunForAnswer(ownerHwnd, flags);
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::SetArrowStyle(const char16_t* style) {
  style_ = style;
  return S_OK;
}
HRESULT CKWCollectionBubbleTipsWnd::GetArrowStyle(CKWStringW* style) {
  if (!style) return E_POINTER;
  *style = style_;
  return S_OK;
}

HRESULT CKWCollectionBubbleTipsWnd::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"GuidBubbleTipsWnd"))) return E_FAIL;
  // The lookups need the children that BuildPart has just created.
  FindChildImage(this, u"Image", &picture_);
  FindChildStatic(this, u"Title", &title_);
  FindChildStatic(this, u"Summary", &summary_);
  FindChildButton(this, u"BubbleTipsBtn", &button_);
  AdviseButton(button_, &CKWCollectionBubbleTipsWnd::OnButtonClick);
  return S_OK;
}

HRESULT CKWCollectionBubbleTipsWnd::FinalDestroy() {
  picture_ = nullptr;
  title_ = nullptr;
  summary_ = nullptr;
  button_ = nullptr;
  return CKWTipWindowBase::FinalDestroy();
}

HRESULT CKWCollectionBubbleTipsWnd::OnButtonClick(PWEventArgs*) {
  // The answer is stored before Close ends the modal run that reports it.
  answer_ = 1;
  Close(kPWAnswerOk);
  return S_OK;
}
