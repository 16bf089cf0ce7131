/*
 * Pages a list of items from a data provider into the rows of an inner list logic. Window events
 * change the folder, category or keyword and start a local or server load, whose result returns
 * through one of two callbacks. ShowNext then takes ids from the provider, gets their data from
 * the outer object and adds them as rows. Items that are added or removed one by one go to the
 * provider's queue or to the rows, depending on where they sort against the bottom row. The filter
 * of the last local load is remembered, so that late results can be dropped and items held back
 * until the first page arrives.
 */
#include "window/list/KWNBListViewLogic.h"

#include <algorithm>
#include <vector>

#include "core/base/KWCoreLog.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/reports/DataReport.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "window/list/ListCtrlEvents.h"
#include "window/providers/CollectOrderRecord.h"

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubArray;

// As folderId_ this stands for the view over all folders, where a move between folders takes no
// row away.
constexpr DWORD kAllFolders = 0xFFFFFFFFu;
// LoadSrv's page size that leaves the size to the manager.
constexpr DWORD kManagerPageSize = 0xFFFFFFFFu;
constexpr DWORD kApplyFilterOnCategory = 1;

size_t CountOf(IKWArray* array) { return array ? array->GetCount() : 0; }

}  // namespace

// Two load callbacks exist so that a result lands in the handler for the kind of load that asked
// for it, plain or keyword search; the two kinds fire different window events when done.
CKWNBListViewLogic::CKWNBListViewLogic() {
  KWCreateDelegate(defaultCallback_, this);
  ConnectHandlerSlot<0>(defaultCallback_, &CKWNBListViewLogic::OnLoadSrvDefault);
  ConnectHandlerSlot<1>(defaultCallback_, &CKWNBListViewLogic::OnLoadLocalDefault);
  KWCreateDelegate(searchCallback_, this);
  ConnectHandlerSlot<0>(searchCallback_, &CKWNBListViewLogic::OnLoadSrvSearch);
  ConnectHandlerSlot<1>(searchCallback_, &CKWNBListViewLogic::OnLoadLocalSearch);
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWNBListViewLogic::OnSearchTimer);
  CreateSafeDelegate(filterSink_, this);
  ConnectSafeHandler(filterSink_, &CKWNBListViewLogic::OnFilterSink);
}

CKWNBListViewLogic::~CKWNBListViewLogic() {
  // The provider may outlive this object in someone else's hands: its callbacks go quiet first.
  provider_ = nullptr;
  ReleaseDelegate(defaultCallback_);
  ReleaseDelegate(searchCallback_);
  // The timer entry is erased by its delegate, so this has to come before the delegate is
  // released.
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerSearchPending);
  ReleaseDelegate(timer_);
  DisconnectSafeHandler(filterSink_);
  ReleaseDelegate(filterSink_);
}

// ---- neighbours ----

CKWComPtr<IKWListViewLogic> CKWNBListViewLogic::OuterList() {
  // Gives null when there is no outer object or it lacks the interface, so callers test the
  // result. Going through the outer object lets its own versions of GetItemsData and the notices
  // take effect.
  CKWComPtr<IUnknown> outer;
  CKWComPtr<IKWListViewLogic> list;
  if (SUCCEEDED(GetOuter(&outer)) && outer)
    outer->QueryInterface(KW_IID(IKWListViewLogic), reinterpret_cast<void**>(&list));
  return list;
}

CKWComPtr<IKWListDataLoader> CKWNBListViewLogic::OuterLoader() {
  CKWComPtr<IUnknown> outer;
  CKWComPtr<IKWListDataLoader> loader;
  if (SUCCEEDED(GetOuter(&outer)) && outer)
    outer->QueryInterface(KW_IID(IKWListDataLoader), reinterpret_cast<void**>(&loader));
  return loader;
}

CKWComPtr<IKWCollectionListView> CKWNBListViewLogic::ListControl() {
  CKWComPtr<IPWFrame> frame;
  CKWComPtr<IKWCollectionListView> list;
  if (SUCCEEDED(GetEntity(&frame)) && frame)
    frame->QueryInterface(KW_IID(IKWCollectionListView), reinterpret_cast<void**>(&list));
  return list;
}

