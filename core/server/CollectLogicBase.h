// The logic base of every personal logic class: the conversation with the collection server.
// It builds and frames the commands, posts them and the picture transfers through the client's
// HTTP class, keeps one context per request until its reply, and hands each finished request to
// its handler: a command reply first to the logic class that sent it (OnCollectionCmdReply), then
// to the core's table by command number; every request that ends without a usable reply to the
// one failure path (OnRequestFailed).
//
// Where it lives:
//   core/server/CollectLogicBase.cpp      construction and teardown
//   core/server/CollectNetBase.cpp        packing and the senders (CKWCollectNetBase)
//   core/server/RequestTable.cpp          transfers in flight and the contexts held
//   core/server/CoreRequests.cpp          the builders of the core commands
//   core/server/CollectLogicReplies.cpp   completion, command replies and the table by command
//   core/server/CollectLogicFailures.cpp  the failure path's entry
//   core/server/CollectLogicPull.cpp      the server list pull
//   core/server/CollectLogicDelete.cpp    deleting items on the server
//   core/server/CollectLogicFolders.cpp   the folder commands and the movements list
//   core/server/CollectLogicDetails.cpp   summaries, contents, compatible information, user information
//   core/server/CollectLogicFileUpload.cpp  the fast upload of chat files
//   core/server/CollectLogicPicUpload.cpp, CollectLogicPicDownload.cpp, CollectLogicFastUpload.cpp
//                                  picture transfers and the fast-upload reply
//   core/server/CollectLogicFailureSteps.cpp    the failure path's store and UI step, by command
//   core/server/CollectLogicFailureReports.cpp  the failure path's reports, by command
//
// Everything runs on the UI thread: the senders are called there and the client's HTTP class
// calls the sink there. No lock.
//
// Ownership of contexts and transfers: see CKWCollectNetBase (CollectNetBase.h).
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectNetBase.h"
#include "core/server/CoreRequests.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/protocol/ServerPack.h"
#include "module/public/IKWLogicCallback.h"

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

  // ---- The pull's bookkeeping (CollectLogicPull.cpp) ----
  // The last page ended normally: no end mark yet, or the end of the list.
  BOOL IsOk() const;
  BOOL IsKeywordEmpty() const { return strKeyword.IsEmpty(); }
  // Appends the local ids (u32) to the results, when (folder, bit, keyword) is still this
  // pull's query; FALSE, and nothing appended, for a batch of another query.
  BOOL AddBatch(DWORD folderId, DWORD bit, const CKWStringW& keyword, IKWArray* lids);
  // Appends the local ids of the stored items of these server ids that pass the pull's filter.
  void AddMatchingItems(IKWArray* cids);
  // Another page is worth asking for: the list has not ended, fewer ids than wanted were
  // collected, and the folder holds items not yet loaded.
  BOOL NeedMore() const;
  // Takes an item that left the store out of the results.
  void ForgetResult(DWORD lid);
};

class CKWCollectLogicBase : public CKWCollectNetBase {
 public:
  CKWCollectLogicBase();
  ~CKWCollectLogicBase() override;

  CKWWeakRefOwner<CKWCollectLogicBase>& WeakOwner() { return m_weakOwner; }

  // ---- Building requests (CoreRequests.cpp) ----
  // Each builder leaves `outPacket` empty and answers E_FAIL when it builds nothing. The heads
  // take the next value of this object's request counter.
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

  // Sending: the senders of CKWCollectNetBase.

