// The parts of a rich-text note that the personal and the group rich-text logic build the same
// way, whichever store holds the note: the client's pictures taken into a store, the note record
// made from chat data, the rich-media summary and content of an add or modify request, the
// summary of a server record, a server content decoded, the HTML's picture addresses swapped for
// the server's and back for the downloaded files, and the compatible HTML of another
// application. No state; each runs on the caller's thread for trees that thread owns.
#pragma once

#include <functional>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

namespace RichTextParts {

namespace keys {
// The server's rich-media records.
constexpr char kSummary[] = "summary";
constexpr char kRichMediaSummary[] = "rich_media_summary";
constexpr char kRichMediaContent[] = "rich_media_content";
constexpr char kPicList[] = "pic_list";
constexpr char kContentType[] = "content_type";
constexpr char kRichMedia[] = "rich_media";
constexpr char kSections[] = "sections";
constexpr char kItems[] = "items";
constexpr char kItemType[] = "item_type";
constexpr char kParag[] = "parag";
constexpr char kParagContent[] = "content";
constexpr char kPicInfo[] = "pic_info";
constexpr char kRawData[] = "raw_data";
// The note's dwContentType.
constexpr DWORD kContentTypeSegments = 0;
constexpr DWORD kContentTypeHtml = 1;
constexpr DWORD kContentTypeZippedHtml = 2;
constexpr DWORD kContentTypePictures = 3;
// The full picture, whose download address ends in this size.
constexpr DWORD kFullSize = 0;
}  // namespace keys

// HTML of more UTF-8 bytes than this goes out gzip-compressed.
inline constexpr size_t kPlainHtmlLimit = 204800;
// A server page that unpacks to more bytes than this is not decoded.
inline constexpr size_t kMaxUnzippedHtml = size_t(64) << 20;

// Pictures taken into a store: their records, their stored paths and the names they had before
// (what a page or the client's data names them by), index by index.
struct StoredPictures {
  CKWComPtr<IKWArray> pics;
  CKWComPtr<IKWArray> paths;
  std::vector<CKWStringW> sources;
  // The picture at `index` of the client's list, or -1 when the store did not take it.
  std::vector<int> byClientIndex;

  bool IsMade() const { return pics && paths; }
  size_t Count() const { return sources.size(); }
  void Add(IKWData* pic, const CKWStringW& path, const CKWStringW& source);
};

// Takes one rich-edit picture entry of the client into a store: (author type, author or chat
// id, entry, out record, out stored path).
using StorePicture = std::function<HRESULT(int, DWORD, IKWData*, IKWData**, CKWStringW&)>;

// The client's pictures taken into the store, in order; a picture the store cannot take is left
// out. Nothing is made without Content; two empty arrays without Content.PicInfos.
void StoreClientPictures(IKWData* pClientData, const StorePicture& store, StoredPictures* pStored);

// Completes `item` (made by FillSourceInfo) as a note of the chat data over the stored
// pictures: its Summary, RelatedFiles, dwContentType and Content; a note becomes HTML when a
// converter is registered (without one it keeps its segments and display pack); the page of a
// web clip names the stored files, is compressed for category 3, and the client's temporary
// source files that the store took are deleted. E_OUTOFMEMORY when the trees cannot be made.
HRESULT BuildNoteRecord(IKWData* pChatData, IKWData* pItem, const StoredPictures& stored);

// The rich-media summary and content records of an add or modify request. An HTML note sends
// its working copy (strHtmlClone), gzip-compressed above kPlainHtmlLimit UTF-8 bytes and for
// category 3, and its content_type names how raw_data was sent. E_FAIL for a null item or an
// HTML note without its working copy.
HRESULT BuildRichMediaBody(IKWData* pItem, IKWData** ppSummary, IKWData** ppContent);

// The request tree of an add: {bodyName: {comm_info, summary, content}}, the body named as the
// personal or the group command has it. E_FAIL when a record cannot be built.
HRESULT BuildAddRichMediaRequest(IKWData* pItem, const char* bodyName, IKWData** ppRequest);

// The title, content type, Summary and empty RelatedFiles and ToDownFiles of a server record's
// summary.rich_media_summary in `pItem`; a record without it leaves the item as it is (logged).
HRESULT DecodeRichMediaSummary(IKWData* pRecord, IKWData* pItem);

// The Content of a server content record (rich_media_content) for a note of `contentType`, into
// `pContent`, with the note's pictures handed out in `ppPics`. S_FALSE, nothing written, when
// the content holds nothing of that form or its compressed page does not unpack (an empty,
// damaged or larger than kMaxUnzippedHtml raw_data).
HRESULT DecodeRichMediaContent(IKWData* pServerContent, DWORD contentType, IKWData* pContent, IKWArray** ppPics);

// The compatible HTML of another application as the item's Content, compressed for category 3,
// over `pics`.
HRESULT SetCompatibleContent(IKWData* pItem, const CKWStringW& html, IKWArray* pics);

// The local picture files that Content.strHtmlClone names become the pictures' server addresses
// with "0" (the full size); a picture without address keeps its path.
void PutServerUrlsInHtmlClone(IKWData* pItemCopy);

// The finished full-size downloads (dwSize 0) of `pFinished` put back into the note: their paths
// join RelatedFiles, a segmented note gets its display pack again, and the page of an HTML note
// names the downloaded files instead of their addresses (recompressed when it was; left byte for
// byte as it was when nothing matched or it does not decode).
void PutLocalFilesInNote(IKWData* pItem, IKWArray* pFinished);

// Each non-empty search text replaced everywhere by a non-empty replacement; an empty one of
// either would wipe or spread text through the page, so such a pair is skipped. The count.
int ReplaceEverywhere(CKWStringW& html, const CKWStringW& from, const CKWStringW& to);

}  // namespace RichTextParts
