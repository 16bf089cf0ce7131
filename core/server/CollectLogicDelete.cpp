// Deleting items on the server: items that never reached it leave the store at once, the others
// wait with status 7 for the server's answer, one result per server id. Every outcome but a
// send that never started reaches the listeners as one OnDelCollectionResultEvent.
#include <set>

#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/codes/Sentinels.h"
#include "core/server/CollectLogicBase.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/OpErrorReport.h"
#include "public/ITrovaryMgr.h"

namespace {



constexpr char kArrCid[] = "arrCid";
// The status each sent item had before the delete, in the order of arrCid: a failed delete
// gives it back, so that the item does not stay "being deleted" for good.
constexpr char kArrPrevStatus[] = "arrPrevStatus";
constexpr char kNRspCode[] = "nRspCode";
constexpr char kArrResult[] = "arrResult";
constexpr char kDwID[] = "dwID";
constexpr char kDwResult[] = "dwResult";
constexpr char kRspBodyName[] = "DelCollectionMsgRsp_body";
constexpr char kResultList[] = "result_list";

void AddResult(IKWArray* results, DWORD id, DWORD result) {
  CKWComPtr<IKWData> record;
  if (!results || FAILED(results->AddNewData(&record)) || !record) return;
  record->SetDWord(kDwID, id);
  record->SetDWord(kDwResult, result);
}

using ItemTrees::NewArray;

CKWComPtr<IKWArray> ArrayOf(IKWData* data, const char* key) {
  CKWComPtr<IKWArray> array;
  if (!data || FAILED(data->GetArray(key, &array))) array = nullptr;
  return array;
}

DWORD LidOf(CKWCollectDataCenter* store, const CKWStringW& cid) {
  DWORD lid = 0;
  if (FAILED(store->GetLidByCid(cid, &lid))) lid = 0;
  return lid;
}

DWORD StatusOf(CKWCollectDataCenter* store, DWORD lid) {
  CKWComPtr<IKWData> status;
  if (FAILED(store->GetItemStatus(lid, &status)) || !status) return ItemStatus_None;
  return status->GetDWord(ItemKey::dwStatus, ItemStatus_None);
}

void NotifyDeleted(DWORD lid) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->NotifyItemDeleted(lid);
}

// The item is on the server still: back to the status it had, or synchronised when it had none.
void RestoreStatus(CKWCollectDataCenter* store, DWORD lid, DWORD previous) {
  if (!lid) return;
  if (previous == ItemStatus_None || previous == ItemStatus_DeleteRequested) previous = ItemStatus_Synced;
  if (FAILED(store->UpdateItemState(lid, CKWStringW(), 0, previous))) return;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->RefreshItem(lid, 1);
}

void RemoveItem(CKWCollectDataCenter* store, DWORD lid) {
  if (!lid) return;
  store->DeleteItem(lid, TRUE, FALSE);
  NotifyDeleted(lid);
}

void RaiseResult(int bAllDeleted, IKWData* oprResult) {
  FireTrovaryEvent(u"OnDelCollectionResultEvent(bAllDeleted, pOprResult)",
                   [&](ITrovaryEvents* l) { l->OnDelCollectionResultEvent(bAllDeleted, oprResult); });
}

// {nRspCode when given, arrResult}.
CKWComPtr<IKWData> NewOprResult(IKWArray* results, const DWORD* rspCode) {
  CKWComPtr<IKWData> opr;
  if (FAILED(Util::Data::CreateKWData(&opr))) return nullptr;
  if (rspCode) opr->SetDWord(kNRspCode, *rspCode);
  opr->SetArray(kArrResult, results);
  return opr;
}

// The reply's per-id results; null when the body does not hold them or holds none.
CKWComPtr<IKWArray> ReplyResults(IKWBuffer* body) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> page;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(kRspBodyName, &page)) || !page) return nullptr;
  CKWComPtr<IKWArray> list = ArrayOf(page, kResultList);
  return list && list->GetCount() > 0 ? list : nullptr;
}

// Every sent id failed with `result`, its item given its status back; then the event.
void FailAll(IKWArray* results, IKWData* customData, const DWORD* rspCode, DWORD result) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  CKWComPtr<IKWArray> cids = ArrayOf(customData, kArrCid);
  CKWComPtr<IKWArray> previous = ArrayOf(customData, kArrPrevStatus);
  for (size_t i = 0; cids && i < cids->GetCount(); ++i) {
    const DWORD lid = LidOf(store, cids->GetString(i));
    RestoreStatus(store, lid, previous ? previous->GetDWord(i, ItemStatus_None) : ItemStatus_None);
    AddResult(results, lid, result);
  }
  RaiseResult(0, NewOprResult(results, rspCode));
}

}  // namespace

