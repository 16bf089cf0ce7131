/*
 * Carries a chat link from collection to a synced group item, and server links to a stored item
 * with detail. A collected link is decoded, stored and its pictures uploaded; the upload event
 * sends the add request, and an accepted reply starts the preview download. The link's uploads and
 * its detail download share m_picTransfer, so OnPicTransferEvent tells them apart by result and
 * kind. Calls that an outer object may override go through Self(), which can be null and is
 * checked before use.
 */
#include "group/logic/GroupLogic4Link.h"

#include "core/base/KWCoreLog.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ItemTypes.h"
#include "core/codes/OpErrors.h"
#include "core/codes/ReportResults.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ShowNames.h"
#include "core/stored/ItemHelpers.h"
#include "group/GroupCodes.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "group/stored/GroupItemData.h"
#include "logic/Logic4Link.h"
#include "core/parts/LinkItemParts.h"
#include "logic/LogicItemSteps.h"

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;
using GroupLogicSteps::NotifyItemChanged;
using GroupLogicSteps::StoredItem;

constexpr char kAddLinkReqName[] = "Group_AddLinkCollectionMsgReq_body";
constexpr char kAddLinkRspName[] = "Group_AddLinkCollectionMsgRsp_body";
// Read from the item that comes with a failed upload, to tell full storage from other failures.
constexpr char kErrCode[] = "dwErrCode";

// The format arguments must match ApplyAddReply: the accepted text gets the server id string and
// then the local id, the refused text just the local id.
constexpr GroupLogicSteps::AddReplyKind kAddLinkReply{
    ItemType_Link, kAddLinkRspName, true, u"保存服务器成功,类型Link serverID = %s,dwLocalID = %d",
    u"保存服务器失败,类型Link dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空"};

}  // namespace

// The delegate exists from construction on, but events reach OnPicTransferEvent only once
// ConnectOwnHandlers has run.
CGroupLogic4Link::CGroupLogic4Link() { CreateSafeDelegate1x3(m_picTransfer, this); }

CGroupLogic4Link::~CGroupLogic4Link() { ReleaseSafeDelegate(m_picTransfer); }

void CGroupLogic4Link::ConnectOwnHandlers() { ConnectSafeHandler(m_picTransfer, &CGroupLogic4Link::OnPicTransferEvent); }

void CGroupLogic4Link::DisconnectOwnHandlers() { DisconnectSafeHandler(m_picTransfer); }

// ---- Items from chat data ----

HRESULT CGroupLogic4Link::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  // The qualified call goes straight to the forwarding base; an unqualified one would enter this
  // override again. Its result is dropped because the default logic answers E_NOTIMPL even when it
  // has filled the item.
  return GroupLogicSteps::FillChatSource(
      [&](IKWData** item) { CKWGroupLogicForwarding<>::FillSourceInfo(dwItemType, pChatData, item); }, pChatData,
      ppItem, true);
}

HRESULT CGroupLogic4Link::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"Link项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // The result is not looked at: a missing item is the sign of failure, tested below.
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) self->FillSourceInfo(ItemType_Link, pChatData, &item);
  CKWComPtr<IKWArray> related = NewArray();
  if (!item || !related) return E_FAIL;
  const int chatType = pChatData->GetInt(ItemKey::nChatType, -1);
  const DWORD chatFrameId = pChatData->GetDWord(ItemKey::dwChatFrameId, 0);

  // Missing content is no failure: the item is still returned, with an empty RelatedFiles array.
  // BuildAddRequest later refuses such an item if it still has no Content.
  CKWComPtr<IKWData> clientContent = SubTree(pChatData, ItemKey::Content);
  if (!clientContent) {
    TROVARY_LOG(kLogProgress, u"Link项添加--HandDatd:内容为空");
  } else {
    // The shared builder receives the group's handling of one picture entry as a callback, with
    // the chat type and frame id bound in by value.
    const HRESULT built = LinkParts::BuildFromClientContent(
        item, clientContent, related, [chatType, chatFrameId](IKWData* entry, IKWData** pic, CKWStringW& stored) {
          return GroupPics::HandEntryPic2UIPicData(chatType, chatFrameId, entry, pic, stored, FALSE);
        });
    // The out pointer is still null here, and the half-built item is released with its smart
    // pointer.
    if (FAILED(built)) return built;
  }
  item->SetArray(ItemKey::RelatedFiles, related);
  *ppItem = item.Detach();
  return S_OK;
}

