// Picture uploads, one collaborator of a conversation (the personal logic base, the group
// network), over the profile's store: fast uploads in batches for the pictures
// the server never saw, direct uploads of the bytes for those it named but holds no bytes of,
// and the server's ids and addresses written into the item's PicInfos. One job per call; its
// requests share one context that the request table holds from the start.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectNetBase.h"
#include "public/IKWLogicCallback.h"

class CKWPicUploads {
 public:
  explicit CKWPicUploads(CKWCollectNetBase& net) : m_net(net) {}
  CKWPicUploads(const CKWPicUploads&) = delete;
  CKWPicUploads& operator=(const CKWPicUploads&) = delete;

  // One job per call: the item's pictures without server id are asked for in fast uploads of
  // up to 10 (20010), those with an id but no confirmation are uploaded directly; the callback
  // hears (0, 1, item) once every picture is on the server, or (-1, 1, {dwId, bHasDraft,
  // uBaseLocalTime, dwErrCode}) once at the first failure. Every picture of the job is counted
  // done or failed, so the job always ends and its context goes. S_OK when the job started or
  // nothing needed uploading (the callback heard it then); E_FAIL when the item is not stored
  // or a request of the job could not be started (the callback heard the failure).
  HRESULT UploadItem(DWORD dwLocalId, IKWLogicCallback* callback);
  // Starts the upload of one picture's file; 0 with "dwErrCode" set in `customData` when it did
  // not start (500003 item gone, 500002 no file, 3 unreadable or not sent).
  BOOL UploadLocal(DWORD dwLocalId, const CKWStringW& picId, IKWData* picInfo, PendingRequest* context,
                   IKWData* customData);
  // Starts the picture of `customData` again while its "RetryCount" is below 3 (4 attempts in
  // all); 1 when an attempt started.
  BOOL Retry(PendingRequest* context, IKWData* customData);

  // The fast upload's reply for the pictures, handed its FastUploadResourceMsgRsp_body (null
  // when the body could not be read, which fails the request's entries); it owns the context.
  void OnFastUploadReply(PendingRequest* context, IKWData* rspBody, IKWData* customData, IKWData* head);
  // A finished picture upload; the request's context is still in the table for it to take.
  void OnUploadReply(CKWHttpDownload* request, IKWData* customData);
  // The failure path's step: a picture upload starts again while its retries allow, else fails
  // its job (reports, callback with dwErrCode 2); a picture fast upload (without "bFileUpload")
  // counts its entries failed. A step that ends the job frees the context and leaves it null.
  // Other requests are left alone.
  void FailRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode, PendingRequest*& context);

 private:
  const ICollectProfile& Profile() const { return m_net.Profile(); }

  CKWCollectNetBase& m_net;
};
