#include "logic/Logic4Unknown.h"

#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/protocol/ServerRecordMap.h"

namespace {

// The item of a record of an unknown kind: the common fields and the record itself.
CKWComPtr<IKWData> ItemFromRecord(IKWData* record) {
  CKWComPtr<IKWData> item;
  if (!record || FAILED(CommInfoToItemData(0, record, &item)) || !item) return nullptr;
  CKWComPtr<IKWData> original;
  if (SUCCEEDED(record->Clone(&original)) && original) item->SetData(ItemKey::OriginalData, original);
  return item;
}

}  // namespace

HRESULT CLogic4Unknown::AddFromServer(IKWData* pServerRecord, DWORD) {
  CKWComPtr<IKWData> item = ItemFromRecord(pServerRecord);
  if (item) GetCollectDataCenter()->AddItemToDc(0, item, FALSE);
  return S_OK;
}

HRESULT CLogic4Unknown::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  CKWComPtr<IKWData> item = ItemFromRecord(pServerRecord);
  CKWComPtr<IKWData> stored;
  if (!item || FAILED(GetCollectDataCenter()->GetItemData(dwLocalId, &stored)) || !stored) return S_OK;
  // Key by key: what the record does not carry (the local id, drafts) stays.
  for (size_t i = 0, n = item->GetCount(); i < n; ++i) {
    const std::string key = item->GetKeyAt(i);
    KWValue value;
    if (item->GetValue(key.c_str(), &value)) stored->SetValue(key.c_str(), value);
  }
  return S_OK;
}
