/*
 * Brings a row's sending status up to date from the collection that stores its item. Each factory
 * fetches its own manager, personal or group, and passes it to one shared template, which reads
 * the stored status and writes it to the row. The group factory refuses to refresh until a nonzero
 * group id has been set.
 */
#include "items/factories/KWItemFactoryWrappers.h"

#include "core/codes/ItemStatuses.h"
#include "core/codes/Sentinels.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"

namespace {

// Shows the stored Status of the row's item; the manager answers GetItem and GetItemStatus.
template <class Mgr>
HRESULT ShowStoredStatus(Mgr* mgr, IKWCollectionItem* row) {
  DWORD id = kNoValue;
  if (FAILED(row->GetItemId(&id))) id = kNoValue;
  CKWComPtr<IKWData> item, status;
  if (mgr) {
    mgr->GetItem(id, &item);
    mgr->GetItemStatus(id, &status);
  }
  // Reached with a null status also when there is no manager; the row then keeps what it shows.
  if (!status) return E_FAIL;
  // A status tree without the key counts as still uploading.
  const DWORD shown = status->GetDWord(ItemKey::dwStatus, ItemStatus_Uploading);
  // Only a synced item gets its time replaced by the stored one; in other states the time set by
  // the last fill stays.
  if (shown == ItemStatus_Synced) row->SetCollectionTime(GetItemDisplayTime(item));
  row->SetStatus(shown, status);
  return S_OK;
}

}  // namespace

HRESULT CKWCollectItemFactory::RefreshItemStatus(const DWORD*, IKWData*, IKWCollectionItem* row) {
  if (!row) return S_OK;
  CKWComPtr<ITrovaryMgr> mgr;
  GetTrovaryMgr(&mgr);
  return ShowStoredStatus(mgr.get(), row);
}

HRESULT CKWGroupItemFactory::RefreshItemStatus(const DWORD*, IKWData*, IKWCollectionItem* row) {
  if (groupId_ == 0) return E_FAIL;
  if (!row) return S_OK;
  CKWComPtr<IGroupCollectionMgr> mgr;
  GetGroupCollectionMgr(&mgr);
  return ShowStoredStatus(mgr.get(), row);
}

HRESULT CKWGroupItemFactory::SetGroupId(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupItemFactory::GetGroupId(DWORD* groupId) {
  if (groupId) *groupId = groupId_;
  return S_OK;
}
