/*
 * Turns pictures from three sources into items. A picture collected by the user is rewritten as
 * rich text and handed to the manager, so CollectFromClient itself stores nothing. HandData copies
 * a chat picture into the store and fills both Summary and Content, while DecodeServerHead fills
 * only the Summary list and takes out addresses that may not be followed; FetchDetail later adds
 * the Content for such items. Results of transfers come back through transfer_, which is created
 * in the constructor and bound in ConnectOwnHandlers.
 */
#include "logic/Logic4Pic.h"

#include "client/services/IKWCallback.h"
#include "core/codes/CallbackKinds.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/records/RichMediaForm.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/LogicItemSteps.h"
#include "core/text/FollowableUrl.h"
#include "public/ITrovaryMgr.h"

namespace {

// The server's gallery record.
constexpr char kSummary[] = "summary";
constexpr char kGallerySummary[] = "gallery_summary";
constexpr char kPicList[] = "pic_list";


using LogicSteps::NewTree;
using LogicSteps::SubArray;
using LogicSteps::SubTree;

}  // namespace

namespace logic4pic {

// A picture that cannot be read or appended does not stop the loop, so the pack may hold fewer
// pictures than the array: of three with a bad second one, the first and third are still tried.
// The failure text is logged once at the end, however many failed. A null array gives an empty
// pack and no log.
CKWComPtr<IKWMsgPack> PackOfPictures(IKWArray* pics, const char16_t* failureLog) {
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(Util::Msg::CreateMsgPack(&pack))) pack = nullptr;
  bool failed = !pack;
  for (size_t i = 0, n = pack && pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(pics->GetData(i, &entry)) || FAILED(AppendPicToMsgPack(pack, entry))) failed = true;
  }
  if (failed) TROVARY_LOG(kLogProgress, failureLog);
  return pack;
}

size_t DropUnfollowableUrls(IKWArray* pics) {
  size_t dropped = 0;
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(pics->GetData(i, &entry)) || !entry) continue;
    CKWComPtr<IKWData> custom = SubTree(entry, ItemKey::CustomeData);
    CKWStringW url;
    // Entries without CustomeData or without an address are passed over and not counted.
    // GetKWDataStr must stand before the two tests of url, because it fills it.
    if (!custom || !Util::Data::GetKWDataStr(custom, ItemKey::strUrl, url) || url.IsEmpty() || IsFollowableUrl(url))
      continue;
    // The address goes, the record stays: the picture is known but never fetched from there.
    custom->Remove(ItemKey::strUrl);
    TROVARY_LOG(kLogProgress, u"图片地址不可访问,已忽略:picId = %s", entry->GetString(ItemKey::strPicGuid).c_str());
    ++dropped;
  }
  return dropped;
}

}  // namespace logic4pic

using namespace logic4pic;

CLogic4Pic::CLogic4Pic() { CreateSafeDelegate1x3(transfer_, this); }

CLogic4Pic::~CLogic4Pic() { ReleaseSafeDelegate(transfer_); }

void CLogic4Pic::ConnectOwnHandlers() { ConnectSafeHandler(transfer_, &CLogic4Pic::OnTransferCallback); }

void CLogic4Pic::DisconnectOwnHandlers() { DisconnectSafeHandler(transfer_); }

// ---- Items from the client and from chat data ----

HRESULT CLogic4Pic::CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) {
  // Null data ends quietly with S_OK and without a call to pCallback, unlike data that lacks its
  // Content.
  if (!pClientData) return S_OK;
  // A note with an empty picture list would be stored and sent as a picture note without
  // picture: nothing is collected, and the caller hears so.
  if (!SubTree(pClientData, ItemKey::Content)) {
    TROVARY_LOG(kLogProgress, u"图片项收藏:收藏内容为空,未收藏");
    if (pCallback) pCallback->Invoke(kCallbackDropped, nullptr);
    return E_FAIL;
  }
  // Rewrites the caller's tree in place. From here on pClientData holds a note, even if the
  // manager then does not take it.
  if (FAILED(PicContentToRichMedia(pClientData))) return E_FAIL;
  CKWComPtr<ITrovaryMgr> mgr;
  // S_FALSE keeps a refusal by the manager apart from E_FAIL, which means that the data itself
  // could not be used.
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->CollectItem(ItemType_RichText, pClientData, pCallback)))
    return S_FALSE;
  return S_OK;
}

