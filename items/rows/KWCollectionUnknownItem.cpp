#include "items/rows/KWCollectionUnknownItem.h"

#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

HRESULT CKWCollectionUnknownItem::SetImage(const char16_t* picture) {
  if (image_) image_->SetImage(picture ? picture : u"");
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::SetSummary(const char16_t* text) {
  if (summary_) summary_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionItemWrapper::OnCreate(attributes, data);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|UnknownPanel";
  panel_.Release();
  CreatePanelByXtml(reference.c_str(), &panel_, static_cast<IPWElement*>(this), nullptr);
  if (panel_) {
    CKWComPtr<IPWFrame> frame = panel_.As<IPWFrame>();
    frame->SetMargins(PWRect{kRowPanelLeft, kRowPanelTop, kRowPanelRight, kRowPanelBottom});
    FindChildImage(frame, u"Image", &image_);
    FindChildStatic(frame, u"Summary", &summary_);
  }
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::FinalDestroy() {
  image_.Release();
  summary_.Release();
  panel_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionUnknownItem::CalcSize(int32_t /*widthLimit*/, int32_t /*heightLimit*/, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, false, size);
  if (FAILED(hr)) return hr;
  PWSize panel{};
  if (panel_ && SUCCEEDED(panel_.As<IPWFrame>()->GetSize(&panel)))
    size->cy = panel.cy + kRowPanelExtraHeight;
  return S_OK;
}
