/*
 * Moves voice clips between the client, the local store and the server. A client clip is copied
 * into the store and sent at once, or, without free capacity, after a user information reply
 * reaches OnServerCallback. A server record first gives an item without the clip's bytes;
 * FetchDetail asks for those, and OnServerCallback has them decoded into the stored item. The
 * steps object keeps only references and the callback, so what must outlast a call lives in the
 * store or in a request's context.
 */
#include "logic/LogicVoiceShared.h"
#include "core/codes/StoreFileKinds.h"

#include <algorithm>

#include "client/basalt/KWFileSystem.h"
#include "client/com/KWGuid.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerPack.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "logic/LogicItemSteps.h"
#include "core/parts/VoiceClipParts.h"

using namespace LogicSteps;

namespace {

// Both kinds of clip use these message names; the command in the kind tells the requests apart.
constexpr char kAddReqName[] = "AddAudioCollectionMsgReq_body";
constexpr char kAddRspName[] = "AddAudioCollectionMsgRsp_body";
constexpr char kAudioContent[] = "audio_content";

using VoiceParts::ApplyAudioSummary;
using VoiceParts::AudioSummaryOf;

}  // namespace

// ---- Items from the client ----

HRESULT CVoiceClipSteps::CollectFromClient(IKWData* pClientData) {
  CKWComPtr<IKWData> item;
  // Called through logic_, so an override in the logic class takes effect. On failure nothing is
  // stored, sent or announced.
  if (FAILED(logic_.HandData(pClientData, &item)) || !item) return S_OK;
  GetCollectDataCenter()->AddItemToDc(kind_.itemType, item, TRUE);
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  if (HasFreeCapacity()) {
    // A failed send is only reported: the item is already in the store and is still announced
    // below.
    if (!SendAddRequest(item)) CKWDataReport::GetInstance()->ReportAddItemResult(kind_.itemType, kReportNotSent);
  } else {
    // The send is put off. The local id goes along so that SendWhenCapacityFree can find the item
    // again when the reply comes.
    FetchCapacityFor(base_, callback_, lid);
  }
  NotifyItemAdded(kind_.itemType, lid, item);
  return S_OK;
}

HRESULT CVoiceClipSteps::HandData(IKWData* pClientData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pClientData) return E_FAIL;
  CKWComPtr<IKWData> item;
  logic_.FillSourceInfo(kind_.itemType, pClientData, &item);
  CKWComPtr<IKWData> clientContent = SubTree(pClientData, ItemKey::Content);
  if (!item || !clientContent) return E_FAIL;

  const CKWStringW clip = clientContent->GetString(ItemKey::strFilePath);
  CKWStringW stored;
  // An empty path skips the copy. Either way the item is still handed out with S_OK, so
  // CollectFromClient stores and announces it even without its clip.
  if (clip.IsEmpty() ||
      FAILED(GetCollectDataCenter()->AddFileIntoDc(kStoreFileAudio, FS::ConvertToPureFile(clip), stored))) {
    TROVARY_LOG(kLogProgress, u"CVoiceClipSteps::HandData!clip not copied into the store[type=%u]", kind_.itemType);
    *ppItem = item.Detach();
    return S_OK;
  }

  // On failure the out pointer stays null, as set at the top, and the new item is released on
  // return.
  const HRESULT set = VoiceParts::SetStoredClip(item, clientContent, stored, kind_.keepsCodec);
  if (FAILED(set)) return set;
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Items from the server ----

HRESULT CVoiceClipSteps::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) return E_FAIL;
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(kind_.itemType, pServerRecord, &item)) || !item) return E_FAIL;
  CKWStringW title;
  GetAuthorShowName(title, item->GetInt(ItemKey::nChatType, -1), item->GetDWord(ItemKey::dwChatFrameId, 0),
                    item->GetDWord(ItemKey::dwAuthorUin, 0));
  item->SetString(ItemKey::strTitle, title);

  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  // The Summary is tried only for a kind that makes one: kVoiceClip skips the call, while
  // kHQVoiceClip fails here if it cannot be created.
  if ((kind_.makesSummary && FAILED(item->GetOrCreateData(ItemKey::Summary, &summary))) ||
      FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content)
    return E_OUTOFMEMORY;
  if (CKWComPtr<IKWData> audioSummary = AudioSummaryOf(pServerRecord))
    ApplyAudioSummary(audioSummary, content);
  else
    TROVARY_LOG(kLogProgress, u"CVoiceClipSteps::DecodeServerHead!record without audio_summary[type=%u]", kind_.itemType);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CVoiceClipSteps::AddFromServer(IKWData* pServerRecord) {
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  return StoreServerRecord(logic_, kind_.itemType, pServerRecord) ? S_OK : E_FAIL;
}

