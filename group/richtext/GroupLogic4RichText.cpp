/*
 * Takes a group's rich text item from the chat data to the server and fills in content that comes
 * back. A new item is made on the logic loop, stored on the main loop, and its pictures are
 * uploaded; OnTransferDone then leads to SaveAfterUpload and SaveToServer, and
 * OnCollectionCmdReply takes the server's answer. Trees that cross between loops are copies, and
 * the tasks carrying them hang on m_tasks. ConnectOwnHandlers has to run before any transfer,
 * since each later step starts from that callback. Steps that an outer object may replace are
 * called through Self().
 */
#include "group/richtext/GroupLogic4RichText.h"

#include "core/async/KWLoops.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ItemTypes.h"
#include "core/codes/OpErrors.h"
#include "core/server/CollectNetBase.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ShowNames.h"
#include "core/stored/ItemHelpers.h"
#include "group/GroupCodes.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/store/GroupDataCenter.h"
#include "group/stored/GroupItemData.h"

using namespace RichTextParts::keys;

namespace {

using GroupLogicSteps::NotifyItemChanged;
using GroupLogicSteps::StoredItem;
using ItemTrees::NewTree;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

constexpr char kAddRichMediaRspName[] = "Group_AddRichMediaCollectionMsgRsp_body";
// Field names in the trees that travel with transfers and requests: the error code is read by
// OnUploadFailed, the compatible flag by OnContentFetched, and the draft flag goes out with the
// add request.
constexpr char kErrCode[] = "dwErrCode";
constexpr char kHasDraft[] = "bHasDraft";
constexpr char kIsCompatibleData[] = "IsCompatibleData";

constexpr GroupLogicSteps::AddReplyKind kAddRichMediaReply{
    ItemType_RichText, kAddRichMediaRspName, false, u"保存服务器成功,类型RichText serverID = %s,dwLocalID = %d",
    u"保存服务器失败,类型RichText dwLocalID = %d 原因pRspMsgBody"};

// A null tree and a failed clone both give null, so callers test only the result.
CKWComPtr<IKWData> CopyOf(IKWData* tree) {
  CKWComPtr<IKWData> copy;
  if (!tree || FAILED(tree->Clone(&copy))) copy = nullptr;
  return copy;
}

}  // namespace

// The delegate is only created here; no transfer result arrives until ConnectOwnHandlers has run.
CGroupLogic4RichText::CGroupLogic4RichText() { CreateSafeDelegate1x3(m_transfer, this); }

CGroupLogic4RichText::~CGroupLogic4RichText() {
  // Tasks are cut off before the delegate goes, because several of them would pass m_transfer on.
  m_tasks.Invalidate();
  ReleaseSafeDelegate(m_transfer);
}

void CGroupLogic4RichText::ConnectOwnHandlers() {
  // DisconnectOwnHandlers invalidates m_tasks, so after a reconnect it has to be revived first;
  // otherwise a task queued by the first callback would find its object gone and do nothing.
  m_tasks.Revive();
  ConnectSafeHandler(m_transfer, &CGroupLogic4RichText::OnTransferDone);
}

void CGroupLogic4RichText::DisconnectOwnHandlers() {
  // The callback goes first, so that no late result can queue a new task after the old ones are
  // cut off.
  DisconnectSafeHandler(m_transfer);
  // Tasks still queued find the object gone when they run, and give their reference back.
  m_tasks.Invalidate();
}

// As an aggregated object this class may be only part of the logic object. Calls through the outer
// interface reach its version of a step; without an outer object, or when that one lacks the
// interface, the object's own is used.
CKWComPtr<IKWGroupCollectionLogic> CGroupLogic4RichText::Self() {
  CKWComPtr<IUnknown> outer;
  if (SUCCEEDED(GetOuter(&outer)) && outer)
    if (CKWComPtr<IKWGroupCollectionLogic> logic = outer.As<IKWGroupCollectionLogic>()) return logic;
  return CKWComPtr<IKWGroupCollectionLogic>(static_cast<IKWGroupCollectionLogic*>(this));
}

HRESULT CGroupLogic4RichText::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  CKWComPtr<IKWData> item;
  // The caller learns of a missing context from the null item.
  CKWGroupLogicForwarding<>::FillSourceInfo(dwItemType, pChatData, &item);
  if (!item || !pChatData) return S_OK;
  item->SetString(ItemKey::strTitle, pChatData->GetString(ItemKey::strTitle));
  CKWStringW source;
  // A missing chat type is passed as -1, which becomes 4294967295 as a DWORD and so is not
  // mistaken for type 0.
  GetSourceShowName(source, static_cast<DWORD>(pChatData->GetInt(ItemKey::nChatType, -1)),
                    pChatData->GetDWord(ItemKey::dwChatFrameId, 0), pChatData->GetDWord(ItemKey::dwAuthorUin, 0));
  item->SetString(ItemKey::strSrc, source);
  item->SetDWord(ItemKey::dwGroupId, pChatData->GetDWord(ItemKey::dwGroupId, 0));
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Collecting ----