HRESULT CLogic4Pic::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"图片项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  FillSourceInfo(ItemType_Pic, pChatData, &item);
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> entry = SubTree(pChatData, ItemKey::Content);
  if (!entry) {
    TROVARY_LOG(kLogProgress, u"图片项添加--HandDatd:内容为空");
    return E_FAIL;
  }
  const int chatType = pChatData->GetInt(ItemKey::nChatType, -1);
  const DWORD chatFrameId = pChatData->GetDWord(ItemKey::dwChatFrameId, 0);
  CKWComPtr<IKWData> pic;
  CKWStringW stored;
  // Yields two things: the picture's record for the item, and in stored the path of the file in
  // the store, which goes into RelatedFiles below.
  if (FAILED(HandEntryPic2UIPicData(chatType, chatFrameId, entry, &pic, stored, FALSE)) || !pic) {
    TROVARY_LOG(kLogProgress, u"图片项添加--HandDatd:EntryPic2UIPicData失败");
    return E_FAIL;
  }

  CKWComPtr<IKWData> summaryPic;
  CKWComPtr<IKWArray> summaryPics;
  CKWComPtr<IKWArray> contentPics;
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWData> summary = NewTree();
  CKWComPtr<IKWData> content = NewTree();
  // Summary gets its own clone of the record. With one shared record, a change to the Content
  // picture after a download would show up in the list's picture as well.
  if (!summary || !content || FAILED(pic->Clone(&summaryPic)) || FAILED(Util::Data::CreateKWArray(&summaryPics)) ||
      FAILED(Util::Data::CreateKWArray(&contentPics)) || FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)))
    return E_OUTOFMEMORY;
  summaryPics->AddData(summaryPic);
  summary->SetArray(ItemKey::PicInfos, summaryPics);
  related->AddString(stored);
  contentPics->AddData(pic);
  CKWComPtr<IKWMsgPack> pack = PackOfPictures(contentPics, u"图片项添加--HandDatd:PackMsgImagePack失败");
  content->SetArray(ItemKey::PicInfos, contentPics);
  // A missing pack does not fail the item; it is then handed out without iMsgPack, with its
  // pictures still in PicInfos.
  if (pack) content->SetInterface(ItemKey::iMsgPack, pack);
  item->SetData(ItemKey::Summary, summary);
  item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Items from the server ----

HRESULT CLogic4Pic::AddFromServer(IKWData* pServerRecord, DWORD) {
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  return LogicSteps::StoreServerRecord(*this, ItemType_Pic, pServerRecord) ? S_OK : E_FAIL;
}

HRESULT CLogic4Pic::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"图片项server同步解头:参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_Pic, pServerRecord, &item)) || !item) return E_FAIL;
  CKWComPtr<IKWData> summary;
  if (FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) || !summary) return E_OUTOFMEMORY;

  CKWComPtr<IKWData> gallery = SubTree(SubTree(pServerRecord, kSummary), kGallerySummary);
  if (!gallery) TROVARY_LOG(kLogProgress, u"图片项server同步解头:summary为空");
  CKWComPtr<IKWArray> pics;
  // A list that cannot be converted is replaced by an empty one, so the item always gets a
  // Summary.PicInfos and the record is kept.
  if (FAILED(ServerPicListToPicInfos(SubArray(gallery, kPicList), &pics)) || !pics) {
    if (FAILED(Util::Data::CreateKWArray(&pics))) return E_OUTOFMEMORY;
  }
  // Done while the array is still being prepared, so the item receives its pictures without the
  // dropped addresses.
  DropUnfollowableUrls(pics);
  summary->SetArray(ItemKey::PicInfos, pics);

  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> toDown;
  // Makes sure both arrays exist, empty if need be, before the item is given out.
  if (FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)))
    return E_OUTOFMEMORY;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4Pic::DownloadPreviewPictures(DWORD dwLocalId) {
  DownloadPictures(dwLocalId, kPreviewSize);
  return S_OK;
}
