// The store and window step of a failed request: what each command leaves behind when no usable
// reply came. Items whose add failed are marked failed, deletes and folder commands end with a
// failure result per entry, and every caller that waits for a callback hears of the end, so no
// job is left waiting for a reply that will not come. The picture jobs' own step (retries,
// counting, their callback) is FailPicJobRequest's; the list pull is released by the entry.
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/Sentinels.h"
#include "core/server/CollectLogicBase.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "public/ITrovaryMgr.h"

namespace {



constexpr char kDwDownloadcookie[] = "dwDownloadcookie";

using ItemTrees::SubTree;

// An add that did not reach the server: the item is failed, so the retry work takes it up again.
void MarkAddFailed(const PendingRequest* context) {
  if (!context) return;
  GetCollectDataCenter()->UpdateItemState(context->dwLocalId, CKWStringW(), 0, ItemStatus_UploadFailed);
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->RefreshItem(context->dwLocalId, 1);
}

void EndUpload(const PendingRequest* context, IKWData* customData) {
  if (!context) return;
  UploadFinish(context->dwLocalId, customData ? customData->GetTime64(RequestKey::uBaseLocalTime, 0) : 0);
}

// {dwId = the context's local id}, or null when memory ran out.
CKWComPtr<IKWData> NewCallbackData(const PendingRequest* context) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data))) return nullptr;
  data->SetDWord(ItemKey::dwId, context->dwLocalId);
  return data;
}

void Callback(const PendingRequest* context, int nKind, IKWData* data) {
  if (context && context->pCallback) context->pCallback->Invoke(kCallbackFailed, nKind, data);
}

}  // namespace

void CKWCollectLogicBase::UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE, DWORD dwErrCode, DWORD,
                                                        PendingRequest*& context, CKWHttpDownload* request) {
  // Picture transfers end in their jobs' own step.
  if (!requestData || requestData->GetDWord(RequestKey::dwHttpType, 0) != kHttpTypeCommand) return;
  DWORD cmd = 0;
  if (!GetRequestCmd(requestData, &cmd)) return;
  CKWComPtr<IKWData> customData = SubTree(requestData, RequestKey::customData);

  switch (cmd) {
    case TrovaryCmd::GetCollectionList:
      ReleaseListPull(request);
      break;
    case TrovaryCmd::DelCollection:
      FailDelCollection(context, customData, dwErrCode, kNoAnswer);
      break;
    // A location or a high-quality voice clip that was being sent would otherwise stay "under
    // way" for good, out of reach of the retry work.
    case TrovaryCmd::AddText:
    case TrovaryCmd::AddLink:
    case TrovaryCmd::AddGallery:
    case TrovaryCmd::AddAudio:
    case TrovaryCmd::AddLocation:
    case TrovaryCmd::AddHQAudio:
      MarkAddFailed(context);
      break;
    case TrovaryCmd::AddFile:
      if (!context) break;
      MarkAddFailed(context);
      Callback(context, kCallbackFileAdded, NewCallbackData(context));
      TROVARY_LOG(kLogProgress, u"AddFileCollection网络失败");
      break;
    case TrovaryCmd::AddRichMedia:
    case TrovaryCmd::ModCollection:
      EndUpload(context, customData);
      break;
    case TrovaryCmd::FastUploadResource:
      if (!context) break;
      EndUpload(context, customData);
      // A picture batch is ended and counted by its job.
      if (customData && customData->GetBool(RequestKey::bFileUpload, false)) {
        Callback(context, kCallbackUploaded, NewCallbackData(context));
        TROVARY_LOG(kLogProgress, u"FastUploadResourcefile网络失败");
      }
      break;
    case TrovaryCmd::ApplyDownloadFile:
      if (!context) break;
      if (CKWComPtr<IKWData> data = NewCallbackData(context)) {
        data->SetDWord(kDwDownloadcookie, context->dwDownloadCookie);
        Callback(context, kCallbackDownloadApplied, data);
      } else {
        Callback(context, kCallbackDownloadApplied, nullptr);
      }
      TROVARY_LOG(kLogProgress, u"ApplyDownloadFile网络失败");
      break;
    // The caller holds its upload until the capacity is known: it must hear that none came.
    case TrovaryCmd::GetCollectorUserInfo:
      if (!context || !context->pCallback) break;
      if (customData) {
        Callback(context, kCallbackUserInfoFetched, customData);
      } else {
        CKWComPtr<IKWData> empty;
        Util::Data::CreateKWData(&empty);
        Callback(context, kCallbackUserInfoFetched, empty);
      }
      break;
    case TrovaryCmd::GetCustomGroup:
      FailFetchFolders(dwErrCode);
      break;
    case TrovaryCmd::AddCustomGroup:
      FailAddFolder(customData, dwErrCode);
      break;
    case TrovaryCmd::ModCustomGroup:
      FailModifyFolder(customData, dwErrCode);
      break;
    case TrovaryCmd::DelCustomGroup:
      FailDelFolder(customData, dwErrCode, kNoAnswer);
      break;
    case TrovaryCmd::ModCollectionGroup:
      FailMoveToFolder(context, customData, dwErrCode, kNoAnswer);
      break;
    case TrovaryCmd::GetCollectionGroupList:
      FailFetchMovements();
      break;
    default:
      break;
  }
}
