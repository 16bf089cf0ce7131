/*
 * Turns a stored item record into a new tree with the field names that rows and views read. A
 * table picks a translator by content type, and entry 0 serves the types it does not know. Each
 * translator starts from the common summary or common content and adds the fields of its type,
 * some renamed, some shortened, some placed in a new Content sub-tree. Where a type needs a
 * certain part of the record and it is missing, the output stays empty, so callers have to check
 * for null.
 */
#include "items/translators/KWItemDataTranslator.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/base/KWModuleContext.h"
#include "core/records/FileNames.h"
#include "core/records/ItemReads.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ItemTimes.h"
#include "core/records/ShowNames.h"
#include "core/records/Summaries.h"

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using Util::Data::CopyKWDataField;

// A sub-tree of a tree (none for a null tree).
CKWComPtr<IKWData> Sub(IKWData* tree, const char* key) { return ItemTrees::SubTree(tree, key); }

// Keys of the display trees (the rows and views read these names).
constexpr char kBizId[] = "dwBizId";
constexpr char kUserName[] = "strUserName";
constexpr char kUserHeadImage[] = "strUserHeadImage";
constexpr char kCollectionTime[] = "dwCollectionTime";
constexpr char kSource[] = "strSource";
constexpr char kTime[] = "dwTime";
constexpr char kSummary[] = "strSummary";
constexpr char kUrlUpper[] = "strURL";
constexpr char kWebSource[] = "strWebSource";
constexpr char kPicInfos[] = "arrPicInfos";
constexpr char kFlashUrl[] = "strFlashUrl";
constexpr char kImagePath[] = "strImagePath";
constexpr char kFileThumbnailPath[] = "FileThumbnailPath";
// This key and the size key are read from the file's info tree and written to the display tree
// under the same name.
constexpr char kFileName[] = "name";
constexpr char kFileSize[] = "size";
constexpr char kAudioFile[] = "strAudioFile";
// Read from a draft, not written to a display tree; the draft's text ends up under the summary
// key.
constexpr char kText[] = "strText";
constexpr char kLongitudeAsViewed[] = "ddLongtitude";  // the location view reads this spelling

// The picture fields that list rows read, source key first.
constexpr const char* kPictureFields[][2] = {
    {"ImageGuid", "gidImage"}, {"LindGuid", "gidLink"},  {"PicName", "strFile"},
    {"Type", "cImageType"},    {"Tip", "strTip"},        {"CoreName", "strCoreName"},
    {"LinkInfo", "linkInfo"},  {"PicRealPath", "PicRealPath"}, {"CustomeData", "CustomeData"},
};

CKWStringW LoadText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// Applied to the abstracts of texts and notes and to the note of a high-quality audio clip. Link
// abstracts and draft texts are passed on without it.
CKWStringW Summarised(const CKWStringW& text) {
  CKWStringW summary;
  MakeSummaryText(text, 0, summary);
  return summary;
}

// Copies of the listed fields of every entry of `from` into new entries of a new array.
template <size_t N>
CKWComPtr<IKWArray> CopyEntries(IKWArray* from, const char* const (&fields)[N][2]) {
  CKWComPtr<IKWArray> to = NewArray();
  // A null source gives an empty array, not null, so a link without pictures still gets a picture
  // array with no entries.
  if (!from || !to) return to;
  for (size_t i = 0; i < from->GetCount(); ++i) {
    CKWComPtr<IKWData> source;
    CKWComPtr<IKWData> entry;
    // The source is read before a new entry is added, so an unreadable one leaves no blank entry
    // behind. Later entries move up: with the second of three unreadable, the result has two, and
    // positions no longer match the source.
    if (FAILED(from->GetData(i, &source)) || !source || FAILED(to->AddNewData(&entry)) || !entry) continue;
    for (const auto& field : fields) CopyKWDataField(source, field[0], entry, field[1]);
  }
  return to;
}

constexpr const char* kLinkPictureFields[][2] = {{"PicRealPath", "PicRealPath"}, {"CustomeData", "CustomeData"}};
// Draft images need the file name as well as the path, and the name is stored under the key that
// the other pictures use for it.
constexpr const char* kDraftImageFields[][2] = {{"PicName", "strFile"}, {"PicRealPath", "PicRealPath"}};

void SetPictures(IKWData* out, IKWArray* pictures) {
  if (CKWComPtr<IKWArray> entries = CopyEntries(pictures, kPictureFields)) out->SetArray(kPicInfos, entries);
}