HRESULT CGroupLogic4RichText::CollectFromClient(IKWData* pChatData, IUnknown* pExtra) {
  // The caller keeps its tree: the logic loop works on a copy of its own.
  CKWComPtr<IKWData> copy = CopyOf(pChatData);
  PostLogicTask(MakePtrPairTask(m_tasks, &CGroupLogic4RichText::HandDataTask, copy.get(), pExtra));
  // S_OK says only that the work was queued. Whether the item was really collected is settled
  // later, in OnHandDataDone.
  return S_OK;
}

void CGroupLogic4RichText::HandDataTask(IKWData* pChatData, IUnknown* pExtra) {
  CKWComPtr<IKWData> item;
  // Starts as a failure, so that a missing logic object reaches the main loop as a failed collect
  // and not as an empty success.
  HRESULT hr = E_FAIL;
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) hr = self->HandData(pChatData, &item);
  PostMainTask(MakeIdPtrPairTask(m_tasks, &CGroupLogic4RichText::OnHandDataDone, hr, item.get(), pExtra));
}

void CGroupLogic4RichText::OnHandDataDone(HRESULT hr, IKWData* pItem, IUnknown*) {
  CGroupDataCenter* store = GetGroupDataCenter();
  if (FAILED(hr) || !pItem || !store) return;
  if (FAILED(store->AddItemToDc(ItemType_RichText, pItem))) {
    TROVARY_LOG(kLogProgress, u"client 收藏失败 类型RichText,原因添加进DC失败");
    return;
  }
  // The id is read after the store has taken the item; the upload, the later add request and the
  // notice all go by it.
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  const DWORD groupId = pItem->GetDWord(ItemKey::dwGroupId, 0);
  TROVARY_LOG(kLogProgress, u"client 收藏成功 类型RichText,dwLocalId = %d", lid);
  // The add request follows the pictures, from OnTransferDone.
  UploadItemPictures(lid, m_transfer);
  GroupLogicSteps::NotifyItemAdded(groupId, ItemType_RichText, lid, pItem);
}

HRESULT CGroupLogic4RichText::ReUpload(DWORD dwLocalId) {
  // The status is set before the upload starts. In the other order, an upload that failed at once
  // would have its failure status overwritten by "uploading". How the upload ends is told to
  // OnTransferDone, not by the return value.
  GroupLogicSteps::SetStatusAndNotify(dwLocalId, ItemStatus_Uploading);
  UploadItemPictures(dwLocalId, m_transfer);
  return S_OK;
}

// ---- The transfer callback ----

HRESULT CGroupLogic4RichText::OnTransferDone(int nResult, int nKind, IKWData* pData) {
  // Result and kind are judged as a pair, as one callback serves uploads, downloads and content
  // fetches. Pairs not listed, such as a failed picture download, change nothing and still return
  // S_OK; only missing data gives E_FAIL.
  if (!pData) return E_FAIL;
  if (nResult == 0 && nKind == kCallbackUploaded) {
    OnPicturesUploaded(pData);
  } else if (nResult == 0 && nKind == kCallbackPicturesDownloaded) {
    CKWComPtr<IKWArray> finished = SubArray(pData, ItemKey::ToDownFiles);
    if (finished) PutLocalFilesInHtml(pData, finished);
  } else if (nResult == 0 && nKind == kCallbackContentFetched) {
    OnContentFetched(pData);
  } else if (nResult == kCallbackFailed && nKind == kCallbackUploaded) {
    OnUploadFailed(pData);
  }
  return S_OK;
}

void CGroupLogic4RichText::OnPicturesUploaded(IKWData* pData) {
  // The callback's tree serves for the id and for the look at the content; what gets saved is the
  // stored item.
  CKWComPtr<IKWData> item = StoredItem(pData->GetDWord(ItemKey::dwId, 0));
  if (!item) return;
  CKWComPtr<IKWData> content = SubTree(pData, ItemKey::Content);
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  // Only an HTML page with at least one picture has local addresses to swap. A segment note, or a
  // page with 0 pictures, goes straight to SaveAfterUpload.
  if (content && content->GetBool(ItemKey::bIsHtml, false) && pics && pics->GetCount() > 0) {
    // The page is rewritten on the logic loop, on a copy that nothing else touches meanwhile.
    if (CKWComPtr<IKWData> copy = CopyOf(item)) {
      PostLogicTask(MakePtrTask(m_tasks, &CGroupLogic4RichText::PutServerUrlsTask, copy.get()));
      return;
    }
  }
  // Also reached when no copy could be made: the item is then saved with its page as it stands.
  SaveAfterUpload(item);
}

