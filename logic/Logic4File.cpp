// The file logic object, its handlers, files collected from chats and file records of the server.
#include "logic/Logic4File.h"

#include "client/services/IKWConfigService.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/RefreshKinds.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "logic/LogicItemSteps.h"
#include "logic/LogicSourceInfo.h"

using namespace LogicSteps;

namespace {

constexpr char16_t kCollectLogTag[] = u"filecollection";

// KeepLastFile stores a whole item record under this section and key, and CollectFromClient reads
// it back. After a change to either name, a record saved earlier is no longer found.
constexpr char16_t kLastFileSection[] = u"FileAddCollectionDomain";
constexpr char kLastFileKey[] = "FileAddCollectionKey";

// Lookups in the packed trees go by these names. SendAddFileRequest writes file_info and
// src_file_info under file_summary, and DecodeServerHead reads them back from the same places, one
// level further down under summary.
constexpr char kAddReqName[] = "AddFileCollectionMsgReq_body";
constexpr char kAddRspName[] = "AddFileCollectionMsgRsp_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kSummary[] = "summary";
constexpr char kFileSummary[] = "file_summary";
constexpr char kFileInfo[] = "file_info";
constexpr char kSrcFileInfo[] = "src_file_info";

// The chat's description of the file in the client data's Content; the file id's key really
// ends with two blanks.
constexpr char kFromUin[] = "dwFromUin";
constexpr char kChatFid[] = "bsFid  ";
constexpr char kSize[] = "size";
constexpr char kBid[] = "bid";
constexpr char kFileSrcType[] = "fileSrcType";
// The same file as named to the server (Content.srcFileInfo).
constexpr char kUid[] = "uid";
constexpr char kName[] = "name";
constexpr char kFid[] = "fid";
constexpr char kSrc[] = "src";

// A failed ApplyDownload carries its cookie back to OnLogicCallback under this key; 0 means that
// the request had none.
constexpr char kDownloadCookie[] = "dwDownloadcookie";
constexpr char kErrType[] = "FileDownLoadErrType";

// Null when the service is absent or the section cannot be opened. CollectFromClient takes that as
// "no last file" and goes on with a normal collect.
CKWComPtr<IKWData> LastFileSection() {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  if (!GetConfigService(&config) || !config || FAILED(config->OpenSection(kLastFileSection, &section))) return nullptr;
  return section;
}

// A copy of the accepted item becomes the last added file, written at once so that a repeated
// collect is still recognised after a restart.
void KeepLastFile(IKWData* item) {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWData> copy;
  // The previous last file stays in place when any of these steps fails, because SetData is
  // reached only with the service, the section and a finished copy at hand.
  if (!GetConfigService(&config) || !config || FAILED(config->OpenSection(kLastFileSection, &section)) || !section ||
      FAILED(item->Clone(&copy)) || !copy)
    return;
  section->SetData(kLastFileKey, copy);
  config->CommitSection(kLastFileSection);
}

// Without a manager nothing is deleted, and the caller is not told.
void DeleteWithoutPrompt(DWORD lid) {
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->DeleteItem(lid, TRUE);
}

// A null callback is allowed: a collect may be started without one, and then there is nobody to
// tell.
void Answer(IKWCallback* callback, int code, IKWData* data) {
  if (callback) callback->Invoke(code, data);
}

}  // namespace

// Only the delegates are made here. Their slots are filled in ConnectOwnHandlers, so an event that
// comes earlier meets an empty slot. There are two download sinks because item and cookie
// downloads end in OnDownloadResult, while thumbnails end in OnThumbnailResult.
CLogic4File::CLogic4File() : m_thumbnailDownloader(std::make_unique<CCollectFileDownloader>()) {
  CreateSafeDelegate1x3(callback_, this);
  CreateFileDownloadSink(fileSink_, this);
  CreateFileDownloadSink(thumbnailSink_, this);
  CreateDelegate10(events_, this);
  // The window's events reach the object for its whole life, also before Init.
  if (events_) eventsRegistered_ = CoreRegisterExtension(KW_IID(ITrovaryFileEvents), GUID_NULL, 0, events_.get());
}

