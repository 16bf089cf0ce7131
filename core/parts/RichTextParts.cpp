/*
 * Moves rich-text notes between the client's chat data, the stored item tree and the server's
 * request and record trees. A new note goes through StoreClientPictures first, since
 * BuildNoteRecord needs its StoredPictures to renumber segments or rename files in a page;
 * BuildAddRichMediaRequest then wraps what BuildRichMediaBody reads from the item. In the other
 * direction the two Decode functions fill trees from server data, and PutLocalFilesInNote brings
 * in finished downloads. A picture segment holds an index into PicInfos, so dropping or reordering
 * pictures means renumbering segments too. An HTML page sits in strHtml, possibly zipped, and
 * unzipped in strHtmlClone for sending.
 */
#include "core/parts/RichTextParts.h"

#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/IKWMsgPack.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/RichMediaShared.h"
#include "core/stored/ItemHelpers.h"
#include "core/text/EmojiTables.h"

namespace RichTextParts {

namespace {

using ItemTrees::EntryAt;
using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

using namespace keys;

// The Summary fields and the server fields they go to.
constexpr const char* kSummaryFields[][2] = {
    {ItemKey::strTitle, "title"},         {ItemKey::strSubTitle, "sub_title"},
    {ItemKey::strAbstract, "brief"},      {ItemKey::strOriginalUri, "original_uri"},
    {ItemKey::strPublisher, "publisher"},
};

// Gives null both for a null tree and for a failed Clone, so callers need a single check before
// they change the copy.
CKWComPtr<IKWData> CopyOf(IKWData* tree) {
  CKWComPtr<IKWData> copy;
  if (!tree || FAILED(tree->Clone(&copy))) copy = nullptr;
  return copy;
}

// The segments over the stored pictures: a picture segment names its picture by its place in
// the client's list, so it is renumbered to the stored picture's place, and it goes when the
// store did not take its picture. Null without segments.
CKWComPtr<IKWArray> SegmentsOverStored(IKWArray* segments, const std::vector<int>& byClientIndex) {
  // Null and empty differ for the caller: BuildNoteRecord replaces RichMedias only when it gets an
  // array, even an empty one.
  if (!segments) return nullptr;
  CKWComPtr<IKWArray> out = NewArray();
  for (size_t i = 0, n = segments->GetCount(); out && i < n; ++i) {
    // Each segment is copied before it is renumbered, because the array passed in still belongs to
    // the client's chat data.
    CKWComPtr<IKWData> segment = CopyOf(EntryAt(segments, i));
    if (!segment) continue;
    if (segment->GetDWord(ItemKey::RichMediaType, 0xFFFFFFFFu) == RichMediaType_Pic) {
      // For a picture segment, Content is a number. With byClientIndex {0, -1, 1}, a segment
      // naming picture 2 is rewritten to 1 and one naming picture 1 is dropped. A missing Content
      // reads as 0xFFFFFFFF, which lies past the end of the vector and so drops the segment as
      // well.
      const DWORD index = segment->GetDWord(ItemKey::Content, 0xFFFFFFFFu);
      const int stored = index < byClientIndex.size() ? byClientIndex[index] : -1;
      if (stored < 0) continue;
      segment->SetDWord(ItemKey::Content, static_cast<DWORD>(stored));
    }
    out->AddData(segment);
  }
  return out;
}

// The HTML of the pack from the registered converter; false without a converter or an answer.
bool ConvertToHtml(IKWMsgPack* pack, CKWStringW& html) {
  if (!pack) return false;
  CKWComPtr<IKWRichText2WebFmtConvert> converter;
  if (!CreateRichText2WebFmtConvert(&converter) || !converter) return false;
  CKWComPtr<IKWData> in = NewTree();
  CKWComPtr<IKWData> out;
  if (!in) return false;
  in->SetInterface(ItemKey::iMsgPack, pack);
  // The test is for the presence of strHtml, not for its length: a converter that answers with an
  // empty page still counts as success.
  if (FAILED(converter->Convert(in, &out)) || !out || !out->HasField(ItemKey::strHtml)) return false;
  html = out->GetString(ItemKey::strHtml);
  return true;
}

// The server record of each picture, by the picture's place in PicInfos (null for a picture
// without CustomeData, which the server is not told of).
std::vector<CKWComPtr<IKWData>> ServerPicsByIndex(IKWArray* pics) {
  // The pictures are converted one at a time. Converting the whole list at once would leave out
  // the pictures the server is not told of and shift the ones after them, and the segments'
  // indices would then name the wrong records.
  std::vector<CKWComPtr<IKWData>> records;
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWArray> one = NewArray();
    CKWComPtr<IKWArray> converted;
    CKWComPtr<IKWData> entry = EntryAt(pics, i);
    if (one && entry) one->AddData(entry);
    if (!one || !entry || FAILED(PicInfosToServerPicList(one, &converted))) converted = nullptr;
    // A record is pushed on every pass, null or not, so the vector stays as long as PicInfos and
    // position i keeps meaning picture i.
    records.push_back(EntryAt(converted, 0));
  }
  return records;
}

// One section holding one item.
void AddSection(IKWArray* sections, IKWData* item) {
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWArray> items;
  if (FAILED(sections->AddNewData(&section)) || !section || FAILED(section->GetOrCreateArray(kItems, &items)) || !items)
    return;
  items->AddData(item);
}

// Writes the item's segments as rich_media.sections of the request body. `serverPics` must come
// from the same Content's PicInfos in the same order, because picture segments are looked up in it
// by index. The sections array is made before the segments are read, so a note without Content or
// segments still sends an empty list.
HRESULT AddSegments(IKWData* content, const std::vector<CKWComPtr<IKWData>>& serverPics, IKWData* out) {
  CKWComPtr<IKWData> richMedia;
  CKWComPtr<IKWArray> sections;
  if (FAILED(out->GetOrCreateData(kRichMedia, &richMedia)) || !richMedia ||
      FAILED(richMedia->GetOrCreateArray(kSections, &sections)) || !sections)
    return E_OUTOFMEMORY;
  CKWComPtr<IKWArray> segments = SubArray(content, ItemKey::RichMedias);
  for (size_t i = 0, n = segments ? segments->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> segment = EntryAt(segments, i);
    CKWComPtr<IKWData> item = NewTree();
    if (!segment || !item) continue;
    const DWORD type = segment->GetDWord(ItemKey::RichMediaType, 0xFFFFFFFFu);
    if (type == RichMediaType_Text) {
      CKWComPtr<IKWData> parag;
      if (FAILED(item->GetOrCreateData(kParag, &parag)) || !parag) continue;
      // The key Content has two meanings by segment type: for text it is a subtree holding
      // strContent, for a picture the index read further down. A text segment without the subtree
      // is sent as an empty paragraph.
      CKWComPtr<IKWData> text = SubTree(segment, ItemKey::Content);
      parag->SetString(kParagContent, text ? text->GetString(ItemKey::strContent) : CKWStringW());
      item->SetDWord(kItemType, RichMediaType_Text);
      AddSection(sections, item);
    } else if (type == RichMediaType_Pic) {
      const DWORD index = segment->GetDWord(ItemKey::Content, 0xFFFFFFFFu);
      // A picture section without its picture would tell the server nothing.
      if (index >= serverPics.size() || !serverPics[index]) {
        TROVARY_LOG(kLogDetail, u"RichText项封包:图片段没有对应的图片,index = %u", index);
        continue;
      }
      item->SetDWord(kItemType, RichMediaType_Pic);
      item->SetData(kPicInfo, serverPics[index]);
      AddSection(sections, item);
    }
  }
  return S_OK;
}

// Null data is fine as long as size is 0, which is how a missing raw_data arrives here; the result
// is then an empty string.
CKWStringW Utf8Text(const BYTE* data, size_t size) {
  return CKWStringW::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A missing or unreadable server list becomes an empty array, so a page is still decoded without
// its pictures. Null therefore means only that no array could be made, which the caller reports as
// E_OUTOFMEMORY.
CKWComPtr<IKWArray> PicInfosOf(IKWArray* picList) {
  CKWComPtr<IKWArray> pics;
  if (!picList || FAILED(ServerPicListToPicInfos(picList, &pics)) || !pics) pics = NewArray();
  return pics;
}

// Content of the sections: the text, its faces, the segments and the pictures they name.
void DecodeSections(IKWArray* sections, IKWData* out, IKWArray* pics) {
  // Stands in for each picture in the plain Text field, so that a note made only of pictures does
  // not have to end up with an empty text.
  const CKWStringW picText = KWLoadString(u"Trovary_PicDefultText", GetPlatformModuleName());
  CKWStringW text;
  bool hasFace = false;
  CKWComPtr<IKWArray> segments = NewArray();
  if (!segments) return;
  for (size_t s = 0, sn = sections->GetCount(); s < sn; ++s) {
    CKWComPtr<IKWArray> items = SubArray(EntryAt(sections, s), kItems);
    for (size_t i = 0, n = items ? items->GetCount() : 0; i < n; ++i) {
      CKWComPtr<IKWData> item = EntryAt(items, i);
      if (!item) continue;
      const DWORD type = item->GetDWord(kItemType, 0);
      CKWComPtr<IKWData> segment = NewTree();
      if (!segment) continue;
      if (type == RichMediaType_Text) {
        CKWComPtr<IKWData> parag = SubTree(item, kParag);
        const CKWStringW words = parag ? parag->GetString(kParagContent) : CKWStringW();
        // The face flag is kept per segment and also joined over the whole note: one segment with
        // a face is enough to set IsHasFace on the Content.
        const bool face = TextHasFace(words) != FALSE;
        CKWComPtr<IKWData> segmentText;
        if (FAILED(segment->GetOrCreateData(ItemKey::Content, &segmentText)) || !segmentText) continue;
        segmentText->SetString(ItemKey::strContent, words);
        segmentText->SetDWord(ItemKey::IsHasFace, face ? 1 : 0);
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
        segments->AddData(segment);
        text += words;
        hasFace = hasFace || face;
      } else if (type == RichMediaType_Pic) {
        CKWComPtr<IKWData> pic;
        // A picture item without its picture has nothing to show.
        if (FAILED(ServerPicToPicInfo(SubTree(item, kPicInfo), &pic)) || !pic) continue;
        pics->AddData(pic);
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
        // The picture was added just before, so Count - 1 is its own place: the third picture gets
        // index 2. Taking the index before AddData would need Count instead. Skipped pictures
        // leave no gap, because they reach neither the list nor the segments.
        segment->SetDWord(ItemKey::Content, static_cast<DWORD>(pics->GetCount() - 1));
        segments->AddData(segment);
        text += picText;
      }
    }
  }
  // The results are written only after all sections are read, since the text, the face flag and
  // the picture list grow across them.
  out->SetString(ItemKey::Text, text);
  out->SetDWord(ItemKey::IsHasFace, hasFace ? 1 : 0);
  out->SetArray(ItemKey::RichMedias, segments);
  out->SetArray(ItemKey::PicInfos, pics);
}

// The page passed in is already unpacked, so bIsZip is false even when it came from the server
// compressed. Readers of strHtml depend on that flag matching the bytes.
void SetHtmlContent(IKWData* out, const CKWStringW& html, IKWArray* pics) {
  out->SetBool(ItemKey::bIsHtml, true);
  out->SetBool(ItemKey::bIsZip, false);
  out->SetString(ItemKey::strHtml, html);
  out->SetArray(ItemKey::PicInfos, pics);
}

}  // namespace

// The three lists grow together, so index i names the same picture in each; BuildNoteRecord pairs
// sources[i] with the path at i. Adding to one of them elsewhere would break that pairing, and
// Count() reads only `sources`.
void StoredPictures::Add(IKWData* pic, const CKWStringW& path, const CKWStringW& source) {
  if (!IsMade()) return;
  pics->AddData(pic);
  paths->AddString(path);
  sources.push_back(source);
}

int ReplaceEverywhere(CKWStringW& html, const CKWStringW& from, const CKWStringW& to) {
  if (from.IsEmpty() || to.IsEmpty()) return 0;
  return html.Replace(from.c_str(), to.c_str());
}

// ---- Notes from the client ----

void StoreClientPictures(IKWData* pClientData, const StorePicture& store, StoredPictures* pStored) {
  // The result is reset before anything else, so entries left from an earlier note cannot mix with
  // this one, even when the function returns early for lack of Content.
  if (!pStored) return;
  *pStored = StoredPictures();
  CKWComPtr<IKWData> content = SubTree(pClientData, ItemKey::Content);
  if (!content) return;
  const int chatType = pClientData->GetInt(ItemKey::nChatType, -1);
  const DWORD chatFrameId = pClientData->GetDWord(ItemKey::dwChatFrameId, 0);
  pStored->pics = NewArray();
  pStored->paths = NewArray();
  CKWComPtr<IKWArray> clientPics = SubArray(content, ItemKey::PicInfos);
  if (!clientPics) {
    TROVARY_LOG(kLogProgress, u"RichText项添加--HandData:图片array为空");
    return;
  }
  for (size_t i = 0, n = clientPics->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(clientPics, i);
    CKWComPtr<IKWData> pic;
    CKWStringW path;
    int index = -1;
    // The index is taken before Add, while Count() still equals the place the new picture will
    // get.
    if (entry && SUCCEEDED(store(chatType, chatFrameId, entry, &pic, path)) && pic && pStored->IsMade()) {
      index = static_cast<int>(pStored->Count());
      pStored->Add(pic, path, entry->GetString(ItemKey::PicName));
    }
    // One entry is pushed for every client picture, taken or not. If the second of three fails,
    // the vector is {0, -1, 1}, which is what SegmentsOverStored needs to drop or renumber
    // segments.
    pStored->byClientIndex.push_back(index);
  }
}

HRESULT BuildNoteRecord(IKWData* pChatData, IKWData* pItem, const StoredPictures& stored) {
  if (!pChatData || !pItem) return E_FAIL;
  // StoreClientPictures leaves both arrays null when the chat data has no Content, so empty ones
  // are put in here.
  CKWComPtr<IKWArray> pics = stored.pics ? stored.pics : NewArray();
  CKWComPtr<IKWArray> paths = stored.paths ? stored.paths : NewArray();
  CKWComPtr<IKWArray> summaryPics;
  // The summary is built over a clone of the list, while the list itself goes into Content.
  if (!pics || !paths || FAILED(pics->Clone(&summaryPics)) || !summaryPics) return E_OUTOFMEMORY;
  CKWComPtr<IKWData> summary;
  BuildRichMediaSummary(pChatData, summaryPics, &summary);

  CKWComPtr<IKWData> content;
  // Without Content the item still gets RelatedFiles and, when one was built, a Summary; its
  // dwContentType is then left as it was.
  if (CKWComPtr<IKWData> client = SubTree(pChatData, ItemKey::Content)) {
    const CKWStringW text = client->GetString(ItemKey::Text);
    // All changes below go to a copy. `client` stays as the caller passed it, and the original
    // segments are read from it for renumbering.
    content = CopyOf(client);
    if (!content) return E_OUTOFMEMORY;
    content->SetArray(ItemKey::PicInfos, pics);
    DWORD contentType = 0;
    if (!content->GetBool(ItemKey::bIsHtml, false)) {
      // This is the type for a note that stays segmented: 3 when the client's text is empty,
      // otherwise 0. A successful conversion below overrides it with 1.
      contentType = text.IsEmpty() ? kContentTypePictures : kContentTypeSegments;
      CKWComPtr<IKWArray> segments = SegmentsOverStored(SubArray(client, ItemKey::RichMedias), stored.byClientIndex);
      if (segments) content->SetArray(ItemKey::RichMedias, segments);
      CKWComPtr<IKWMsgPack> pack;
      // The pack is made from the renumbered segments and the stored list together. Mixing either
      // with the client's version would make the indices point at other pictures.
      if (FAILED(MakeUIMessagePack(segments, pics, &pack))) pack = nullptr;
      CKWStringW html;
      if (ConvertToHtml(pack, html)) {
        contentType = kContentTypeHtml;
        content->SetBool(ItemKey::bIsZip, false);
        content->SetString(ItemKey::strHtml, html);
        content->SetBool(ItemKey::bIsHtml, true);
        // The page now carries what the segments held, so they are removed. strHtml and
        // strHtmlClone start out equal here, both unzipped, and BuildRichMediaBody sends the
        // latter.
        content->Remove(ItemKey::RichMedias);
        content->SetString(ItemKey::strHtmlClone, html);
      } else if (pack) {
        // Without a converter the note stays segmented; the list and the views show its pack.
        content->SetInterface(ItemKey::iMsgPack, pack);
      }
    } else {
      // The page names the client's files; from now on it names the stored copies.
      CKWStringW html = content->GetString(ItemKey::strHtml);
      for (size_t i = 0; i < stored.Count(); ++i)
        ReplaceEverywhere(html, stored.sources[i], FS::ConvertToPureFile(paths->GetString(i)));
      // The clone is saved after the file names are replaced but before zipping:
      // BuildRichMediaBody expects plain HTML there and does its own compression, and
      // PutServerUrlsInHtmlClone searches it for the stored file names.
      content->SetString(ItemKey::strHtmlClone, html);
      CKWStringW zipped;
      // If zipping fails, the note falls through to the plain branch. Type, bIsZip and strHtml are
      // set together in both branches so that they agree about the form of the page.
      if (pItem->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote &&
          SUCCEEDED(ZipNoteHtml(html, zipped))) {
        contentType = kContentTypeZippedHtml;
        content->SetBool(ItemKey::bIsZip, true);
        content->SetString(ItemKey::strHtml, zipped);
      } else {
        contentType = kContentTypeHtml;
        content->SetBool(ItemKey::bIsZip, false);
        content->SetString(ItemKey::strHtml, html);
      }
      // Only the files that the store holds a copy of go: the page of a picture that could not
      // be copied still names its file.
      for (const CKWStringW& source : stored.sources)
        if (!source.IsEmpty()) FS::DeleteFileW(source);
    }
    pItem->SetDWord(ItemKey::dwContentType, contentType);
  }
  pItem->SetArray(ItemKey::RelatedFiles, paths);
  if (summary) pItem->SetData(ItemKey::Summary, summary);
  if (content) pItem->SetData(ItemKey::Content, content);
  return S_OK;
}

// ---- Requests ----

HRESULT BuildAddRichMediaRequest(IKWData* pItem, const char* bodyName, IKWData** ppRequest) {
  if (!ppRequest) return E_POINTER;
  *ppRequest = nullptr;
  if (!pItem || !bodyName) return E_FAIL;
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  // Any failure in this chain is reported as E_FAIL, including an out-of-memory result from
  // BuildRichMediaBody. The out pointer was nulled beforehand and is filled only once the request
  // is complete.
  if (!request || FAILED(request->GetOrCreateData(bodyName, &body)) || !body ||
      FAILED(ItemDataToCommInfo(pItem, &commInfo)) || !commInfo ||
      FAILED(BuildRichMediaBody(pItem, &summary, &content)))
    return E_FAIL;
  body->SetData("comm_info", commInfo);
  body->SetData("summary", summary);
  body->SetData("content", content);
  *ppRequest = request.Detach();
  return S_OK;
}

HRESULT BuildRichMediaBody(IKWData* pItem, IKWData** ppSummary, IKWData** ppContent) {
  if (!ppSummary || !ppContent) return E_POINTER;
  *ppSummary = nullptr;
  *ppContent = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  // Keeps a null for each picture without a server record, because AddSegments looks records up by
  // their place in PicInfos. The pic_list filled below leaves those nulls out, so its indices must
  // not be used for segments.
  const std::vector<CKWComPtr<IKWData>> serverPics = ServerPicsByIndex(SubArray(content, ItemKey::PicInfos));
  CKWComPtr<IKWArray> picList = NewArray();
  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWData> body = NewTree();
  if (!picList || !summary || !body) return E_OUTOFMEMORY;
  for (const CKWComPtr<IKWData>& record : serverPics)
    if (record) picList->AddData(record);

  summary->SetArray(kPicList, picList);
  // Only fields present in the item's Summary are sent, under the names in the table, such as
  // strAbstract as "brief". An absent field stays out of the request instead of going out as an
  // empty string.
  if (CKWComPtr<IKWData> itemSummary = SubTree(pItem, ItemKey::Summary)) {
    for (const auto& field : kSummaryFields)
      if (itemSummary->HasField(field[0])) summary->SetString(field[1], itemSummary->GetString(field[0]));
  }
  const bool hasContentType = pItem->HasField(ItemKey::dwContentType);
  DWORD contentType = pItem->GetDWord(ItemKey::dwContentType, 0);

  // An item without Content takes this branch too and goes out with an empty sections list.
  if (!content || !content->GetBool(ItemKey::bIsHtml, false)) {
    if (FAILED(AddSegments(content, serverPics, body))) return E_OUTOFMEMORY;
  } else {
    // Without its working copy the note would go out empty and wipe the server's version.
    if (!content->HasField(ItemKey::strHtmlClone)) {
      TROVARY_LOG(kLogDetail, u"RichText项封包:HTML没有strHtmlClone,dwLocalId = %u", pItem->GetDWord(ItemKey::dwId, 0));
      return E_FAIL;
    }
    const std::string utf8 = content->GetString(ItemKey::strHtmlClone).ToUtf8();
    bool zipped = false;
    // The limit counts UTF-8 bytes, not characters: 70000 characters of three bytes each make
    // 210000 bytes, above 204800, and are zipped. A page of exactly 204800 bytes is still sent
    // plain unless its category asks for zipping.
    if (utf8.size() > kPlainHtmlLimit || pItem->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote) {
      CGZipBuffer zip(-1, 0);
      if (zip.Zip(utf8.data(), utf8.size())) {
        body->SetBytes(kRawData, zip.GetData(), zip.GetSize());
        zipped = true;
      } else {
        TROVARY_LOG(kLogDetail, u"RichText项封包:压缩HTML失败,按原文发送");
      }
    }
    if (!zipped) body->SetBytes(kRawData, utf8.data(), utf8.size());
    // An HTML body needs its own picture list, whereas a segmented one carries each record inside
    // its picture section.
    body->SetArray(kPicList, picList);
    // The content type tells the server how to read raw_data, so it follows what was sent.
    if (zipped) {
      // Example: an item of type 1 whose page has grown past the limit is sent as 2, and an item
      // of type 2 whose page went out plain is sent as 1. The item's own dwContentType is not
      // changed.
      contentType = kContentTypeZippedHtml;
    } else if (contentType == kContentTypeZippedHtml) {
      contentType = kContentTypeHtml;
    }
    // A zipped page gets its content_type even when the item has no dwContentType. In the other
    // cases the type is sent further down, and only if the item had one.
    if (zipped) summary->SetDWord(kContentType, contentType);
  }
  if (hasContentType && !summary->HasField(kContentType)) summary->SetDWord(kContentType, contentType);
  *ppSummary = summary.Detach();
  *ppContent = body.Detach();
  return S_OK;
}

// ---- From the server ----

HRESULT DecodeRichMediaSummary(IKWData* pRecord, IKWData* pItem) {
  if (!pRecord || !pItem) return E_FAIL;
  CKWComPtr<IKWData> serverSummary = SubTree(pRecord, kSummary);
  CKWComPtr<IKWData> richSummary = SubTree(serverSummary, kRichMediaSummary);
  if (!serverSummary) {
    TROVARY_LOG(kLogProgress, u"Server-解Head: RichText 类型 summary 为空");
    return S_OK;
  }
  if (!richSummary) {
    TROVARY_LOG(kLogProgress, u"Server-解Head: RichText 类型 rich_media_summary 为空");
    return S_OK;
  }
  CKWStringW source;
  CKWStringW title;
  // The item's title comes from this helper, while Summary.strTitle below takes the server's title
  // field directly, so the two can differ.
  GetRichMediaSrcAndTitle(pItem, richSummary, source, title);
  pItem->SetString(ItemKey::strTitle, title);
  // A record without content_type is read as a segmented note.
  pItem->SetDWord(ItemKey::dwContentType, richSummary->GetDWord(kContentType, kContentTypeSegments));

  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> toDown;
  if (!summary || FAILED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(pItem->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)))
    return E_OUTOFMEMORY;
  // Runs the table in the opposite direction to BuildRichMediaBody, and without its HasField test:
  // every Summary field is written, whether or not the server sent it.
  for (const auto& field : kSummaryFields) summary->SetString(field[0], richSummary->GetString(field[1]));
  summary->SetBool(ItemKey::bShowPublisher, true);
  CKWComPtr<IKWArray> picList = SubArray(richSummary, kPicList);
  CKWComPtr<IKWArray> pics;
  if (!picList) {
    TROVARY_LOG(kLogProgress, u"RichText项server同步解头:PicListArray 为空");
  } else if (SUCCEEDED(ServerPicListToPicInfos(picList, &pics)) && pics) {
    summary->SetArray(ItemKey::PicInfos, pics);
    // bShowPic is set only when at least one picture was converted; otherwise the field is left
    // out.
    if (pics->GetCount() > 0) summary->SetBool(ItemKey::bShowPic, true);
  }
  pItem->SetData(ItemKey::Summary, summary);
  return S_OK;
}

