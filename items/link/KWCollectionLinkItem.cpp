/*
 * Builds the content panel of a link row, fills it through setters and can rebuild it from what
 * was kept. The setters keep a value only when the child that shows it exists, and pictures only
 * once a cover is on display. ReleaseChildren takes the panel away but leaves the kept values
 * alone. Refresh then makes a new panel and sends those values through the same setters.
 */
#include "items/link/KWCollectionLinkItem.h"

#include "core/records/CoverPicture.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"

HRESULT CKWCollectionLinkItem::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWControlBase::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  return BuildPanel();
}

HRESULT CKWCollectionLinkItem::BuildPanel() {
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"LinkItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildPanel(panel, u"SummaryPanel", &summaryPanel_);
  CKWComPtr<IPWElement> summaryPanel = summaryPanel_.As<IPWElement>();
  FindChildStatic(summaryPanel, u"Summary", &summaryText_);
  FindChildStatic(summaryPanel, u"WebSource", &webSourceText_);
  FindChildImage(panel, u"Image", &image_);
  // Stays hidden until SetPictures has put a cover on it.
  ShowElement(image_, false);
  return S_OK;
}

// Lets go of the children only. panel_ stays set because DropItemPanel still needs it, and the
// kept title, source and pictures must survive for the next Refresh.
void CKWCollectionLinkItem::ReleasePanelChildren() {
  image_ = nullptr;
  summaryText_ = nullptr;
  webSourceText_ = nullptr;
  summaryPanel_ = nullptr;
}

HRESULT CKWCollectionLinkItem::FinalDestroy() {
  ReleasePanelChildren();
  pictures_ = nullptr;
  panel_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

// The title goes into the static named Summary, while SetSummary ignores its text.
HRESULT CKWCollectionLinkItem::SetTitle(const char16_t* text) {
  if (summaryText_) {
    title_ = CKWStringW(text);
    summaryText_->SetStaticText(title_.c_str());
  }
  return S_OK;
}

HRESULT CKWCollectionLinkItem::SetSummary(const char16_t*) { return S_OK; }

HRESULT CKWCollectionLinkItem::SetSource(const char16_t* text) {
  if (webSourceText_) {
    webSource_ = CKWStringW(text);
    ShowElement(webSourceText_, true);
    webSourceText_->SetStaticText(webSource_.c_str());
  }
  return S_OK;
}

// A list without a usable cover still returns S_OK and leaves the image and the kept list as they
// were.
HRESULT CKWCollectionLinkItem::SetPictures(IKWArray* pictures) {
  if (!pictures) return E_FAIL;
  if (!image_) return S_OK;
  CKWStringW cover;
  GetCoverPicturePath(cover, pictures);
  if (cover.IsEmpty()) return S_OK;
  CKWComPtr<IPWFrame> frame;
  PWSize size{};
  PWRect insets{};
  if (AsFrame(image_, frame)) {
    frame->GetSize(&size);
    frame->GetPaddings(&insets);
  }
  // The cover gets the frame's inner area: a 60 by 60 frame with insets of 5 on each side leaves
  // 50 by 50.
  if (!ShowItemPicture(image_, cover, size.cx - insets.left - insets.right, size.cy - insets.top - insets.bottom))
    return S_OK;
  if (frame) frame->SetStyle(0);
  ShowElement(image_, true);
  pictures_ = pictures;
  return S_OK;
}

HRESULT CKWCollectionLinkItem::ReleaseChildren() {
  // A row already stripped of its panel gets E_FAIL here, and the base ReleaseChildren is not run.
  if (!panel_ || !summaryPanel_) return E_FAIL;
  ReleasePanelChildren();
  DropItemPanel(this, panel_);
  return CKWCollectionItemWrapper::ReleaseChildren();
}

HRESULT CKWCollectionLinkItem::Refresh() {
  BOOL inUpdate = FALSE;
  IsInUpdate(&inUpdate);
  // During an update nothing is rebuilt, and the row keeps its present panel.
  if (inUpdate) return S_OK;
  // A panel still in place goes first, so the row never holds two.
  ReleasePanelChildren();
  DropItemPanel(this, panel_);
  BuildPanel();
  PrepareUpdate();
  BeginUpdate();
  CKWCollectionItemWrapper::Refresh();
  // Copies: the setters replace what is kept.
  CKWComPtr<IKWArray> pictures = pictures_;
  const CKWStringW title = title_, source = webSource_;
  if (pictures) SetPictures(pictures);
  SetTitle(title.c_str());
  SetSource(source.c_str());
  EndUpdate();
  return S_OK;
}

HRESULT CKWCollectionLinkItem::CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) {
  HRESULT hr = CKWCollectionItemWrapper::CalcSize(widthLimit, heightLimit, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}

HRESULT CKWCollectionLinkItem::GetDescriptionText(CKWStringW* text) {
  if (text) *text = ItemSelectionText(this, summaryText_);
  // S_FALSE comes back whether or not text was written, so the result does not tell a caller that
  // the text is missing.
  return S_FALSE;
}
