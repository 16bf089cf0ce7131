/*
 * Moves a link item between the tree the client collects, the add request for the server and the
 * record the server returns. BuildFromClientContent fills the item's Summary and Content, and
 * NewAddRequest takes the link's fields from that Content. DecodeServerSummary works the other way
 * and writes a Summary, from which NewContentFromSummary can make a Content tree. In both
 * directions an empty title falls back in the end to the address, and an empty publisher to the
 * address's host name.
 */
#include "core/parts/LinkItemParts.h"

#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ShowNames.h"
#include "core/text/UrlUtils.h"

using namespace LinkKeys;

namespace LinkParts {

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

constexpr char kSummary[] = "summary";
constexpr char kCommInfo[] = "comm_info";

CKWStringW StringOf(IKWData* tree, const char* key) { return tree ? tree->GetString(key) : CKWStringW(); }

}  // namespace

HRESULT BuildFromClientContent(IKWData* item, IKWData* clientContent, IKWArray* related, const PictureStore& store) {
  if (!item || !clientContent || !related) return E_FAIL;
  CKWComPtr<IKWArray> pics = NewArray();
  if (!pics) return E_OUTOFMEMORY;
  CKWComPtr<IKWArray> clientPics;
  if (FAILED(clientContent->GetArray(ItemKey::PicInfos, &clientPics)) || !clientPics) {
    TROVARY_LOG(kLogProgress, u"Link项添加--HandData:图片为空");
    // Cleared because a failed call may still leave a value behind; the loop below then counts no
    // pictures.
    clientPics = nullptr;
  }
  const CKWStringW brief = clientContent->GetString(ItemKey::strBrief);
  const CKWStringW url = clientContent->GetString(ItemKey::strUrl);
  CKWStringW title = clientContent->GetString(ItemKey::strTitle);
  CKWStringW publisher = clientContent->GetString(ItemKey::strPublisher);
  const CKWStringW resourceUrl = clientContent->GetString(ItemKey::strResourceUrl);
  const int linkType = clientContent->GetInt(ItemKey::nLinkType, 0);

  // The fallback title goes into the summary and the content only. The item's own strTitle is
  // written just when the client gave a title, so a bare address never becomes the item's title.
  if (title.IsEmpty())
    title = url;
  else
    item->SetString(ItemKey::strTitle, title);
  if (publisher.IsEmpty()) {
    CKWStringW host;
    if (GetUrlHostName(url, host) == 0) publisher = host;
  }

  // A picture that cannot be copied into the store is left out; the link is still collected.
  for (size_t i = 0, n = clientPics ? clientPics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry;
    CKWComPtr<IKWData> pic;
    CKWStringW stored;
    if (FAILED(clientPics->GetData(i, &entry)) || !entry || !store || FAILED(store(entry, &pic, stored)) || !pic)
      continue;
    // The picture and its stored name are added together, so each picture taken adds one entry to
    // both lists and a skipped one adds none.
    pics->AddData(pic);
    related->AddString(stored);
  }

  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWArray> summaryPics;
  CKWComPtr<IKWData> content;
  // The summary gets a clone of the picture array and the content gets the array itself, so the
  // two trees do not share one. The client's tree is cloned as well, because the writes below
  // would otherwise change the caller's copy.
  if (!summary || FAILED(pics->Clone(&summaryPics)) || !summaryPics || FAILED(clientContent->Clone(&content)) ||
      !content)
    return E_OUTOFMEMORY;
  summary->SetString(ItemKey::strUrl, url);
  summary->SetString(ItemKey::strAbstract, brief);
  summary->SetString(ItemKey::strTitle, title);
  summary->SetString(ItemKey::strPublisher, publisher);
  summary->SetString(ItemKey::strResourceUrl, resourceUrl);
  summary->SetInt(ItemKey::nLinkType, linkType);
  summary->SetArray(ItemKey::PicInfos, summaryPics);

  // The client's other keys (bIsOnlyUrl among them) stay with the content.
  content->SetArray(ItemKey::PicInfos, pics);
  // Written back because title and publisher may now hold the fallbacks; the content then agrees
  // with the summary.
  content->SetString(ItemKey::strUrl, url);
  content->SetString(ItemKey::strTitle, title);
  content->SetString(ItemKey::strPublisher, publisher);
  content->SetString(ItemKey::strBrief, brief);
  content->SetString(ItemKey::strResourceUrl, resourceUrl);
  content->SetInt(ItemKey::nLinkType, linkType);

  // The item receives both trees only after everything that can fail has succeeded, so an error
  // leaves its Summary and Content as they were.
  item->SetData(ItemKey::Summary, summary);
  item->SetData(ItemKey::Content, content);
  return S_OK;
}

namespace {

// Without a content tree the link still gets type 0 and an empty picture list, and the call
// succeeds.
HRESULT FillAddLinkSummary(IKWData* content, IKWData* link) {
  if (content) {
    Util::Data::CopyKWDataField(content, ItemKey::strUrl, link, ServerKey::uri);
    // A bare address has no page details of its own: the server fills them in.
    if (!content->GetBool(ItemKey::bIsOnlyUrl)) {
      Util::Data::CopyKWDataField(content, ItemKey::strTitle, link, kTitle);
      Util::Data::CopyKWDataField(content, ItemKey::strPublisher, link, kPublisher);
      Util::Data::CopyKWDataField(content, ItemKey::strBrief, link, kBrief);
    }
  }
  link->SetDWord(ServerKey::type, content ? static_cast<DWORD>(content->GetInt(ItemKey::nLinkType, 0)) : 0);
  if (content) Util::Data::CopyKWDataField(content, ItemKey::strResourceUrl, link, kResourceUri);

  CKWComPtr<IKWArray> contentPics;
  CKWComPtr<IKWArray> picList;
  if (content) content->GetArray(ItemKey::PicInfos, &contentPics);
  // Missing pictures and a failed conversion end alike in an empty array, so the request carries a
  // picture list in either case.
  if (!contentPics || FAILED(PicInfosToServerPicList(contentPics, &picList)) || !picList) picList = NewArray();
  if (!picList) return E_OUTOFMEMORY;
  link->SetArray(kPicList, picList);
  return S_OK;
}

}  // namespace