HRESULT DecodeRichMediaContent(IKWData* pServerContent, DWORD contentType, IKWData* pContent, IKWArray** ppPics) {
  if (!ppPics) return E_POINTER;
  *ppPics = nullptr;
  if (!pServerContent || !pContent) return E_FAIL;
  CKWComPtr<IKWArray> pics;
  // The caller's contentType decides how the record is read, not the record itself. Every value
  // other than 1 and 2, including 3 for pictures only, is read as sections.
  if (contentType == kContentTypeHtml || contentType == kContentTypeZippedHtml) {
    CKWComPtr<IKWBuffer> raw;
    if (FAILED(pServerContent->GetBuffer(kRawData, &raw))) raw = nullptr;
    const BYTE* data = raw ? raw->GetData() : nullptr;
    const size_t size = raw ? raw->GetSize() : 0;
    CKWStringW html;
    if (contentType == kContentTypeHtml) {
      // A plain page without raw_data decodes to an empty page and succeeds, unlike a zipped one,
      // where zero bytes give S_FALSE.
      html = Utf8Text(data, size);
    } else {
      // The server's bytes decide how much they unpack to: a page beyond the cap is refused
      // rather than grown without end.
      CGUnzipBuffer unzip(kMaxUnzippedHtml);
      // The cap is 64 << 20, or 67108864 bytes. This check comes before anything is written to
      // pContent, so a refused page leaves the caller's tree as it was.
      if (size == 0 || !unzip.Unzip(data, size)) {
        TROVARY_LOG(kLogProgress, u"文件大小非法或解压文件内容失败。dwSize = %u", static_cast<DWORD>(size));
        return S_FALSE;
      }
      html = Utf8Text(unzip.GetData(), unzip.GetSize());
    }
    pics = PicInfosOf(SubArray(pServerContent, kPicList));
    if (!pics) return E_OUTOFMEMORY;
    SetHtmlContent(pContent, html, pics);
  } else {
    CKWComPtr<IKWArray> sections = SubArray(SubTree(pServerContent, kRichMedia), kSections);
    // Only a missing sections array is refused; an empty one decodes to a note with empty text and
    // no pictures.
    if (!sections) return S_FALSE;
    pics = NewArray();
    if (!pics) return E_OUTOFMEMORY;
    DecodeSections(sections, pContent, pics);
  }
  *ppPics = pics.Detach();
  return S_OK;
}

