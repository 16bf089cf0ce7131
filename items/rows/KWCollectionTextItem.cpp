/*
 * Adds a summary text element below the inner row's own content and makes the item as high as that
 * text needs. Setting the text creates the element on demand and marks the layout dirty, as do a
 * refresh and the release of the children. The next CalcSize or Paint, whichever comes first,
 * measures the element once and keeps the height for later calls.
 */
#include "items/rows/KWCollectionTextItem.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

namespace {
// Height of a text item over its summary's.
constexpr int32_t kTextItemExtraHeight = kRowContentMetric + kRowAvatarSize + kRowAvatarTop - 12;  // 36
// With the extra height of 36 this leaves 8 below the text: a summary 40 high spans 28 to 68 in an
// item 76 high.
constexpr int32_t kSummaryTop = kRowAvatarSize + kRowAvatarTop - 10;                               // 28
}  // namespace

bool CKWCollectionTextItem::EnsureSummary() {
  if (summary_) return true;
  if (!CreateStaticElement(&summary_) || !summary_) return false;
  CKWComPtr<IPWFrame> frame = summary_.As<IPWFrame>();
  frame->SetName(u"summary");
  frame->SetSize(1, 40);
  frame->SetAnchor(u"left,top,right");
  frame->SetMargins(PWRect{kRowPanelLeft, kSummaryTop, kRowRightMargin, kRowContentMetric});
  // Its height follows its lines.
  frame->SetAutoLayout(TRUE);
  AddChild(frame);
  return true;
}

void CKWCollectionTextItem::MeasureSummary() {
  // The flag is cleared before the outcome is known, so a failed measurement is not repeated on
  // each paint; the height stays 0 until the next change.
  layoutDirty_ = false;
  summaryHeight_ = 0;
  if (!summary_) return;
  PWSize s{};
  if (SUCCEEDED(summary_.As<IPWFrame>()->GetDesiredSize(&s))) summaryHeight_ = s.cy;
}

HRESULT CKWCollectionTextItem::SetSummaryText(const char16_t* text) {
  // The copy outlives the element, so Refresh can set the text again. A null text counts as empty.
  summaryText_ = CKWStringW(text ? text : u"");
  if (!EnsureSummary()) return E_FAIL;
  summary_->SetStaticText(summaryText_.c_str());
  layoutDirty_ = true;
  return S_OK;
}

HRESULT CKWCollectionTextItem::GetSummaryText(CKWStringW* text) {
  if (!text || !EnsureSummary()) return E_FAIL;
  return summary_->GetStaticText(text);
}

HRESULT CKWCollectionTextItem::ReleaseChildren() {
  // The text copy is kept, but only SetSummaryText or GetSummaryText builds a new element; Refresh
  // skips a missing one.
  if (summary_) {
    CKWComPtr<IPWFrame> frame = summary_.As<IPWFrame>();
    ForwardSlot20(frame);
    frame->Destroy();
    summary_.Release();
    layoutDirty_ = true;
  }
  return CKWCollectionItemWrapper::ReleaseChildren();
}

HRESULT CKWCollectionTextItem::Refresh() {
  BOOL open = FALSE;
  IsInUpdate(&open);
  // Inside an open update nothing is refreshed, and the caller still gets S_OK.
  if (open) return S_OK;
  PrepareUpdate();
  BeginUpdate();
  CKWCollectionItemWrapper::Refresh();
  if (summary_) summary_->SetStaticText(summaryText_.c_str());
  layoutDirty_ = true;
  EndUpdate();
  return S_OK;
}

HRESULT CKWCollectionTextItem::OnCreate(IKWData* attributes, IKWData* data) {
  return CKWCollectionItemWrapper::OnCreate(attributes, data);
}

HRESULT CKWCollectionTextItem::FinalDestroy() {
  summary_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionTextItem::GetDescriptionText(CKWStringW* text) {
  if (!text) return S_FALSE;
  CKWStringW name, time, summary;
  GetUserName(&name);
  GetTimeText(&time);
  std::u16string described = name.str() + u"  " + time.str();
  // An item without a summary element is described by name and time alone; none is created for
  // this.
  if (summary_ && SUCCEEDED(summary_->GetStaticText(&summary))) described += summary.str();
  CFmtString fmt;
  fmt.PropertyString(u"CoolectinText", described.c_str());
  *text = fmt.DoFormat(KWLoadString(u"Trovary_ItemSel", GetPlatformModuleName().c_str()).c_str());
  return S_FALSE;
}

HRESULT CKWCollectionTextItem::Paint(IPWCanvas* canvas) {
  if (layoutDirty_) MeasureSummary();
  return CKWCollectionItemWrapper::Paint(canvas);
}

HRESULT CKWCollectionTextItem::CalcSize(int32_t /*widthLimit*/, int32_t /*heightLimit*/, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, true, size);
  if (FAILED(hr)) return hr;
  if (layoutDirty_) MeasureSummary();
  // Replaces the height RowSizeInParent gave and keeps its width, which is the parent's when
  // known. A summary 40 high gives 76.
  size->cy = summaryHeight_ + kTextItemExtraHeight;
  return S_OK;
}
