/*
 * Keeps the ids of one filtered list in a sorted queue and hands them out page by page. A load
 * request goes to the manager, whose answer comes back as an event through a delegate slot; the
 * handler checks that it belongs to the current filter, reads the items, merges them into the
 * queue and calls the stored callback. FetchData then takes ids from the front. The derived
 * classes add the manager, the scope key and the log texts. A server load needs the filter to be
 * set already, by SetFilter or LoadLocal.
 */
#include "window/providers/KWDataProvider.h"

#include <algorithm>

#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemTrees.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kArrLids[] = "arrLids";
constexpr char kDwFolderID[] = "dwFolderID";
constexpr char kDwGroupID[] = "dwGroupID";
constexpr char kDwBit[] = "dwBit";
constexpr char kStrKeyword[] = "strKeyword";
constexpr char kBReload[] = "bReload";
constexpr char kBAsc[] = "bAsc";

// The managers' success value of their load and list-update events.
constexpr int kManagerSuccess = 1;

// Any value but 1 counts as a failed load, 0 included.
int LoadCode(int nResult) { return nResult == kManagerSuccess ? kDataLoadSucceeded : kDataLoadFailed; }

size_t CountOf(IKWArray* array) { return array ? array->GetCount() : 0; }

}  // namespace

CKWDataProviderBase::~CKWDataProviderBase() = default;

// The derived destructors call this last, when their delegate is already disconnected and no event
// can reach the emptied members.
void CKWDataProviderBase::ReleaseAll() {
  localCallback_ = nullptr;
  srvCallback_ = nullptr;
  filters_.clear();
  keyword_.Empty();
  queue_.clear();
}

HRESULT CKWDataProviderBase::SetParam(IKWData* pParam) { return pParam ? S_OK : E_FAIL; }

HRESULT CKWDataProviderBase::GetTotal(DWORD* pdwTotal) {
  if (pdwTotal) *pdwTotal = static_cast<DWORD>(queue_.size());
  return S_OK;
}

HRESULT CKWDataProviderBase::RemoveId(DWORD dwId) {
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const CollectOrderRecord& r) { return r.dwId == dwId; });
  if (it == queue_.end()) return E_FAIL;
  queue_.erase(it);
  return S_OK;
}

HRESULT CKWDataProviderBase::InsertId(DWORD /*dwId*/, IKWData* pItem) {
  const CollectOrderRecord record = MakeCollectOrderRecord(pItem);
  // upper_bound needs a sorted queue and puts the record behind those with equal keys. The id
  // comes from the item tree, not from the first argument. Unlike Merge, this does not look for
  // the id in the queue, so a caller moving an item has to call RemoveId first.
  queue_.insert(std::upper_bound(queue_.begin(), queue_.end(), record, CollectOrderLess()), record);
  return S_OK;
}

HRESULT CKWDataProviderBase::FetchData(DWORD dwCount, IKWArray** ppIds) {
  if (dwCount == 0 || !ppIds) return E_FAIL;
  CKWComPtr<IKWArray> ids;
  if (FAILED(Util::Data::CreateKWArray(&ids)) || !ids) return E_OUTOFMEMORY;
  // The size is kept because the loop shrinks the queue, and the result below compares against the
  // full count.
  const size_t before = queue_.size();
  const size_t n = std::min<size_t>(dwCount, before);
  for (size_t i = 0; i < n; ++i) {
    ids->AddDWord(queue_.front().dwId);
    queue_.pop_front();
  }
  *ppIds = ids.Detach();
  TROVARY_LOG(kLogProgress, texts_.fetchData, static_cast<int>(queue_.size()));
  // A short page is handed out and still reported as E_FAIL: asking for 20 with 12 queued gives 12
  // ids and E_FAIL, with 20 queued 20 ids and S_OK. Callers have to read the array in both cases.
  return dwCount > before ? E_FAIL : S_OK;
}

