// Detail requests and their replies: the summary of one server item (20015), which replaces the
// stored copy through the collection manager, the content (20001) and compatible information
// (20016) of a stored item and the collector's user information (20020), which go to the
// caller's result callback.
//
// The detail senders attach their context only once the request has started: a request that
// never went out must not end an upload, since none is running for a detail request (the item
// is synchronised, and marking it failed would have it uploaded a second time).
#include <vector>

#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/records/CodeTables.h"
#include "core/server/CollectLogicBase.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/reports/OpErrorReport.h"
#include "core/protocol/ServerRecordMap.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kSummaryRspName[] = "GetCollectionSummaryMsgRsp_body";
constexpr char kContentRspName[] = "GetCollectionContentMsgRsp_body";
constexpr char kCompatibleRspName[] = "GetCompatibleCollectionInfoMsgRsp_body";
constexpr char kUserInfoRspName[] = "GetCollectorUserInfoRsp_body";
constexpr char kCollectionList[] = "collection_list";
constexpr char kContentList[] = "collection_content_list";
constexpr char kStatus[] = "status";
constexpr char kIsCompatibleData[] = "IsCompatibleData";
constexpr char kUsedSpace[] = "used_space";
// The server's spelling.
constexpr char kTotalSpace[] = "toatal_space";

// Preview sizes asked for after a summary.
constexpr DWORD kPreviewSizePicture = 280;
constexpr DWORD kPreviewSizeOther = 140;



CKWComPtr<ITrovaryMgr> Manager() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

// The reply body's named sub-tree, or null when the body does not parse or lacks it.
CKWComPtr<IKWData> ReplyBody(IKWBuffer* body, const char* name) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> named;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(name, &named))) return nullptr;
  return named;
}

// The array `key` of the reply body's named sub-tree, or null.
CKWComPtr<IKWArray> ReplyArray(IKWBuffer* body, const char* name, const char* key) {
  CKWComPtr<IKWData> named = ReplyBody(body, name);
  CKWComPtr<IKWArray> array;
  if (!named || FAILED(named->GetArray(key, &array))) return nullptr;
  return array;
}

// A callback is never handed a null tree.
CKWComPtr<IKWData> TreeOrEmpty(IKWData* data) {
  CKWComPtr<IKWData> tree(data);
  if (!tree) Util::Data::CreateKWData(&tree);
  return tree;
}

}  // namespace

// ---- Senders ----

