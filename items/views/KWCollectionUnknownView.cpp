#include "items/views/KWCollectionUnknownView.h"

HRESULT CKWCollectionUnknownView::SetImage(const char16_t* picture) {
  if (image_) image_->SetImage(picture ? picture : u"");
  return S_OK;
}

HRESULT CKWCollectionUnknownView::SetSummary(const char16_t* text) {
  if (summary_) summary_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWCollectionUnknownView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|UnknownPagePanel";
  page_.Release();
  CreatePanelByXtml(reference.c_str(), &page_, static_cast<IPWElement*>(this), nullptr);
  if (page_) {
    CKWComPtr<IPWFrame> frame = page_.As<IPWFrame>();
    FindChildImage(frame, u"Image", &image_);
    if (FindChildStatic(frame, u"Summary", &summary_))
      summary_.As<IPWFrame>()->SetMargins(PWRect{8, 0, 0, 0});
  }
  return S_OK;
}

HRESULT CKWCollectionUnknownView::FinalDestroy() {
  image_.Release();
  summary_.Release();
  page_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