CKWComPtr<IKWDataLoader> CKWNBListViewLogic::ProviderLoader() {
  CKWComPtr<IKWDataLoader> loader;
  if (provider_) provider_->QueryInterface(KW_IID(IKWDataLoader), reinterpret_cast<void**>(&loader));
  return loader;
}

CKWComPtr<IKWDataFilterChain> CKWNBListViewLogic::ProviderChain() {
  CKWComPtr<IKWDataFilterChain> chain;
  if (provider_) provider_->QueryInterface(KW_IID(IKWDataFilterChain), reinterpret_cast<void**>(&chain));
  return chain;
}

// The callback is chosen when a load starts. The keyword may change before the result arrives,
// which is why OnLoadLocalDone compares the filter again.
IKWDataLoadCallback* CKWNBListViewLogic::CurrentCallback() const {
  return keyword_.IsEmpty() ? defaultCallback_.get() : searchCallback_.get();
}

DWORD CKWNBListViewLogic::Queued() {
  DWORD total = 0;
  if (provider_) provider_->GetTotal(&total);
  return total;
}

bool CKWNBListViewLogic::IsShown(DWORD dwId) {
  BOOL shown = FALSE;
  ContainsItem(dwId, &shown);
  return shown != FALSE;
}

bool CKWNBListViewLogic::HasRows() {
  BOOL has = FALSE;
  GetFirstId(nullptr, &has);
  return has != FALSE;
}

// Null when there are no rows, no outer object or no data for the last id. AddItem and AddItems
// then have nothing to compare with and show new items directly.
CKWComPtr<IKWData> CKWNBListViewLogic::BottomRowData() {
  DWORD last = 0;
  BOOL has = FALSE;
  GetLastId(&last, &has);
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  CKWComPtr<IKWData> data;
  if (has && outer && FAILED(outer->GetItemData(last, &data))) data = nullptr;
  return data;
}

// Callers read emptyBefore before they add rows; afterwards HasRows would hide that the list had
// been empty. A null array still sends the notice, without itemDataList.
void CKWNBListViewLogic::NotifyAdded(IKWArray* items, bool emptyBefore) {
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  CKWComPtr<IKWData> added = NewTree();
  if (!outer || !added) return;
  if (items) added->SetArray("itemDataList", items);
  added->SetBool("bEmptyBeforeAdd", emptyBefore);
  outer->OnItemsAdded(added);
}

void CKWNBListViewLogic::SetFooter(DWORD state) {
  if (CKWComPtr<IKWCollectionListView> list = ListControl()) list->SetFooterState(state);
}

void CKWNBListViewLogic::Fire(DWORD eventId, IKWData* data) {
  CKWComPtr<IPWFrame> frame;
  if (FAILED(GetEntity(&frame)) || !frame) return;
  DWORD hwnd = 0;
  frame->GetHWND(&hwnd);
  CKWEventCenter::GetInstance()->Fire(hwnd, eventId, 0, u"", data);
}

// ---- paging ----

HRESULT CKWNBListViewLogic::ShowNext(DWORD dwCount) {
  // Moves up to dwCount ids from the provider's queue into rows. The result does not tell whether
  // rows were added: S_OK means that the queue ran low and the next local page was requested,
  // E_FAIL that no further local load was asked for. OnMoreRequest relies on this to set the
  // footer.
  CKWComPtr<IKWArray> ids;
  if (provider_) provider_->FetchData(dwCount, &ids);
  const bool emptyBefore = !HasRows();
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  CKWComPtr<IKWArray> items;
  if (outer && ids && FAILED(outer->GetItemsData(ids, &items))) items = nullptr;
  if (Inner()) Inner()->AddItems(items);
  NotifyAdded(items, emptyBefore);
  if (Queued() < kRowPage && !noMore_) {
    if (CKWComPtr<IKWListDataLoader> loader = OuterLoader()) loader->LoadLocalNext();
    return S_OK;
  }
  return E_FAIL;
}

