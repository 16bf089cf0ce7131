/*
 * Carries a stored item through its upload: mark it as uploading, check the capacity, send the add
 * command, then apply the reply. When no room is known, the upload pauses while the capacity is
 * read again, and ContinueAfterCapacityRead resumes or ends it. The local id ties these stages
 * together, and the item is looked up again after each wait because it may have left the store
 * meanwhile. Status changes go to the data center first and are then announced through the
 * manager.
 */
#include "logic/LogicItemSteps.h"
#include "core/codes/ServerRetcodes.h"

#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/RefreshKinds.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/reports/OpErrorReport.h"
#include "core/protocol/ServerPack.h"
#include "core/protocol/ServerRecordMap.h"

namespace LogicSteps {

namespace {
constexpr char kCollectTime[] = "collect_time";
}  // namespace

CKWComPtr<ITrovaryMgr> Manager() {
  CKWComPtr<ITrovaryMgr> mgr;
  // Drops whatever the failed call may have left in the pointer, so callers need only a null test.
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

void RefreshItem(DWORD lid, DWORD kind) {
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->RefreshItem(lid, kind);
}

BOOL HasFreeCapacity() {
  // Starting at FALSE covers both a missing manager and a call that leaves the value unset.
  BOOL hasFree = FALSE;
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->HasFreeCapacity(&hasFree);
  return hasFree;
}

void NotifyItemAdded(DWORD type, DWORD lid, IKWData* item) {
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->NotifyItemAdded(type, lid, item);
}

void SetItemStatus(DWORD lid, DWORD status) {
  GetCollectDataCenter()->UpdateItemState(lid, CKWStringW(), 0, status);
}

CKWComPtr<IKWArray> PathArray(const CKWStringW& path) {
  CKWComPtr<IKWArray> paths;
  if (FAILED(Util::Data::CreateKWArray(&paths)) || !paths) return nullptr;
  paths->AddString(path);
  return paths;
}

void AddRelatedFiles(IKWData* item, IKWArray* paths) {
  CKWComPtr<IKWArray> related;
  if (!item || !paths || FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)) || !related) return;
  for (size_t i = 0, n = paths->GetCount(); i < n; ++i) {
    const CKWStringW path = paths->GetString(i);
    // An empty path starts as known and is therefore skipped. The count of related is read again
    // for each path, so repeats within paths are caught too: [a] with [a, b, b, ""] becomes [a,
    // b].
    bool known = path.IsEmpty();
    for (size_t j = 0, m = related->GetCount(); j < m && !known; ++j) known = related->GetString(j) == path;
    if (!known) related->AddString(path);
  }
}

void FetchCapacityFor(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid) {
  CKWComPtr<IKWData> custom = NewTree();
  // The id travels with the request, so that the callback can tell which held upload to continue.
  if (custom) custom->SetDWord(ItemKey::dwId, lid);
  base.FetchUserInfo(callback, custom);
}

BOOL ReadAddAcceptance(IKWBuffer* body, int32_t retcode, const char* rspName, CKWStringW& cid, UINT64* collectTime) {
  // The outputs are cleared first, so a refused or unreadable reply leaves no old values behind. A
  // body without a server id also gives FALSE, though collectTime may be filled by then.
  cid.Empty();
  if (collectTime) *collectTime = 0;
  if (retcode != 0) return FALSE;
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> added;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(rspName, &added)) || !added) return FALSE;
  cid = added->GetString(ServerKey::cid);
  if (collectTime) *collectTime = added->GetTime64(kCollectTime, 0);
  return !cid.IsEmpty();
}

CKWComPtr<IKWData> StoreServerRecord(IKWCollectionLogic& logic, DWORD type, IKWData* record) {
  CKWComPtr<IKWData> item;
  if (FAILED(logic.DecodeServerHead(record, &item)) || !item ||
      FAILED(GetCollectDataCenter()->AddItemToDc(type, item, FALSE)))
    return nullptr;
  return item;
}

BOOL SendAddCommand(CKWCollectLogicBase& base, DWORD lid, IKWBuffer* packet, IKWLogicCallback* callback) {
  RequestContext context = NewRequestContext(lid, callback);
  if (packet && base.SendCommand(packet, context, nullptr)) return TRUE;
  context.reset();
  SetItemStatus(lid, ItemStatus_UploadFailed);
  RefreshItem(lid, kRefreshStatus);
  return FALSE;
}

void ReUploadStoredItem(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid, const ItemSender& send) {
  CKWComPtr<IKWData> item = StoredItem(lid);
  if (!item) return;
  // Set before the capacity check, so the item already shows as uploading while the capacity is
  // being read.
  SetItemStatus(lid, ItemStatus_Uploading);
  RefreshItem(lid, kRefreshStatus);
  if (HasFreeCapacity())
    send(item);
  else
    FetchCapacityFor(base, callback, lid);
}

void ContinueAfterCapacityRead(DWORD lid, const ItemSender& send) {
  CKWComPtr<IKWData> item = StoredItem(lid);
  if (!item) return;
  if (HasFreeCapacity()) {
    send(item);
    return;
  }
  // The capacity is not requested a second time here, so a full store ends the upload instead of
  // looping.
  SetItemStatus(lid, ItemStatus_StorageFull);
  RefreshItem(lid, kRefreshStatus);
}

void AcceptAddedItem(DWORD lid, const CKWStringW& cid, UINT64 collectTime) {
  GetCollectDataCenter()->UpdateItemState(lid, cid, collectTime, ItemStatus_Synced);
  RefreshItem(lid, kRefreshStatus);
  RefreshItem(lid, kRefreshRowPosition);
}

void ApplyAddReply(const AddReplyKind& kind, DWORD lid, IKWBuffer* body, int32_t retcode,
                   const std::function<void()>& onAccepted) {
  // The item may have been deleted while the command was under way.
  if (!StoredItem(lid)) return;
  // The cast keeps the comparison signed, so a negative code such as -1 gives 2. Retcode 0 without
  // a server id also counts as refused and is reported as 2.
  int result = retcode >= static_cast<int32_t>(kServerFailureCodes) ? 1 : 2;
  CKWStringW cid;
  UINT64 collectTime = 0;
  if (ReadAddAcceptance(body, retcode, kind.rspName, cid, &collectTime)) {
    result = 0;
    AcceptAddedItem(lid, cid, collectTime);
    TROVARY_LOG(kLogProgress, kind.acceptedLog, cid.c_str(), lid);
    // Runs after the store update, so the callback finds the item already synchronised.
    if (onAccepted) onAccepted();
  } else {
    ReportCollectOpError(kOpAddItem, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW(kind.errDesc));
    const bool full = kind.fullStoreStatus && retcode == kRetStorageFull;
    SetItemStatus(lid, full ? ItemStatus_StorageFull : ItemStatus_UploadFailed);
    RefreshItem(lid, kRefreshStatus);
    TROVARY_LOG(kLogProgress, kind.refusedLog, lid);
  }
  CKWDataReport::GetInstance()->ReportAddItemResult(kind.itemType, result);
}

}  // namespace LogicSteps