HRESULT CKWDataProviderBase::AddFilter(IKWDataFilter* pFilter) {
  if (!pFilter) return E_FAIL;
  // Adding a filter twice keeps one entry. A new filter does not get the current condition here;
  // it gets one when TakeFilter next runs.
  for (const auto& f : filters_)
    if (f.get() == pFilter) return S_OK;
  filters_.emplace_back(pFilter);
  return S_OK;
}

HRESULT CKWDataProviderBase::RemoveFilter(IKWDataFilter* pFilter) {
  filters_.erase(std::remove_if(filters_.begin(), filters_.end(), [&](const auto& f) { return f.get() == pFilter; }),
                 filters_.end());
  return S_OK;
}

HRESULT CKWDataProviderBase::MatchAll(IKWData* pItem, IKWCallback* pSink) {
  if (!pItem) return E_FAIL;
  // The first refusal ends the test, so later filters neither see the item nor tell the sink about
  // it. With no filters every item passes.
  for (const auto& f : filters_)
    if (FAILED(f->Match(pItem, pSink))) return E_FAIL;
  return S_OK;
}

HRESULT CKWDataProviderBase::FilterAll(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) {
  if (!pIn || !ppOut) return E_FAIL;
  // Each filter works on what the one before it kept. Once one fails, the array stays null for the
  // rest of the chain, and the method still answers S_OK with the out-pointer untouched, so
  // callers have to test the pointer. With no filters the input array itself is handed out, with a
  // reference of its own.
  CKWComPtr<IKWArray> current(pIn);
  for (const auto& f : filters_) {
    CKWComPtr<IKWArray> next;
    if (!current || FAILED(f->Filter(current, &next, dwReserved))) next = nullptr;
    current = next;
  }
  if (current) *ppOut = current.Detach();
  return S_OK;
}

bool CKWDataProviderBase::SameFilter(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) const {
  // Where the folder is not compared, two requests that differ only in the folder count as the
  // same filter.
  if (ComparesFolder() && dwFolderId != folderId_) return false;
  return dwBit == bits_ && keyword == keyword_;
}

// The provider's own values are stored first, so they hold even when no condition tree can be
// made. One tree then serves the whole chain, as the filters here copy the values out of it; a
// filter without the condition interface is passed over.
void CKWDataProviderBase::TakeFilter(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) {
  folderId_ = dwFolderId;
  bits_ = dwBit;
  keyword_ = keyword;
  if (filters_.empty()) return;
  CKWComPtr<IKWData> condition;
  if (FAILED(Util::Data::CreateKWData(&condition)) || !condition) return;
  condition->SetString(kStrKeyword, keyword_.c_str());
  condition->SetDWord(kDwBit, bits_);
  WriteScope(condition);
  for (const auto& f : filters_) {
    CKWComPtr<IKWDataFilterCondition> reader;
    if (SUCCEEDED(f->QueryInterface(KW_IID(IKWDataFilterCondition), reinterpret_cast<void**>(&reader))) && reader)
      reader->ReadCondition(condition);
  }
}

// Ids whose item cannot be read are left out, so the result may be shorter than the input. Null
// ids give an empty array; null comes back only when no array can be made.
CKWComPtr<IKWArray> CKWDataProviderBase::ReadItems(IKWArray* ids) {
  CKWComPtr<IKWArray> items;
  if (FAILED(Util::Data::CreateKWArray(&items)) || !items) return nullptr;
  for (size_t i = 0, n = CountOf(ids); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(ManagerGetItem(ids->GetDWord(i), &item)) && item) items->AddData(item);
  }
  return items;
}

void CKWDataProviderBase::Merge(IKWArray* items) {
  const size_t n = CountOf(items);
  if (n == 0) return;
  for (size_t i = 0; i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (FAILED(items->GetData(i, &item)) || !item) continue;
    const CollectOrderRecord record = MakeCollectOrderRecord(item);
    // The search also covers records added earlier in this loop, so an id repeated in one batch is
    // queued once. With 7 and 5 queued, the items 5, 9, 9 add only 9. An id already queued keeps
    // its old record, even when the item's times have changed since.
    const bool queued =
        std::any_of(queue_.begin(), queue_.end(), [&](const CollectOrderRecord& r) { return r.dwId == record.dwId; });
    if (!queued) queue_.push_back(record);
  }
  // One sort after all additions restores the order that InsertId and FetchData rely on.
  std::sort(queue_.begin(), queue_.end(), CollectOrderLess());
}