// The request is a tree with one body under `bodyName`, which holds the common info and the link
// summary. It is handed out only when complete; on failure the caller gets null.
HRESULT NewAddRequest(IKWData* item, const char* bodyName, IKWData** request) {
  if (!request) return E_POINTER;
  *request = nullptr;
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> link;
  if (!out || FAILED(out->GetOrCreateData(bodyName, &body)) || !body || FAILED(ItemDataToCommInfo(item, &commInfo)) ||
      !commInfo)
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);
  if (FAILED(body->GetOrCreateData(kLinkSummary, &link)) || !link) return E_FAIL;
  const HRESULT filled = FillAddLinkSummary(SubTree(item, ItemKey::Content), link);
  if (FAILED(filled)) return filled;
  *request = out.Detach();
  return S_OK;
}

// A record without a summary or link summary is logged but not refused: the item then gets a
// Summary with empty link fields, type 0 and no pictures.
HRESULT DecodeServerSummary(IKWData* record, IKWData* item) {
  if (!record || !item) return E_FAIL;
  CKWComPtr<IKWData> serverSummary = SubTree(record, kSummary);
  if (!serverSummary) TROVARY_LOG(kLogProgress, u"Link 类型头部失败summary为空");
  CKWComPtr<IKWData> link = SubTree(serverSummary, kLinkSummary);
  if (!link) TROVARY_LOG(kLogProgress, u"Link 类型头部失败link_summary为空");
  const CKWStringW uri = StringOf(link, ServerKey::uri);
  CKWStringW publisher = StringOf(link, kPublisher);
  CKWStringW title = StringOf(link, kTitle);
  const CKWStringW brief = StringOf(link, kBrief);
  const CKWStringW resourceUri = StringOf(link, kResourceUri);
  const DWORD linkType = link ? link->GetDWord(ServerKey::type, 0) : 0;

  // With no title, a brief "News" becomes the title; with no brief either, the address does.
  if (title.IsEmpty()) title = brief.IsEmpty() ? uri : brief;
  if (publisher.IsEmpty()) {
    CKWStringW host;
    if (GetUrlHostName(uri, host) == 0) publisher = host;
  }
  CKWStringW source = item->GetString(ItemKey::strSrc);
  // The source is the item's own text, else the chat name for the author's number, else that
  // number as text. The author fields must therefore be on the item before this call.
  if (source.IsEmpty()) GetChatName(source, 1, item->GetDWord(ItemKey::dwAuthorUin, 0));
  if (source.IsEmpty()) source = item->GetString(ItemKey::strAuthorUin);
  item->SetString(ItemKey::strSrc, source);

  CKWComPtr<IKWArray> pics;
  CKWComPtr<IKWArray> picList = SubArray(link, kPicList);
  // A picture list that cannot be converted costs the pictures, not the item.
  if (!picList || FAILED(ServerPicListToPicInfos(picList, &pics)) || !pics) {
    pics = NewArray();
    if (!pics) return E_OUTOFMEMORY;
  }
  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> downloads;
  // This leaves both file arrays on the item even when they are empty; nothing is put into them
  // here.
  if (!summary || FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &downloads)))
    return E_OUTOFMEMORY;
  summary->SetArray(ItemKey::PicInfos, pics);
  summary->SetString(ItemKey::strAbstract, brief);
  summary->SetString(ItemKey::strUrl, uri);
  summary->SetString(ItemKey::strTitle, title);
  summary->SetString(ItemKey::strPublisher, publisher);
  summary->SetString(ItemKey::strResourceUrl, resourceUri);
  summary->SetInt(ItemKey::nLinkType, static_cast<int32_t>(linkType));
  // Set last, so running out of memory above keeps the previous Summary, though strSrc has been
  // written by then.
  item->SetData(ItemKey::Summary, summary);
  return S_OK;
}

// Gives null for a null summary. The summary's strAbstract becomes the content's strBrief. Without
// `bFull` the resource address and link type stay unset, and pictures are not carried over in
// either case.
CKWComPtr<IKWData> NewContentFromSummary(IKWData* summary, BOOL bFull) {
  CKWComPtr<IKWData> content = NewTree();
  if (!summary || !content) return nullptr;
  content->SetString(ItemKey::strUrl, summary->GetString(ItemKey::strUrl));
  content->SetString(ItemKey::strTitle, summary->GetString(ItemKey::strTitle));
  content->SetString(ItemKey::strBrief, summary->GetString(ItemKey::strAbstract));
  content->SetString(ItemKey::strPublisher, summary->GetString(ItemKey::strPublisher));
  if (bFull) {
    content->SetString(ItemKey::strResourceUrl, summary->GetString(ItemKey::strResourceUrl));
    content->SetInt(ItemKey::nLinkType, summary->GetInt(ItemKey::nLinkType, 0));
  }
  return content;
}

}  // namespace LinkParts
