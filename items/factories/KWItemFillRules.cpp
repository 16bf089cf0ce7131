/*
 * Copies values from an item's data tree into the typed row that shows it. Most fills check their
 * pointers, open a KWUpdateBracket, set the shared fields through FillCommonFields and then add
 * their own. The two titled rich-text fills first gather their values in ReadRichText and, once
 * the bracket is closed, divide the text lines between title and summary. The link fill also
 * writes to the incoming tree by adding its icon to the picture array.
 */
#include "items/factories/KWItemFillRules.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/records/CoverPicture.h"
#include "core/records/ItemRecord.h"
#include "core/records/Summaries.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/IKWRowItems.h"

namespace {

// Keys of the translated summary tree the list hands in.
constexpr char kFolderId[] = "dwFolderId";
constexpr char kUserName[] = "strUserName";
constexpr char kUserHeadImage[] = "strUserHeadImage";
constexpr char kCollectionTime[] = "dwCollectionTime";
constexpr char kSummary[] = "strSummary";
constexpr char kWebSource[] = "strWebSource";
constexpr char kPicInfos[] = "arrPicInfos";
constexpr char kSource[] = "strSource";

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// Null when there is no data, so callers that count the pictures test the pointer first.
CKWComPtr<IKWArray> PicInfos(IKWData* data) {
  CKWComPtr<IKWArray> pictures;
  if (data) data->GetArray(kPicInfos, &pictures);
  return pictures;
}

CKWStringW CoverOf(IKWArray* pictures) {
  CKWStringW path;
  GetCoverPicturePath(path, pictures);
  return path;
}

// A picture tree that holds only its path.
HRESULT AddPicture(IKWArray* pictures, const CKWStringW& path) {
  CKWComPtr<IKWData> picture;
  if (!pictures || FAILED(Util::Data::CreateKWData(&picture)) || !picture) return E_FAIL;
  picture->SetString(ItemKey::PicRealPath, path.c_str());
  return pictures->AddData(picture);
}

// What the two titled rich-text fills read.
struct RichTextValues {
  CKWStringW title;
  CKWStringW summary;
  // True only when there is at least one picture and bShowPic is set.
  bool picture = false;
  // Empty unless picture is true.
  CKWStringW cover;
};

// The data must not be null; both callers check it before they call.
RichTextValues ReadRichText(IKWData* data, BOOL creating) {
  RichTextValues v;
  v.title = data->GetString(ItemKey::strTitle);
  v.summary = data->GetString(kSummary);
  CKWComPtr<IKWArray> pictures = PicInfos(data);
  // With 3 pictures, bShowPic set and neither title nor summary, the summary becomes the text for
  // a count of 3. With bShowPic off it stays empty, although the pictures are there.
  const size_t count = pictures ? pictures->GetCount() : 0;
  v.picture = count > 0 && data->GetBool(ItemKey::bShowPic);
  // A row being created takes the placeholder without looking for a cover; the first refill passes
  // creating as FALSE and brings in the real one.
  if (v.picture) v.cover = creating ? KWItemFill::NewRichTextPlaceholderPath() : CoverOf(pictures);
  // Without title and summary the note shows how many pictures it has.
  if (v.picture && v.title.IsEmpty() && v.summary.IsEmpty())
    v.summary = KWItemFill::PictureCountText(static_cast<DWORD>(count));
  return v;
}

}  // namespace

// The bracket keeps a plain pointer, so the frame must outlive it. A null frame turns both ends
// into no-ops.
KWUpdateBracket::KWUpdateBracket(IPWFrame* frame) : frame_(frame) {
  if (frame_) {
    frame_->BeginUpdate();
    frame_->PrepareUpdate();
  }
}
// Runs on each way out of the scope, early returns included, so a begun update is always ended.
KWUpdateBracket::~KWUpdateBracket() {
  if (frame_) frame_->EndUpdate();
}