bool CKWDataProviderBase::EventMatchesFilter(IKWData* pData) const {
  if (!pData) return false;
  // Requests go out with the keyword bit added, while the stored bits are the caller's, so the bit
  // is taken off before comparing: an event with 0x100 and the keyword bit matches a stored 0x100.
  // The caller's bits must not contain the keyword bit, or no event would match.
  return SameFilter(pData->GetDWord(kDwFolderID, 0), pData->GetDWord(kDwBit, 0) & ~ItemFilter::kKeywordSearch,
                    pData->GetString(kStrKeyword));
}

HRESULT CKWDataProviderBase::SetFilter(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword, BOOL bLoadDrafts) {
  const CKWStringW keyword(pszKeyword ? pszKeyword : u"");
  if (!SameFilter(dwFolderId, dwBit, keyword)) {
    // The list left the filter without a load: the queued ids were the old filter's, and a
    // later load of any filter is a new one.
    TakeFilter(dwFolderId, dwBit, keyword);
    queue_.clear();
    localLoadStands_ = false;
  }
  CKWComPtr<IKWArray> drafts;
  if (FAILED(Util::Data::CreateKWArray(&drafts)) || !drafts) return S_OK;
  // Drafts are collected on each call, also when the filter is unchanged; Merge skips those
  // already queued. They pass through the filters first because the collecting call is not told
  // the filter.
  CollectDraftItems(bLoadDrafts, drafts);
  CKWComPtr<IKWArray> kept;
  if (SUCCEEDED(FilterAll(drafts, &kept, 0)) && kept) Merge(kept);
  return S_OK;
}

HRESULT CKWDataProviderBase::LoadSrv(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword,
                                     IKWDataLoadCallback* pCallback, BOOL bAsc, DWORD dwSize) {
  if (!pCallback) return E_FAIL;
  const CKWStringW keyword(pszKeyword ? pszKeyword : u"");
  // The answer is merged into the current queue, so a request for another filter is refused rather
  // than mixed in.
  if (!SameFilter(dwFolderId, dwBit, keyword)) return E_FAIL;
  // The values are the same, but this hands the condition to filters added since the last time and
  // takes over a folder that SameFilter did not compare.
  TakeFilter(dwFolderId, dwBit, keyword);
  const HRESULT hr = ManagerSyncServer(bAsc, dwSize, dwFolderId, dwBit | ItemFilter::kKeywordSearch, keyword);
  // A refused request leaves the earlier callback in place.
  if (SUCCEEDED(hr)) {
    srvCallback_ = pCallback;
    LogLoadSrv(bAsc, dwSize);
  }
  return hr;
}

HRESULT CKWDataProviderBase::LoadLocal(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword,
                                       IKWDataLoadCallback* pCallback) {
  if (!pCallback) return E_FAIL;
  const CKWStringW keyword(pszKeyword ? pszKeyword : u"");
  // A load in flight for this filter stands; one the manager refused is asked for again.
  if (SameFilter(dwFolderId, dwBit, keyword) && localLoadStands_) return S_OK;
  TakeFilter(dwFolderId, dwBit, keyword);
  // Emptied before the request, so ids of the old filter cannot mix with the new ones; a refused
  // load leaves the queue empty.
  queue_.clear();
  const HRESULT hr = ManagerLoadData(dwFolderId, dwBit | ItemFilter::kKeywordSearch, keyword);
  // HandleLoadData leaves this flag set, so a repeated LoadLocal with the same filter returns S_OK
  // without a new request and without storing its callback. A change of filter through SetFilter
  // or a refused load clears it.
  localLoadStands_ = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) {
    localCallback_ = pCallback;
    LogLoadLocal();
  }
  return hr;
}

