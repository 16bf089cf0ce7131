/*
 * Shows the title, summary, publisher line and picture of a rich-media note in a content panel.
 * OnCreate builds the panel, the setters fill it one part at a time, and ClearContent returns its
 * parts to their starting look before other content is set. Changes to the line counts run the
 * layout at once. Refresh and ReleaseChildren clear the child pointers before they drop the panel
 * those children belong to.
 */
#include "items/richtext/KWCollectionRichTextItem.h"

#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

namespace {

// The panel sits under the name line a little higher than the other items' panels.
constexpr int32_t kPanelTop = kRowAvatarSize + kRowAvatarTop - 10;                            // 28
// Equals kPanelTop plus kRowContentMetric, here 28 + 10 = 38. The same 10 is subtracted in both
// constants, so a change to one must be made in the other.
constexpr int32_t kPanelExtraHeight = kRowAvatarTop + kRowAvatarSize + kRowContentMetric - 10;  // 38
// The summary's distance from a picture shown beside it.
constexpr int32_t kSummaryPictureGap = 10;

void SetElementMargins(IUnknown* element, PWRect margins) {
  CKWComPtr<IPWFrame> frame;
  if (AsFrame(element, frame)) frame->SetMargins(margins);
}

}  // namespace

CKWStringW CKWCollectionRichTextItem::DefaultImagePath() { return GetMiscResPath() + u"Trovary\\mountaintop50.png"; }

HRESULT CKWCollectionRichTextItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWControlBase::OnCreate(attributes, data);
  return BuildPanel();
}

HRESULT CKWCollectionRichTextItem::BuildPanel() {
  const PWRect margins{kRowPanelLeft, kPanelTop, kRowPanelRight, kRowPanelBottom};
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"RichTextItemPanel", margins, panel_))) return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildStatic(panel, u"Title", &titleText_);
  FindChildStatic(panel, u"Summary", &summaryText_);
  FindChildStatic(panel, u"Publisher", &publisherText_);
  FindChildImage(panel, u"ImageView", &imageView_);
  FindChildElement(panel, u"SummaryPanel", &summaryPanel_);
  return S_OK;
}

void CKWCollectionRichTextItem::ReleasePanelChildren() {
  imageView_ = nullptr;
  titleText_ = nullptr;
  summaryText_ = nullptr;
  publisherText_ = nullptr;
  summaryPanel_ = nullptr;
}

