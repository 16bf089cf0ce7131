// The one failure path every request ends in when it brought no usable reply.
#include "core/server/CollectLogicBase.h"

// Takes the pending context from the request first, since the item step and the picture job's step
// both use it, and frees it only after them.
void CKWCollectLogicBase::OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode) {
  CKWComPtr<IKWData> requestData;
  if (request) request->GetCustomData(&requestData);
  PendingRequest* context = TakePendingRequest(request);

  // A code equal to kServerFailureCodes is already a server failure, giving error type 0 and
  // status code 0.
  const bool transferFailure = dwErrCode < kServerFailureCodes;
  const BYTE cErrType = transferFailure ? 1 : 0;
  const DWORD dwStatCode = transferFailure && request ? request->GetStatusCode() : 0;

  ReleaseListPull(request);
  UpdateUIStatusByNetWorkFailed(requestData, cErrType, dwErrCode, dwStatCode, context, request);
  ReportRequestFailure(requestData, cErrType, dwErrCode, dwStatCode);
  FailPicJobRequest(requestData, cErrType, dwErrCode, dwStatCode, context);
  FreeContext(context);
}