// The first step of every summary.
CKWComPtr<IKWData> CommonSummary(IKWData* item) {
  CKWComPtr<IKWData> out = NewTree();
  if (!item || !out) return nullptr;
  CopyKWDataField(item, out, ItemKey::dwId);
  CopyKWDataField(item, out, ItemKey::dwItemType);
  CopyKWDataField(item, ItemKey::dwBid, out, kBizId);
  CopyKWDataField(item, out, ItemKey::uuidId);
  CopyKWDataField(item, out, ItemKey::dwFolderId);
  CopyKWDataField(item, out, ItemKey::dwCategory);
  const int chatType = item->GetInt(ItemKey::nChatType);
  const DWORD frame = item->GetDWord(ItemKey::dwChatFrameId);
  const DWORD author = item->GetDWord(ItemKey::dwAuthorUin);
  CKWStringW name;
  GetAuthorShowName(name, chatType, frame, author);
  // The stored author string is used in two cases: the lookup found no name, or the record carries
  // a string author, which then wins even over a name that was found.
  if (name.IsEmpty() || HasStrAuthor(item)) name = item->GetString(ItemKey::strAuthorUin);
  out->SetString(kUserName, name.c_str());
  CKWStringW head;
  GetUserHeadPath(head, chatType, frame, author);
  out->SetString(kUserHeadImage, head.c_str());
  // The time is computed by GetItemDisplayTime, not copied from a field. The content tree gets the
  // same value under another key, dwTime.
  out->SetDWord(kCollectionTime, GetItemDisplayTime(item));
  return out;
}

// The first step of every content.
CKWComPtr<IKWData> CommonContent(IKWData* item) {
  CKWComPtr<IKWData> out = NewTree();
  if (!item || !out) return nullptr;
  CopyKWDataField(item, out, ItemKey::dwId);
  CopyKWDataField(item, out, ItemKey::uuidId);
  CopyKWDataField(item, ItemKey::dwBid, out, kBizId);
  CopyKWDataField(item, out, ItemKey::dwItemType);
  CopyKWDataField(item, ItemKey::strSrc, out, kSource);
  CopyKWDataField(item, out, ItemKey::nChatType);
  CopyKWDataField(item, out, ItemKey::dwCategory);
  CKWComPtr<IKWData> drafts = Sub(item, ItemKey::Drafts);
  // With a draft present the title is taken from the draft alone, so the view shows the title
  // being edited and not the one of the record.
  CopyKWDataField(drafts ? drafts.get() : item, out, ItemKey::strTitle);
  out->SetDWord(kTime, GetItemDisplayTime(item));
  return out;
}

// Adds nothing to the common fields and requires no sub-tree. It is entry 0 of the table, so it
// also handles content types without an entry of their own.
class CCommonTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override { out = CommonSummary(item); }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override { out = CommonContent(item); }
};

// The summary needs the record's Summary sub-tree, while the content does not check for one and
// takes the Content sub-tree over under its own key.
class CTextTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
    // Leaving before the assignment keeps the output empty, which tells the caller that there is
    // nothing to show.
    if (!summary) return;
    out = CommonSummary(item);
    if (out) out->SetString(kSummary, Summarised(summary->GetString(ItemKey::strAbstract)).c_str());
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    if (out) CopyKWDataField(item, out, ItemKey::Content);
  }
};

// Summary and content draw on different sub-trees of the record, and their fields get different
// names: the publisher becomes strWebSource in the summary but strSource inside the content.
class CLinkTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> s = Sub(item, ItemKey::Summary);
    if (!s) return;
    out = CommonSummary(item);
    if (!out) return;
    CopyKWDataField(s, ItemKey::strUrl, out, kUrlUpper);
    CopyKWDataField(s, out, ItemKey::strTitle);
    CopyKWDataField(s, ItemKey::strAbstract, out, kSummary);
    CopyKWDataField(s, ItemKey::strPublisher, out, kWebSource);
    if (CKWComPtr<IKWArray> pictures = CopyEntries(SubArray(s, ItemKey::PicInfos), kLinkPictureFields))
      out->SetArray(kPicInfos, pictures);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    if (!out) return;
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    if (!c) {
      // Without a Content sub-tree the view still gets the common fields and the link type, here
      // taken from the Summary.
      CopyKWDataField(Sub(item, ItemKey::Summary), out, ItemKey::nLinkType);
      return;
    }
    // The fields go into a tree of their own, so the publisher stored as strSource here does not
    // overwrite the strSource that CommonContent put on the outer tree.
    CKWComPtr<IKWData> shown = NewTree();
    if (!shown) return;
    CopyKWDataField(c, shown, ItemKey::strUrl);
    CopyKWDataField(c, shown, ItemKey::strTitle);
    CopyKWDataField(c, ItemKey::strBrief, shown, kSummary);
    CopyKWDataField(c, ItemKey::strPublisher, shown, kSource);
    CopyKWDataField(c, shown, ItemKey::nLinkType);
    CopyKWDataField(c, ItemKey::strResourceUrl, shown, kFlashUrl);
    CKWComPtr<IKWData> first;
    if (CKWComPtr<IKWArray> pictures = SubArray(c, ItemKey::PicInfos))
      if (SUCCEEDED(pictures->GetData(0, &first)) && first) CopyKWDataField(first, ItemKey::PicRealPath, shown, kImagePath);
    out->SetData(ItemKey::Content, shown);
    // The link type is also set on the outer tree, where the branch without Content puts it, so
    // readers find it there in both cases.
    CopyKWDataField(c, out, ItemKey::nLinkType);
  }
};

class CPictureTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWArray> pictures = SubArray(Sub(item, ItemKey::Summary), ItemKey::PicInfos);
    // The picture array is the required part of this type: without it no tree is made, but an
    // empty array is enough.
    if (!pictures) return;
    out = CommonSummary(item);
    if (out) SetPictures(out, pictures);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    if (out) CopyKWDataField(item, out, ItemKey::Content);
  }
};

// Summary and content of a file carry the same fields; the server's size wins over the chat's.
void AddFileFields(IKWData* out, IKWData* item) {
  CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
  // A file record without Content keeps its common fields and just lacks the file details; it is
  // not rejected.
  if (!c) return;
  CopyKWDataField(c, ItemKey::strPicFileThumbnailPath, out, kFileThumbnailPath);
  if (CKWComPtr<IKWData> src = Sub(c, ItemKey::srcFileInfo)) {
    CopyKWDataField(c, out, ItemKey::srcFileInfo);
    CopyKWDataField(src, out, kFileName);
    CopyKWDataField(src, out, kFileSize);
  }
  if (CKWComPtr<IKWData> server = Sub(c, ItemKey::FileInfo)) {
    CopyKWDataField(c, out, ItemKey::FileInfo);
    // This copy has to come after the one from the chat's info because both write the same key.
    // With 1000 from the chat and 1024 from the server, the tree ends up with 1024, while the name
    // still comes from the chat's info.
    CopyKWDataField(server, out, kFileSize);
  }
}

class CFileTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonSummary(item);
    if (out) AddFileFields(out, item);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    if (out) AddFileFields(out, item);
  }
};

