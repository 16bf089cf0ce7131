// The logic base of every personal logic class: the conversation with the collection server.
// It builds and frames the commands, posts them and the picture transfers through the client's
// HTTP class, keeps one context per request until its reply, and hands each finished request to
// its handler: a command reply first to the logic class that sent it (OnCollectionCmdReply), then
// to the core's table by command number; every request that ends without a usable reply to the
// one failure path (OnRequestFailed).
//
// Where it lives:
//   core/CollectLogicBase.cpp      construction, teardown, context bookkeeping
//   core/CoreRequests.cpp          the builders of the core commands
//   core/CollectLogicRequests.cpp  the senders
//   core/CollectLogicReplies.cpp   completion, command replies and the table by command
//   core/CollectLogicFailures.cpp  the failure path's entry
//   core/CollectLogicHandlers.cpp  the reply handlers' and failure steps' defaults
//
// Everything runs on the UI thread: the senders are called there and the client's HTTP class
// calls the sink there. No lock.
//
// Ownership. A sender creates no transfer object that outlives a failed send. A context handed to
// a sender belongs to the logic base from then on: after a successful send it waits in the
// pending-request map until the reply handler or the failure path frees it; after a failed send
// the caller may still use it (send it again, read it, free it) until it returns to the loop,
// and the logic base frees it later unless a request holds it by then. Contexts are only ever
// freed through FreeContext, which leaves alone a context that a pending request still refers
// to, so each one goes exactly once. The logic base deletes every transfer object it created:
// after its completion, or at its own teardown, which cancels what is still running.
#pragma once

#include <atomic>
#include <map>
#include <set>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/CoreRequests.h"
#include "core/IKWLogicCallback.h"
#include "core/KWWeakRefOwner.h"
#include "core/ServerPack.h"

// Transfer kinds ("dwHttpType" of a request's custom data).
inline constexpr DWORD kHttpTypeCommand = 1;
inline constexpr DWORD kHttpTypePicUpload = 2;
inline constexpr DWORD kHttpTypePicDownload = 3;

// Keys of a request's custom data tree.
namespace RequestKey {
inline constexpr char dwHttpType[] = "dwHttpType";
inline constexpr char bufPack[] = "bufPack";
inline constexpr char customData[] = "customData";
// Keys of the sender's own sub-tree that the logic base itself reads.
inline constexpr char uBaseLocalTime[] = "uBaseLocalTime";
inline constexpr char bFileUpload[] = "bFileUpload";
}  // namespace RequestKey

// Failure codes below this come from the transfer, the others from the server.
inline constexpr DWORD kServerFailureCodes = 1000;

// The context of one request (or of several that share it, like the pictures of one item). Made
// zeroed with new by the sender; freed only by the logic base (FreeContext).
struct PendingRequest {
  DWORD dwLocalId = 0;
  // The file logic keeps its thumbnail flag here.
  DWORD dwThumbnail = 0;
  DWORD dwDownloadCookie = 0;
  // An IKWArray of results or an IKWData, as the command needs.
  CKWComPtr<IUnknown> pData;
  CKWComPtr<IKWLogicCallback> pCallback;

  // pData read as a result array or as a tree (counted; null when it is something else).
  CKWComPtr<IKWArray> GetResults() const { return pData.As<IKWArray>(); }
  CKWComPtr<IKWData> GetData() const { return pData.As<IKWData>(); }

 private:
  friend class CKWCollectNetBase;
  ~PendingRequest() = default;
};

// The counters of a job of several transfers that share one context.
struct TransferCounter {
  DWORD dwTotal = 0;
  DWORD dwSucceeded = 0;
  DWORD dwFailed = 0;
  BOOL IsAllDone() const { return dwSucceeded >= dwTotal && dwFailed == 0; }
};
using TransferCounters = TransferCounter;

// One direction of the server list pull.
struct ListPullState {
  DWORD dwKind = 0;   // "sync_policy": 0 ascending, 1 descending
  DWORD dwOrder = 0;  // "order_type": 0 ascending, 2 descending
  DWORD dwFolderId = 0xFFFFFFFFu;
  DWORD dwBit = 0;
  CKWStringW strKeyword;
  DWORD dwWantedCount = 0xFFFFFFFFu;  // all ones: not set
  UINT64 u64StartTime = 0;
  DWORD bRunning = 0;
  CKWHttpDownload* pRequest = nullptr;  // the page in flight
  DWORD dwEndMark = 0;
  CKWComPtr<IKWArray> arrResults;

  void Reset(BOOL bAsc);
};