HRESULT CVoiceClipSteps::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) return E_FAIL;
  // A null record counts as time 0. The times are compared for equality, not order: with 100
  // stored, a record of 90 is still applied.
  const UINT64 modifyTime = pServerRecord ? pServerRecord->GetTime64(ServerKey::modify_time, 0) : 0;
  if (item->GetTime64(ItemKey::u64ServerTime, 0) == modifyTime) return S_OK;

  CKWComPtr<IKWData> audioSummary = AudioSummaryOf(pServerRecord);
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  if (audioSummary && content) {
    ApplyAudioSummary(audioSummary, content);
    item->SetModified(true);
  }
  // Runs even when the record had no audio summary, so its time is passed to the store in that
  // case too.
  GetCollectDataCenter()->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
  RefreshItem(dwLocalId, kRefreshRowAndContent);
  return S_OK;
}

HRESULT CVoiceClipSteps::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent || !pItem) return E_FAIL;
  // The name is ours, never the server's: the file cannot land outside the Audio folder.
  CKWStringW path;
  // Each call makes a new GUID, so fetching a clip twice gives two names, ending in ".amr" for
  // kVoiceClip and ".aac" for kHQVoiceClip.
  GetCollectDataCenter()->GetStoreFilePath(kStoreFileAudio, CKWStringW(KWGuidToString(KWNewGuid()) + kind_.fileSuffix),
                                           path);
  const HRESULT applied = VoiceParts::ApplyFetchedClip(pContent, pItem, path);
  if (FAILED(applied)) return applied;
  // The caller gets the same object it passed in, not a copy, and releases the out pointer
  // separately, hence the extra reference.
  pItem->AddRef();
  *ppOut = pItem;
  return S_OK;
}

HRESULT CVoiceClipSteps::FetchDetail(DWORD dwLocalId) { return base_.FetchDetail(dwLocalId, callback_); }

// ---- Uploading ----

HRESULT CVoiceClipSteps::BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  CKWComPtr<IKWData> request;
  if (FAILED(VoiceParts::NewAddRequest(pItem, kAddReqName, &request))) return E_FAIL;
  return base_.PackRequest(kind_.addCmd, request, ppPacket, kTrovaryAppId) == kServerPack_Ok && *ppPacket ? S_OK
                                                                                                           : E_FAIL;
}

BOOL CVoiceClipSteps::SendAddRequest(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A failed build does not return early: the null packet goes on to SendAddCommand, so this
  // failure is handled there like any other.
  if (FAILED(BuildAddBody(pItem, &packet))) packet = nullptr;
  return SendAddCommand(base_, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

HRESULT CVoiceClipSteps::ReUpload(DWORD dwLocalId) {
  // The lambda holds this, and the logic class makes the steps object as a temporary for each
  // call, so the lambda must not be kept beyond this call.
  ReUploadStoredItem(base_, callback_, dwLocalId, [this](IKWData* item) { SendAddRequest(item); });
  return S_OK;
}

void CVoiceClipSteps::SendWhenCapacityFree(DWORD dwLocalId) {
  ContinueAfterCapacityRead(dwLocalId, [this](IKWData* item) { SendAddRequest(item); });
}

// ---- Replies ----

BOOL CVoiceClipSteps::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, int32_t retcode, IKWBuffer* body) {
  // The server may head the answer to either add with the voice clip's command.
  if (cmd != kind_.addCmd && cmd != TrovaryCmd::AddAudio) return FALSE;
  // Without a context the reply is handled with local id 0.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"audio项添加Server回报,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddReply(lid, body, retcode);
  // Freed last, once the reply is handled. A command refused above leaves its context untouched,
  // for whoever takes that reply.
  base_.FreeContext(context);
  return TRUE;
}

void CVoiceClipSteps::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  // A voice clip refused for a full store ends as any refused clip.
  const AddReplyKind reply{kind_.itemType,
                           kAddRspName,
                           u"audio",
                           false,
                           u"保存服务器成功,类型Audio serverID = %s,dwLocalID = %d",
                           u"保存服务器失败,类型Audio dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空"};
  // Only the item type differs between the two kinds; the response name and log texts are shared.
  ApplyAddReply(reply, dwLocalId, body, retcode);
}

HRESULT CVoiceClipSteps::OnServerCallback(int nResult, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  // nResult is not looked at here, so a failed read also goes on to SendWhenCapacityFree; content
  // replies need a result of 0.
  if (nKind == kCallbackUserInfoFetched) {
    SendWhenCapacityFree(pData->GetDWord(ItemKey::dwId, 0));
    return S_OK;
  }
  if (nKind != kCallbackContentFetched || nResult != 0) return S_OK;
  // Stays 1 when the reply has no audio content or decoding fails; 0 means the clip reached the
  // item.
  int report = 1;
  if (CKWComPtr<IKWData> audioContent = SubTree(pData, kAudioContent)) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    CKWComPtr<IKWData> item = StoredItem(lid);
    CKWComPtr<IKWData> decoded;
    // An item no longer in the store is null here, which DecodeServerContent answers with E_FAIL.
    // On success the stored item itself was filled, so decoded needs no storing.
    if (SUCCEEDED(logic_.DecodeServerContent(audioContent, &decoded, item))) {
      report = 0;
      RefreshItem(lid, kRefreshRowAndContent);
    }
  }
  CKWDataReport::GetInstance()->ReportGetContentResult(report);
  return S_OK;
}