HRESULT CKWDataProviderBase::HandleLoadData(int nResult, IKWData* pData) {
  // The manager's events are not addressed to one provider, so answers to another filter's request
  // are turned away here.
  if (!EventMatchesFilter(pData)) return E_FAIL;
  CKWComPtr<IKWArray> lids = ItemTrees::SubArray(pData, kArrLids);
  // These ids skip the filter chain, unlike those in HandleUpdateList; the load request itself
  // carried the bits and the keyword.
  Merge(ReadItems(lids));
  TROVARY_LOG(kLogProgress, texts_.loadData, static_cast<int>(CountOf(lids)), static_cast<int>(queue_.size()));
  PrepareLocalPage(pData);
  if (localCallback_) {
    // The local reference keeps the callback alive if it starts a new load that replaces the
    // stored one.
    CKWComPtr<IKWDataLoadCallback> callback(localCallback_);
    callback->OnLoadLocal(LoadCode(nResult), pData->GetBool(kBReload) ? TRUE : FALSE, pData);
  }
  return S_OK;
}

HRESULT CKWDataProviderBase::HandleUpdateList(int nResult, IKWData* pData) {
  if (!EventMatchesFilter(pData)) return E_FAIL;
  const BOOL asc = pData->GetBool(kBAsc) ? TRUE : FALSE;
  // Other listeners read the event's ids after this one: the consumer gets a copy with the
  // items in their place.
  CKWComPtr<IKWData> handed(pData);
  CKWComPtr<IKWArray> lids = ItemTrees::SubArray(pData, kArrLids);
  if (CountOf(lids) > 0) {
    CKWComPtr<IKWArray> read = ReadItems(lids);
    CKWComPtr<IKWArray> kept;
    if (read) FilterAll(read, &kept, 0);
    // Ascending results do not enter the queue: the consumer gets the kept items directly in the
    // event's copy. Descending ones are merged, and the consumer fetches them from the queue.
    if (asc) {
      CKWComPtr<IKWData> copy;
      if (SUCCEEDED(pData->Clone(&copy)) && copy) {
        // With nothing kept the key is removed, so the consumer does not take the raw ids for
        // items.
        if (CountOf(kept) > 0)
          copy->SetArray(kArrLids, kept);
        else
          copy->Remove(kArrLids);
        handed = copy;
      }
      TROVARY_LOG(kLogProgress, texts_.updateAsc, static_cast<int>(CountOf(kept)));
    } else {
      Merge(kept);
      TROVARY_LOG(kLogProgress, texts_.updateDes, static_cast<int>(CountOf(kept)), static_cast<int>(queue_.size()));
    }
  }
  // The consumer is called even when the event brought no ids, so it also learns of an empty or
  // failed answer.
  if (srvCallback_) {
    CKWComPtr<IKWDataLoadCallback> callback(srvCallback_);
    callback->OnLoadSrv(LoadCode(nResult), asc, handed);
  }
  return S_OK;
}

// The personal collection's profile.

namespace {
// The number of %d in each text has to fit the arguments of its log call: one, two, one and two,
// in this order.
constexpr KWDataProviderTexts kCollectTexts = {
    u"CKWCollectDataProvider::FetchData!remains = %d",
    u"CKWCollectDataProvider::OnLoadDataEvt!loadNum=%d, totalNum=%d",
    u"CKWCollectDataProvider::OnUpdateListEvt!Asc, loadNum=%d",
    u"CKWCollectDataProvider::OnUpdateListEvt!Des, loadNum=%d, totalNum=%d",
};
constexpr KWDataProviderTexts kGroupTexts = {
    u"CKWGroupDataProvider::FetchData!remains = %d",
    u"CKWGroupDataProvider::OnLoadDataEvt!loadNum=%d, totalNum=%d",
    u"CKWGroupDataProvider::OnUpdateListEvt!Asc, loadNum=%d",
    u"CKWGroupDataProvider::OnUpdateListEvt!Des, loadNum=%d, totalNum=%d",
};
// The delegates' slots of the two events.
constexpr size_t kTrovaryUpdateListSlot = 12;
constexpr size_t kTrovaryLoadDataSlot = 13;
constexpr size_t kGroupUpdateListSlot = 4;
constexpr size_t kGroupLoadDataSlot = 5;
}  // namespace