// The request bookkeeping: the weak-bound tasks' count, the pending-request map, the transfer
// counters and the transfer objects in flight.
class CKWCollectNetBase : public CKWHttpDownloadSink {
 public:
  CKWCollectNetBase() = default;
  // Cancels and deletes the transfers still running and frees every context left.
  ~CKWCollectNetBase() override;
  CKWCollectNetBase(const CKWCollectNetBase&) = delete;
  CKWCollectNetBase& operator=(const CKWCollectNetBase&) = delete;

  // The count of the weak-bound tasks made by this object; at 0 the object is deleted, so an
  // object that posts tasks takes one count for itself.
  void AddTaskRef() { m_taskRefs.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseTaskRef();

  // Removes the request's entry and hands out its context, or null.
  PendingRequest* TakePendingRequest(CKWHttpDownload* request);
  // 1 while some request in the map refers to the context.
  BOOL IsContextPending(const PendingRequest* context) const;
  // Frees the context (its references, its transfer counters) unless a pending request still
  // refers to it; a freed context's pointer is cleared. TRUE when freed.
  BOOL FreeContext(PendingRequest*& context);
  // The job counters of the context, created as zeros.
  TransferCounters& GetTransferCounters(PendingRequest* context) { return m_transferCounters[context]; }
  void EraseTransferCounters(PendingRequest* context) { m_transferCounters.erase(context); }

  size_t PendingRequestCount() const { return m_pendingRequests.size(); }
  size_t RunningRequestCount() const { return m_requests.size(); }

 protected:
  // A transfer object made here, running until its completion.
  void AddRunningRequest(CKWHttpDownload* request) { m_requests.insert(request); }
  // A completed transfer object goes: its map entry (and the context, unless shared) and the
  // object itself.
  void DeleteRequest(CKWHttpDownload* request);
  void AddPendingRequest(CKWHttpDownload* request, PendingRequest* context) {
    m_pendingRequests[request] = context;
  }
  // The context of a failed send, freed by FreeUnsentContexts unless a request holds it by then.
  void KeepUnsentContext(PendingRequest* context);
  void FreeUnsentContexts();

  std::atomic<LONG> m_taskRefs{0};

 private:
  void Delete(PendingRequest* context);

  std::map<CKWHttpDownload*, PendingRequest*> m_pendingRequests;
  std::map<PendingRequest*, TransferCounters> m_transferCounters;
  std::set<CKWHttpDownload*> m_requests;
  std::set<PendingRequest*> m_unsentContexts;
};

class CKWCollectLogicBase : public CKWCollectNetBase {
 public:
  CKWCollectLogicBase();
  ~CKWCollectLogicBase() override;

  CKWWeakRefOwner<CKWCollectLogicBase>& WeakOwner() { return m_weakOwner; }

  // ---- Building requests (CoreRequests.cpp) ----
  // Each builder leaves `outPacket` empty and answers E_FAIL when it builds nothing. The heads
  // take the next value of this object's request counter.
  int32_t PackRequest(DWORD cmd, IKWData* body, IKWBuffer** outPacket, int32_t appid = kTrovaryAppId);
  // kind: 0 ascending, 1 descending ("sync_policy"); order: 0 ascending, 2 descending.
  HRESULT BuildGetListRequest(DWORD kind, DWORD order, UINT64 startTime, IKWBuffer** outPacket);
  // Nothing without a server id for the local id.
  HRESULT BuildGetContentRequest(DWORD dwLocalId, IKWBuffer** outPacket);
  HRESULT BuildDelCollectionRequest(IKWArray* cids, IKWBuffer** outPacket);
  HRESULT BuildPicFastUploadRequest(IKWArray* picInfos, IKWBuffer** outPacket);
  HRESULT BuildFileFastUploadRequest(IKWData* fileRecord, IKWBuffer** outPacket);
  HRESULT BuildGetSummaryRequest(const CKWStringW& cid, IKWBuffer** outPacket);
  // Nothing without a server id for the local id.
  HRESULT BuildGetCompatibleInfoRequest(DWORD dwLocalId, IKWBuffer** outPacket);
  HRESULT BuildGetUserInfoRequest(IKWBuffer** outPacket);
  HRESULT BuildGetCustomGroupRequest(IKWBuffer** outPacket);
  HRESULT BuildAddCustomGroupRequest(const CKWStringW& name, IKWBuffer** outPacket);
  HRESULT BuildModCustomGroupRequest(DWORD folderId, const CKWStringW& name, IKWBuffer** outPacket);
  HRESULT BuildDelCustomGroupRequest(IKWArray* folderIds, IKWBuffer** outPacket);
  HRESULT BuildModCollectionGroupRequest(IKWArray* cids, DWORD folderId, IKWBuffer** outPacket);
  HRESULT BuildGetCollectionGroupListRequest(DWORD startTime, IKWBuffer** outPacket);

