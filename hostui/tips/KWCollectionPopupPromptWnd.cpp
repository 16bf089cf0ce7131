/*
 * Builds a small prompt whose setters take effect only between OnCreate, which finds the parts,
 * and FinalDestroy, which releases them.
 */
#include "hostui/tips/KWCollectionPopupPromptWnd.h"

HRESULT CKWCollectionPopupPromptWnd::SetPromptIcon(const char16_t* path) {
  if (icon_) icon_->SetImage(path);
  return S_OK;
}

HRESULT CKWCollectionPopupPromptWnd::SetPromptText(const char16_t* text) {
  if (text_) text_->SetStaticText(text);
  return S_OK;
}

HRESULT CKWCollectionPopupPromptWnd::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"CollectionPromptWnd"))) return E_FAIL;
  FindChildImage(this, u"PromptIcon", &icon_);
  FindChildStatic(this, u"PromptStatic", &text_);
  // The time counts from the build, before the manager sets the contents and runs the window.
  StartCloseTimer(kPopupPromptLifeMs);
  return S_OK;
}

HRESULT CKWCollectionPopupPromptWnd::FinalDestroy() {
  icon_ = nullptr;
  text_ = nullptr;
  return CKWTipWindowBase::FinalDestroy();
}