// The order counts. Events are unregistered and the slots emptied first, so nothing calls into an
// object that is half gone; then the lists go with their downloaders. The delegates are released
// last because the downloaders were started with a plain pointer to a sink.
CLogic4File::~CLogic4File() {
  if (eventsRegistered_) CoreUnregisterExtension(KW_IID(ITrovaryFileEvents), events_.get());
  DisconnectHandlers(fileSink_);
  DisconnectHandlers(thumbnailSink_);
  DisconnectHandlers10(events_);
  // The downloaders go with their entries and stop without reporting.
  m_applyList.clear();
  m_cookieWaiting.clear();
  m_cookieDownloading.clear();
  m_thumbnailDownloader.reset();
  m_currentThumbnail.reset();
  m_thumbnails.clear();
  m_itemWaiting.clear();
  m_itemDownloading.clear();
  m_collectCallbacks.clear();
  ReleaseDelegate(events_);
  ReleaseDelegate(thumbnailSink_);
  ReleaseDelegate(fileSink_);
  ReleaseSafeDelegate(callback_);
}

// The number in each call is the event's position in its delegate. In the download sinks 0 is
// progress and 1 is the result; another number would bind the handler to a different event.
void CLogic4File::ConnectOwnHandlers() {
  ConnectHandlerSlot<4>(events_, &CLogic4File::OnMainWndClosed);
  ConnectHandlerSlot<5>(events_, &CLogic4File::OnItemDel);
  ConnectHandlerSlot<8>(events_, &CLogic4File::OnBeNeedCancelFileDownLoad);
  ConnectHandlerSlot<9>(events_, &CLogic4File::OnShowResultTip);
  ConnectHandlerSlot<0>(fileSink_, &CLogic4File::OnDownloadProgress);
  ConnectHandlerSlot<1>(fileSink_, &CLogic4File::OnDownloadResult);
  // A thumbnail's progress is of no interest: its slot stays empty.
  ConnectHandlerSlot<1>(thumbnailSink_, &CLogic4File::OnThumbnailResult);
  ConnectSafeHandler(callback_, &CLogic4File::OnLogicCallback);
  CreateThumbnailFolder();
}

void CLogic4File::DisconnectOwnHandlers() { DisconnectSafeHandler(callback_); }

// ---- Items from chats ----

HRESULT CLogic4File::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  return FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
}