// Sets the page, its zip flag and, when given, the pictures, but neither dwContentType nor
// strHtmlClone. BuildRichMediaBody fails for an HTML note without strHtmlClone, so the caller has
// to supply it before sending.
HRESULT SetCompatibleContent(IKWData* pItem, const CKWStringW& html, IKWArray* pics) {
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> content;
  if (FAILED(pItem->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  content->SetBool(ItemKey::bIsHtml, true);
  CKWStringW zipped;
  if (pItem->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryZippedNote && SUCCEEDED(ZipNoteHtml(html, zipped))) {
    content->SetString(ItemKey::strHtml, zipped);
    content->SetBool(ItemKey::bIsZip, true);
  } else {
    content->SetString(ItemKey::strHtml, html);
    content->SetBool(ItemKey::bIsZip, false);
  }
  // With null `pics`, a PicInfos already in the Content stays; pass an empty array to clear it.
  if (pics) content->SetArray(ItemKey::PicInfos, pics);
  return S_OK;
}

// ---- Pictures and the page ----

void PutServerUrlsInHtmlClone(IKWData* pItemCopy) {
  CKWComPtr<IKWData> content = SubTree(pItemCopy, ItemKey::Content);
  CKWStringW html = content ? content->GetString(ItemKey::strHtmlClone) : CKWStringW();
  if (html.IsEmpty()) return;
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> pic = EntryAt(pics, i);
    if (!pic) continue;
    CKWComPtr<IKWData> custom = SubTree(pic, ItemKey::CustomeData);
    const CKWStringW url = custom ? custom->GetString(ItemKey::strUrl) : CKWStringW();
    // A picture without address keeps its local path: the page must not name "0" instead.
    if (url.IsEmpty()) continue;
    // The search text must be formed exactly as BuildNoteRecord wrote it into the page, through
    // ConvertToPureFile, or nothing matches. The "0" asks for the full size: an address ending in
    // "pic/" appears in the page as "pic/0".
    ReplaceEverywhere(html, FS::ConvertToPureFile(pic->GetString(ItemKey::PicRealPath)), url + u"0");
  }
  // Only the copy for sending is rewritten; strHtml goes on naming the local files.
  content->SetString(ItemKey::strHtmlClone, html);
}

void PutLocalFilesInNote(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) return;
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  if (!content) return;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  CKWComPtr<IKWArray> paths;
  // Runs before the page or the pack is handled, because the pack below is built from `pics` after
  // the downloads have been applied to them.
  if (pics && SUCCEEDED(ApplyDownloadedPics(pics, pFinished, &paths)) && paths) {
    CKWComPtr<IKWArray> related;
    if (SUCCEEDED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)) && related)
      for (size_t i = 0, n = paths->GetCount(); i < n; ++i) related->AddString(paths->GetString(i));
  }

  const DWORD contentType = pItem->GetDWord(ItemKey::dwContentType, kContentTypeSegments);
  // Segmented notes have no page to rewrite, so their display pack is built again instead. An item
  // without dwContentType is handled as segmented.
  if (contentType == kContentTypeSegments || contentType == kContentTypePictures) {
    CKWComPtr<IKWMsgPack> pack;
    if (pics && SUCCEEDED(MakeUIMessagePack(SubArray(content, ItemKey::RichMedias), pics, &pack)) && pack)
      content->SetInterface(ItemKey::iMsgPack, pack);
  } else if (pFinished->GetCount() > 0) {
    // Works on strHtml, the displayed page, and not on the clone. A zipped page has to be unpacked
    // first, since the addresses cannot be found in its compressed form.
    const bool zipped = content->GetBool(ItemKey::bIsZip, false);
    CKWStringW html = content->GetString(ItemKey::strHtml);
    if (zipped && FAILED(UnzipNoteHtml(content->GetString(ItemKey::strHtml), html))) {
      // Rewriting a page that does not decode would replace it by garbage.
      TROVARY_LOG(kLogDetail, u"CLogic4RichText::ApplyDownloadedPictures!解压HTML失败,dwLocalId = %u", lid);
      return;
    }
    int replaced = 0;
    for (size_t i = 0, n = pFinished->GetCount(); i < n; ++i) {
      CKWComPtr<IKWData> done = EntryAt(pFinished, i);
      // A download without dwSize reads as 0xFFFFFFFF and is skipped, so only one explicitly
      // marked 0 can replace the address of the full picture.
      if (!done || done->GetDWord(ItemKey::dwSize, 0xFFFFFFFFu) != kFullSize) continue;
      const CKWStringW url = done->GetString(ItemKey::strUrl);
      if (url.IsEmpty()) continue;
      const CKWStringW file = FS::ConvertToPureFile(done->GetString(ItemKey::strLocalPathToSave));
      // The reverse of PutServerUrlsInHtmlClone: the address is searched for together with its "0"
      // suffix. Both must change together, or downloaded files would no longer be found in the
      // page.
      replaced += html.Replace((url + u"0").c_str(), file.c_str());
    }
    CKWStringW written = html;
    // `written` starts as the plain page and is overwritten by ZipNoteHtml for a zipped note. If
    // zipping fails, the old strHtml stays, because storing plain text while bIsZip is true would
    // make the page unreadable.
    if (replaced > 0 && (!zipped || SUCCEEDED(ZipNoteHtml(html, written)))) content->SetString(ItemKey::strHtml, written);
  }
}

}  // namespace RichTextParts
