// The one failure path every request ends in when it brought no usable reply.
#include "core/server/RequestFailures.h"

// Takes the request's context out of the table, passes it by reference through the owner's steps,
// any of which may end it, and frees what is left.
void CKWRequestFailures::OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode) {
  CKWComPtr<IKWData> requestData;
  if (request) request->GetCustomData(&requestData);
  PendingRequest* context = m_net.TakePendingRequest(request);

  const bool transferFailure = dwErrCode < kServerFailureCodes;
  const BYTE cErrType = transferFailure ? 1 : 0;
  // Only a transfer failure carries the HTTP status; a server failure, or a call without a
  // request, passes 0.
  const DWORD dwStatCode = transferFailure && request ? request->GetStatusCode() : 0;

  m_steps.ReleaseListPull(request);
  m_steps.UpdateUIStatusByNetWorkFailed(requestData, cErrType, dwErrCode, dwStatCode, context, request);
  m_steps.ReportRequestFailure(requestData, cErrType, dwErrCode, dwStatCode);
  m_steps.FailPicJobRequest(requestData, cErrType, dwErrCode, dwStatCode, context);
  m_net.FreeContext(context);
}