HRESULT CKWCollectLogicBase::FetchSummary(const CKWStringW& strCid) {
  CKWComPtr<IKWBuffer> packet;
  if (SUCCEEDED(BuildGetSummaryRequest(strCid, &packet)) && SendCommand(packet, nullptr, nullptr)) return S_OK;
  CKWDataReport::GetInstance()->ReportGetSummaryResult(kReportNotSent);
  ReportCollectOpError(kOpSummary, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  return E_FAIL;
}

HRESULT CKWCollectLogicBase::FetchDetail(DWORD dwLocalId, IKWLogicCallback* callback) {
  CKWComPtr<IKWBuffer> packet;
  CKWHttpDownload* request = nullptr;
  if (SUCCEEDED(BuildGetContentRequest(dwLocalId, &packet)) && SendCommand(packet, nullptr, nullptr, &request)) {
    AddPendingRequest(request, NewRequestContext(dwLocalId, callback));
    return S_OK;
  }
  CKWDataReport::GetInstance()->ReportGetContentResult(kReportNotSent);
  ReportCollectOpError(kOpContent, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  return E_FAIL;
}

HRESULT CKWCollectLogicBase::FetchCompatibleInfo(DWORD dwLocalId, IKWLogicCallback* callback) {
  CKWComPtr<IKWBuffer> packet;
  CKWHttpDownload* request = nullptr;
  if (SUCCEEDED(BuildGetCompatibleInfoRequest(dwLocalId, &packet)) &&
      SendCommand(packet, nullptr, nullptr, &request)) {
    AddPendingRequest(request, NewRequestContext(dwLocalId, callback));
    return S_OK;
  }
  ReportCollectOpError(kOpCompatible, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  return E_FAIL;
}

HRESULT CKWCollectLogicBase::FetchUserInfo(IKWLogicCallback* callback, IKWData* customData) {
  CKWComPtr<IKWBuffer> packet;
  CKWHttpDownload* request = nullptr;
  if (SUCCEEDED(BuildGetUserInfoRequest(&packet)) && SendCommand(packet, nullptr, customData, &request)) {
    AddPendingRequest(request, NewRequestContext(0, callback));
    return S_OK;
  }
  // The caller waits for this answer before it goes on (an upload held for the capacity).
  if (callback) callback->Invoke(-1, kCallbackUserInfoFetched, TreeOrEmpty(customData));
  return S_FALSE;
}

// ---- Replies ----

void CKWCollectLogicBase::OnSummaryReply(IKWBuffer* body) {
  CKWComPtr<IKWArray> records = ReplyArray(body, kSummaryRspName, kCollectionList);
  CKWComPtr<ITrovaryMgr> mgr = Manager();
  CKWCollectDataCenter* store = GetCollectDataCenter();
  // Without the manager nothing could be added again: the stored copies stay as they are.
  if (records && !mgr) TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::OnSummaryReply!没有管理器,摘要回包不处理");
  for (size_t i = 0; records && mgr && i < records->GetCount(); ++i) {
    CKWComPtr<IKWData> record;
    if (FAILED(records->GetData(i, &record)) || !record) continue;
    const CKWStringW cid = record->GetString(ServerKey::cid);
    // A record without server id could never be matched again: each fetch would add it anew.
    if (cid.IsEmpty()) {
      TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::OnSummaryReply!摘要回包的记录没有cid");
      continue;
    }
    // Copies with drafts stay as local items; the others make way for the server's version.
    std::vector<DWORD> deleted;
    m_pull.DetachStoredCopies(cid, deleted);
    for (DWORD lid : deleted) mgr->NotifyItemDeleted(lid);
    if (record->GetDWord(kStatus, 0) != kServerStatusPresent) continue;

    const DWORD itemType = ServerTypeToItemType(record->GetDWord(ServerKey::type, 0));
    mgr->AddFromServer(itemType, record, 0);
    DWORD lid = 0;
    if (FAILED(store->GetLidByCid(cid, &lid))) continue;
    mgr->DownloadPictures(lid, itemType == ItemType_Pic ? kPreviewSizePicture : kPreviewSizeOther);
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(store->GetItemData(lid, &item)) && item) mgr->NotifyItemAdded(itemType, lid, item);
  }
  CKWDataReport::GetInstance()->ReportGetSummaryResult(records ? kReportOk : kReportServerFailure);
}

void CKWCollectLogicBase::OnContentReply(PendingRequest* context, IKWBuffer* body) {
  CKWComPtr<IKWArray> contents = ReplyArray(body, kContentRspName, kContentList);
  const CKWComPtr<IKWLogicCallback> callback = context ? context->pCallback.get() : nullptr;
  const DWORD lid = context ? context->dwLocalId : 0;
  for (size_t i = 0; contents && callback && i < contents->GetCount(); ++i) {
    CKWComPtr<IKWData> element;
    if (FAILED(contents->GetData(i, &element)) || !element) continue;
    element->SetDWord(ItemKey::dwId, lid);
    callback->Invoke(0, kCallbackContentFetched, element);
  }
  CKWDataReport::GetInstance()->ReportGetContentResult(contents ? kReportOk : kReportServerFailure);
  FreeContext(context);
}

void CKWCollectLogicBase::OnCompatibleInfoReply(PendingRequest* context, IKWBuffer* body) {
  CKWComPtr<IKWData> info = ReplyBody(body, kCompatibleRspName);
  const CKWComPtr<IKWLogicCallback> callback = context ? context->pCallback.get() : nullptr;
  if (info && callback) {
    info->SetDWord(ItemKey::dwId, context->dwLocalId);
    info->SetBool(kIsCompatibleData, true);
    callback->Invoke(0, kCallbackContentFetched, info);
  }
  FreeContext(context);
}

void CKWCollectLogicBase::OnUserInfoReply(PendingRequest* context, IKWBuffer* body, int32_t retcode,
                                          IKWData* customData) {
  if (retcode == 0) {
    if (CKWComPtr<IKWData> info = ReplyBody(body, kUserInfoRspName)) {
      const UINT64 total = info->GetTime64(kTotalSpace, ServerRspHead::kNoSpace);
      const UINT64 used = info->GetTime64(kUsedSpace, ServerRspHead::kNoSpace);
      if (total != ServerRspHead::kNoSpace && used != ServerRspHead::kNoSpace)
        GetCollectDataCenter()->SetCapacity(used, total);
    }
  }
  const CKWComPtr<IKWLogicCallback> callback = context ? context->pCallback.get() : nullptr;
  if (callback) callback->Invoke(retcode, kCallbackUserInfoFetched, TreeOrEmpty(customData));
  FreeContext(context);
}