// An item that fails the filter is refused with E_FAIL. One that passes is queued while the first
// local page is outstanding or when it does not sort before the bottom row; otherwise it becomes a
// row at once and the outer object is told.
HRESULT CKWNBListViewLogic::AddItem(DWORD dwId, IKWData* pItem) {
  if (CKWComPtr<IKWDataFilterChain> chain = ProviderChain())
    if (FAILED(chain->MatchAll(pItem, filterSink_))) return E_FAIL;
  // A shown item keeps its row: queued as well, a later removal would take only the queued copy.
  if (IsShown(dwId)) return S_OK;
  const bool emptyBefore = !HasRows();
  if (firstPagePending_ && provider_) {
    provider_->InsertId(dwId, pItem);
    return S_OK;
  }
  if (!emptyBefore && provider_) {
    CKWComPtr<IKWData> bottom = BottomRowData();
    // Queued items may belong between the bottom row and this one, so an item that sorts level
    // with or after the bottom row waits in the queue, and paging brings it up in its turn.
    if (bottom && !CollectOrderBefore(MakeCollectOrderRecord(pItem), MakeCollectOrderRecord(bottom))) {
      provider_->InsertId(dwId, pItem);
      return S_OK;
    }
  }
  if (Inner()) Inner()->AddItem(dwId, pItem);
  CKWComPtr<IKWArray> added = NewArray();
  if (added && pItem) added->AddData(pItem);
  NotifyAdded(added, emptyBefore);
  return S_OK;
}

HRESULT CKWNBListViewLogic::AddItems(IKWArray* pItems) {
  CKWComPtr<IKWArray> filtered;
  if (CKWComPtr<IKWDataFilterChain> chain = ProviderChain()) {
    if (pItems) chain->FilterAll(pItems, &filtered, 0);
  } else {
    filtered = pItems;
  }
  if (CountOf(filtered) == 0) return E_FAIL;
  const bool emptyBefore = !HasRows();
  // Read once for the whole batch, which is valid because no row is added until the loop has
  // sorted the items into shown and queued.
  CKWComPtr<IKWData> bottom = emptyBefore ? nullptr : BottomRowData();
  const CollectOrderRecord bottomRecord = MakeCollectOrderRecord(bottom);
  CKWComPtr<IKWArray> shown = NewArray();
  if (!shown) return E_OUTOFMEMORY;
  for (size_t i = 0, n = filtered->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (FAILED(filtered->GetData(i, &item)) || !item) continue;
    if (IsShown(item->GetDWord(ItemKey::dwId, 0))) continue;
    // The else branch needs a provider. It has one: with firstPagePending_ false, a null provider_
    // takes the first branch, and LoadLocal raises that flag only after it has found a provider's
    // loader, while SetDataProvider clears it.
    if (!firstPagePending_ && (!bottom || !provider_ || CollectOrderBefore(MakeCollectOrderRecord(item), bottomRecord)))
      shown->AddData(item);
    else
      provider_->InsertId(item->GetDWord(ItemKey::dwId, 0), item);
  }
  if (Inner()) Inner()->AddItems(shown);
  NotifyAdded(filtered, emptyBefore);
  const DWORD n = static_cast<DWORD>(shown->GetCount());
  // A short batch is filled up to one page: 5 shown items ask for kRowPage - 5 more. A batch of a
  // page or more asks for as many again from the queue.
  if (n > 0) ShowNext(n < kRowPage ? kRowPage - n : n);
  return S_OK;
}

// The queue is tried first, because an id found there has no row and nothing on screen changes.
// After a row is removed, ShowNext(1) fills the freed place.
HRESULT CKWNBListViewLogic::RemoveItem(DWORD dwId) {
  if (provider_ && SUCCEEDED(provider_->RemoveId(dwId))) return S_OK;
  if (Inner()) Inner()->RemoveItem(dwId);
  if (CKWComPtr<IKWListViewLogic> outer = OuterList()) outer->OnItemsRemoved(0);
  ShowNext(1);
  return S_OK;
}

// Works on the caller's array: the ids found in the queue are taken out of it, and what is left
// goes to the inner list as rows.
HRESULT CKWNBListViewLogic::RemoveItems(IKWArray* pIds) {
  if (!pIds) return S_OK;
  // The index stays put after a removal because the next id moves into the slot. With ids 7, 8, 9
  // and 8 queued, removing index 1 puts 9 there, and it is looked at next.
  for (size_t i = 0; i < pIds->GetCount();) {
    if (provider_ && SUCCEEDED(provider_->RemoveId(pIds->GetDWord(i))))
      pIds->RemoveAt(i);
    else
      ++i;
  }
  if (pIds->GetCount() > 0 && Inner()) Inner()->RemoveItems(pIds);
  const DWORD removed = static_cast<DWORD>(pIds->GetCount());
  if (CKWComPtr<IKWListViewLogic> outer = OuterList()) outer->OnItemsRemoved(0);
  if (removed > 0) ShowNext(std::min(removed, kRowPage));
  return S_OK;
}