void CGroupLogic4RichText::PutServerUrlsTask(IKWData* pItemCopy) {
  RichTextParts::PutServerUrlsInHtmlClone(pItemCopy);
  // The same copy travels on, and SaveAfterUpload knows it from the stored tree by its pointer.
  PostMainTask(MakePtrTask(m_tasks, &CGroupLogic4RichText::SaveAfterUpload, pItemCopy));
}

void CGroupLogic4RichText::SaveAfterUpload(IKWData* pItem) {
  CGroupDataCenter* store = GetGroupDataCenter();
  if (!pItem || !store) return;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  // The item may have been deleted while its page was being rewritten; then nothing is stored or
  // sent.
  CKWComPtr<IKWData> stored = StoredItem(lid);
  if (!stored) return;
  // A different pointer means a rewritten copy, which takes the stored tree's place. If the stored
  // tree itself was passed in, there is nothing to write back.
  if (stored.get() != pItem) store->SetItemData(lid, pItem);
  PrepareItemPicDownloads(pItem);
  // Read once more, since the two steps above may have changed what the store holds, and both the
  // server id check and the request must see the current item.
  stored = StoredItem(lid);
  // An item that got its server id meanwhile is on the server already.
  if (!stored || !stored->GetString(ItemKey::uuidId).IsEmpty()) return;
  // Only a log line is needed: SaveToServer has already ended the upload by the time it returns
  // FALSE.
  if (!SaveToServer(stored)) TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:RichText,原因发包失败");
}

void CGroupLogic4RichText::OnUploadFailed(IKWData* pData) {
  const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> item = StoredItem(lid);
  if (!store || !item) return;
  const DWORD error = pData->GetDWord(kErrCode, 0);
  // Two causes get a status of their own; every other code, also one missing from the data,
  // becomes ItemStatus_UploadFailed.
  const DWORD status = error == kOpErrPictureMissing ? ItemStatus_PictureUploadFailed
                       : error == kOpErrStorageFull  ? ItemStatus_StorageFull
                                                     : ItemStatus_UploadFailed;
  store->UpdateItemState(lid, CKWStringW(), 0, status);
  NotifyItemChanged(item->GetDWord(ItemKey::dwGroupId, 0), lid, GROUPCOLLECTION::eItemChange_Status);
}

// ---- The add request ----

BOOL CGroupLogic4RichText::SaveToServer(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  const UINT64 baseTime = pItem->GetTime64(ItemKey::u64LocalTime, 0);
  CKWComPtr<IKWBuffer> packet;
  // A failed build is reduced to a null packet, so that it, a missing custom tree and a refused
  // send all leave by the one failure exit below.
  if (FAILED(BuildAddRichMediaRequest(pItem, &packet))) packet = nullptr;
  CKWComPtr<IKWData> custom = NewTree();
  if (packet && custom) {
    custom->SetBool(kHasDraft, ItemRecord::HasDrafts(pItem));
    // The time goes along with the request because the network failure path has no item at hand:
    // it takes this value from the custom data to end the upload with the same pair as the call
    // below.
    custom->SetTime64(RequestKey::uBaseLocalTime, baseTime);
    RequestContext context = NewRequestContext(lid);
    if (SendCommand(packet, context, custom)) return TRUE;
  }
  GroupUploadFinish(lid, baseTime);
  return FALSE;
}

BOOL CGroupLogic4RichText::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                                IKWBuffer* body, IKWData*) {
  // FALSE leaves both the reply and the context to the common handler. TRUE takes them over, so
  // the context has to be freed here, after its local id was copied out; without a context the id
  // is 0.
  if (cmd != GroupCmd::AddRichMedia) return FALSE;
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"RichText项添加Server回报,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddRichMediaReply(lid, retcode, body);
  FreeContext(context);
  return TRUE;
}

