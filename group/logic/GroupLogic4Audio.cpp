/*
 * Carries a voice clip between chat, group store and server. On the way out, a chat clip's sound
 * is copied into the store, the item is added there, and an add request goes out whose reply is
 * tied to the item by the local id in the request's context. On the way in, a list record becomes
 * an item filled from its audio summary, and the sound itself arrives later through the content
 * callback, which writes it into the stored item. Calls to the logic interface's own steps go
 * through Self(), which is checked for null. An item has to be in the store before its request
 * leaves, because the reply handling gets nothing but its local id.
 */
#include "group/logic/GroupLogic4Audio.h"

#include "client/basalt/KWFileSystem.h"
#include "client/com/KWGuid.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ItemTypes.h"
#include "core/codes/StoreFileKinds.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ShowNames.h"
#include "core/server/CoreRequests.h"
#include "group/GroupCodes.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "core/parts/VoiceClipParts.h"

namespace {

using ItemTrees::NewTree;
using ItemTrees::SubTree;
using GroupLogicSteps::StoredItem;

constexpr char kAddReqName[] = "Group_AddAudioCollectionMsgReq_body";
constexpr char kAddRspName[] = "Group_AddAudioCollectionMsgRsp_body";
constexpr char kAudioContent[] = "audio_content";
constexpr char16_t kClipSuffix[] = u".amr";

// The voice logic has no capacity status: a refused reply always leaves status 4.
constexpr GroupLogicSteps::AddReplyKind kAddAudioReply{
    ItemType_Audio, kAddRspName, false, u"保存服务器成功,类型Audio serverID = %s,dwLocalID = %d",
    u"保存服务器失败,类型Audio dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空"};

}  // namespace

// Creating the delegate does not yet route anything; results reach OnContentFetched after
// ConnectOwnHandlers has run.
CGroupLogic4Audio::CGroupLogic4Audio() { CreateSafeDelegate1x3(m_contentFetched, this); }

CGroupLogic4Audio::~CGroupLogic4Audio() { ReleaseSafeDelegate(m_contentFetched); }

void CGroupLogic4Audio::ConnectOwnHandlers() {
  ConnectSafeHandler(m_contentFetched, &CGroupLogic4Audio::OnContentFetched);
}

void CGroupLogic4Audio::DisconnectOwnHandlers() { DisconnectSafeHandler(m_contentFetched); }

// ---- Items from chat data ----

HRESULT CGroupLogic4Audio::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  // The lambda names the base class explicitly, which turns off virtual dispatch. An unqualified
  // call would land in this override again and recurse without end.
  return GroupLogicSteps::FillChatSource(
      [&](IKWData** item) { CKWGroupLogicForwarding<>::FillSourceInfo(dwItemType, pChatData, item); }, pChatData,
      ppItem, false);
}

HRESULT CGroupLogic4Audio::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) return E_FAIL;
  CKWComPtr<IKWData> item;
  // The HRESULT is not looked at: an item left null, or no Self(), is caught by the test below.
  if (CKWComPtr<IKWGroupCollectionLogic> self = Self()) self->FillSourceInfo(ItemType_Audio, pChatData, &item);
  CKWComPtr<IKWData> clientContent = SubTree(pChatData, ItemKey::Content);
  if (!item || !clientContent) return E_FAIL;

  const CKWStringW clip = clientContent->GetString(ItemKey::strFilePath);
  CKWStringW stored;
  CGroupDataCenter* store = GetGroupDataCenter();
  // An empty path, a missing store and a failed copy all end the same way: the item is still
  // handed out with S_OK, so CollectFromClient goes on to store and announce it.
  if (clip.IsEmpty() || !store ||
      FAILED(store->Engine().AddFileIntoDc(kStoreFileAudio, FS::ConvertToPureFile(clip), stored))) {
    TROVARY_LOG(kLogProgress, u"CGroupLogic4Audio::HandData!clip not copied into the store");
    *ppItem = item.Detach();
    return S_OK;
  }
  // Unlike a failed copy, a failure here gives the caller no item; *ppItem stays null.
  const HRESULT set = VoiceParts::SetStoredClip(item, clientContent, stored, true);
  if (FAILED(set)) return set;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CGroupLogic4Audio::CollectFromClient(IKWData* pChatData, IUnknown*) {
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  CGroupDataCenter* store = GetGroupDataCenter();
  if (!self || !store || FAILED(self->HandData(pChatData, &item)) || !item) return S_OK;
  if (FAILED(store->AddItemToDc(ItemType_Audio, item))) return S_OK;
  // Read after AddItemToDc, so that a local id set while storing is the one used here.
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  const DWORD groupId = item->GetDWord(ItemKey::dwGroupId, 0);
  // A clip has no pictures: the add request goes out at once.
  SaveToServer(item);
  // Runs whatever SaveToServer returned, so a clip that could not be sent is still announced.
  GroupLogicSteps::NotifyItemAdded(groupId, ItemType_Audio, lid, item);
  return S_OK;
}

// ---- Uploading ----

HRESULT CGroupLogic4Audio::BuildAddRequest(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  CKWComPtr<IKWData> request;
  if (FAILED(VoiceParts::NewAddRequest(pItem, kAddReqName, &request))) return E_FAIL;
  PackRequest(GroupCmd::AddAudio, pItem->GetDWord(ItemKey::dwGroupId, 0), request, ppPacket, kTrovaryAppId);
  // PackRequest's outcome is judged by the packet alone, which is why *ppPacket was cleared first.
  return *ppPacket ? S_OK : E_FAIL;
}