// ---- state ----

HRESULT CKWNBListViewLogic::ResetLoadState() {
  // firstPagePending_ and the requested filter are left alone, since they describe a load that may
  // still be running.
  loadPending_ = false;
  noMore_ = false;
  return S_OK;
}

HRESULT CKWNBListViewLogic::SetDataProvider(IKWDataProvider* pProvider) {
  provider_ = pProvider;
  // A new provider has no filter yet: its first load is a new one.
  loadRequested_ = false;
  firstPagePending_ = false;
  return S_OK;
}

// The caller receives its own reference and has to release it. On failure the output is not
// written.
HRESULT CKWNBListViewLogic::GetDataProvider(IKWDataProvider** ppProvider) {
  if (!ppProvider || !provider_) return E_FAIL;
  *ppProvider = CKWComPtr<IKWDataProvider>(provider_).Detach();
  return S_OK;
}

// Stores the keyword without loading; the next LoadLocal, LoadSrv or ApplyFilter uses it. A search
// event with the same keyword is then refused by HandStartSearch as no change.
HRESULT CKWNBListViewLogic::SetKeyword(const char16_t* pszKeyword) {
  keyword_ = CKWStringW(pszKeyword ? pszKeyword : u"");
  return S_OK;
}

HRESULT CKWNBListViewLogic::GetKeyword(CKWStringW* pstrKeyword) {
  if (!pstrKeyword) return E_FAIL;
  *pstrKeyword = keyword_;
  return S_OK;
}

HRESULT CKWNBListViewLogic::SetFolderId(DWORD dwFolderId) {
  folderId_ = dwFolderId;
  return S_OK;
}

HRESULT CKWNBListViewLogic::GetFolderId(DWORD* pdwFolderId) {
  if (!pdwFolderId) return E_FAIL;
  *pdwFolderId = folderId_;
  return S_OK;
}

HRESULT CKWNBListViewLogic::SetCategory(DWORD dwCategory) {
  category_ = dwCategory;
  return S_OK;
}

HRESULT CKWNBListViewLogic::GetCategory(DWORD* pdwCategory) {
  if (!pdwCategory) return E_FAIL;
  *pdwCategory = category_;
  return S_OK;
}

// ---- loading ----

HRESULT CKWNBListViewLogic::LoadSrv(BOOL bAsc, DWORD dwSize) {
  CKWComPtr<IKWDataLoader> loader = ProviderLoader();
  if (!loader) return E_FAIL;
  return loader->LoadSrv(folderId_, category_, keyword_.c_str(), CurrentCallback(), bAsc, dwSize);
}

HRESULT CKWNBListViewLogic::LoadLocal() {
  CKWComPtr<IKWDataLoader> loader = ProviderLoader();
  if (!loader) return E_FAIL;
  const HRESULT hr = loader->LoadLocal(folderId_, category_, keyword_.c_str(), CurrentCallback());
  // The provider starts a load only for a filter other than its last one, or when its last
  // load for this one failed.
  const bool inFlight = loadRequested_ && !requestFailed_ && requestedFolder_ == folderId_ &&
                        requestedCategory_ == category_ && requestedKeyword_ == keyword_;
  // A repeated request for the same filter keeps the flags of the first one, so firstPagePending_
  // is not raised again after its page has already arrived.
  if (!inFlight) {
    // The provider takes the filter even when the store refuses the load.
    requestedFolder_ = folderId_;
    requestedCategory_ = category_;
    requestedKeyword_ = keyword_;
    loadRequested_ = true;
    requestFailed_ = FAILED(hr);
    // After a failed start no page will come, so new items must not be held back for it.
    firstPagePending_ = SUCCEEDED(hr);
  }
  return hr;
}