// Failures end in S_OK with nothing shown, so a caller learns of success from the added
// notification and not from the result.
HRESULT CGroupLogic4Link::CollectFromClient(IKWData* pChatData, IUnknown*) {
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  if (!self || FAILED(self->HandData(pChatData, &item)) || !item) return S_OK;
  CGroupDataCenter* store = GetGroupDataCenter();
  if (!store || FAILED(store->AddItemToDc(ItemType_Link, item))) {
    // Without a local id there is nothing to upload or to show.
    TROVARY_LOG(kLogProgress, u"Client 收藏失败--类型Link,原因添加进DC失败");
    return S_OK;
  }
  // Both ids are read after the store has accepted the item, since it has no local id before that.
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  const DWORD groupId = item->GetDWord(ItemKey::dwGroupId, 0);
  TROVARY_LOG(kLogProgress, u"Client 收藏成功--类型Link,dwLocalID = %d", lid);
  // The add request follows the pictures, from OnPicTransferEvent.
  UploadPictures(lid);
  // Sent even if the upload could not be started, because the item is already in the store.
  GroupLogicSteps::NotifyItemAdded(groupId, ItemType_Link, lid, item);
  return S_OK;
}

// ---- Uploading ----

void CGroupLogic4Link::UploadPictures(DWORD dwLocalId) {
  // Completion arrives in OnPicTransferEvent, which then sends the add request or records the
  // failed upload.
  if (FAILED(CGroupCollectionNet::UploadItemPictures(dwLocalId, m_picTransfer)))
    TROVARY_LOG(kLogProgress, u"重新上传,保存服务器失败,类型Link,dwLocalID =%d,原因妙传图片失败", dwLocalId);
}

HRESULT CGroupLogic4Link::ReUpload(DWORD dwLocalId) {
  // The status is set before the transfer starts; the other way round, a quick failure event could
  // be overwritten by Uploading.
  GroupLogicSteps::SetStatusAndNotify(dwLocalId, ItemStatus_Uploading);
  UploadPictures(dwLocalId);
  return S_OK;
}

HRESULT CGroupLogic4Link::BuildAddRequest(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  // A link stored without content has nothing to send.
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  if (!content) {
    TROVARY_LOG(kLogProgress, u"Link项封包:链接内容为空,dwLocalID = %d", pItem->GetDWord(ItemKey::dwId, 0));
    return E_FAIL;
  }
  CKWComPtr<IKWData> request;
  const HRESULT built = LinkParts::NewAddRequest(pItem, kAddLinkReqName, &request);
  if (FAILED(built)) return built;
  // Success is judged by the packet itself: a null packet after this call becomes E_FAIL.
  PackRequest(GroupCmd::AddLink, pItem->GetDWord(ItemKey::dwGroupId, 0), request, ppPacket, kTrovaryAppId);
  return *ppPacket ? S_OK : E_FAIL;
}

BOOL CGroupLogic4Link::SaveToServer(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A null packet is passed on deliberately: SendAddCommand treats it as a failed send and marks
  // the item UploadFailed.
  if (FAILED(BuildAddRequest(pItem, &packet))) packet = nullptr;
  return GroupLogicSteps::SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

BOOL CGroupLogic4Link::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                            IKWBuffer* body, IKWData*) {
  // FALSE leaves the reply and its context to the caller. TRUE means that the reply was consumed
  // and the context freed here.
  if (cmd != GroupCmd::AddLink) return FALSE;
  // Copied out first, because the context is gone by the end of this method.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"保存到服务器,服务器回报成功--类型:Link,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

void CGroupLogic4Link::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  // The lambda runs inside ApplyAddReply, and just for an accepted reply. DownloadPictures must
  // come first: it queues the cover that DownloadToDownFiles then fetches.
  GroupLogicSteps::ApplyAddReply(kAddLinkReply, dwLocalId, body, retcode, [this, dwLocalId] {
    CKWComPtr<IKWGroupCollectionLogic> self = Self();
    if (!self) return;
    self->DownloadPictures(dwLocalId, kPreviewSize);
    self->DownloadToDownFiles(dwLocalId);
  });
}

HRESULT CGroupLogic4Link::OnPicTransferEvent(int nResult, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  // Three pairs of result and kind are acted on; other pairs are ignored with S_OK.
  if (nResult == 0 && nKind == kCallbackUploaded) {
    PrepareItemPicDownloads(pData);
    if (!SaveToServer(pData)) TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:Link,原因发包失败");
  } else if (nResult == 0 && nKind == kCallbackPicturesDownloaded) {
    CKWComPtr<IKWArray> finished;
    pData->GetArray(ItemKey::ToDownFiles, &finished);
    ApplyContentPics(pData, finished);
  } else if (nResult == kCallbackFailed && nKind == kCallbackUploaded) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    CGroupDataCenter* store = GetGroupDataCenter();
    // The item may have left the store while its pictures were going up; then there is no status
    // to set and nobody to tell.
    if (store && StoredItem(lid)) {
      store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_UploadFailed);
      // StorageFull replaces the UploadFailed just written, so the more exact status is the one
      // that stays. The window is notified once, after both writes.
      if (pData->GetDWord(kErrCode, 0) == kOpErrStorageFull)
        store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_StorageFull);
      DWORD groupId = 0;
      store->GetGroupIdByLid(lid, &groupId);
      NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_Status);
    }
  }
  return S_OK;
}

