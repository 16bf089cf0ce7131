/*
 * Wraps an inner list logic and splits the work in two. Most loading calls and events go to the
 * inner object, which is queried for the needed interface on each call, while item callbacks are
 * logged in public fields and item data comes from the lookup function. That lookup has to be set
 * before items are asked for.
 */
#include "testing/module/RecordingListLogic.h"

CKWRecordingListLogic::~CKWRecordingListLogic() = default;

HRESULT CKWRecordingListLogic::OnItemsAdded(IKWData* pData) {
  Added entry;
  CKWComPtr<IKWArray> items;
  // A null pData or a missing array still produces an entry with no ids, so the size of added
  // equals the number of calls.
  if (pData && SUCCEEDED(pData->GetArray("itemDataList", &items)) && items) {
    for (size_t i = 0; i < items->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      // Elements that yield no tree are skipped, so ids can be shorter than the array.
      if (SUCCEEDED(items->GetData(i, &item)) && item) entry.ids.push_back(item->GetDWord("dwId"));
    }
  }
  entry.emptyBefore = pData && pData->GetBool("bEmptyBeforeAdd");
  added.push_back(entry);
  return S_OK;
}

HRESULT CKWRecordingListLogic::OnItemsRemoved(DWORD) {
  ++removedCalls;
  return S_OK;
}

HRESULT CKWRecordingListLogic::GetItemData(DWORD dwId, IKWData** ppItem) {
  if (!ppItem || !lookup_) return E_FAIL;
  CKWComPtr<IKWData> item = lookup_(dwId);
  if (!item) return E_FAIL;
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CKWRecordingListLogic::GetItemsData(IKWArray* pIds, IKWArray** ppItems) {
  if (!pIds || !ppItems || !lookup_) return E_FAIL;
  CKWComPtr<IKWArray> items;
  if (FAILED(Util::Data::CreateKWArray(&items)) || !items) return E_OUTOFMEMORY;
  // Unknown ids are left out without an error: ids 1, 2, 3 with 2 unknown give two trees, so
  // positions need not match pIds.
  for (size_t i = 0; i < pIds->GetCount(); ++i)
    if (CKWComPtr<IKWData> item = lookup_(pIds->GetDWord(i))) items->AddData(item);
  *ppItems = items.Detach();
  return S_OK;
}

HRESULT CKWRecordingListLogic::OnFilterNotify(DWORD dwCode, IKWData* pData) {
  filterNotices.emplace_back(dwCode, pData);
  return S_OK;
}

CKWComPtr<IKWListDataLoader> CKWRecordingListLogic::InnerLoader() const {
  CKWComPtr<IKWListDataLoader> loader;
  // If the query fails the pointer stays null, which the forwarding methods turn into E_FAIL.
  if (Inner()) Inner()->QueryInterface(KW_IID(IKWListDataLoader), reinterpret_cast<void**>(&loader));
  return loader;
}

HRESULT CKWRecordingListLogic::LoadSrv(BOOL bAsc, DWORD dwSize) {
  CKWComPtr<IKWListDataLoader> inner = InnerLoader();
  return inner ? inner->LoadSrv(bAsc, dwSize) : E_FAIL;
}
HRESULT CKWRecordingListLogic::LoadLocal() {
  CKWComPtr<IKWListDataLoader> inner = InnerLoader();
  return inner ? inner->LoadLocal() : E_FAIL;
}
HRESULT CKWRecordingListLogic::LoadLocalNext() {
  // Counted before the hook runs, so a hook that reads the counter sees its own call included.
  // Nothing reaches the inner loader.
  ++loadLocalNextCalls;
  return loadNext_ ? loadNext_() : S_OK;
}
HRESULT CKWRecordingListLogic::ApplyFilter(DWORD dwFlag) {
  CKWComPtr<IKWListDataLoader> inner = InnerLoader();
  return inner ? inner->ApplyFilter(dwFlag) : E_FAIL;
}
HRESULT CKWRecordingListLogic::ShowNext(DWORD dwCount) {
  CKWComPtr<IKWListDataLoader> inner = InnerLoader();
  return inner ? inner->ShowNext(dwCount) : E_FAIL;
}

HRESULT CKWRecordingListLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  CKWComPtr<IKWEventHandler> inner;
  if (!Inner() || FAILED(Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&inner))))
    return E_FAIL;
  return inner->OnEvent(eventId, p2, p3, data);
}