HRESULT CKWNBListViewLogic::ApplyFilter(DWORD dwFlag) {
  CKWComPtr<IKWDataLoader> loader = ProviderLoader();
  if (!loader) return E_FAIL;
  // The provider takes another filter than that of the last load without loading it: that load
  // no longer stands, and its pages are dropped.
  if (requestedFolder_ != folderId_ || requestedCategory_ != category_ || requestedKeyword_ != keyword_) {
    loadRequested_ = false;
    firstPagePending_ = false;
  }
  return loader->SetFilter(folderId_, category_, keyword_.c_str(), dwFlag);
}

// ---- window events ----

HRESULT CKWNBListViewLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  switch (eventId) {
    case kUiMoreButtonClicked:
    case kUiListScrolledToEnd:
      return OnMoreRequest(data);
    // An ascending load: OnLoadSrvDone puts its items straight into the list instead of paging
    // them from the queue.
    case kUiReloadList:
      return LoadSrv(TRUE, kManagerPageSize);
    case kUiCategoryChanged:
      return HandCategoryChange(data);
    case kUiMainWndCreated:
      if (CKWComPtr<IPWFrame> frame; SUCCEEDED(GetEntity(&frame)) && frame) frame->SetFocus();
      return S_OK;
    case kUiSearchKeyword:
      return HandStartSearch(data);
    case kUiFolderCreated:
      return HandFolderChange(data);
    case kUiItemsMoved:
      return OnMovements(data);
    case kUiMoveResult:
      return OnMoveSucceeded(data);
    default: {
      CKWComPtr<IKWEventHandler> inner;
      if (!Inner() || FAILED(Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&inner))))
        return E_FAIL;
      return inner->OnEvent(eventId, p2, p3, data);
    }
  }
}

HRESULT CKWNBListViewLogic::OnMoreRequest(IKWData* data) {
  if (!data || !provider_) return E_FAIL;
  CKWComPtr<IKWCollectionListView> list = ListControl();
  DWORD footer = kListFooterNone;
  if (list) list->GetFooterState(&footer);
  const bool descEnd = data->GetBool("bDescEnd");
  // The footer state is the guard against repeated requests. It leaves kListFooterMore before the
  // work starts, so further scroll events find the loading state and do nothing.
  if (footer == kListFooterMore) {
    SetFooter(kListFooterLoading);
    // The server is asked only when less than a page is queued, the local store has no more and
    // the data does not set bDescEnd. In the other cases the queue supplies the rows.
    const HRESULT hr = Queued() < kRowPage && noMore_ && !descEnd ? LoadSrv(FALSE, kServerPage) : ShowNext(kRowPage);
    // E_FAIL from ShowNext means that no load is under way whose result could replace the loading
    // footer, so it is reset here. It disappears when the queue is empty and bDescEnd is set;
    // otherwise the button returns.
    if (FAILED(hr)) SetFooter(Queued() == 0 && descEnd ? kListFooterNone : kListFooterMore);
  } else if (footer == kListFooterServerPanel) {
    SetFooter(kListFooterSearchingNet);
    LoadSrv(FALSE, kServerPage);
  }
  return S_OK;
}

HRESULT CKWNBListViewLogic::HandCategoryChange(IKWData* data) {
  const DWORD category = data ? data->GetDWord("dwSelCategory", 0) : 0;
  if (category == category_) return E_FAIL;
  category_ = category;
  ResetLoadState();
  Clear();
  LoadLocal();
  // Follows LoadLocal, which has recorded the new category as requested. ApplyFilter therefore
  // sees no difference and leaves firstPagePending_ as the load set it.
  ApplyFilter(kApplyFilterOnCategory);
  TROVARY_LOG(kLogProgress, u"CKWNBListViewLogic::HandCategoryChange!切换分类异步加载数据");
  CKWDataReport::GetInstance()->ReportSelectCategory(category);
  return S_OK;
}

HRESULT CKWNBListViewLogic::HandStartSearch(IKWData* data) {
  const CKWStringW keyword = data ? data->GetString("strKeyword") : CKWStringW();
  if (keyword == keyword_) return E_FAIL;
  keyword_ = keyword;
  LoadLocal();
  // While a search is pending, further keywords start their loads but neither clear the list nor
  // set the timer again. The flag is raised after ResetLoadState because that call clears it.
  if (!loadPending_) {
    ResetLoadState();
    Clear();
    loadPending_ = true;
    KWTimer::SetTimeout(kSearchPendingMs, timer_, kUiTimerSearchPending);
  }
  TROVARY_LOG(kLogProgress, u"CKWNBListViewLogic::HandStartSearch!搜索异步加载数据...");
  return S_OK;
}