// ---- Items from the server ----

HRESULT CGroupLogic4Link::DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pRecord) {
    TROVARY_LOG(kLogProgress, u"Link项server同步解头:参数错误");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // The common fields create the item; the link summary is then decoded into it. If either step
  // fails, the out pointer stays null.
  if (FAILED(GroupCommInfoToItemData(dwGroupId, ItemType_Link, pRecord, &item)) || !item) return E_FAIL;
  const HRESULT decoded = LinkParts::DecodeServerSummary(pRecord, item);
  if (FAILED(decoded)) return decoded;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CGroupLogic4Link::DecodeServerContent(IKWData*, IKWData** ppOut, IKWData*) {
  // The out pointer is still cleared, so a caller must test it for null even though the result is
  // S_OK.
  if (ppOut) *ppOut = nullptr;
  return S_OK;
}

HRESULT CGroupLogic4Link::AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD) {
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  CKWComPtr<IKWData> item;
  CGroupDataCenter* store = GetGroupDataCenter();
  // A null record is refused inside DecodeServerHead, so it ends here too.
  if (!self || !store || FAILED(self->DecodeServerHead(dwGroupId, pRecord, &item)) || !item) return S_OK;
  // The download is queued just for a stored item, because DownloadPictures looks it up by local
  // id. Queueing starts no transfer; DownloadPreviewPictures does that.
  if (SUCCEEDED(store->AddItemToDc(ItemType_Link, item)))
    self->DownloadPictures(item->GetDWord(ItemKey::dwId, 0), kPreviewSize);
  return S_OK;
}

// A newer server record leaves the stored link as it is.
HRESULT CGroupLogic4Link::UpdateFromServer(DWORD, IKWData*) { return E_NOTIMPL; }

// ---- The detail and the pictures ----

HRESULT CGroupLogic4Link::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  // An unknown local id and an item without summary both end in a null summary, so one test covers
  // them.
  CKWComPtr<IKWData> summary = SubTree(item, ItemKey::Summary);
  // A link collected without content has no summary to make the detail from.
  if (!summary) {
    TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:Link dwLocalID = %d,原因摘要为空", dwLocalId);
    return E_FAIL;
  }
  CKWComPtr<IKWData> content = LinkParts::NewContentFromSummary(summary, TRUE);
  CKWComPtr<IKWArray> pics;
  CKWComPtr<IKWArray> downloads;
  if (!content || FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &downloads)) || !downloads)
    return E_OUTOFMEMORY;
  CKWComPtr<IKWArray> summaryPics = SubArray(summary, ItemKey::PicInfos);
  // Missing pictures or failed path assignment fall back to an empty array, so the detail can
  // still be built without pictures.
  if (!summaryPics || FAILED(AssignGroupStorePathsToPics(summaryPics, &pics)) || !pics) pics = NewArray();
  if (!pics) return E_OUTOFMEMORY;
  BuildGroupPicDownloadList(pics, downloads, 0);
  content->SetArray(ItemKey::PicInfos, pics);
  // Content is attached before the transfer starts, because ApplyContentPics looks for
  // Content.PicInfos when the files arrive.
  item->SetData(ItemKey::Content, content);
  // A transfer that cannot start is just logged: the detail made from the summary is already in
  // place, so the result stays S_OK.
  if (FAILED(CGroupCollectionNet::DownloadItemPictures(dwLocalId, m_picTransfer, TRUE)))
    TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:Link dwLocalID = %d,原因发包失败", dwLocalId);
  return S_OK;
}

HRESULT CGroupLogic4Link::DownloadPreviewPictures(DWORD dwLocalId) {
  // This transfer completes in the default logic's OnToDownFilesDownloaded, not in
  // OnPicTransferEvent, so its files go to the summary's pictures.
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) self->DownloadToDownFiles(dwLocalId);
  return S_OK;
}

void CGroupLogic4Link::ApplyContentPics(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) {
    TROVARY_LOG(kLogProgress, u"link 类型下载图片完成，pDataIn 或者 pArrayIn参数为空");
    return;
  }
  CKWComPtr<IKWArray> pics = SubArray(SubTree(pItem, ItemKey::Content), ItemKey::PicInfos);
  CKWComPtr<IKWArray> saved;
  ApplyDownloadedPics(pics, pFinished, &saved);
  // Recorded as related files so that the store deletes them together with the item.
  if (saved) LogicSteps::AddRelatedFiles(pItem, saved);
  NotifyItemChanged(pItem->GetDWord(ItemKey::dwGroupId, 0), pItem->GetDWord(ItemKey::dwId, 0),
                    GROUPCOLLECTION::eItemChange_ContentPics);
}