namespace KWItemFill {

CKWStringW PlazaLabel() { return Text(u"Trovary_UI_Plaza"); }
// The leading :: reaches the global function of the same name; without it this function would call
// itself without end.
CKWStringW PictureCountText(DWORD count) { return ::PictureCountText(count); }
CKWStringW LinkIconPath() { return GetResPathPrefix() + u"Misc\\Trovary\\LinkIcon.png"; }
CKWStringW PlazaIconPath() { return GetResPathPrefix() + u"Misc\\Trovary\\PlazaIcon.png"; }
CKWStringW LocationIconPath() { return GetResPathPrefix() + u"Misc\\Trovary\\Location.png"; }
CKWStringW UnknownIconPath() { return GetResPathPrefix() + u"Misc\\Trovary\\unknown_icon.png"; }
CKWStringW NewRichTextPlaceholderPath() { return GetMiscResPath() + u"Trovary\\mountaintop50.png"; }

// A missing folder id or time is set as 0 rather than skipped, so a refill replaces the old value.
HRESULT FillCommonFields(IKWCollectionItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  row->SetFolderId(data->GetDWord(kFolderId, 0));
  row->SetUserName(data->GetString(kUserName).c_str());
  row->SetUserHeadImage(data->GetString(kUserHeadImage).c_str());
  row->SetCollectionTime(data->GetDWord(kCollectionTime, 0));
  return S_OK;
}

HRESULT FillTextItem(IKWCollectionTextItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  KWUpdateBracket bracket(row);
  FillCommonFields(row, data);
  row->SetSummaryText(data->GetString(kSummary).c_str());
  return S_OK;
}

HRESULT FillPictureItem(IKWPictureItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  KWUpdateBracket bracket(row);
  FillCommonFields(row, data);
  row->SetPictures(PicInfos(data));
  return S_OK;
}

HRESULT FillFileItem(IKWFileItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  KWUpdateBracket bracket(row);
  FillCommonFields(row, data);
  row->SetFileData(data);
  return S_OK;
}

HRESULT FillAudioItem(IKWAudioItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  FillCommonFields(row, data);
  // An item without a file path does not touch the row's audio.
  if (!data->GetString(ItemKey::strFilePath).IsEmpty()) row->SetAudio(data);
  const CKWStringW note = data->GetString(ItemKey::strNote);
  // Without a note SetNote is not called, so the note text never appears with nothing in its
  // CONTENT place.
  if (!note.IsEmpty()) {
    CKWStringW summary;
    MakeSummaryText(note, 1, summary);
    CFmtString fmt;
    fmt.PropertyString(u"CONTENT", summary.c_str());
    row->SetNote(fmt.DoFormat(Text(u"Trovary_UI_Note").c_str()).c_str());
  }
  return S_OK;
}

HRESULT FillHQAudioItem(IKWHQAudioItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  FillCommonFields(row, data);
  row->SetImage(data->GetString(ItemKey::strImage).c_str());
  row->SetTitle(data->GetString(ItemKey::strTitle).c_str());
  row->SetSummary(data->GetString(kSummary).c_str());
  return S_OK;
}

HRESULT FillLocationItem(IKWLocationItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  KWUpdateBracket bracket(row);
  FillCommonFields(row, data);
  row->SetIcon(LocationIconPath().c_str());
  CKWStringW note;
  // An empty note is passed on here, unlike in the audio fill, because SetLocation takes all four
  // texts in one call.
  MakeSummaryText(data->GetString(ItemKey::strNote), 1, note);
  row->SetLocation(note, data->GetString(ItemKey::strPathAbs), data->GetString(ItemKey::strPathDetail),
                   data->GetString(kSource));
  return S_OK;
}

HRESULT FillLinkItem(IKWLinkItem* row, IKWData* data, BOOL addIcon) {
  if (!row || !data) return E_FAIL;
  KWUpdateBracket bracket(row);
  FillCommonFields(row, data);
  CKWComPtr<IKWArray> pictures;
  // Link data always carries the array; data without one gets it, so the icon has a home.
  data->GetOrCreateArray(kPicInfos, &pictures);
  // An empty array gets the icon in either case. An array of 2 pictures stays at 2 without addIcon
  // and grows to 3 with it.
  if (pictures && (pictures->GetCount() == 0 || addIcon)) AddPicture(pictures, LinkIconPath());
  row->SetTitle(data->GetString(ItemKey::strTitle).c_str());
  row->SetSummary(data->GetString(kSummary).c_str());
  row->SetPictures(pictures);
  row->SetSource(data->GetString(kWebSource).c_str());
  return S_OK;
}

HRESULT FillRichTextItem(IKWCollectionItem* row, IKWData* data, BOOL creating) {
  CKWComPtr<IKWRichTextItem> item = CKWComPtr<IKWCollectionItem>(row).As<IKWRichTextItem>();
  if (!item || !data) return E_FAIL;
  const RichTextValues v = ReadRichText(data, creating);
  {
    KWUpdateBracket bracket(item);
    FillCommonFields(item, data);
    // Old content goes first because the code below skips an empty title and a missing picture;
    // otherwise a title since removed from the item would still show after a refill.
    item->ClearContent();
    if (v.title.IsEmpty()) {
      // Without a title the summary is the main text and takes the main colour; below a title it
      // takes the sub colour.
      item->SetSummary(v.summary.c_str());
      item->SetSummaryLines(2);
      item->SetSummaryColor(kItemMainTextColor);
    } else {
      item->SetTitle(v.title.c_str());
      item->SetSummary(v.summary.c_str());
      item->SetSummaryColor(kItemSubTextColor);
    }
    if (v.picture) item->SetImage(v.cover.c_str());
  }
  // The line count is asked for after the bracket has closed, with the title in place. A title of
  // 2 or more lines leaves the summary 1 line; a title of 1 line, or none, leaves it 2.
  int32_t titleLines = 0;
  item->GetTitleLineCount(&titleLines);
  item->SetSummaryLines(titleLines >= 2 ? 1 : 2);
  return S_OK;
}

HRESULT FillPublishedRichTextItem(IKWCollectionItem* row, IKWData* data, BOOL creating) {
  CKWComPtr<IKWRichTextItem> item = CKWComPtr<IKWCollectionItem>(row).As<IKWRichTextItem>();
  if (!item || !data) return E_FAIL;
  const RichTextValues v = ReadRichText(data, creating);
  // A publisher that is not to be shown becomes an empty text, which also counts as no publisher
  // when the lines are divided below.
  const CKWStringW publisher =
      data->GetBool(ItemKey::bShowPublisher) ? data->GetString(ItemKey::strPublisher) : CKWStringW();
  {
    KWUpdateBracket bracket(item);
    FillCommonFields(item, data);
    item->ClearContent();
    if (v.title.IsEmpty()) {
      item->SetSummary(v.summary.c_str());
      item->SetSummaryColor(kItemMainTextColor);
    } else {
      item->SetTitle(v.title.c_str());
      item->SetSummary(v.summary.c_str());
      item->SetSummaryColor(kItemSubTextColor);
    }
    // Set even when empty, so that a publisher hidden since the last fill does not stay on the
    // row.
    item->SetPublisher(publisher.c_str());
    if (v.picture) item->SetImage(v.cover.c_str());
  }
  int32_t titleLines = 0;
  item->GetTitleLineCount(&titleLines);
  const bool hasPublisher = !publisher.IsEmpty();
  // Title, summary and publisher share the height of the row. No title gives the summary 2 lines.
  // One title line gives it 1 with a publisher and 2 without. Two title lines give it 1 without a
  // publisher and nothing with one.
  if (titleLines <= 0) {
    item->SetSummaryLines(2);
  } else if (titleLines == 1) {
    item->SetSummaryLines(hasPublisher ? 1 : 2);
  } else if (!hasPublisher) {
    item->SetSummaryLines(1);
  } else {
    // The summary gives its room to the title and the publisher line.
    item->SetSummary(u"");
  }
  return S_OK;
}

HRESULT FillUntitledRichTextItem(IKWCollectionItem* row, IKWData* data) {
  CKWComPtr<IKWRichTextItem> item = CKWComPtr<IKWCollectionItem>(row).As<IKWRichTextItem>();
  if (!item || !data) return S_OK;
  KWUpdateBracket bracket(item);
  // No ClearContent is needed before this, because FillOwnRow runs this fill only on a row it has
  // just created.
  FillCommonFields(item, data);
  const CKWStringW summary = data->GetString(kSummary);
  if (!summary.IsEmpty()) {
    item->SetSummary(summary.c_str());
    item->SetSummaryColor(kItemMainTextColor);
  }
  CKWComPtr<IKWArray> pictures = PicInfos(data);
  // The real cover is shown at once instead of the placeholder, since FillOwnRow does not refill
  // this category and nothing would replace the placeholder later.
  if (data->GetBool(ItemKey::bShowPic) && pictures) item->SetImage(CoverOf(pictures).c_str());
  if (data->GetBool(ItemKey::bShowPublisher)) item->SetPublisher(data->GetString(ItemKey::strPublisher).c_str());
  return S_OK;
}

HRESULT FillPlazaRichTextItem(IKWCollectionItem* row, IKWData* data) {
  if (!row || !data) return E_FAIL;
  const CKWStringW label = PlazaLabel();
  FillCommonFields(row, data);
  // The rich-text interface is tried before the picture one, since CreateCollectionPlazaItem may
  // have made either row for a note.
  CKWComPtr<IKWCollectionItem> holder(row);
  if (CKWComPtr<IKWRichTextItem> item = holder.As<IKWRichTextItem>()) {
    KWUpdateBracket bracket(item);
    const CKWStringW title = data->GetString(ItemKey::strTitle);
    const CKWStringW summary = data->GetString(kSummary);
    // The title wins: when both texts are present only the title is set, on 2 lines. The summary
    // is used just for a note without a title.
    if (!title.IsEmpty()) {
      item->SetTitle(title.c_str());
      item->SetTitleLines(2);
    } else if (!summary.IsEmpty()) {
      item->SetSummary(summary.c_str());
      item->SetSummaryLines(2);
      item->SetSummaryColor(kItemMainTextColor);
    }
    CKWComPtr<IKWArray> pictures = PicInfos(data);
    // Only a missing array ends the fill here. An array that yields no cover path goes on and
    // shows the social-space icon.
    if (!pictures) return E_FAIL;
    CKWStringW cover = CoverOf(pictures);
    if (cover.IsEmpty()) cover = PlazaIconPath();
    item->SetImage(cover.c_str());
    item->SetPublisher(label.c_str());
    return S_OK;
  }
  if (CKWComPtr<IKWPictureItem> item = holder.As<IKWPictureItem>()) {
    KWUpdateBracket bracket(item);
    CKWComPtr<IKWArray> pictures = PicInfos(data);
    if (!pictures || pictures->GetCount() == 0) {
      // The icon stands in for the note's pictures; the item's own tree stays as it is.
      CKWComPtr<IKWArray> icon;
      // If the array cannot be made, the row is given a null picture list.
      if (SUCCEEDED(Util::Data::CreateKWArray(&icon)) && icon) AddPicture(icon, PlazaIconPath());
      item->SetPictures(icon);
    } else {
      item->SetPictures(pictures);
    }
    item->SetSource(label.c_str());
    return S_OK;
  }
  // The row answers neither interface, but its shared fields have already been set by now.
  return E_FAIL;
}

HRESULT FillUnknownItem(IKWCollectionUnknownItem* row, IKWData* data) {
  if (!row || !data) return S_OK;
  FillCommonFields(row, data);
  row->SetImage(UnknownIconPath().c_str());
  row->SetSummary(Text(u"Trovary_UnknownItem_Summary").c_str());
  return S_OK;
}

}  // namespace KWItemFill
