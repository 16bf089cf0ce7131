/*
 * Shows a picture and a line of text in a panel that is built when the item is created, and
 * reports a height that fits the panel.
 */
#include "items/rows/KWCollectionUnknownItem.h"

#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

HRESULT CKWCollectionUnknownItem::SetImage(const char16_t* picture) {
  content_.SetImage(picture);
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::SetSummary(const char16_t* text) {
  content_.SetSummary(text);
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionItemWrapper::OnCreate(attributes, data);
  // A panel that cannot be built does not fail the creation; the item then works as a plain row.
  if (content_.Build(u"UnknownPanel", static_cast<IPWElement*>(this)))
    content_.panel.As<IPWFrame>()->SetMargins(PWRect{kRowPanelLeft, kRowPanelTop, kRowPanelRight, kRowPanelBottom});
  return S_OK;
}

HRESULT CKWCollectionUnknownItem::FinalDestroy() {
  content_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionUnknownItem::CalcSize(int32_t /*widthLimit*/, int32_t /*heightLimit*/, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, false, size);
  if (FAILED(hr)) return hr;
  PWSize panel{};
  // The extra 40 is the panel's top margin of 30 plus its bottom margin of 10, so a panel 60 high
  // gives an item of 100. Without a panel the item's own height stands.
  if (content_.panel && SUCCEEDED(content_.panel.As<IPWFrame>()->GetSize(&panel)))
    size->cy = panel.cy + kRowPanelExtraHeight;
  return S_OK;
}