HRESULT CKWCollectionRichTextItem::FinalDestroy() {
  ReleasePanelChildren();
  panel_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

// Hides the parts and undoes what the setters changed, so that line counts, colour and margins of
// earlier content do not show up in the next. The stored strings are not touched: GetImagePath
// still returns the last path.
HRESULT CKWCollectionRichTextItem::ClearContent() {
  ShowElement(imageView_, false);
  if (titleText_) {
    titleText_->SetStaticText(u"");
    SetTextLines(titleText_, 2);
    ShowElement(titleText_, false);
  }
  if (summaryText_) {
    summaryText_->SetStaticText(u"");
    SetTextSingleLine(summaryText_, false);
    CKWComPtr<IPWFrame> frame;
    if (AsFrame(summaryText_, frame)) frame->SetTextColor(kItemMainTextColor);
    ShowElement(summaryText_, false);
  }
  if (publisherText_) {
    publisherText_->SetStaticText(u"");
    ShowElement(publisherText_, false);
  }
  // Takes back the gap that SetImage adds, so a summary without a picture starts at the left edge
  // of its panel.
  SetElementMargins(summaryPanel_, PWRect{0, 0, 0, 0});
  return S_OK;
}

// The picture ends up visible in both cases, and imagePath_ names the one on display: after a
// failed load GetImagePath returns the default path, not the one passed in.
HRESULT CKWCollectionRichTextItem::SetImage(const char16_t* path) {
  if (!imageView_) return S_OK;
  CKWComPtr<IPWFrame> frame;
  PWSize size{};
  if (AsFrame(imageView_, frame)) frame->GetSize(&size);
  if (ShowItemPicture(imageView_, CKWStringW(path), size.cx, size.cy)) {
    if (frame) frame->SetStyle(0);
    imagePath_ = CKWStringW(path);
  } else {
    imagePath_ = DefaultImagePath();
    imageView_->SetImage(imagePath_.c_str());
  }
  ShowElement(imageView_, true);
  // The gap of 10 is added only here, since the summary needs it only beside a visible picture.
  SetElementMargins(summaryPanel_, PWRect{kSummaryPictureGap, 0, 0, 0});
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::GetImagePath(CKWStringW* path) {
  if (!path) return E_FAIL;
  *path = imagePath_;
  return S_OK;
}

// While the panel has no title line the text is dropped and the result is still S_OK; the summary
// and publisher setters do the same.
HRESULT CKWCollectionRichTextItem::SetTitle(const char16_t* text) {
  if (titleText_) ShowTextLine(titleText_, text, &title_);
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::SetSummary(const char16_t* text) {
  if (summaryText_) ShowTextLine(summaryText_, text, &summary_);
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::SetPublisher(const char16_t* text) {
  if (publisherText_) ShowTextLine(publisherText_, text, &publisher_);
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::SetLines(IPWStatic* text, DWORD lines) {
  if (!text) return S_OK;
  SetTextLines(text, lines);
  // A new line count can change the height of the text, so the panels and the row are laid out
  // again before the caller goes on, for example to GetTitleLineCount.
  Layout();
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::SetTitleLines(DWORD lines) { return SetLines(titleText_, lines); }
HRESULT CKWCollectionRichTextItem::SetSummaryLines(DWORD lines) { return SetLines(summaryText_, lines); }

// The colour stays until the next call or until ClearContent sets the main text colour again.
HRESULT CKWCollectionRichTextItem::SetSummaryColor(DWORD argb) {
  CKWComPtr<IPWFrame> frame;
  if (AsFrame(summaryText_, frame)) frame->SetTextColor(argb);
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::GetTitleLineCount(int32_t* lines) {
  if (lines) *lines = GetTextLineCount(titleText_);
  return S_OK;
}

HRESULT CKWCollectionRichTextItem::ReleaseChildren() {
  // Without a panel the call ends here with E_FAIL, and the base class is not reached.
  if (!panel_) return E_FAIL;
  ReleasePanelChildren();
  DropItemPanel(this, panel_);
  return CKWCollectionItemWrapper::ReleaseChildren();
}

HRESULT CKWCollectionRichTextItem::Refresh() {
  BOOL inUpdate = FALSE;
  IsInUpdate(&inUpdate);
  if (inUpdate) return S_OK;
  // A panel still in place goes first, so the row never holds two.
  ReleasePanelChildren();
  DropItemPanel(this, panel_);
  // The new panel starts without the earlier content. Nothing here puts the stored texts or
  // picture back, so the caller has to set them again.
  BuildPanel();
  return S_OK;
}

// The limits are not used. RowSizeInParent supplies the size that ApplyPanelHeight then adapts to
// the panel, so the order matters.
HRESULT CKWCollectionRichTextItem::CalcSize(int32_t, int32_t, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, false, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kPanelExtraHeight, size);
  return S_OK;
}

// Goes from the inside out, summary panel, content panel, then the row, so that each outer step
// finds the inner one already arranged. A panel that is not there is skipped.
HRESULT CKWCollectionRichTextItem::Layout() {
  if (CKWComPtr<IPWFrame> frame = summaryPanel_.As<IPWFrame>()) frame->Layout();
  if (CKWComPtr<IPWFrame> frame = panel_.As<IPWFrame>()) frame->Layout();
  return CKWCollectionItemWrapper::Layout();
}

HRESULT CKWCollectionRichTextItem::GetDescriptionText(CKWStringW* text) {
  if (text) *text = ItemSelectionText(this, titleText_);
  // S_FALSE is returned whether or not the text was written, so the result does not tell the
  // caller if there is a description.
  return S_FALSE;
}
