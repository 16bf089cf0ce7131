/*
 * Shows a picture row with its cover, count and source, and opens the cover on a click. OnCreate
 * keeps a copy of the item data and builds the panel; SetPictures and SetSource fill it and keep
 * what they were given. Refresh relies on these kept values: it drops the panel, builds a new one
 * and applies them again. The child pointers belong to the current panel and are cleared before
 * that panel is dropped.
 */
#include "items/picture/KWCollectionPictureItem.h"

#include "client/basalt/KWFileSystem.h"
#include "client/pixora/KWPicture.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/CoverPicture.h"
#include "core/records/ItemRecord.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/IKWGlobalValueService.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"

namespace {

constexpr char kBizId[] = "dwBizId";
// The cover of a social-space note is a small square.
constexpr int32_t kPlazaImageSize = 50;

// One object can be reached through different interface pointers, so both sides are converted to
// IPWElement before they are compared. A null on either side is never a match.
bool SameElement(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  CKWComPtr<IUnknown> x(a), y(b);
  return x.As<IPWElement>().get() == y.As<IPWElement>().get();
}

}  // namespace

CKWStringW CKWCollectionPictureItem::PlaceholderPath() { return GetMiscResPath() + u"Trovary\\mountaintop100.png"; }

HRESULT CKWCollectionPictureItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWControlBase::OnCreate(attributes, data);
  // Refresh builds the panel again long after this call and BuildPanel reads the business id from
  // the data, so a copy is kept. A copy already held is not replaced.
  if (!itemData_ && data) {
    CKWComPtr<IKWData> copy;
    if (SUCCEEDED(Util::Data::CreateKWData(&copy)) && copy && SUCCEEDED(copy->CopyFrom(data))) itemData_ = copy;
  }
  BuildPanel(data);
  return S_OK;
}

HRESULT CKWCollectionPictureItem::BuildPanel(IKWData* data) {
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"ImageItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildImage(panel, u"Image", &image_);
  FindChildStatic(panel, u"Summary", &summaryText_);
  FindChildStatic(panel, u"Source", &sourceText_);
  FindChildElement(panel, u"SummaryPanel", &summaryPanel_);
  // Such a note gets a 50 by 50 cover, and plaza_ makes SetPictures show the count even for one
  // picture. Without data the image keeps the size from the panel.
  if (data && data->GetDWord(kBizId, 0) == ItemRecord::kBidPlaza) {
    CKWComPtr<IPWFrame> frame;
    if (AsFrame(image_, frame)) frame->SetSize(kPlazaImageSize, kPlazaImageSize);
    plaza_ = 1;
  }
  return S_OK;
}

// Call this before DropItemPanel, so that the row holds no references to children of a removed
// panel.
void CKWCollectionPictureItem::ReleasePanelChildren() {
  image_ = nullptr;
  sourceText_ = nullptr;
  summaryText_ = nullptr;
  summaryPanel_ = nullptr;
}

