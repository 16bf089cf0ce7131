// The network half of every group logic class: the group collections' side of the collection
// conversation. It stands on the same network base as the personal logic base (senders, packing,
// the request table, the failure path) with the group profile (group commands, the group's code
// in every head, group reports, list times, window hooks), and adds what the group collections
// do with the replies: the item replies and the delete. Each group's list pull and the picture
// jobs are the shared collaborators over the group profile (one pull per group).
//
// Where it lives:
//   group/net/GroupNetRequests.cpp    the envelope, the builders, the fetches
//   group/net/GroupNetReplies.cpp     completion, command replies, the failure path
//   group/net/GroupNetPull.cpp        each group's shared list pull and its logic-loop hop
//   group/net/GroupNetItems.cpp       summary, content and compatible replies; the delete
//   group/net/GroupCollectStore.cpp   the group store accessor of the profile
//
// Every job ends: a picture job counts every picture done or failed (one that could not be sent
// or whose transfer failed counts failed), calls back once and frees its context. Destroying the
// object cancels the transfers still running (the request table's teardown), so no completion
// reaches a destroyed sink.
//
// Everything runs on the UI thread but the keyword filter of a search page, which runs on the
// logic loop on private copies of the page's items.
#pragma once

#include <map>
#include <memory>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/server/CollectNetBase.h"
#include "core/server/CoreRequests.h"
#include "core/server/ListPull.h"
#include "core/server/PicDownloads.h"
#include "core/server/PicUploads.h"
#include "core/server/RequestFailures.h"
#include "public/IKWLogicCallback.h"

class CGroupCollectionNet : public CKWCollectNetBase, private IRequestFailureSteps {
 public:
  CGroupCollectionNet();
  ~CGroupCollectionNet() override;

  // The object's count: the group logic takes one, each posted task one; at 0 it goes.
  void AddRef() { AddTaskRef(); }
  void Release() { ReleaseTaskRef(); }
  CKWWeakRefOwner<CGroupCollectionNet>& WeakOwner() { return m_weakOwner; }

  // ---- Requests (GroupNetRequests.cpp) ----
  // `wrapper` holds one key, the body name, with the body tree; the head carries the group's code
  // and the next value of this object's counter. The packet stays empty when anything fails.
  void PackRequest(DWORD cmd, DWORD groupCode, IKWData* wrapper, IKWBuffer** outPacket,
                   int32_t appid = kTrovaryAppId);
  HRESULT BuildSummaryRequest(DWORD groupCode, const CKWStringW& cid, IKWBuffer** outPacket);
  // Nothing is built for a local id without a server id.
  HRESULT BuildContentRequest(DWORD groupCode, DWORD lid, IKWBuffer** outPacket);
  HRESULT BuildCompatibleInfoRequest(DWORD groupCode, DWORD lid, IKWBuffer** outPacket);
  HRESULT BuildDeleteRequest(DWORD groupCode, IKWArray* cids, IKWBuffer** outPacket);
  // Each builds and sends one request; one that does not go out is reported (summary 104,
  // content 105, 500001; the compatible information sends no report).
  void FetchSummary(const CKWStringW& cid);
  void FetchDetail(DWORD lid, IKWLogicCallback* callback);
  void FetchCompatibleInfo(DWORD lid, IKWLogicCallback* callback);