// A draft takes precedence over the stored note in both forms. No sub-tree is required: a record
// with neither draft nor summary gives the common fields only.
class CRichTextTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonSummary(item);
    if (!out) return;
    CKWComPtr<IKWData> s = Sub(item, ItemKey::Summary);
    // The summary may be null on this path, so DraftSummary checks it before use; NoteSummary is
    // called only with one present.
    if (CKWComPtr<IKWData> d = Sub(item, ItemKey::Drafts))
      DraftSummary(out, s, d);
    else if (s)
      NoteSummary(out, s);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    if (!out) return;
    CKWComPtr<IKWData> s = Sub(item, ItemKey::Summary);
    if (CKWComPtr<IKWData> d = Sub(item, ItemKey::Drafts)) {
      CopyKWDataField(s, out, ItemKey::strOriginalUri);
      CopyKWDataField(item, out, ItemKey::dwContentType);
      // The whole draft tree takes the place of the record's Content, so the view gets the draft's
      // own field names.
      out->SetData(ItemKey::Content, d);
    } else if (s) {
      CopyKWDataField(s, out, ItemKey::strOriginalUri);
      CopyKWDataField(item, out, ItemKey::dwContentType);
      CopyKWDataField(item, out, ItemKey::Content);
    }
    // This step runs last because it replaces the source that CommonContent copied from the
    // record. With business 1, category 3 shows the original address and category 5 a fixed text;
    // other categories and businesses keep the record's source.
    if (item->GetDWord(ItemKey::dwBid) != kPlazaBizId) return;
    const DWORD category = item->GetDWord(ItemKey::dwCategory);
    if (category == kCategoryWebPage) {
      CopyKWDataField(s, ItemKey::strOriginalUri, out, kSource);
    } else if (category == kCategoryMail) {
      out->SetString(kSource, LoadText(u"Trovary_Src_Outlook").c_str());
    }
  }

 private:
  // The business of notes from the plaza, whose web and mail notes name their own source.
  static constexpr DWORD kPlazaBizId = 1;
  static constexpr DWORD kCategoryWebPage = 3;
  static constexpr DWORD kCategoryMail = 5;

  static void NoteSummary(IKWData* out, IKWData* s) {
    CopyKWDataField(s, out, ItemKey::strTitle);
    CopyKWDataField(s, out, ItemKey::bShowPic);
    CopyKWDataField(s, out, ItemKey::strPublisher);
    CopyKWDataField(s, out, ItemKey::bShowPublisher);
    out->SetString(kSummary, Summarised(s->GetString(ItemKey::strAbstract)).c_str());
    if (CKWComPtr<IKWArray> pictures = SubArray(s, ItemKey::PicInfos)) {
      // Pictures turn the flag on whatever the record says, so this must follow the copy of the
      // stored flag above. An empty array leaves the stored value alone.
      if (pictures->GetCount() > 0) out->SetBool(ItemKey::bShowPic, true);
      SetPictures(out, pictures);
    }
  }

  static void DraftSummary(IKWData* out, IKWData* s, IKWData* d) {
    if (s) {
      CopyKWDataField(s, out, ItemKey::strPublisher);
      CopyKWDataField(s, out, ItemKey::bShowPublisher);
    }
    const CKWStringW title = d->GetString(ItemKey::strTitle);
    const CKWStringW text = d->GetString(kText);
    bool hasImages = false;
    if (CKWComPtr<IKWArray> images = SubArray(d, ItemKey::allImgList)) {
      hasImages = images->GetCount() > 0;
      if (hasImages) out->SetBool(ItemKey::bShowPic, true);
      if (CKWComPtr<IKWArray> entries = CopyEntries(images, kDraftImageFields)) out->SetArray(kPicInfos, entries);
    }
    out->SetString(ItemKey::strTitle, title.c_str());
    // Three cases: with images or text the summary is the text, even if that is empty beside
    // images; with only a title no summary is set; with nothing at all a placeholder text is
    // shown, so the row is not blank.
    if (hasImages || !text.IsEmpty())
      out->SetString(kSummary, text.c_str());
    else if (title.IsEmpty())
      out->SetString(kSummary, LoadText(u"Trovary_Drafts_NoEdit").c_str());
  }
};

// Both forms need the Content sub-tree and copy the same three clip fields. The summary has them
// on the outer tree, the content in a Content sub-tree of its own.
class CAudioTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    if (!c) return;
    out = CommonSummary(item);
    if (out) CopyClip(c, out);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    if (!c) return;
    // The output is assigned before the inner tree is checked, so if that tree cannot be made the
    // caller still gets the common fields, without a Content.
    out = CommonContent(item);
    CKWComPtr<IKWData> shown = NewTree();
    if (!out || !shown) return;
    CopyClip(c, shown);
    out->SetData(ItemKey::Content, shown);
  }

 private:
  static void CopyClip(IKWData* from, IKWData* to) {
    CopyKWDataField(from, to, ItemKey::strFilePath);
    CopyKWDataField(from, to, ItemKey::strNote);
    CopyKWDataField(from, to, ItemKey::dwCodec);
  }
};

// Title and picture are fixed resources, not read from the record, so even a clip without Content
// has something to show. The summary and the content use different picture files.
class CHQAudioTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonSummary(item);
    if (!out) return;
    out->SetString(ItemKey::strImage, (GetMiscResPath() + u"Trovary\\HQAudio50.png").c_str());
    out->SetString(ItemKey::strTitle, LoadText(u"Trovary_HQAudio_Title").c_str());
    CKWStringW summary;
    // A clip without a note, or without Content, gets no summary field at all.
    if (NoteSummary(Sub(item, ItemKey::Content), summary)) out->SetString(kSummary, summary.c_str());
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    out = CommonContent(item);
    CKWComPtr<IKWData> shown = NewTree();
    if (!out || !shown) return;
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    shown->SetString(ItemKey::strImage, (GetMiscResPath() + u"Trovary\\HQAudio70.png").c_str());
    shown->SetString(ItemKey::strTitle, LoadText(u"Trovary_HQAudio_Title").c_str());
    CopyKWDataField(c, ItemKey::strFilePath, shown, kAudioFile);
    CKWStringW summary;
    if (NoteSummary(c, summary)) shown->SetString(kSummary, summary.c_str());
    out->SetData(ItemKey::Content, shown);
  }

 private:
  // The summary format filled with the clip's note, when the clip has one.
  static bool NoteSummary(IKWData* content, CKWStringW& summary) {
    // A missing Content counts as an empty note, so both callers can pass their sub-tree on
    // unchecked.
    const CKWStringW note = content ? content->GetString(ItemKey::strNote) : CKWStringW();
    if (note.IsEmpty()) return false;
    CFmtString format;
    // The note is shortened before it goes into the format, so the wording around it is not cut.
    format.PropertyString(u"SUMMARY", Summarised(note).c_str());
    summary = format.DoFormat(LoadText(u"Trovary_HQAudio_Summary").c_str());
    return true;
  }
};

