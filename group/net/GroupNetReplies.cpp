// Completion of every group request: the reply file unframed and its head read, the reply offered
// to the group logic class, then the group commands; every request that ends without a usable
// reply goes down the failure path, which ends the job it belonged to.
#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/protocol/ServerPack.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "core/server/CoreRequests.h"
#include "group/GroupCodes.h"
#include "group/net/GroupCollectionNet.h"
#include "group/store/GroupDataCenter.h"
#include "group/stored/GroupItemData.h"
#include "public/IGroupCollectionMgr.h"

namespace {

// The command and group code of the packet a request sent; FALSE without a readable packet.
BOOL SentCommand(IKWData* requestData, DWORD* cmd, DWORD* groupCode) {
  // The packet that was sent is unpacked and parsed with the same two calls as a reply, so the
  // command is known even when the server never answered. On FALSE both out values stay as they
  // were; UpdateUIStatusByNetWorkFailed starts them at 0.
  CKWComPtr<IKWBuffer> packet;
  if (!requestData || FAILED(requestData->GetBuffer(RequestKey::bufPack, &packet)) || !packet) return FALSE;
  CKWComPtr<IKWBuffer> headBytes;
  CKWComPtr<IKWBuffer> body;
  ServerRspHead fields;
  CKWComPtr<IKWData> head;
  if (UnpackServerPacket(packet, &headBytes, &body) != kServerPack_Ok ||
      FAILED(ParseRspHead(headBytes, &fields, &head)) || !head)
    return FALSE;
  *cmd = fields.cmd;
  *groupCode = static_cast<DWORD>(head->GetTime64("group_code", 0));
  return TRUE;
}

// The base time is what SaveToServer put into the custom data next to the add request; a request
// without custom data gives 0.
UINT64 BaseLocalTime(IKWData* customData) {
  return customData ? customData->GetTime64(RequestKey::uBaseLocalTime, 0) : 0;
}

}  // namespace

// S_OK goes with a non-null `*out`: a reply that unwraps but has no part called `bodyName` ends in
// E_FAIL like an unreadable one, so callers need one test only.
HRESULT UnwrapGroupRspBody(IKWBuffer* body, const char* bodyName, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CKWComPtr<IKWData> rsp;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp) return E_FAIL;
  return SUCCEEDED(rsp->GetData(bodyName, out)) && *out ? S_OK : E_FAIL;
}

// On FALSE the request must be left alone here; on TRUE it is deleted, after the dispatch has
// returned and no longer works on it.
void CGroupCollectionNet::OnDownloadComplete(CKWHttpDownload* request, DWORD code) {
  if (DispatchCompletion(request, code)) DeleteRequest(request);
}