  // ---- Replies (GroupNetReplies.cpp) ----
  void OnDownloadComplete(CKWHttpDownload* request, DWORD code) override;
  // The group logic class's own commands (its add requests): non-zero when it handled the reply
  // and freed the context. Replies of requests sent without a context arrive with null.
  virtual BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                                    IKWBuffer* body, IKWData* head) = 0;

  // ---- List pulls (GroupNetPull.cpp) ----
  // S_OK when the first page went out, S_FALSE when a pull of that direction and group runs,
  // E_FAIL when the page was not sent.
  HRESULT PullList(BOOL bAsc, DWORD groupId, DWORD wantedCount, DWORD dwBit, const CKWStringW& keyword);

  // ---- Delete (GroupNetItems.cpp) ----
  // Items never on the server leave at once; the others are marked 7 and go out in one 20102.
  // Every outcome ends in one OnDelCollectionResultEvent. S_OK, or E_FAIL when not sent.
  HRESULT DeleteItems(DWORD groupCode, IKWArray* lids);
  HRESULT DeleteItem(DWORD lid);

  // ---- Picture jobs (the shared CKWPicUploads, CKWPicDownloads over the group profile) ----
  // The callback hears (0, 1, item) once every picture is on the server, or (-1, 1, {dwId,
  // bHasDraft, uBaseLocalTime, dwErrCode}) once.
  HRESULT UploadItemPictures(DWORD lid, IKWLogicCallback* callback) { return m_picUploads.UploadItem(lid, callback); }
  // The callback hears (0, 2, item) when every file arrived, or (-1, 2, item) once.
  HRESULT DownloadItemPictures(DWORD lid, IKWLogicCallback* callback, BOOL bSkipExisting) {
    return m_picDownloads.DownloadItem(lid, callback, bSkipExisting);
  }
  BOOL StartPictureDownloads(DWORD lid, IKWData* item, IKWLogicCallback* callback, BOOL bSkipExisting) {
    return m_picDownloads.Start(lid, item, callback, bSkipExisting);
  }

  // A running pull's state, or null.
  ListPullState* FindPull(BOOL bAsc, DWORD groupId);

 protected:
  // A finished command: its reply file unframed and its head read, offered to the class, then
  // read by command. A reply that cannot be read takes the failure path.
  void OnCommandReply(CKWHttpDownload* request, IKWData* customData) override;
  void OnRequestFailed(CKWHttpDownload* request, DWORD code) override { m_failures.OnRequestFailed(request, code); }

  // ---- Steps of the shared failure path ----
  // A list page's pull ends as failed.
  void ReleaseListPull(CKWHttpDownload* request) override;
  // By the command sent: an add marks its item failed, an upload ends, a delete fails its ids.
  void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                                     PendingRequest*& context, CKWHttpDownload* request) override;
  // A failed group command is reported where it is handled, not here.
  void ReportRequestFailure(IKWData*, BYTE, DWORD, DWORD) override {}
  // A picture upload is retried or fails its job; a download or a fast-upload batch counts failed.
  void FailPicJobRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                         PendingRequest*& context) override {
    m_picUploads.FailRequest(requestData, cErrType, dwErrCode, dwStatCode, context);
    m_picDownloads.FailRequest(requestData, context);
  }

  // ---- Reply readers; a reader handed the context frees it ----
  void OnListReply(IKWBuffer* body, DWORD groupCode, int32_t retcode, CKWHttpDownload* request);
  void OnSummaryReply(DWORD groupCode, IKWBuffer* body);
  void OnContentReply(PendingRequest*& context, IKWBuffer* body);
  void OnCompatibleInfoReply(PendingRequest*& context, IKWBuffer* body);
  void OnDeleteReply(DWORD groupCode, PendingRequest*& context, int32_t retcode, IKWBuffer* body,
                     IKWData* customData);
  // The fast upload's reply takes the context over (and leaves `context` null).
  void OnFastUploadPicsReply(PendingRequest*& context, IKWData* rspBody, IKWData* customData, IKWData* head) {
    PendingRequest* job = context;
    context = nullptr;
    m_picUploads.OnFastUploadReply(job, rspBody, customData, head);
  }
  void OnPicUploadReply(CKWHttpDownload* request, IKWData* customData) override {
    m_picUploads.OnUploadReply(request, customData);
  }
  void OnPicDownloadReply(CKWHttpDownload* request, IKWData* customData) override {
    m_picDownloads.OnDownloadReply(request, customData);
  }

 private:
  // ---- Pull steps ----
  // The group's pull, made on its first use.
  CKWListPull& PullOf(DWORD groupId);
  void FilterListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword, IKWArray* items);
  void OnListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword, IKWArray* lids);

  // ---- Delete steps ----
  void FireDeleteResult(DWORD groupCode, int bSucceeded, IKWData* result);
  // Every sent server id of the custom data gets `dwResult`; the event with 0.
  void FailDelete(DWORD groupCode, PendingRequest* context, IKWData* customData, DWORD nRspCode, DWORD dwResult);

  CKWRequestFailures m_failures{*this, *this};
  CKWPicUploads m_picUploads{*this};
  CKWPicDownloads m_picDownloads{*this};
  std::map<DWORD, std::unique_ptr<CKWListPull>> m_pulls;
  CKWWeakRefOwner<CGroupCollectionNet> m_weakOwner{this};
};

// Parses a reply body and hands out the named body of its "RspMsg_body" (counted), or E_FAIL.
HRESULT UnwrapGroupRspBody(IKWBuffer* body, const char* bodyName, IKWData** out);