HRESULT CKWCollectionPictureItem::FinalDestroy() {
  ReleasePanelChildren();
  itemData_ = nullptr;
  pictures_ = nullptr;
  panel_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

HRESULT CKWCollectionPictureItem::SetPictures(IKWArray* pictures) {
  if (!pictures) return E_FAIL;
  if (image_) {
    CKWStringW cover;
    GetCoverPicturePath(cover, pictures);
    CKWComPtr<IPWFrame> frame;
    PWSize size{};
    if (AsFrame(image_, frame)) frame->GetSize(&size);
    if (ShowItemPicture(image_, cover, size.cx, size.cy)) {
      if (frame) frame->SetStyle(0);
    } else {
      image_->SetImage(PlaceholderPath().c_str());
    }
  }
  const size_t count = pictures->GetCount();
  // One picture shows the count only when plaza_ is set, two or more show it in either case, and
  // an empty array leaves the line as it was.
  if (summaryText_ && (count > 1 || (plaza_ && count >= 1))) {
    summaryText_->SetStaticText(PictureCountText(static_cast<DWORD>(count)).c_str());
    ShowElement(summaryPanel_, true);
  }
  // Refresh passes in the array already held, and then there is nothing to assign.
  if (pictures_.get() != pictures) pictures_ = pictures;
  return S_OK;
}

HRESULT CKWCollectionPictureItem::GetPictures(IKWArray** pictures) {
  // With no pictures stored the output is not written although the result is S_OK, so the caller
  // should start with a null pointer.
  if (pictures && pictures_) pictures_.CopyTo(pictures);
  return S_OK;
}

HRESULT CKWCollectionPictureItem::SetSource(const char16_t* text) {
  if (sourceText_) {
    source_ = CKWStringW(text);
    ShowElement(sourceText_, true);
    // SetPictures shows this panel too, so it appears as soon as there is either a count or a
    // source.
    ShowElement(summaryPanel_, true);
    sourceText_->SetStaticText(source_.c_str());
  }
  return S_OK;
}

HRESULT CKWCollectionPictureItem::ReleaseChildren() {
  if (panel_) {
    ReleasePanelChildren();
    DropItemPanel(this, panel_);
  }
  return CKWPanelBracketItem::ReleaseChildren();
}

HRESULT CKWCollectionPictureItem::Refresh() {
  BOOL inUpdate = FALSE;
  IsInUpdate(&inUpdate);
  if (inUpdate) return S_OK;
  // A panel still in place goes first, so the row never holds two.
  ReleasePanelChildren();
  DropItemPanel(this, panel_);
  BuildPanel(itemData_);
  PrepareUpdate();
  // Every path from here must reach EndUpdate, so add no early return in between.
  BeginUpdate();
  CKWPanelBracketItem::Refresh();
  // The local copies keep the values alive while the setters below write to the same members.
  CKWComPtr<IKWArray> pictures = pictures_;
  const CKWStringW source = source_;
  SetSource(source.c_str());
  if (pictures) SetPictures(pictures);
  EndUpdate();
  return S_OK;
}

HRESULT CKWCollectionPictureItem::CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) {
  HRESULT hr = CKWPanelBracketItem::CalcSize(widthLimit, heightLimit, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}


HRESULT CKWCollectionPictureItem::GetDescriptionText(CKWStringW* text) {
  // The result is S_FALSE even when the text was filled in: SUCCEEDED accepts it, a comparison
  // with S_OK does not.
  if (text) *text = ItemSelectionText(this, summaryText_);
  return S_FALSE;
}

HRESULT CKWCollectionPictureItem::FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                                                 BOOL* handled) {
  if (id == kPWEventClick && image_ && args && SameElement(sender, image_)) {
    CKWComPtr<IPWFrame> frame;
    PWSize size{};
    // The rectangle starts at 0,0, so the point is taken as relative to the image: with a 50 by 50
    // cover, 10,10 opens it and 60,10 does not.
    if (AsFrame(image_, frame) && SUCCEEDED(frame->GetSize(&size)) &&
        PWRect{0, 0, size.cx, size.cy}.Contains(args->pt))
      OpenCoverPicture();
  }
  // The click goes on to the list whether or not a picture was opened.
  return CKWPanelBracketItem::FireOwnerEvent(id, sender, args, data, handled);
}

void CKWCollectionPictureItem::OpenCoverPicture() {
  if (!pictures_) return;
  CKWStringW cover;
  GetCoverPicturePath(cover, pictures_);
  const CKWStringW file = cover.IsEmpty() ? CKWStringW() : FS::ConvertToPureFile(cover.c_str());
  KWPictureInfo info;
  // The tests run in this order so that ReadInfo is tried only on an existing file. Its success
  // shows that the file is a picture; the details it reads are not needed.
  if (file.IsEmpty() || !FS::IsFileExist(file.c_str()) || FAILED(KWPicture::ReadInfo(file.str(), &info))) return;
  CKWComPtr<IKWGlobalValueService> viewer;
  if (!CoreGetService(KW_IID(IKWGlobalValueService), &viewer) || !viewer) return;
  CKWComPtr<IKWData> options;
  if (FAILED(Util::Data::CreateKWData(&options)) || !options) return;
  options->SetDWord("g_bInitLoaind", 1);
  options->SetDWord("g_dwLoadingType", 0);
  options->SetDWord("isstoreface", 0);
  viewer->OpenPicture(file.c_str(), 0, 1, options);
}
