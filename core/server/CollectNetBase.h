// The network half of a collection logic object: it packs requests with the object's own head
// counter, starts every transfer through the client's HTTP class with itself as the sink, and
// keeps the request table (transfers in flight, the contexts it holds). The personal logic base
// and the group network base both stand on it.
//
// Ownership. A sender given a RequestContext takes it only when the request goes out; otherwise
// the context stays with the caller and goes with the caller's scope. A context the table already
// holds (a job of several requests, a retry, a context a reply handed back) is passed by its
// address. The table frees a held context once a handler lets it go (FreeContext) and no request
// refers to it any more, or at teardown, after it cancelled the transfers still running.
//
// Everything runs on the UI thread: the senders are called there and the client's HTTP class
// calls the sink there. No lock.
#pragma once

#include <atomic>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectProfile.h"
#include "core/server/RequestContext.h"
#include "core/server/RequestTable.h"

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

// What the picture upload jobs of both conversations share: the batch of a fast upload, the
// retries of a direct upload, and the keys of their requests' data and of the failure tree.
namespace PicJob {
inline constexpr DWORD kFastUploadBatch = 10;
inline constexpr DWORD kMaxRetries = 3;
inline constexpr char kArray[] = "Array";
inline constexpr char kHasDraft[] = "bHasDraft";
inline constexpr char kRetryCount[] = "RetryCount";
inline constexpr char kPicId[] = "PicId";
inline constexpr char kPicInfo[] = "PicInfo";
inline constexpr char kErrCode[] = "dwErrCode";
}  // namespace PicJob

// A command or upload that moves no byte for this long (ms) has failed.
inline constexpr DWORD kRequestStallTimeoutMs = 30000;

// Failure codes below this come from the transfer, the others from the server.
inline constexpr DWORD kServerFailureCodes = 1000;

class CKWCollectNetBase : public CKWHttpDownloadSink {
 public:
  explicit CKWCollectNetBase(const ICollectProfile& profile) : m_profile(profile) {}
  ~CKWCollectNetBase() override = default;
  CKWCollectNetBase(const CKWCollectNetBase&) = delete;
  CKWCollectNetBase& operator=(const CKWCollectNetBase&) = delete;