HRESULT CKWCollectLogicBase::DeleteItem(DWORD dwLocalId) {
  CKWComPtr<IKWArray> lids = NewArray();
  if (lids) lids->AddDWord(dwLocalId);
  DeleteItems(lids);
  return S_OK;
}

void CKWCollectLogicBase::DeleteItems(IKWArray* lids) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  CKWComPtr<IKWArray> results = NewArray();
  CKWComPtr<IKWArray> cids = NewArray();
  CKWComPtr<IKWArray> previous = NewArray();
  if (!results || !cids || !previous) return;

  // An id listed twice is one item: a second pass would find it already marked.
  std::set<DWORD> seen;
  for (size_t i = 0; lids && i < lids->GetCount(); ++i) {
    const DWORD lid = lids->GetDWord(i);
    if (!seen.insert(lid).second) continue;
    CKWStringW cid;
    if (FAILED(store->GetCidByLid(lid, cid))) {
      AddResult(results, lid, 0);
      continue;
    }
    const DWORD status = StatusOf(store, lid);
    store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_DeleteRequested);
    if (cid.IsEmpty()) {
      RemoveItem(store, lid);
      AddResult(results, lid, 0);
    } else {
      cids->AddString(cid);
      previous->AddDWord(status);
    }
  }

  if (cids->GetCount() == 0) {
    RaiseResult(1, NewOprResult(results, nullptr));
    return;
  }

  CKWComPtr<IKWData> custom;
  if (SUCCEEDED(Util::Data::CreateKWData(&custom))) {
    custom->SetArray(kArrCid, cids);
    custom->SetArray(kArrPrevStatus, previous);
  }
  RequestContext context = NewRequestContext();
  context->pData = results.get();
  CKWComPtr<IKWBuffer> packet;
  if (custom && SUCCEEDED(BuildDelCollectionRequest(cids, &packet)) && SendCommand(packet, context, custom)) return;

  CKWDataReport::GetInstance()->ReportDeleteResult(kReportNotSent);
  ReportCollectOpError(kOpDelete, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  context.reset();
  FailAll(results, custom, nullptr, kNoAnswer);
}

void CKWCollectLogicBase::FailDelCollection(PendingRequest* context, IKWData* customData, DWORD nRspCode,
                                            DWORD dwResult) {
  CKWComPtr<IKWArray> results = context ? context->GetResults() : nullptr;
  if (!results) results = NewArray();
  FailAll(results, customData, &nRspCode, dwResult);
}

void CKWCollectLogicBase::OnDelCollectionReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                               IKWData* customData) {
  const DWORD rspCode = static_cast<DWORD>(retcode);
  CKWComPtr<IKWArray> answers = retcode == 0 ? ReplyResults(body) : nullptr;
  bool allDeleted = false;

  if (!answers) {
    // A refusal gives every id the return code; a reply without results counts as no answer.
    FailDelCollection(context, customData, rspCode, retcode != 0 ? rspCode : kNoAnswer);
  } else {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    CKWComPtr<IKWArray> results = context ? context->GetResults() : nullptr;
    if (!results) results = NewArray();
    CKWComPtr<IKWArray> cids = ArrayOf(customData, kArrCid);
    CKWComPtr<IKWArray> previous = ArrayOf(customData, kArrPrevStatus);
    bool failed = false;
    for (size_t i = 0; cids && i < cids->GetCount(); ++i) {
      const DWORD lid = LidOf(store, cids->GetString(i));
      // An id the server left unanswered was not deleted.
      const DWORD result = i < answers->GetCount() ? answers->GetDWord(i, kNoAnswer) : kNoAnswer;
      if (result == 0) {
        RemoveItem(store, lid);
      } else {
        failed = true;
        RestoreStatus(store, lid, previous ? previous->GetDWord(i, ItemStatus_None) : ItemStatus_None);
      }
      AddResult(results, lid, result);
    }
    allDeleted = !failed;
    RaiseResult(allDeleted ? 1 : 0, NewOprResult(results, &rspCode));
  }

  CKWDataReport::GetInstance()->ReportDeleteResult(allDeleted ? kReportOk : kReportServerFailure);
  if (!allDeleted)
    ReportCollectOpError(kOpDelete, kErrTypeServer, retcode != 0 ? rspCode : kOpErrNotAllAccepted, CKWStringW());
  FreeContext(context);
}
