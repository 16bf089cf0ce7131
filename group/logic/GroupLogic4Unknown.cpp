#include "group/logic/GroupLogic4Unknown.h"

#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"

namespace {

// The item of a record of an unknown kind: the common fields and the record itself.
CKWComPtr<IKWData> ItemFromRecord(DWORD groupId, IKWData* record) {
  CKWComPtr<IKWData> item;
  if (!record || FAILED(GroupCommInfoToItemData(groupId, ItemType_Unknown, record, &item)) || !item) return nullptr;
  CKWComPtr<IKWData> original;
  if (SUCCEEDED(record->Clone(&original)) && original) item->SetData(ItemKey::OriginalData, original);
  return item;
}

}  // namespace

HRESULT CGroupLogic4Unknown::AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD) {
  CKWComPtr<IKWData> item = ItemFromRecord(dwGroupId, pRecord);
  CGroupDataCenter* store = GetGroupDataCenter();
  if (!item || !store) return E_FAIL;
  return store->AddItemToDc(ItemType_Unknown, item);
}

HRESULT CGroupLogic4Unknown::UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) {
  CKWComPtr<IKWData> stored = GroupLogicSteps::StoredItem(dwLocalId);
  if (!stored) return E_FAIL;
  CKWComPtr<IKWData> item = ItemFromRecord(stored->GetDWord(ItemKey::dwGroupId, 0), pRecord);
  if (!item) return E_FAIL;
  // Key by key, in the store's own tree: what the record does not carry (the local id) stays.
  for (size_t i = 0, n = item->GetCount(); i < n; ++i) {
    const std::string key = item->GetKeyAt(i);
    KWValue value;
    if (item->GetValue(key.c_str(), &value)) stored->SetValue(key.c_str(), value);
  }
  return S_OK;
}
