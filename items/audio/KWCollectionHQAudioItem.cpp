/*
 * Builds a high-quality voice row and leaves its picture, title and summary to face_, which looks
 * up its controls in the panel during OnCreate.
 */
#include "items/audio/KWCollectionHQAudioItem.h"

#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"

HRESULT CKWCollectionHQAudioItem::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWCollectionItemWrapper::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"HQAudioItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  face_.Find(panel_.As<IPWElement>());
  return S_OK;
}

// Gives up the face's controls and then the panel before the common row destroys itself.
HRESULT CKWCollectionHQAudioItem::FinalDestroy() {
  face_.Release();
  panel_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionHQAudioItem::SetImage(const char16_t* path) {
  face_.SetImage(path);
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::SetTitle(const char16_t* text) {
  face_.SetTitle(text);
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::SetSummary(const char16_t* text) {
  face_.SetSummary(text);
  return S_OK;
}

HRESULT CKWCollectionHQAudioItem::CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) {
  // The common row computes the size first, because the panel's height is derived from the result.
  HRESULT hr = CKWCollectionItemWrapper::CalcSize(widthLimit, heightLimit, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}