HRESULT CLogic4File::HandData(IKWData* pClientData, IKWData** ppItem) {
  // The out pointer is cleared at once and set only at the very end, so a caller sees either null
  // or a complete item, never one without its Content.
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pClientData) {
    TROVARY_LOG(kLogProgress, u"文本项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  FillSourceInfo(ItemType_File, pClientData, &item);
  // The item pointer decides here, not the result of FillSourceInfo: without an item there is
  // nothing to fill.
  if (!item) return E_FAIL;
  item->SetDWord(ItemKey::dwBid, 1);
  CKWComPtr<IKWData> content = SubTree(pClientData, ItemKey::Content);
  if (!content) return E_FAIL;
  // The chat's own tree: the fast upload writes srcFileInfo into it.
  item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

// All six pairs must agree, though the two sides name them differently: dwFromUin against uid,
// fileSrcType against src, the chat's file id against fid. A number missing on both sides reads as
// 0 twice and counts as equal. The sender is widened to 64 bits, so a uid beyond 32 bits never
// matches.
BOOL CLogic4File::IsSameChatFile(IKWData* pClientData, IKWData* pRecord) {
  CKWComPtr<IKWData> chat = SubTree(pClientData, ItemKey::Content);
  CKWComPtr<IKWData> src = SubTree(SubTree(pRecord, ItemKey::Content), ItemKey::srcFileInfo);
  if (!chat || !src) return FALSE;
  return static_cast<UINT64>(chat->GetDWord(kFromUin, 0)) == src->GetUin64(kUid, 0) &&
         chat->GetDWord(kBid, 0) == src->GetDWord(kBid, 0) &&
         chat->GetDWord(kFileSrcType, 0) == src->GetDWord(kSrc, 0) &&
         chat->GetString(ItemKey::strFileName) == src->GetString(kName) &&
         chat->GetString(kChatFid) == src->GetString(kFid) && chat->GetTime64(kSize, 0) == src->GetTime64(kSize, 0);
}

HRESULT CLogic4File::CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) {
  CKWComPtr<IKWCallback> callback(pCallback);
  // The same file collected again while its item is still stored: the caller gets that item.
  if (CKWComPtr<IKWData> section = LastFileSection()) {
    CKWComPtr<IKWData> last = SubTree(section, kLastFileKey);
    // StoredItem is asked as well because the remembered record outlives the item: once the item
    // has been deleted, the same file is collected anew.
    if (last && StoredItem(last->GetDWord(ItemKey::dwId, 0)) && IsSameChatFile(pClientData, last)) {
      Answer(callback, S_OK, last);
      return E_NOTIMPL;
    }
  }

  CKWComPtr<IKWData> item;
  if (FAILED(HandData(pClientData, &item)) || !item) return S_OK;
  if (FAILED(GetCollectDataCenter()->AddItemToDc(ItemType_File, item, TRUE))) {
    // Nothing was stored: there is nothing to upload or to show.
    TROVARY_LOG_TAG(kCollectLogTag, kLogDetail, u"CLogic4File::CollectFromClient!the store refused the item");
    Answer(callback, E_FAIL, nullptr);
    return S_OK;
  }
  // Read after the item was stored. This id is the key of the callback map and names the item in
  // the upload and in the notification.
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  TROVARY_LOG(kLogProgress, u"client 收藏成功 类型图片,dwLocalId = %d", lid);
  if (callback) {
    if (m_collectCallbacks.count(lid)) {
      // Another collect still waits under this local id; the new item cannot be told apart.
      DeleteWithoutPrompt(lid);
      Answer(callback, E_FAIL, nullptr);
      return S_OK;
    }
    // Entered before the upload starts, so that an outcome arriving while FastUploadFile still
    // runs finds its caller.
    m_collectCallbacks[lid] = callback;
  }
  FastUploadFile(lid, callback_);
  NotifyItemAdded(ItemType_File, lid, item);
  return S_OK;
}

// An upload that succeeded leads on to the AddFile request. A failed upload or AddFile removes the
// item and answers its caller, while a failed ApplyDownload concerns only cookie downloads. An id
// or cookie of 0 names nothing, so such a failure is passed over.
HRESULT CLogic4File::OnLogicCallback(int nResult, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  if (nResult != 0) {
    if (nKind == kCallbackUploaded || nKind == kCallbackFileAdded) {
      const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
      if (lid) FailFileCollect(lid, pData);
    } else if (nKind == kCallbackDownloadApplied) {
      const DWORD cookie = pData->GetDWord(kDownloadCookie, 0);
      if (cookie) {
        CKWComPtr<IKWData> failure = NewTree();
        if (failure) failure->SetDWord(kErrType, kFileDownloadErrLocal);
        FailApplyDownload(cookie, failure);
      }
    }
  } else if (nKind == kCallbackUploaded) {
    CKWComPtr<IKWData> item(pData);
    if (!SendAddFileRequest(item)) {
      const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
      if (lid) FailFileCollect(lid, item);
      TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:文件,原因发包失败");
    }
  }
  return S_OK;
}

BOOL CLogic4File::FailFileCollect(DWORD dwLocalId, IKWData* data) {
  // Holds the data while the item is deleted from the store, since the same data is handed to the
  // callback afterwards.
  CKWComPtr<IKWData> keep(data);
  DeleteWithoutPrompt(dwLocalId);
  auto it = m_collectCallbacks.find(dwLocalId);
  if (it == m_collectCallbacks.end()) {
    TROVARY_LOG_TAG(kCollectLogTag, kLogProgress, u"找不到dwlocalID%d 对应的kwcallback", dwLocalId);
    return TRUE;
  }
  CKWComPtr<IKWCallback> callback = it->second;
  // The entry goes before the callback runs, so a callback that starts another collect finds the
  // map already updated, and the iterator is not used after foreign code has run.
  m_collectCallbacks.erase(it);
  Answer(callback, E_FAIL, keep);
  return TRUE;
}

BOOL CLogic4File::SendAddFileRequest(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> fileSummary;
  CKWComPtr<IKWBuffer> packet;
  // The steps build on each other: if one fails, packet stays null and the rest is skipped.
  if (request && SUCCEEDED(request->GetOrCreateData(kAddReqName, &body)) && body &&
      SUCCEEDED(ItemDataToCommInfo(pItem, &commInfo)) && commInfo &&
      SUCCEEDED(body->GetOrCreateData(kFileSummary, &fileSummary)) && fileSummary) {
    body->SetData(kCommInfo, commInfo);
    CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
    // Both descriptions are optional: one that the item lacks is left out, and the request still
    // goes.
    if (CKWComPtr<IKWData> fileInfo = SubTree(content, ItemKey::FileInfo)) fileSummary->SetData(kFileInfo, fileInfo);
    if (CKWComPtr<IKWData> src = SubTree(content, ItemKey::srcFileInfo)) fileSummary->SetData(kSrcFileInfo, src);
    if (PackRequest(TrovaryCmd::AddFile, request, &packet, kTrovaryAppId) != kServerPack_Ok) packet = nullptr;
  }
  // A null packet is passed on instead of returning early, so that a request that could not be
  // built and one that could not be sent are both marked failed in the same place.
  return SendAddCommand(*this, lid, packet, callback_.get());
}

void CLogic4File::OnAddFileReply(DWORD dwLocalId, IKWBuffer* body) {
  // Removes the entry while reading it, so a caller is answered at most once. The result is null
  // when nobody waits, which Answer accepts.
  auto takeCallback = [this, dwLocalId]() {
    CKWComPtr<IKWCallback> callback;
    auto it = m_collectCallbacks.find(dwLocalId);
    if (it != m_collectCallbacks.end()) {
      callback = it->second;
      m_collectCallbacks.erase(it);
    }
    return callback;
  };
  if (!StoredItem(dwLocalId)) {
    // The item left the store while it was uploaded; its caller must not wait for good.
    Answer(takeCallback(), E_FAIL, nullptr);
    return;
  }

  CKWStringW cid;
  UINT64 collectTime = 0;
  if (ReadAddAcceptance(body, 0, kAddRspName, cid, &collectTime)) {
    AcceptAddedItem(dwLocalId, cid, collectTime);
    TROVARY_LOG(kLogProgress, u"保存服务器成功,类型文件 = %s,dwLocalID = %d", cid.c_str(), dwLocalId);
    // Fetched after AcceptAddedItem, so that the remembered record and the caller's answer show
    // the item as it stands once accepted.
    CKWComPtr<IKWData> item = StoredItem(dwLocalId);
    if (!item) return;
    KeepLastFile(item);
    // An item that no caller waits for stays: the server has it, and so does the collection.
    Answer(takeCallback(), S_OK, item);
    return;
  }

  // A refused item stays, marked as failed, when a caller waited for it; without a caller it is
  // deleted. The callback is taken out first because its presence decides between the two.
  CKWComPtr<IKWCallback> callback = takeCallback();
  if (callback) {
    Answer(callback, E_FAIL, nullptr);
    SetItemStatus(dwLocalId, ItemStatus_UploadFailed);
    RefreshItem(dwLocalId, kRefreshStatus);
  } else {
    DeleteWithoutPrompt(dwLocalId);
  }
  TROVARY_LOG(kLogProgress, u"保存服务器失败,类型文件dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空", dwLocalId);
}

// ---- Items from the server ----

HRESULT CLogic4File::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"文件项server同步解头:参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_File, pServerRecord, &item)) || !item) return E_FAIL;
  CKWStringW title;
  // The default -1 keeps a record without a chat type apart from one whose type is 0.
  GetAuthorShowName(title, item->GetInt(ItemKey::nChatType, -1), item->GetDWord(ItemKey::dwChatFrameId, 0),
                    item->GetDWord(ItemKey::dwAuthorUin, 0));
  item->SetString(ItemKey::strTitle, title);
  CKWComPtr<IKWData> summary;
  // Called for its effect: the item gets a Summary tree even though nothing is written into it
  // here.
  item->GetOrCreateData(ItemKey::Summary, &summary);

  CKWComPtr<IKWData> fileSummary = SubTree(SubTree(pServerRecord, kSummary), kFileSummary);
  // Not the end of the record: SubTree then finds nothing below, both copies are skipped, and the
  // item gets an empty Content tree.
  if (!fileSummary) TROVARY_LOG(kLogProgress, u"文件项server同步解头:filesummary为空");
  CKWComPtr<IKWData> content = NewTree();
  if (!content) return E_OUTOFMEMORY;
  if (CKWComPtr<IKWData> fileInfo = SubTree(fileSummary, kFileInfo)) content->SetData(ItemKey::FileInfo, fileInfo);
  if (CKWComPtr<IKWData> src = SubTree(fileSummary, kSrcFileInfo)) content->SetData(ItemKey::srcFileInfo, src);
  item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4File::AddFromServer(IKWData* pServerRecord, DWORD) {
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  return StoreServerRecord(*this, ItemType_File, pServerRecord) ? S_OK : E_FAIL;
}

HRESULT CLogic4File::DecodeServerContent(IKWData*, IKWData** ppOut, IKWData*) {
  // Cleared because the call reports success, and the caller must not take an old pointer for new
  // content.
  if (ppOut) *ppOut = nullptr;
  return S_OK;
}
