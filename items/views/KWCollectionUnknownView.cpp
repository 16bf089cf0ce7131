/*
 * Builds a picture-and-text page under the view on creation, fills it on request and releases it
 * before the base view goes.
 */
#include "items/views/KWCollectionUnknownView.h"

HRESULT CKWCollectionUnknownView::SetImage(const char16_t* picture) {
  page_.SetImage(picture);
  return S_OK;
}

HRESULT CKWCollectionUnknownView::SetSummary(const char16_t* text) {
  page_.SetSummary(text);
  return S_OK;
}

HRESULT CKWCollectionUnknownView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  // A page that fails to build or has no summary child only skips the margin; creation still
  // returns S_OK.
  if (page_.Build(u"UnknownPagePanel", static_cast<IPWElement*>(this)) && page_.summary)
    page_.summary.As<IPWFrame>()->SetMargins(PWRect{8, 0, 0, 0});
  return S_OK;
}

HRESULT CKWCollectionUnknownView::FinalDestroy() {
  page_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