  // ---- Replies (CollectLogicReplies.cpp) ----
  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override;
  // The logic class's look at a command reply before the core's table: non-zero when it handled
  // the reply, in which case it owns the context (and frees it with FreeContext).
  virtual BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                                    IKWBuffer* body, IKWData* head) = 0;

  // ---- The server list pull (CollectLogicPull.cpp) ----
  // Starts a pull of one direction (bAsc 0 descending, else ascending; an ascending pull of a
  // store that has seen nothing yet runs descending). S_OK when the first page was asked for,
  // S_FALSE when a pull of that direction is running, E_FAIL when the request did not go out.
  HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword);

  // ---- Delete on the server (CollectLogicDelete.cpp) ----
  // Items never on the server leave the store at once; the others are marked 7 (delete
  // requested) and their server ids go out in one request (20002). Every outcome ends in one
  // OnDelCollectionResultEvent with a record {dwID, dwResult} per item. DeleteItem answers S_OK.
  HRESULT DeleteItem(DWORD dwLocalId);
  void DeleteItems(IKWArray* lids);
  // Ends a delete request that brought no per-item answer: every server id of the sender's
  // custom data ("arrCid") gets {its local id, dwResult} in the context's results (a new array
  // without context) and its item goes back to the status it had before the delete; then
  // OnDelCollectionResultEvent(0, {nRspCode, arrResult}). No report; the context stays the
  // caller's. A transfer failure passes (its code, -1).
  void FailDelCollection(PendingRequest* context, IKWData* customData, DWORD nRspCode, DWORD dwResult);

  // ---- Folders on the server (CollectLogicFolders.cpp) ----
  // The senders of 20021 to 20026. A request that does not go out is reported (usage report 3,
  // operation error 500001) and raises its command's event as a failure.
  void FetchFolders();
  void AddFolder(const CKWStringW& strName);
  void ModifyFolder(DWORD dwFolderId, const CKWStringW& strName);
  void DelFolder(IKWArray* folderIds);
  void MoveToFolder(IKWArray* lids, DWORD dwFolderId);
  // 0xFFFFFFFF starts from the stored movements time.
  void FetchMovements(DWORD dwStartTime);
  // The ends of folder requests that brought no usable answer, each raising its command's event
  // with `nRspCode` and nothing else (no store change, no report; contexts stay the caller's).
  // `customData` is the sender's own sub-tree.
  // OnRefleshFoldersInfo(nRspCode, null).
  void FailFetchFolders(DWORD nRspCode);
  // OnAddFolder(nRspCode, {strName}).
  void FailAddFolder(IKWData* customData, DWORD nRspCode);
  // OnModifyFolder(nRspCode, customData).
  void FailModifyFolder(IKWData* customData, DWORD nRspCode);
  // {folder id, dwResult} for every id of "arrFolderID"; OnDelFolder(0, {nRspCode, arrResult}).
  void FailDelFolder(IKWData* customData, DWORD nRspCode, DWORD dwResult);
  // {local id, dwResult} for every id of "arrCid" in the context's results (a new array without
  // context); OnMoveToFolder(0, {nRspCode, dwFolderID, arrResult}).
  void FailMoveToFolder(PendingRequest* context, IKWData* customData, DWORD nRspCode, DWORD dwResult);
  // OnMovements(null).
  void FailFetchMovements();

  // ---- Detail requests (CollectLogicDetails.cpp) ----
  // Each answers S_OK when the request went out. A summary, content or compatible-information
  // request that did not is reported here (usage report 3 where the command has one, operation
  // error 500001) and answers E_FAIL; its callback is not called. No item changes its status
  // because a detail request did not go out.
  // The summary of one server item (20015); the reply replaces the stored copy.
  HRESULT FetchSummary(const CKWStringW& strCid);
  // The content (20001) or the compatible information (20016) of a stored item with a server id:
  // `callback` gets (0, 3, the item's reply tree with "dwId" = the local id).
  HRESULT FetchDetail(DWORD dwLocalId, IKWLogicCallback* callback);
  HRESULT FetchCompatibleInfo(DWORD dwLocalId, IKWLogicCallback* callback);
  // The collector's user information (20020), which carries the storage capacity: `callback`
  // gets (retcode, 6, customData) when the reply came. Not sent: S_FALSE, after `callback` got
  // (-1, 6, customData) at once. A null customData reaches the callback as an empty tree.
  HRESULT FetchUserInfo(IKWLogicCallback* callback, IKWData* customData);

  // ---- Picture upload (CollectLogicPicUpload.cpp) ----
  // One job per call: the item's pictures without server id are asked for in fast uploads of
  // up to 10 (20010), those with an id but no confirmation are uploaded directly; the callback
  // hears (0, 1, item) once every picture is on the server, or (-1, 1, {dwId, bHasDraft,
  // uBaseLocalTime, dwErrCode}) once at the first failure. Every picture of the job is counted
  // done or failed, so the job always ends and its context goes. S_OK when the job started or
  // nothing needed uploading (the callback heard it then); E_FAIL when the item is not stored
  // or a request of the job could not be started (the callback heard the failure).
  HRESULT UploadItemPictures(DWORD dwLocalId, IKWLogicCallback* callback);
  // Starts the upload of one picture's file; 0 with "dwErrCode" set in `customData` when it did
  // not start (500003 item gone, 500002 no file, 3 unreadable or not sent).
  BOOL UploadLocalPicture(DWORD dwLocalId, const CKWStringW& picId, IKWData* picInfo, PendingRequest* context,
                          IKWData* customData);
  // Starts the picture of `customData` again while its "RetryCount" is below 3 (4 attempts in
  // all); 1 when an attempt started.
  BOOL RetryUploadPicture(PendingRequest* context, IKWData* customData);

  // ---- Picture download (CollectLogicPicDownload.cpp) ----
  // Fetches the item's ToDownFiles, each into its target in the store (a target outside the
  // store gets a new store path, written back into the entry). The callback hears (0, 2, item)
  // when all arrived or nothing was to fetch, (-1, 2, item) once at the first failure; E_FAIL
  // and (-1, 2, null) for an item the store does not hold. With bSkipExisting an existing target
  // counts as arrived.
  HRESULT DownloadItemPictures(DWORD dwLocalId, IKWLogicCallback* callback, BOOL bSkipExisting);
  // 1 when the job started (it reports its own outcome); 0 when there was nothing to fetch.
  BOOL StartPicDownloads(DWORD dwLocalId, IKWData* item, IKWLogicCallback* callback, BOOL bSkipExisting);

  // ---- Fast upload of chat files (CollectLogicFileUpload.cpp) ----
  // Asks the server to take the item's chat file over from its transfer record (20010 with
  // bFileUpload), after keeping that record in Content.srcFileInfo. The callback hears (0, 1,
  // item) when the server took it (Content.FileInfo set), (result, 1, item) when it refused
  // (the reasons in Content), (-1, 1, item or null) on every other failure; the reply is handled
  // by OnFileFastUploadReply. S_OK when the request went out; E_FAIL, after the callback heard
  // it, when the item is not stored, has no Content or the request was not sent.
  HRESULT FastUploadFile(DWORD dwLocalId, IKWLogicCallback* callback);

  // ---- The failure path (CollectLogicFailures.cpp) ----
  // Every request that ended without a usable reply: the transfer failed (a completion code
  // other than 0 and 1), a command reply had no body, or its file, frame or head could not be
  // read (code 500000). Codes below 1000 are the transfer's
  // (the request's HTTP status is read), the others the server's. Takes the request's context
  // out of the map, runs the store and UI step and the report step, then frees the context.
  void OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode);

 protected:
  // ---- Reply handlers of the core's table ----
  // The summary, content, compatible-information and user-information replies are in
  // CollectLogicDetails.cpp.
  // A handler that gets the context owns it and frees it; for the others the table frees it.
  // The list page's handler is the pull's (CollectLogicPull.cpp).
  virtual void OnListReply(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request);
  virtual void OnContentReply(PendingRequest* context, IKWBuffer* body);
  virtual void OnDelCollectionReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                    IKWData* customData);
  virtual void OnFastUploadReply(PendingRequest* context, IKWBuffer* body, IKWData* customData,
                                 IKWData* head);
  // The two jobs behind 20010, handed the reply's FastUploadResourceMsgRsp_body (null when the
  // body could not be read, which fails the request's entries); each owns the context.
  void OnPicFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData, IKWData* head);
  void OnFileFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData, IKWData* head);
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

  // ---- Steps of the failure path (CollectLogicFailureSteps.cpp, CollectLogicFailureReports.cpp) ----
  // `requestData` is the request's whole custom data tree (may be null); cErrType 1 for a
  // transfer failure, 0 for a server failure. A step that frees the context (FreeContext) leaves
  // it null, so that the entry does not free it again.
  virtual void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD dwErrCode,
                                             DWORD dwStatCode, PendingRequest*& context,
                                             CKWHttpDownload* request);
  virtual void ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode);
  // The picture jobs' step (CollectLogicPicUpload.cpp): a picture upload starts again while its
  // retries allow, else fails its job (reports, callback with dwErrCode 2); a picture download
  // and a picture fast upload (20010 without "bFileUpload") count their entries failed. A step
  // that ends the job frees the context and leaves it null. Other requests are left alone.
  void FailPicJobRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                         PendingRequest*& context);
  // Counts finished pictures of a download job (CollectLogicPicDownload.cpp): the first failure
  // tells the callback (-1, 2, item), the job that succeeded (0, 2, item); the job that is over
  // goes with its counters and leaves the context null.
  void CountPicDownloads(PendingRequest*& context, DWORD dwDone, DWORD dwFailed);

  // A finished command: its reply file, unframed, head read, offered to the class, then the table.
  void OnCommandReply(CKWHttpDownload* download, IKWData* customData);

  ListPullState& AscPull() { return m_ascPull; }
  ListPullState& DescPull() { return m_descPull; }

  // ---- The list pull's steps (CollectLogicPull.cpp) ----
  // A keyword pull's batch: filtered on the logic loop, the kept local ids handed back to the
  // UI loop. `items` are private copies that no other thread touches.
  void FilterListBatch(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* items);
  void OnListBatchStored(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* lids);
  // Hands the pulled server ids to the manager and raises OnUpdateListEvent (1 done, 2 failed).
  void RaiseUpdateListEvent(int eUpdate, BOOL bAsc);
  // Copies of the stored items of the server ids, in order; ids the store lacks are skipped.
  HRESULT ItemsByCids(IKWArray* cids, IKWArray** outItems);
  // The failure path's step for a list page: the pull that waited for `request` ends with
  // update kind 2; any other request changes nothing.
  void ReleaseListPull(CKWHttpDownload* request);

 private:
  // The core's table by command (CollectLogicReplies.cpp).
  struct CommandReply;
  struct CommandRoute;
  static const CommandRoute* FindCommandRoute(CollectCommand command);

  ListPullState& PullState(BOOL bAsc) { return bAsc ? m_ascPull : m_descPull; }
  // After a page: the next one while the pull needs more, else the pull ends.
  void ContinueListPull(BOOL bAsc);
  // One record of a page applied to the store; a server id that the batch must list is added.
  void ApplyListRecord(IKWData* record, IKWArray* batch);
  // Takes every stored copy of the server id off the server: copies with drafts stay as local
  // items, the others leave the store (their local ids in `deleted`).
  void DetachStoredCopies(const CKWStringW& cid, std::vector<DWORD>& deleted);

  CKWComPtr<IKWArray> m_pulledCids;
  ListPullState m_ascPull;
  ListPullState m_descPull;
  CKWWeakRefOwner<CKWCollectLogicBase> m_weakOwner{this};
};

// The command that a request's custom data tree posted (its "bufPack" unframed, the head read);
// FALSE when it has no readable packet.
BOOL GetRequestCmd(IKWData* requestData, DWORD* cmd);
