// The logic base of every personal logic class: the conversation with the collection server.
// It is a facade over collaborators that each own one job, so that the group network base can
// reuse them with its own profile; the logic classes and the window see one class and its
// handlers, which they may override. A command reply goes first to the logic class that sent it
// (OnCollectionCmdReply), then to the reply table by command; every request that ends without a
// usable reply goes to the one failure path (OnRequestFailed).
//
// The collaborators, each in its own file:
//   CKWCollectNetBase   CollectNetBase.cpp, CoreRequests.cpp  packing, the builders, the senders
//   CKWRequestTable     RequestTable.cpp      transfers in flight and the contexts held
//   ICollectProfile     CollectProfile.h, PersonalProfile.cpp  what differs between collections
//   CKWListPull         ListPull.cpp          the server list pull
//   CKWFolderCommands   FolderCommands.cpp    the folder commands and the movements list
//   CKWPicUploads       PicUploads.cpp        picture uploads
//   CKWPicDownloads     PicDownloads.cpp      picture downloads
//   CKWRequestFailures  RequestFailures.cpp   the failure path's entry and its steps' order
// The logic base's own parts:
//   CollectLogicBase.cpp          construction, teardown, the keyword pull's loop hop
//   CollectLogicReplies.cpp       completion, command replies and the reply table
//   CollectLogicDelete.cpp        deleting items on the server
//   CollectLogicDetails.cpp       summaries, contents, compatible information, user information
//   CollectLogicFileUpload.cpp    the fast upload of chat files
//   CollectLogicFastUpload.cpp    the fast-upload reply, to the picture or the file job
//   CollectLogicFailureSteps.cpp  the failure path's store and UI step, by command
//   CollectLogicFailureReports.cpp  the failure path's reports, by command
//
// Everything runs on the UI thread: the senders are called there and the client's HTTP class
// calls the sink there. No lock.
//
// Ownership of contexts and transfers: see CKWCollectNetBase (CollectNetBase.h).
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectNetBase.h"
#include "core/server/CoreRequests.h"
#include "core/server/FolderCommands.h"
#include "core/server/ListPull.h"
#include "core/server/PicDownloads.h"
#include "core/server/PicUploads.h"
#include "core/server/RequestFailures.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/protocol/ServerPack.h"
#include "public/IKWLogicCallback.h"

class CKWCollectLogicBase : public CKWCollectNetBase, private IRequestFailureSteps {
 public:
  CKWCollectLogicBase();
  ~CKWCollectLogicBase() override;

  CKWWeakRefOwner<CKWCollectLogicBase>& WeakOwner() { return m_weakOwner; }

  // Building and sending: the builders and senders of CKWCollectNetBase.