BOOL CGroupLogic4Audio::SaveToServer(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A failed build does not return early: the null packet goes on to SendAddCommand, so the
  // failure is recorded on the item as well.
  if (FAILED(BuildAddRequest(pItem, &packet))) packet = nullptr;
  return GroupLogicSteps::SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

HRESULT CGroupLogic4Audio::ReUpload(DWORD dwLocalId) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) return S_OK;
  // The status must be set before sending. A send that fails at once leaves its own failure
  // status, which the reverse order would overwrite with Uploading.
  GroupLogicSteps::SetStatusAndNotify(dwLocalId, ItemStatus_Uploading);
  SaveToServer(item);
  return S_OK;
}

BOOL CGroupLogic4Audio::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                             IKWBuffer* body, IKWData*) {
  // For any other command the context is left untouched and still belongs to the caller; for
  // AddAudio it is freed below and TRUE is returned.
  if (cmd != GroupCmd::AddAudio) return FALSE;
  // Copied out now because the context is gone after FreeContext; a reply without a context is
  // handled as id 0.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"audio项添加Server回报,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

void CGroupLogic4Audio::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  GroupLogicSteps::ApplyAddReply(kAddAudioReply, dwLocalId, body, retcode);
}

// ---- Items from the server ----

HRESULT CGroupLogic4Audio::DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pRecord) return E_FAIL;
  // A record without its voice fields would make a clip without length or sound.
  CKWComPtr<IKWData> audioSummary = VoiceParts::AudioSummaryOf(pRecord);
  if (!audioSummary) {
    TROVARY_LOG(kLogProgress, u"CGroupLogic4Audio::DecodeServerHead!record without audio_summary");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(GroupCommInfoToItemData(dwGroupId, ItemType_Audio, pRecord, &item)) || !item) return E_FAIL;
  CKWStringW title;
  // The title is the author's show name, worked out from fields of the converted item, so this has
  // to follow GroupCommInfoToItemData.
  GetAuthorShowName(title, item->GetInt(ItemKey::nChatType, -1), item->GetDWord(ItemKey::dwChatFrameId, 0),
                    item->GetDWord(ItemKey::dwAuthorUin, 0));
  item->SetString(ItemKey::strTitle, title);
  CKWComPtr<IKWData> content = NewTree();
  if (!content) return E_OUTOFMEMORY;
  VoiceParts::ApplyAudioSummary(audioSummary, content);
  item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CGroupLogic4Audio::AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD) {
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  CKWComPtr<IKWData> item;
  CGroupDataCenter* store = GetGroupDataCenter();
  if (self && store && SUCCEEDED(self->DecodeServerHead(dwGroupId, pRecord, &item)) && item)
    store->AddItemToDc(ItemType_Audio, item);
  return S_OK;
}

HRESULT CGroupLogic4Audio::UpdateFromServer(DWORD, IKWData*) { return E_NOTIMPL; }

HRESULT CGroupLogic4Audio::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent || !pStoredItem) return E_FAIL;
  // The name is ours, never the server's: the file cannot land outside the voice folder.
  CKWStringW path;
  // A new GUID is made on each call, so fetching one clip twice gives two different ".amr" names.
  if (CGroupDataCenter* store = GetGroupDataCenter())
    store->Engine().GetStoreFilePath(kStoreFileAudio, CKWStringW(KWGuidToString(KWNewGuid()) + kClipSuffix), path);
  const HRESULT applied = VoiceParts::ApplyFetchedClip(pContent, pStoredItem, path);
  if (FAILED(applied)) return applied;
  // The result is the stored item itself, not a copy. The extra reference belongs to the caller,
  // whose smart pointer will release it.
  pStoredItem->AddRef();
  *ppOut = pStoredItem;
  return S_OK;
}

HRESULT CGroupLogic4Audio::FetchDetail(DWORD dwLocalId) {
  // The class name is needed because this one-argument FetchDetail hides the two-argument one.
  // S_OK means the request was handed over; the sound comes later in OnContentFetched.
  CGroupCollectionNet::FetchDetail(dwLocalId, m_contentFetched);
  return S_OK;
}

HRESULT CGroupLogic4Audio::DownloadPreviewPictures(DWORD) { return S_OK; }

HRESULT CGroupLogic4Audio::OnContentFetched(int nResult, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  // A failed fetch or another kind of callback leaves the stored item as it was and sends no
  // notice.
  if (nResult != 0 || nKind != kCallbackContentFetched) return S_OK;
  CKWComPtr<IKWData> record = SubTree(pData, kAudioContent);
  if (!record) return S_OK;
  const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> stored = StoredItem(lid);
  CKWComPtr<IKWGroupCollectionLogic> self = Self();
  CKWComPtr<IKWData> decoded;
  // The sound is written into stored, and decoded then points to that same object. The change
  // notice follows only when this has succeeded.
  if (!stored || !self || FAILED(self->DecodeServerContent(record, &decoded, stored)) || !decoded) return S_OK;
  GroupLogicSteps::NotifyItemChanged(decoded->GetDWord(ItemKey::dwGroupId, 0), lid,
                                     GROUPCOLLECTION::eItemChange_Downloaded);
  return S_OK;
}