// OnLoadLocalDone erases this timer when the matching result arrives, so the searching footer
// appears for loads slower than kSearchPendingMs.
HRESULT CKWNBListViewLogic::OnSearchTimer(DWORD timerId) {
  if (timerId != kUiTimerSearchPending) return S_OK;
  Clear();
  SetFooter(kListFooterSearching);
  Fire(kUiFolderReloadFinished, nullptr);
  return S_OK;
}

HRESULT CKWNBListViewLogic::HandFolderChange(IKWData* data) {
  const DWORD folder = data ? data->GetDWord("dwSrvFID", 0) : 0;
  if (folder == folderId_) return E_FAIL;
  folderId_ = folder;
  ResetLoadState();
  Clear();
  return S_OK;
}

HRESULT CKWNBListViewLogic::OnMovements(IKWData* data) {
  CKWComPtr<IPWFrame> frame;
  if (!data || FAILED(GetEntity(&frame)) || !frame) return E_FAIL;
  if (folderId_ == kAllFolders) return S_OK;
  CKWComPtr<IKWArray> movements = SubArray(data, "arrMovement");
  CKWComPtr<IKWArray> movedIn = NewArray();
  CKWComPtr<IKWArray> movedOut = NewArray();
  if (!movedIn || !movedOut) return E_OUTOFMEMORY;
  for (size_t i = 0, n = CountOf(movements); i < n; ++i) {
    CKWComPtr<IKWData> movement;
    if (FAILED(movements->GetData(i, &movement)) || !movement) continue;
    const DWORD id = movement->GetDWord("dwId", 0);
    // With folderId_ 5, an item moved to folder 5 is added, and a shown item moved to folder 9
    // loses its row.
    if (movement->GetDWord("dwFolderID", 0) == folderId_) {
      movedIn->AddDWord(id);
    } else {
      BOOL shown = FALSE;
      ContainsItem(id, &shown);
      if (shown) movedOut->AddDWord(id);
    }
  }
  CKWComPtr<IKWArray> inData;
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  if (outer && movedIn->GetCount() > 0 && FAILED(outer->GetItemsData(movedIn, &inData))) inData = nullptr;
  // Adding and removing share one update of the frame. No return may be placed between the two
  // calls, or the update would stay open.
  frame->BeginUpdate();
  if (inData) AddItems(inData);
  if (movedOut->GetCount() > 0) RemoveItems(movedOut);
  frame->EndUpdate();
  return S_OK;
}

HRESULT CKWNBListViewLogic::OnMoveSucceeded(IKWData* data) {
  CKWComPtr<IKWArray> ids = SubArray(data, "arrMoveSucItemIDs");
  // In a single folder the moved items leave the list. In the view over all folders they keep
  // their rows, which get the new data.
  if (folderId_ != kAllFolders) {
    if (ids) RemoveItems(ids);
    return S_OK;
  }
  CKWComPtr<IPWFrame> frame;
  if (!ids || FAILED(GetEntity(&frame)) || !frame) return S_OK;
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  CKWComPtr<IKWArray> items;
  if (!outer || FAILED(outer->GetItemsData(ids, &items)) || !items) return S_OK;
  frame->BeginUpdate();
  for (size_t i = 0, n = items->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(items->GetData(i, &item)) && item) UpdateItem(item->GetDWord(ItemKey::dwId, 0), item);
  }
  frame->EndUpdate();
  return S_OK;
}

// ---- load results ----

HRESULT CKWNBListViewLogic::OnLoadLocalDefault(int /*nCode*/, BOOL /*bReload*/, IKWData* pData) {
  TROVARY_LOG(kLogProgress, u"CKWNBListViewLogic::OnLoadLocalDefault!异步数据[Normal]加载完成...");
  return OnLoadLocalDone(false, pData);
}