void CGroupLogic4RichText::OnAddRichMediaReply(DWORD dwLocalId, int32_t retcode, IKWBuffer* body) {
  // The shared step judges the reply; the lambda holds what rich text adds to it. It keeps only
  // the id and reads the item anew, so it works on what the store holds at that moment.
  GroupLogicSteps::ApplyAddReply(kAddRichMediaReply, dwLocalId, body, retcode, [this, dwLocalId] {
    // The working copy served the send; the server holds the note now.
    CKWComPtr<IKWData> item = StoredItem(dwLocalId);
    CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
    // The store is written only when a page really carries a working copy; other notes skip both
    // the removal and the write.
    if (content && content->GetBool(ItemKey::bIsHtml, false) && content->HasField(ItemKey::strHtmlClone)) {
      content->Remove(ItemKey::strHtmlClone);
      if (CGroupDataCenter* store = GetGroupDataCenter()) store->SetItemData(dwLocalId, item);
    }
    CKWComPtr<IKWGroupCollectionLogic> self = Self();
    if (!self) return;
    self->DownloadPictures(dwLocalId, kPreviewSize);
    self->DownloadToDownFiles(dwLocalId);
  });
}

// ---- From the server ----

HRESULT CGroupLogic4RichText::AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD) {
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  CKWComPtr<IKWData> item;
  CGroupDataCenter* store = GetGroupDataCenter();
  // A record that cannot be decoded is dropped, still with S_OK, so the return value does not tell
  // the caller whether an item was added.
  if (!self || !store || FAILED(self->DecodeServerHead(dwGroupId, pRecord, &item)) || !item) return S_OK;
  // Pictures are fetched only for an item the store accepted, and its id is read after that.
  if (SUCCEEDED(store->AddItemToDc(ItemType_RichText, item)))
    self->DownloadPictures(item->GetDWord(ItemKey::dwId, 0), kPreviewSize);
  return S_OK;
}

// A server record for an item already held changes nothing here; newer content comes in through
// FetchDetail.
HRESULT CGroupLogic4RichText::UpdateFromServer(DWORD, IKWData*) { return S_OK; }

HRESULT CGroupLogic4RichText::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) return S_OK;
  // The defaults are the client's own app id and the segment type, so an item lacking both fields
  // takes the ordinary route.
  const DWORD appId = item->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  const DWORD contentType = item->GetDWord(ItemKey::dwContentType, kContentTypeSegments);
  // The compatible request needs all three: a foreign app id, and a content type that is neither
  // segments nor pictures. A foreign item of the picture type therefore still goes the ordinary
  // way. Both routes end in OnContentFetched.
  if (appId != ItemRecord::kClientAppId && contentType != kContentTypeSegments && contentType != kContentTypePictures)
    CGroupCollectionNet::FetchCompatibleInfo(dwLocalId, m_transfer);
  else
    CGroupCollectionNet::FetchDetail(dwLocalId, m_transfer);
  return S_OK;
}

void CGroupLogic4RichText::OnContentFetched(IKWData* pData) {
  const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
  // The id and the flag belong to the callback, not to the content. They are read and then removed
  // before decoding, so that the decoder gets a tree of content alone.
  pData->Remove(ItemKey::dwId);
  const bool compatible = pData->GetBool(kIsCompatibleData, false);
  pData->Remove(kIsCompatibleData);
  CKWComPtr<IKWData> item = StoredItem(lid);
  if (!item) return;
  if (compatible) {
    DecodeCompatibleContent(pData, item);
  } else {
    CKWComPtr<IKWData> richContent = SubTree(pData, kRichMediaContent);
    CKWComPtr<IKWData> decoded;
    CKWComPtr<IKWGroupCollectionLogic> self = Self();
    // A content that cannot be decoded leaves the stored item as it was.
    if (!richContent || !self || FAILED(self->DecodeServerContent(richContent, &decoded, item)) || !decoded) return;
    // The decoded fields are laid over the item one by one: with A and B stored and B and C
    // decoded, A stays, B is replaced and C is added. Local fields the server does not send thus
    // survive.
    for (size_t i = 0, n = decoded->GetCount(); i < n; ++i) {
      const std::string key = decoded->GetKeyAt(i);
      KWValue value;
      if (decoded->GetValue(key.c_str(), &value)) item->SetValue(key.c_str(), value);
    }
  }
  // Stored before the download starts, as that call gets only the id and not the tree just filled
  // in.
  if (CGroupDataCenter* store = GetGroupDataCenter()) store->SetItemData(lid, item);
  CGroupCollectionNet::DownloadItemPictures(lid, m_transfer, FALSE);
}

HRESULT CGroupLogic4RichText::DownloadPreviewPictures(DWORD dwLocalId) {
  // The download goes through the outer object, so its version of the step is used; a missing
  // object is passed over and still gives S_OK.
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) self->DownloadToDownFiles(dwLocalId);
  return S_OK;
}