class CLocationTranslator : public IKWItemDataTranslator {
 public:
  void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> s = Sub(item, ItemKey::Summary);
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    // Both sub-trees are required although only the publisher comes from the Summary; place and
    // note come from the Content. TranslateContent below needs the Content alone.
    if (!s || !c) return;
    out = CommonSummary(item);
    if (!out) return;
    CopyKWDataField(c, out, ItemKey::strNote);
    CopyKWDataField(c, out, ItemKey::strPathAbs);
    CopyKWDataField(c, out, ItemKey::strPathDetail);
    CopyKWDataField(s, ItemKey::strPublisher, out, kSource);
  }
  void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) override {
    CKWComPtr<IKWData> c = Sub(item, ItemKey::Content);
    if (!c) return;
    out = CommonContent(item);
    CKWComPtr<IKWData> shown = NewTree();
    if (!out || !shown) return;
    CopyKWDataField(c, shown, ItemKey::strNote);
    // The location's picture is renamed to the key that the link content also uses for its image.
    CopyKWDataField(c, ItemKey::strImage, shown, kImagePath);
    CopyKWDataField(c, shown, ItemKey::strPathAbs);
    CopyKWDataField(c, shown, ItemKey::strPathDetail);
    CopyKWDataField(c, shown, ItemKey::ddLatitude);
    CopyKWDataField(c, ItemKey::ddLongitude, shown, kLongitudeAsViewed);
    out->SetData(ItemKey::Content, shown);
  }
};

}  // namespace

CKWItemDataTranslator::CKWItemDataTranslator() {
  // The keys are content types. Entry 0 must exist because Find falls back to it with at(), which
  // throws for a missing key. Each translator is created with a count of one, and that reference
  // belongs to the table.
  m_translators[0] = new CCommonTranslator;
  m_translators[1] = new CTextTranslator;
  m_translators[2] = new CLinkTranslator;
  m_translators[3] = new CPictureTranslator;
  m_translators[4] = new CFileTranslator;
  m_translators[5] = new CRichTextTranslator;
  m_translators[6] = new CAudioTranslator;
  m_translators[7] = new CHQAudioTranslator;
  m_translators[8] = new CLocationTranslator;
}

CKWItemDataTranslator::~CKWItemDataTranslator() {
  // Gives back the table's reference instead of deleting, so a translator that someone else still
  // holds lives on until its last Release.
  for (auto& entry : m_translators) entry.second->Release();
}

CKWItemDataTranslator* CKWItemDataTranslator::Get() { return &CKWModuleContext::Singleton<CKWItemDataTranslator>(); }

bool CKWItemDataTranslator::Exists() { return CKWModuleContext::Find<CKWItemDataTranslator>() != nullptr; }

// Type 3 gives the picture translator, while an unlisted type such as 42 gives the common one, so
// the result needs no null check. No reference is added for the caller.
IKWItemDataTranslator* CKWItemDataTranslator::Find(int32_t contentType) const {
  auto it = m_translators.find(contentType);
  return it != m_translators.end() ? it->second : m_translators.at(0);
}

// A null item returns null without creating the table. Null also comes back when the type's
// required part is missing, for example a text record without a Summary.
CKWComPtr<IKWData> CKWItemDataTranslator::TranslateSummary(int32_t contentType, IKWData* item) {
  CKWComPtr<IKWData> out;
  if (item) Get()->Find(contentType)->TranslateSummary(out, item);
  return out;
}

// What is required can differ from the summary of the same type: a picture record without pictures
// has no summary tree but still gets a content tree.
CKWComPtr<IKWData> CKWItemDataTranslator::TranslateContent(int32_t contentType, IKWData* item) {
  CKWComPtr<IKWData> out;
  if (item) Get()->Find(contentType)->TranslateContent(out, item);
  return out;
}