CKWCollectDataProvider::CKWCollectDataProvider() : CKWDataProviderBase(kCollectTexts) {
  // The handlers are connected before the delegate is registered, so the first event already finds
  // them.
  CreateDelegate27(events_, this);
  // Both handlers take the same parameters, so swapped slot numbers need not show up at compile
  // time; they would send load answers to the update handler.
  ConnectHandlerSlot<kTrovaryLoadDataSlot>(events_, &CKWCollectDataProvider::OnLoadDataEvt);
  ConnectHandlerSlot<kTrovaryUpdateListSlot>(events_, &CKWCollectDataProvider::OnUpdateListEvt);
  if (events_) CoreRegisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(events_.get()));
}

CKWCollectDataProvider::~CKWCollectDataProvider() {
  // Disconnecting comes first, so an event that arrives during the unregistering no longer reaches
  // this half-destroyed object.
  DisconnectHandlers27(events_);
  if (events_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(events_.get()));
  ReleaseDelegate(events_);
  ReleaseAll();
}

HRESULT CKWCollectDataProvider::OnLoadDataEvt(int nResult, IKWData* pData) {
  return HandleLoadData(nResult, pData);
}

HRESULT CKWCollectDataProvider::OnUpdateListEvt(int nResult, IKWData* pData) {
  return HandleUpdateList(nResult, pData);
}

HRESULT CKWCollectDataProvider::ManagerLoadData(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->LoadData(dwFolderId, dwBit, keyword);
}

HRESULT CKWCollectDataProvider::ManagerSyncServer(BOOL bAsc, DWORD dwSize, DWORD dwFolderId, DWORD dwBit,
                                                  const CKWStringW& keyword) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->SyncServerData(bAsc, dwSize, MakeSyncQuery(dwFolderId, dwBit), keyword);
}

HRESULT CKWCollectDataProvider::ManagerGetItem(DWORD dwId, IKWData** ppItem) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->GetItem(dwId, ppItem);
}

void CKWCollectDataProvider::CollectDraftItems(BOOL bLoadDrafts, IKWArray* pItems) {
  CKWComPtr<ITrovaryMgr> mgr;
  // Without a manager or a list of drafts the array stays as it was, and SetFilter has nothing to
  // merge.
  if (!GetTrovaryMgr(&mgr) || !mgr) return;
  CKWComPtr<IKWArray> lids;
  if (FAILED(mgr->GetDraftLids(&lids, bLoadDrafts)) || !lids) return;
  for (size_t i = 0, n = lids->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(mgr->GetItem(lids->GetDWord(i), &item)) && item) pItems->AddData(item);
  }
}

// The key has to be the one the chain's filters were built with: a group filter reads dwGroupID
// and would find 0 in this condition.
void CKWCollectDataProvider::WriteScope(IKWData* pCondition) const { pCondition->SetDWord(kDwFolderID, FolderId()); }

void CKWCollectDataProvider::LogLoadLocal() const {
  TROVARY_LOG(kLogProgress, u"CKWCollectDataProvider::LoadLocal!FirstLoadAsync");
}

void CKWCollectDataProvider::LogLoadSrv(BOOL bAsc, DWORD dwSize) const {
  TROVARY_LOG(kLogProgress, u"CKWCollectDataProvider::LoadSrv!bAsc=%d, dwSize=%d", bAsc, static_cast<int>(dwSize));
}

// One chat group's profile.

