/*
 * Holds the steps that group logic classes share for status changes, notifications and the add
 * command. The manager and the store are looked up on each call and may be absent, in which case
 * the step is skipped. SendAddCommand puts the local id into the request context, and
 * ApplyAddReply later receives that id with the reply. The store is updated before the window is
 * notified, so a listener that reads the item sees the new status.
 */
#include "group/logic/GroupLogicSteps.h"

#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ReportResults.h"
#include "core/codes/ServerRetcodes.h"
#include "core/reports/DataReport.h"
#include "core/server/RequestContext.h"
#include "core/records/ItemRecord.h"
#include "group/GroupCodes.h"
#include "group/store/GroupDataCenter.h"
#include "logic/LogicItemSteps.h"

namespace GroupLogicSteps {

CKWComPtr<IGroupCollectionMgr> Manager() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr)) return nullptr;
  return mgr;
}

void NotifyItemChanged(DWORD groupId, DWORD lid, DWORD changeKind) {
  if (CKWComPtr<IGroupCollectionMgr> mgr = Manager()) mgr->NotifyItemChanged(groupId, lid, changeKind);
}

void NotifyItemAdded(DWORD groupId, DWORD itemType, DWORD lid, IKWData* item) {
  if (CKWComPtr<IGroupCollectionMgr> mgr = Manager()) mgr->NotifyItemAdded(groupId, itemType, lid, item);
}

CKWComPtr<IKWData> StoredItem(DWORD lid) {
  CKWComPtr<IKWData> item;
  CGroupDataCenter* store = GetGroupDataCenter();
  // Null stands for a missing store as well as for an unknown id.
  if (!store || FAILED(store->GetItemData(lid, &item))) return nullptr;
  return item;
}

void SetStatusAndNotify(DWORD lid, DWORD status) {
  CGroupDataCenter* store = GetGroupDataCenter();
  if (!store) return;
  store->UpdateItemState(lid, CKWStringW(), 0, status);
  DWORD groupId = 0;
  // If the lookup fails, the group id stays 0 and the notification still goes out.
  store->GetGroupIdByLid(lid, &groupId);
  NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_Status);
}

BOOL SendAddCommand(CGroupCollectionNet& net, DWORD lid, IKWBuffer* packet) {
  RequestContext context = NewRequestContext(lid);
  if (packet && net.SendCommand(packet, context, nullptr)) return TRUE;
  // An unsent request gets no reply whose handler could free the context, so it is dropped here.
  context.reset();
  SetStatusAndNotify(lid, ItemStatus_UploadFailed);
  return FALSE;
}

void ApplyAddReply(const AddReplyKind& kind, DWORD lid, IKWBuffer* body, int32_t retcode,
                   const std::function<void()>& onAccepted) {
  CKWComPtr<IKWData> item = StoredItem(lid);
  CGroupDataCenter* store = GetGroupDataCenter();
  // An item deleted before its reply came gets no status, notification or report.
  if (!item || !store) return;
  const DWORD groupId = item->GetDWord(ItemKey::dwGroupId, 0);
  // Provisional result: 1000 counts as a server failure, 999 as a transfer failure. Acceptance
  // replaces it below.
  int result = retcode > 999 ? kReportServerFailure : kReportTransferFailure;
  CKWStringW cid;
  UINT64 collectTime = 0;
  if (LogicSteps::ReadAddAcceptance(body, retcode, kind.rspName, cid, &collectTime)) {
    result = kReportOk;
    store->UpdateItemState(lid, cid, collectTime, ItemStatus_Synced);
    NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_Status);
    NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_SavedOnServer);
    TROVARY_LOG(kLogProgress, kind.acceptedLog, cid.c_str(), lid);
    // Runs after the synced status is stored and announced, but before the report.
    if (onAccepted) onAccepted();
  } else {
    store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_UploadFailed);
    // Kinds without fullStoreStatus stay at UploadFailed even when storage is full.
    if (kind.fullStoreStatus && retcode == kRetStorageFull)
      store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_StorageFull);
    NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_Status);
    TROVARY_LOG(kLogProgress, kind.refusedLog, lid);
  }
  CKWDataReport::GetGroupInstance()->ReportGroupAddItemResult(kind.itemType, result);
}

}  // namespace GroupLogicSteps
