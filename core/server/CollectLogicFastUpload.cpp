// The reply to a fast upload (20010): one command serves the pictures of an item and the chat
// files taken over by the server, so its reply goes to the job that sent it, by the sender's
// "bFileUpload".
#include "core/codes/ReportResults.h"
#include "core/server/CollectLogicBase.h"
#include "core/reports/DataReport.h"

namespace {

constexpr char kFastUploadRsp[] = "FastUploadResourceMsgRsp_body";

}  // namespace

void CKWCollectLogicBase::OnFastUploadReply(PendingRequest* context, IKWBuffer* body, IKWData* customData,
                                            IKWData* head) {
  const bool fileUpload = customData && customData->GetBool(RequestKey::bFileUpload, false);
  CKWComPtr<IKWData> rspBody;
  CKWComPtr<IKWData> fastUpload;
  if (body && SUCCEEDED(UnwrapRspBody(body, &rspBody)) && rspBody &&
      FAILED(rspBody->GetData(kFastUploadRsp, &fastUpload)))
    fastUpload = nullptr;
  const int result = fastUpload ? kReportOk : kReportServerFailure;
  // An unreadable body still goes to its job, as a reply without results: the job fails its
  // entries and ends instead of waiting for them.
  if (fileUpload)
    OnFileFastUploadReply(context, fastUpload, customData, head);
  else
    OnPicFastUploadReply(context, fastUpload, customData, head);
  if (fileUpload)
    CKWDataReport::GetInstance()->ReportFileFastUploadResult(result);
  else
    CKWDataReport::GetInstance()->ReportPicFastUploadResult(result);
}