CKWGroupDataProvider::CKWGroupDataProvider() : CKWDataProviderBase(kGroupTexts) {
  CreateDelegate7(events_, this);
  ConnectHandlerSlot<kGroupLoadDataSlot>(events_, &CKWGroupDataProvider::OnLoadDataEvt);
  ConnectHandlerSlot<kGroupUpdateListSlot>(events_, &CKWGroupDataProvider::OnUpdateListEvt);
  if (events_)
    CoreRegisterExtension(KW_IID(IGroupCollectionEvents), static_cast<IGroupCollectionEvents*>(events_.get()));
}

CKWGroupDataProvider::~CKWGroupDataProvider() {
  DisconnectHandlers(events_);
  if (events_)
    CoreUnregisterExtension(KW_IID(IGroupCollectionEvents), static_cast<IGroupCollectionEvents*>(events_.get()));
  ReleaseDelegate(events_);
  ReleaseAll();
}

HRESULT CKWGroupDataProvider::SetParam(IKWData* pParam) {
  if (!pParam) return E_FAIL;
  // Has to be set before the first load, since requests, events and the filter condition all use
  // it; a missing key gives 0.
  groupId_ = pParam->GetDWord(kDwGroupID, 0);
  return S_OK;
}

HRESULT CKWGroupDataProvider::OnLoadDataEvt(DWORD dwGroupId, int nResult, IKWData* pData) {
  // The filter comparison does not look at the group, so another group's event with the same bits
  // and keyword has to be stopped here.
  if (dwGroupId != groupId_) return E_FAIL;
  return HandleLoadData(nResult, pData);
}

HRESULT CKWGroupDataProvider::OnUpdateListEvt(DWORD dwGroupId, int nResult, IKWData* pData) {
  if (dwGroupId != groupId_) return E_FAIL;
  return HandleUpdateList(nResult, pData);
}

// The group takes the folder's place in the request, so the folder is dropped here.
HRESULT CKWGroupDataProvider::ManagerLoadData(DWORD /*dwFolderId*/, DWORD dwBit, const CKWStringW& keyword) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->LoadData(groupId_, dwBit, keyword.c_str());
}

HRESULT CKWGroupDataProvider::ManagerSyncServer(BOOL bAsc, DWORD dwSize, DWORD /*dwFolderId*/, DWORD dwBit,
                                                const CKWStringW& keyword) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->SyncServerData(groupId_, bAsc, dwSize, dwBit, keyword.c_str());
}

HRESULT CKWGroupDataProvider::ManagerGetItem(DWORD dwId, IKWData** ppItem) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->GetItem(dwId, ppItem);
}

void CKWGroupDataProvider::WriteScope(IKWData* pCondition) const { pCondition->SetDWord(kDwGroupID, groupId_); }

void CKWGroupDataProvider::LogLoadLocal() const {
  TROVARY_LOG(kLogProgress, u"CKWGroupDataProvider::LoadLocal!FirstLoadAsync, dwGroupID=%d", static_cast<int>(groupId_));
}

void CKWGroupDataProvider::LogLoadSrv(BOOL bAsc, DWORD dwSize) const {
  TROVARY_LOG(kLogProgress, u"CKWGroupDataProvider::LoadSrv!dwGroupID=%d, bAsc=%d, dwSize=%d", static_cast<int>(groupId_),
              bAsc, static_cast<int>(dwSize));
}

// The group request carried no folder, so the one the list asked with is written into the page
// before the callback sees it.
void CKWGroupDataProvider::PrepareLocalPage(IKWData* pData) const { pData->SetDWord(kDwFolderID, FolderId()); }

HRESULT CreateDataProvider(DWORD dwKind, IKWDataProvider** ppProvider) {
  if (!ppProvider) return E_FAIL;
  switch (dwKind) {
    case kDataProviderPersonal:
      return KWCreateModuleObject<CKWCollectDataProvider>(KW_IID(IKWDataProvider), reinterpret_cast<void**>(ppProvider));
    case kDataProviderGroup:
      return KWCreateModuleObject<CKWGroupDataProvider>(KW_IID(IKWDataProvider), reinterpret_cast<void**>(ppProvider));
    // An unknown kind succeeds without an object, so the pointer has to be tested too.
    default:
      return S_OK;
  }
}