  // ---- Replies (CollectLogicReplies.cpp) ----
  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override;
  // The logic class's look at a command reply before the core's table: non-zero when it handled
  // the reply, in which case it owns the context (and frees it with FreeContext).
  virtual BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                                    IKWBuffer* body, IKWData* head) = 0;

  // ---- The server list pull (CKWListPull, ListPull.cpp) ----
  // Starts a pull of one direction (bAsc 0 descending, else ascending; an ascending pull of a
  // store that has seen nothing yet runs descending). S_OK when the first page was asked for,
  // S_FALSE when a pull of that direction is running, E_FAIL when the request did not go out.
  HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword) {
    return m_pull.Start(bAsc, dwWantedCount, dwFolderId, dwBit, strKeyword);
  }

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

  // ---- Folders on the server (CKWFolderCommands, FolderCommands.cpp) ----
  void FetchFolders() { m_folders.Fetch(); }
  void AddFolder(const CKWStringW& strName) { m_folders.Add(strName); }
  void ModifyFolder(DWORD dwFolderId, const CKWStringW& strName) { m_folders.Modify(dwFolderId, strName); }
  void DelFolder(IKWArray* folderIds) { m_folders.Delete(folderIds); }
  void MoveToFolder(IKWArray* lids, DWORD dwFolderId) { m_folders.Move(lids, dwFolderId); }
  void FetchMovements(DWORD dwStartTime) { m_folders.FetchMovements(dwStartTime); }
  void FailFetchFolders(DWORD nRspCode) { m_folders.FailFetch(nRspCode); }
  void FailAddFolder(IKWData* customData, DWORD nRspCode) { m_folders.FailAdd(customData, nRspCode); }
  void FailModifyFolder(IKWData* customData, DWORD nRspCode) { m_folders.FailModify(customData, nRspCode); }
  void FailDelFolder(IKWData* customData, DWORD nRspCode, DWORD dwResult) {
    m_folders.FailDelete(customData, nRspCode, dwResult);
  }
  void FailMoveToFolder(PendingRequest* context, IKWData* customData, DWORD nRspCode, DWORD dwResult) {
    m_folders.FailMove(context, customData, nRspCode, dwResult);
  }
  void FailFetchMovements() { m_folders.FailFetchMovements(); }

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

  // ---- Picture upload (CKWPicUploads, PicUploads.cpp) ----
  HRESULT UploadItemPictures(DWORD dwLocalId, IKWLogicCallback* callback) {
    return m_picUploads.UploadItem(dwLocalId, callback);
  }
  BOOL UploadLocalPicture(DWORD dwLocalId, const CKWStringW& picId, IKWData* picInfo, PendingRequest* context,
                          IKWData* customData) {
    return m_picUploads.UploadLocal(dwLocalId, picId, picInfo, context, customData);
  }
  BOOL RetryUploadPicture(PendingRequest* context, IKWData* customData) {
    return m_picUploads.Retry(context, customData);
  }

  // ---- Picture download (CKWPicDownloads, PicDownloads.cpp) ----
  HRESULT DownloadItemPictures(DWORD dwLocalId, IKWLogicCallback* callback, BOOL bSkipExisting) {
    return m_picDownloads.DownloadItem(dwLocalId, callback, bSkipExisting);
  }
  BOOL StartPicDownloads(DWORD dwLocalId, IKWData* item, IKWLogicCallback* callback, BOOL bSkipExisting) {
    return m_picDownloads.Start(dwLocalId, item, callback, bSkipExisting);
  }

  // ---- Fast upload of chat files (CollectLogicFileUpload.cpp) ----
  // Asks the server to take the item's chat file over from its transfer record (20010 with
  // bFileUpload), after keeping that record in Content.srcFileInfo. The callback hears (0, 1,
  // item) when the server took it (Content.FileInfo set), (result, 1, item) when it refused
  // (the reasons in Content), (-1, 1, item or null) on every other failure; the reply is handled
  // by OnFileFastUploadReply. S_OK when the request went out; E_FAIL, after the callback heard
  // it, when the item is not stored, has no Content or the request was not sent.
  HRESULT FastUploadFile(DWORD dwLocalId, IKWLogicCallback* callback);

  // ---- The failure path (CKWRequestFailures, RequestFailures.cpp) ----
  // Every request that ended without a usable reply: the transfer failed (a completion code
  // other than 0 and 1), a command reply had no body, or its file, frame or head could not be
  // read (code 500000). Codes below 1000 are the transfer's
  // (the request's HTTP status is read), the others the server's. Takes the request's context
  // out of the map, runs the store and UI step and the report step, then frees the context.
  void OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode) override {
    m_failures.OnRequestFailed(request, dwErrCode);
  }

 protected:
  // ---- Reply handlers of the core's table ----
  // The summary, content, compatible-information and user-information replies are in
  // CollectLogicDetails.cpp.
  // A handler that gets the context owns it and frees it; for the others the table frees it.
  // The list page's handler is the pull's (CKWListPull).
  virtual void OnListReply(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request);
  virtual void OnContentReply(PendingRequest* context, IKWBuffer* body);
  virtual void OnDelCollectionReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                    IKWData* customData);
  virtual void OnFastUploadReply(PendingRequest* context, IKWBuffer* body, IKWData* customData,
                                 IKWData* head);
  // The two jobs behind 20010, handed the reply's FastUploadResourceMsgRsp_body (null when the
  // body could not be read, which fails the request's entries); each owns the context.
  void OnPicFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData, IKWData* head) {
    m_picUploads.OnFastUploadReply(context, rspBody, customData, head);
  }
  void OnFileFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData, IKWData* head);
  virtual void OnSummaryReply(IKWBuffer* body);
  virtual void OnCompatibleInfoReply(PendingRequest* context, IKWBuffer* body);
  virtual void OnUserInfoReply(PendingRequest* context, IKWBuffer* body, int32_t retcode,
                               IKWData* customData);
  virtual void OnFoldersReply(int32_t retcode, IKWBuffer* body) { m_folders.OnFoldersReply(retcode, body); }
  virtual void OnAddFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
    m_folders.OnAddReply(retcode, body, customData);
  }
  virtual void OnModifyFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
    m_folders.OnModifyReply(retcode, body, customData);
  }
  virtual void OnDelFolderReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
    m_folders.OnDeleteReply(retcode, body, customData);
  }
  virtual void OnMoveToFolderReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                   IKWData* customData) {
    m_folders.OnMoveReply(context, retcode, body, customData);
  }
  virtual void OnMovementsReply(int32_t retcode, IKWBuffer* body) { m_folders.OnMovementsReply(retcode, body); }
  // Finished picture transfers; the request's context is still in the map for them to take.
  void OnPicUploadReply(CKWHttpDownload* request, IKWData* customData) override {
    m_picUploads.OnUploadReply(request, customData);
  }
  void OnPicDownloadReply(CKWHttpDownload* request, IKWData* customData) override {
    m_picDownloads.OnDownloadReply(request, customData);
  }

  // ---- Steps of the failure path (CollectLogicFailureSteps.cpp, CollectLogicFailureReports.cpp) ----
  // `requestData` is the request's whole custom data tree (may be null); cErrType 1 for a
  // transfer failure, 0 for a server failure. A step that frees the context (FreeContext) leaves
  // it null, so that the entry does not free it again.
  void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                                     PendingRequest*& context, CKWHttpDownload* request) override;
  void ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode) override;
  // The picture jobs' step (CKWPicUploads, CKWPicDownloads): a picture upload starts again
  // while its retries allow, else fails its job; a picture download and a picture fast upload
  // count their entries failed. A step that ends the job frees the context and leaves it null.
  // Other requests are left alone.
  void FailPicJobRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                         PendingRequest*& context) override {
    m_picUploads.FailRequest(requestData, cErrType, dwErrCode, dwStatCode, context);
    m_picDownloads.FailRequest(requestData, context);
  }
  void CountPicDownloads(PendingRequest*& context, DWORD dwDone, DWORD dwFailed) {
    m_picDownloads.Count(context, dwDone, dwFailed);
  }

  // A finished command: its reply file, unframed, head read, offered to the class, then the table.
  void OnCommandReply(CKWHttpDownload* download, IKWData* customData) override;

  ListPullState& AscPull() { return m_pull.Asc(); }
  ListPullState& DescPull() { return m_pull.Desc(); }

  // ---- The list pull's steps (CKWListPull) ----
  // A keyword pull's batch: filtered on the logic loop, the kept local ids handed back to the
  // UI loop. `items` are private copies that no other thread touches.
  void FilterListBatch(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* items);
  void OnListBatchStored(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* lids) {
    m_pull.OnBatchStored(bAsc, dwFolderId, dwBit, strKeyword, lids);
  }
  // Hands the pulled server ids to the manager and raises OnUpdateListEvent (1 done, 2 failed).
  void RaiseUpdateListEvent(int eUpdate, BOOL bAsc) { m_pull.RaiseUpdateListEvent(eUpdate, bAsc); }
  // Copies of the stored items of the server ids, in order; ids the store lacks are skipped.
  HRESULT ItemsByCids(IKWArray* cids, IKWArray** outItems) const {
    return CKWListPull::ItemsByCids(Profile().Store(), cids, outItems);
  }
  // The failure path's step for a list page: the pull that waited for `request` ends with
  // update kind 2; any other request changes nothing.
  void ReleaseListPull(CKWHttpDownload* request) override { m_pull.Release(request); }

 private:
  // The core's table by command (CollectLogicReplies.cpp).
  struct CommandReply;
  struct CommandRoute;
  static const CommandRoute* FindCommandRoute(CollectCommand command);

  CKWWeakRefOwner<CKWCollectLogicBase> m_weakOwner{this};
  CKWListPull m_pull;
  CKWFolderCommands m_folders{*this};
  CKWPicUploads m_picUploads{*this};
  CKWPicDownloads m_picDownloads{*this};
  CKWRequestFailures m_failures{*this, *this};
};
