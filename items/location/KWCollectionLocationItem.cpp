/*
 * Builds the content panel of a location row and fills it. OnCreate builds the panel and looks up
 * its image and four text lines by name; after that SetLocation decides which lines are visible
 * and SetIcon loads the picture. The setters work on these looked-up children, so they depend on
 * the panel having been built.
 */
#include "items/location/KWCollectionLocationItem.h"

#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

namespace {

// An address without a place name above it may take two lines.
constexpr DWORD kAddressLinesAlone = 2;

void ShowLine(IPWStatic* line, const CKWStringW& text, DWORD lines) {
  line->SetStaticText(text.c_str());
  SetTextLines(line, lines);
  ShowElement(line, true);
}

}  // namespace

HRESULT CKWCollectionLocationItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWControlBase::OnCreate(attributes, data);
  return BuildPanel();
}

HRESULT CKWCollectionLocationItem::BuildPanel() {
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"LocationItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildImage(panel, u"LocationImage", &locationImage_);
  FindChildStatic(panel, u"PathAbs", &addressNameText_);
  FindChildStatic(panel, u"PathDetail", &addressText_);
  FindChildStatic(panel, u"Note", &noteText_);
  FindChildStatic(panel, u"Source", &sourceText_);
  return S_OK;
}

HRESULT CKWCollectionLocationItem::FinalDestroy() {
  panel_ = nullptr;
  locationImage_ = nullptr;
  noteText_ = nullptr;
  sourceText_ = nullptr;
  addressNameText_ = nullptr;
  addressText_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

HRESULT CKWCollectionLocationItem::SetIcon(const char16_t* path) {
  if (!locationImage_) return S_OK;
  CKWComPtr<IPWFrame> frame;
  PWSize size{};
  PWRect margins{};
  if (AsFrame(locationImage_, frame)) {
    frame->GetSize(&size);
    frame->GetMargins(&margins);
  }
  // The picture is fitted to the frame without its margins: a frame 60 wide with margins of 5 on
  // both sides leaves 50. Without a frame both values stay 0.
  const int32_t width = size.cx - margins.left - margins.right;
  const int32_t height = size.cy - margins.top - margins.bottom;
  // When the picture cannot be shown, iconPath_ keeps its earlier value and the caller still gets
  // S_OK.
  if (!ShowItemPicture(locationImage_, CKWStringW(path), width, height)) return S_OK;
  ShowElement(locationImage_, true);
  iconPath_ = CKWStringW(path);
  return S_OK;
}

HRESULT CKWCollectionLocationItem::SetLocation(const CKWStringW& note, const CKWStringW& addressName,
                                               const CKWStringW& address, const CKWStringW& source) {
  // All four lines must exist before anything is stored or shown, so a failed call leaves the
  // earlier location in place.
  if (!noteText_ || !sourceText_ || !addressNameText_ || !addressText_) return E_FAIL;
  note_ = note;
  addressName_ = addressName;
  address_ = address;
  source_ = source;
  // The first line is the note, or the source line when there is none.
  if (note_.IsEmpty()) {
    ShowLine(sourceText_, source_, 1);
    ShowElement(noteText_, false);
  } else {
    ShowLine(noteText_, note_, 1);
    ShowElement(sourceText_, false);
  }
  // The name and the address share two lines: one each when there is a name, or both for the
  // address alone.
  if (addressName_.IsEmpty()) {
    ShowElement(addressNameText_, false);
    ShowLine(addressText_, address_, kAddressLinesAlone);
  } else {
    ShowLine(addressNameText_, addressName_, 1);
    ShowLine(addressText_, address_, 1);
  }
  CKWComPtr<IPWFrame> frame;
  // The colour follows the note, not the place name: without a note the address is in the main
  // colour, even under a name.
  if (AsFrame(addressText_, frame)) frame->SetTextColor(note_.IsEmpty() ? kItemMainTextColor : kItemSubTextColor);
  return S_OK;
}

// The limits passed in are ignored. RowSizeInParent has to fill the size first, because
// ApplyPanelHeight then works on that same value.
HRESULT CKWCollectionLocationItem::CalcSize(int32_t, int32_t, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, false, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}