  // The count of the weak-bound tasks made by this object; at 0 the object is deleted, so an
  // object that posts tasks takes one count for itself.
  void AddTaskRef() { m_taskRefs.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseTaskRef();

  // ---- Contexts (the request table) ----
  // Hands a context to the table before any request refers to it: a job that sends several
  // requests with it, or keeps it across sends that may fail.
  PendingRequest* HoldContext(RequestContext context) { return m_table.Hold(std::move(context)); }
  // Removes the request's reference and hands out its context (still held), or null.
  PendingRequest* TakePendingRequest(CKWHttpDownload* request) { return m_table.Take(request); }
  // 1 while some request refers to the context.
  BOOL IsContextPending(const PendingRequest* context) const { return m_table.IsPending(context); }
  // Lets a held context go: freed, and the pointer cleared, unless a request still refers to it.
  // TRUE when freed.
  BOOL FreeContext(PendingRequest*& context) { return m_table.Release(context); }
  // The job counters of the context.
  TransferCounters& GetTransferCounters(PendingRequest* context) { return context->counters; }
  void EraseTransferCounters(PendingRequest* context) {
    if (context) context->counters = TransferCounters{};
  }

  size_t PendingRequestCount() const { return m_table.PendingCount(); }
  size_t RunningRequestCount() const { return m_table.RunningCount(); }

  // What this conversation speaks.
  const ICollectProfile& Profile() const { return m_profile; }

  // ---- Packing ----
  // Head, body and frame of one request; the head takes the next value of this object's counter
  // and the profile's extra fields for `scope`. Without `appid`, the profile's.
  int32_t PackRequest(DWORD cmd, IKWData* body, IKWBuffer** outPacket);
  int32_t PackRequest(DWORD cmd, IKWData* body, IKWBuffer** outPacket, int32_t appid, DWORD scope = 0);

  // ---- Building the core commands (CoreRequests.cpp) ----
  // Each builder takes the command's number and body name from the profile, leaves `outPacket`
  // empty and answers E_FAIL when it builds nothing.
  // kind: 0 ascending, 1 descending ("sync_policy"); order: 0 ascending, 2 descending; `scope`
  // the collection whose list it asks for, as the profile names it.
  HRESULT BuildGetListRequest(DWORD kind, DWORD order, UINT64 startTime, IKWBuffer** outPacket, DWORD scope = 0);
  // Nothing without a server id for the local id.
  HRESULT BuildGetContentRequest(DWORD dwLocalId, IKWBuffer** outPacket);
  HRESULT BuildDelCollectionRequest(IKWArray* cids, IKWBuffer** outPacket);
  HRESULT BuildPicFastUploadRequest(IKWArray* picInfos, IKWBuffer** outPacket, DWORD scope = 0);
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

  // ---- Sending ----
  // 1 when the client's HTTP class took the request; its completion then arrives at
  // OnDownloadComplete. 0 otherwise: a request with a context ends its item's upload
  // (UploadFinish with the custom data's "uBaseLocalTime"), and reporting is the caller's.
  // A framed command to "URL_Trovary_CMD"; `outRequest` (may be null) names the transfer object.
  BOOL SendCommand(IKWBuffer* packet, RequestContext& context, IKWData* customData,
                   CKWHttpDownload** outRequest = nullptr);
  BOOL SendCommand(IKWBuffer* packet, PendingRequest* heldContext, IKWData* customData,
                   CKWHttpDownload** outRequest = nullptr);
  // A picture's bytes, unframed, to "URL_Trovary_Upload".
  BOOL SendPictureUpload(const CKWStringW& picId, IKWBuffer* picture, RequestContext& context,
                         IKWData* customData);
  BOOL SendPictureUpload(const CKWStringW& picId, IKWBuffer* picture, PendingRequest* heldContext,
                         IKWData* customData);
  // A GET of `url` with the client's own cookies; no UploadFinish when it does not start.
  BOOL SendDownload(const CKWStringW& url, RequestContext& context, IKWData* customData);
  BOOL SendDownload(const CKWStringW& url, PendingRequest* heldContext, IKWData* customData);

 protected:
  // A request that went out refers to the context from now on (the table holds it).
  void AddPendingRequest(CKWHttpDownload* request, RequestContext context) {
    m_table.Link(request, m_table.Hold(std::move(context)));
  }
  // A completed transfer object goes: its reference (and the context, unless shared) and the
  // object itself.
  void DeleteRequest(CKWHttpDownload* request) { m_table.Delete(request); }

  // ---- Completion (CollectNetBase.cpp) ----
  // Hands a finished request to the handler of its kind ("dwHttpType") with the sender's own
  // data, or one that ended without a usable transfer (a completion code other than 0 and 1) to
  // the failure path. FALSE, after the profile's report, when the client gave no request; the
  // caller deletes the request otherwise.
  BOOL DispatchCompletion(CKWHttpDownload* request, DWORD code);
  virtual void OnCommandReply(CKWHttpDownload* request, IKWData* customData) = 0;
  virtual void OnPicUploadReply(CKWHttpDownload* request, IKWData* customData) = 0;
  virtual void OnPicDownloadReply(CKWHttpDownload* request, IKWData* customData) = 0;
  virtual void OnRequestFailed(CKWHttpDownload* request, DWORD code) = 0;

  std::atomic<LONG> m_taskRefs{0};

 private:
  // The transfer of each send, or null (after the end of the upload it stood for, when it had a
  // context) when it did not start.
  CKWHttpDownload* StartCommand(IKWBuffer* packet, PendingRequest* context, IKWData* customData);
  CKWHttpDownload* StartPictureUpload(const CKWStringW& picId, IKWBuffer* picture, PendingRequest* context,
                                      IKWData* customData);
  CKWHttpDownload* StartDownload(const CKWStringW& url, IKWData* customData);
  // The end of a send that did not start.
  void OnSendFailed(PendingRequest* context, IKWData* customData, bool endUpload);
  // A started request refers to its context from now on; FALSE for a request that did not start.
  BOOL Keep(CKWHttpDownload* request, RequestContext& context);
  BOOL Keep(CKWHttpDownload* request, PendingRequest* heldContext);
  // A new transfer object with this object as its sink and the request's custom data; started
  // with a POST of `data` (post) or a GET. Null, and no object left, when it did not start.
  CKWHttpDownload* StartRequest(bool post, const CKWStringW& url, const CKWStringW* cookie,
                                IKWData* requestData, const void* data, size_t size);

  const ICollectProfile& m_profile;
  std::atomic<DWORD> m_requestSeq{0};
  CKWRequestTable m_table;
};

// The command that a request's custom data tree posted (its "bufPack" unframed, the head read);
// FALSE when it has no readable packet.
BOOL GetRequestCmd(IKWData* requestData, DWORD* cmd);

// A file's whole content (a reply file, a picture to upload); null when it cannot be opened or read.
CKWComPtr<IKWBuffer> ReadWholeFile(const CKWStringW& path);