// A result that no longer fits the current filter still returns S_OK here, whereas
// OnLoadLocalDefault passes the E_FAIL on.
HRESULT CKWNBListViewLogic::OnLoadLocalSearch(int /*nCode*/, BOOL /*bReload*/, IKWData* pData) {
  if (!pData) return S_OK;
  TROVARY_LOG(kLogProgress, u"CKWNBListViewLogic::OnLoadLocalSearch!异步数据[Search]加载完成...");
  OnLoadLocalDone(true, pData);
  return S_OK;
}

HRESULT CKWNBListViewLogic::OnLoadLocalDone(bool search, IKWData* pData) {
  if (!pData) return E_FAIL;
  const DWORD folder = pData->GetDWord("dwFolderID", 0);
  // The keyword search bit is masked out because category_ is compared without it.
  const DWORD bits = pData->GetDWord("dwBit", 0) & ~ItemFilter::kKeywordSearch;
  // A late result of an earlier filter is dropped before any state changes, so the pending flag
  // and the timer stay in force for the current load.
  if (folder != folderId_ || bits != category_ || pData->GetString("strKeyword") != keyword_) return E_FAIL;
  loadPending_ = false;
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerSearchPending);
  // Set before ShowNext, which reads it to decide whether to request another local page.
  noMore_ = pData->GetBool("bNoMore");
  const bool wasPending = firstPagePending_;
  firstPagePending_ = false;
  // What waited for the page is shown even when the page came without the reload mark.
  if (pData->GetBool("bReload") || (wasPending && !HasRows())) ShowNext(kRowPage);
  CKWComPtr<IKWData> done = NewTree();
  if (!done) return E_OUTOFMEMORY;
  done->SetBool("bNoItems", !HasRows());
  done->SetBool("bNoMore", noMore_);
  Fire(search ? kUiLocalSearchLoaded : kUiLocalListLoaded, done);
  return S_OK;
}

HRESULT CKWNBListViewLogic::OnLoadSrvDefault(int /*nCode*/, BOOL bAsc, IKWData* pData) {
  if (!pData) return S_OK;
  TROVARY_LOG(kLogProgress, bAsc ? u"CKWNBListViewLogic::OnLoadSrvDefault!从网络[Search][Asc]加载完成..."
                                 : u"CKWNBListViewLogic::OnLoadSrvDefault!从网络[Search][Des]加载完成...");
  return OnLoadSrvDone(false, bAsc, pData);
}

HRESULT CKWNBListViewLogic::OnLoadSrvSearch(int /*nCode*/, BOOL bAsc, IKWData* pData) {
  if (!pData) return S_OK;
  TROVARY_LOG(kLogProgress, bAsc ? u"CKWNBListViewLogic::OnLoadSrvSearch!从网络[Search][Asc]加载完成..."
                                 : u"CKWNBListViewLogic::OnLoadSrvSearch!从网络[Search][Des]加载完成...");
  return OnLoadSrvDone(true, bAsc, pData);
}

HRESULT CKWNBListViewLogic::OnLoadSrvDone(bool search, BOOL bAsc, IKWData* pData) {
  // A descending page is shown by way of the provider's queue, an ascending one carries its items
  // in the result and they go directly to the inner list. The server's bNoMore is passed on in the
  // event but not stored: noMore_ describes local loads alone.
  if (!bAsc) {
    ShowNext(kRowPage);
  } else {
    CKWComPtr<IKWArray> items = SubArray(pData, "arrLids");
    const bool emptyBefore = !HasRows();
    if (items && Inner()) Inner()->AddItems(items);
    NotifyAdded(items, emptyBefore);
  }
  CKWComPtr<IKWData> done = NewTree();
  if (!done) return E_OUTOFMEMORY;
  done->SetBool("bNoItems", !HasRows());
  done->SetBool("bNoMore", pData->GetBool("bNoMore"));
  done->SetBool("bAsc", bAsc != FALSE);
  Fire(search ? kUiServerSearchLoaded : kUiServerListLoaded, done);
  return S_OK;
}

// AddItem gives this sink to the filter chain's MatchAll; what the chain reports there is passed
// on to the outer object as a filter notice.
HRESULT CKWNBListViewLogic::OnFilterSink(int nCode, IKWData* pData) {
  if (!pData) return E_FAIL;
  CKWComPtr<IKWListViewLogic> outer = OuterList();
  if (!outer) return E_FAIL;
  return outer->OnFilterNotify(static_cast<DWORD>(nCode), pData);
}