  // ---- Sending (CollectLogicRequests.cpp) ----
  // 1 when the client's HTTP class took the request; its completion then arrives at
  // OnDownloadComplete. 0 otherwise: a request with a context ends its item's upload
  // (UploadFinish with the custom data's "uBaseLocalTime"), and reporting is the caller's.
  // A framed command to "URL_Trovary_CMD"; `outRequest` (may be null) names the transfer object.
  BOOL SendCommand(IKWBuffer* packet, PendingRequest* context, IKWData* customData,
                   CKWHttpDownload** outRequest = nullptr);
  // A picture's bytes, unframed, to "URL_Trovary_Upload".
  BOOL SendPictureUpload(const CKWStringW& picId, IKWBuffer* picture, PendingRequest* context,
                         IKWData* customData);
  // A GET of `url` with the client's own cookies; no UploadFinish when it does not start.
  BOOL SendDownload(const CKWStringW& url, PendingRequest* context, IKWData* customData);

  // ---- Replies (CollectLogicReplies.cpp) ----
  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override;
  // The logic class's look at a command reply before the core's table: non-zero when it handled
  // the reply, in which case it owns the context (and frees it with FreeContext).
  virtual BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                                    IKWBuffer* body, IKWData* head) = 0;

  // ---- The failure path (CollectLogicFailures.cpp) ----
  // Every request that ended without a usable reply: the transfer failed (a completion code
  // other than 0 and 1), or a command reply had no body. Codes below 1000 are the transfer's
  // (the request's HTTP status is read), the others the server's. Takes the request's context
  // out of the map, runs the store and UI step and the report step, then frees the context.
  void OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode);

 protected:
  // ---- Reply handlers of the core's table (defaults in CollectLogicHandlers.cpp) ----
  // A handler that gets the context owns it and frees it; for the others the table frees it.
  virtual void OnListReply(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request);
  virtual void OnContentReply(PendingRequest* context, IKWBuffer* body);
  virtual void OnDelCollectionReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                    IKWData* customData);
  virtual void OnFastUploadReply(PendingRequest* context, IKWBuffer* body, IKWData* customData,
                                 IKWData* head);
  virtual void OnSummaryReply(IKWBuffer* body);
  virtual void OnCompatibleInfoReply(PendingRequest* context, IKWBuffer* body);
  virtual void OnUserInfoReply(PendingRequest* context, IKWBuffer* body, int32_t retcode,
                               IKWData* customData);
  virtual void OnFoldersReply(int32_t retcode, IKWBuffer* body);
  virtual void OnAddFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  virtual void OnModifyFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  virtual void OnDelFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  virtual void OnMoveToFolderReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                   IKWData* customData);
  virtual void OnMovementsReply(int32_t retcode, IKWBuffer* body);
  // Finished picture transfers; the request's context is still in the map for them to take.
  virtual void OnPicUploadReply(CKWHttpDownload* request, IKWData* customData);
  virtual void OnPicDownloadReply(CKWHttpDownload* request, IKWData* customData);

  // ---- Steps of the failure path (defaults in CollectLogicHandlers.cpp) ----
  // `requestData` is the request's whole custom data tree (may be null); cErrType 1 for a
  // transfer failure, 0 for a server failure. A step that frees the context (FreeContext) leaves
  // it null, so that the entry does not free it again.
  virtual void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD dwErrCode,
                                             DWORD dwStatCode, PendingRequest*& context,
                                             CKWHttpDownload* request);
  virtual void ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode);

  // A finished command: its reply file, unframed, head read, offered to the class, then the table.
  void OnCommandReply(CKWHttpDownload* download, IKWData* customData);

  ListPullState& AscPull() { return m_ascPull; }
  ListPullState& DescPull() { return m_descPull; }

 private:
  // The core's table by command (CollectLogicReplies.cpp).
  struct CommandReply;
  struct CommandRoute;
  static const CommandRoute* FindCommandRoute(DWORD cmd);

  // A new transfer object with this object as its sink and the request's custom data; started
  // with a POST of `data` (post) or a GET. Null, and no object left, when it did not start.
  CKWHttpDownload* StartRequest(bool post, const CKWStringW& url, const CKWStringW* cookie,
                                IKWData* requestData, const void* data, size_t size);
  // The end of a send that did not start.
  void OnSendFailed(PendingRequest* context, IKWData* customData, bool endUpload);

  std::atomic<DWORD> m_requestSeq{0};
  CKWComPtr<IKWArray> m_pulledCids;
  ListPullState m_ascPull;
  ListPullState m_descPull;
  CKWWeakRefOwner<CKWCollectLogicBase> m_weakOwner{this};
};

// The command that a request's custom data tree posted (its "bufPack" unframed, the head read);
// FALSE when it has no readable packet.
BOOL GetRequestCmd(IKWData* requestData, DWORD* cmd);
