/*
 * Adds a second text line to the shared guide window, whose base builds the rest and wires the
 * button to the handler given here.
 */
#include "hostui/tips/KWCollectionGuideTipsWnd.h"

HRESULT CKWCollectionGuideTipsWnd::SetSubText(const char16_t* text) {
  SetPartText(subText_, text);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWnd::OnCreate(IKWData* attributes, IKWData* data) {
  CKWGuideTipsWndBase::OnCreate(attributes, data);
  if (FAILED(BuildGuide(u"CollectionGuidTipsWnd", &CKWCollectionGuideTipsWnd::OnButtonClick))) return E_FAIL;
  FindChildStatic(this, u"GuideTips_SubPrompt", &subText_);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWnd::FinalDestroy() {
  // The child is released before the base class tears the window down.
  subText_ = nullptr;
  return CKWGuideTipsWndBase::FinalDestroy();
}

HRESULT CKWCollectionGuideTipsWnd::OnButtonClick(PWEventArgs*) {
  ReportAndClose();
  return S_OK;
}
