#include "items/audio/KWCollectionHQAudioItem.h"

#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"

HRESULT CKWCollectionHQAudioItem::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWCollectionItemWrapper::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"HQAudioItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildImage(panel, u"Image", &image_);
  FindChildStatic(panel, u"Title", &title_);
  FindChildStatic(panel, u"Summary", &summary_);
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::FinalDestroy() {
  title_.Release();
  summary_.Release();
  image_.Release();
  panel_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionHQAudioItem::SetImage(const char16_t* path) {
  if (image_) image_->SetImage(path ? path : u"");
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::SetTitle(const char16_t* text) {
  if (title_) title_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::SetSummary(const char16_t* text) {
  if (summary_) summary_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) {
  HRESULT hr = CKWCollectionItemWrapper::CalcSize(widthLimit, heightLimit, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}