// Both failure exits come before TakePendingRequest, so the pending entry is still in place when
// OnRequestFailed runs. Once it is taken, the context must be freed once on either way out: by the
// hook that claims the reply, or at the end of this method.
void CGroupCollectionNet::OnCommandReply(CKWHttpDownload* request, IKWData* customData) {
  CKWStringW path;
  if (!request->GetDownloadedFilePath(path)) {
    DWORD returnCode = 0;
    request->QueryInfo(u"User-ReturnCode", &returnCode);
    OnRequestFailed(request, returnCode);
    TROVARY_LOG(kLogProgress, u"服务器回报错误:原因无法获取回包内容的文件路径!估计包为空,dwErroCode = %u",
                returnCode);
    return;
  }
  CKWComPtr<IKWBuffer> packet = ReadWholeFile(path);
  CKWComPtr<IKWBuffer> headBytes;
  CKWComPtr<IKWBuffer> body;
  CKWComPtr<IKWData> head;
  ServerRspHead fields;
  // The order matters: the file must have been read before it is unpacked, and the head bytes
  // exist only after kServerPack_Ok.
  if (!packet || UnpackServerPacket(packet, &headBytes, &body) != kServerPack_Ok ||
      FAILED(ParseRspHead(headBytes, &fields, &head)) || !head) {
    // A reply that cannot be read ends its request as a failed transfer does, so that the job
    // behind it (an upload, a delete, a picture batch) hears of the end.
    TROVARY_LOG(kLogProgress, u"无法反串行化包，估计包不完整！");
    OnRequestFailed(request, kOpErrPacketIncomplete);
    return;
  }
  PendingRequest* context = TakePendingRequest(request);
  // The group's code travels as a 64-bit head field and is narrowed here; a head without it gives
  // 0.
  const DWORD groupCode = static_cast<DWORD>(head->GetTime64("group_code", 0));
  const int32_t retcode = fields.retcode;
  // TRUE means that the logic class handled the reply and freed the context, as the rich text
  // class does for AddRichMedia. Going on from here would free it a second time.
  if (OnCollectionCmdReply(fields.cmd, context, customData, retcode, body, head)) return;

  // These two start as "nothing to report" and "nothing to log"; a case that leaves them so stays
  // silent below.
  DWORD opType = kOpNone;
  const char16_t* doneLog = nullptr;
  switch (fields.cmd) {
    case TrovaryCmd::FastUploadResource: {
      CKWComPtr<IKWData> rsp;
      const bool parsed = SUCCEEDED(UnwrapGroupRspBody(body, "FastUploadResourceMsgRsp_body", &rsp));
      // This count goes by readability, not by the server's verdict: a reply that parses but
      // carries retcode 7 counts as kReportOk here, and the 7 is reported as an operation error
      // after the switch.
      Profile().ReportResult(CollectCommand::FastUpload, parsed ? kReportOk
                                                                              : kReportServerFailure);
      OnFastUploadPicsReply(context, rsp, customData, head);
      opType = kOpGroupPicFastUpload;
      doneLog = u"秒传已回包,nRspCode = %u";
      break;
    }
    case GroupCmd::GetCollectionList:
      // A list page is matched to its pull by the request pointer, not by the context, which is
      // why the request is passed on.
      OnListReply(body, groupCode, retcode, request);
      opType = kOpGroupPullList;
      break;
    case GroupCmd::GetCollectionContent:
      OnContentReply(context, body);
      opType = kOpGroupContent;
      doneLog = u"拉取详情已回包,nRspCode = %u";
      break;
    case GroupCmd::DelCollection:
      OnDeleteReply(groupCode, context, retcode, body, customData);
      opType = kOpGroupDelete;
      doneLog = u"删除项已回包,nRspCode = %u";
      break;
    case GroupCmd::GetCollectionSummary:
      OnSummaryReply(groupCode, body);
      opType = kOpGroupSummary;
      break;
    // The compatible information goes out under the personal number; whichever number the server
    // answers it with, the reply belongs to its reader.
    case TrovaryCmd::GetCompatibleCollectionInfo:
    case GroupCmd::GetCompatibleCollectionInfoReply:
      // The operation type stays kOpNone, so a non-zero retcode of this reply is not reported from
      // here.
      OnCompatibleInfoReply(context, body);
      break;
    default:
      break;
  }
  // Freed only after the switch, because the handlers above read the context.
  FreeContext(context);
  // The signed code is shown as unsigned: a retcode of -1 is logged, and reported below, as
  // 4294967295.
  if (doneLog) TROVARY_LOG(kLogProgress, doneLog, static_cast<DWORD>(retcode));
  if (retcode != 0 && opType != kOpNone)
    ReportGroupOpError(opType, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
}

// There is no reply to go by, so the job is found from the request's own data: the command from
// the sent packet, the local id from the context. The context is only read here and never freed.
void CGroupCollectionNet::UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE, DWORD dwErrCode, DWORD,
                                                        PendingRequest*& context, CKWHttpDownload*) {
  DWORD cmd = 0;
  DWORD groupCode = 0;
  // Requests of another kind than a command carry no packet to read and are left out before
  // SentCommand is tried.
  if (!requestData || requestData->GetDWord(RequestKey::dwHttpType, 0) != kHttpTypeCommand ||
      !SentCommand(requestData, &cmd, &groupCode))
    return;
  CKWComPtr<IKWData> customData;
  requestData->GetData(RequestKey::customData, &customData);
  const UINT64 baseTime = BaseLocalTime(customData);
  switch (cmd) {
    case TrovaryCmd::FastUploadResource:
    case GroupCmd::AddRichMedia:
      // Local id and base time go together to GroupUploadFinish, the same pair SaveToServer passes
      // when it cannot send. Without a context there is no local id and nothing is ended.
      if (context) GroupUploadFinish(context->dwLocalId, baseTime);
      break;
    case GroupCmd::DelCollection:
      FailDelete(groupCode, context, customData, dwErrCode, kGroupDeleteUnconfirmed);
      break;
    case GroupCmd::AddLink:
    case GroupCmd::AddAudio:
      if (context) {
        // The status is written before the manager is told, so that whoever reads the item on the
        // notice finds the failed state.
        GetGroupDataCenter()->UpdateItemState(context->dwLocalId, CKWStringW(), 0, ItemStatus_UploadFailed);
        CKWComPtr<IGroupCollectionMgr> mgr;
        if (GetGroupCollectionMgr(&mgr) && mgr)
          mgr->NotifyItemChanged(groupCode, context->dwLocalId, GROUPCOLLECTION::eItemChange_Status);
      }
      break;
    default:
      break;
  }
}
