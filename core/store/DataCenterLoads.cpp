// List queries and page loads of the personal store, the loads of drafts and unsynced items, and
// the lists of items to synchronise.
//
// The window's list is read in pages on the logic loop: the rows of one page are read in list
// order (drafts first, then newest first, StorePaging.h), filtered in memory and collected until
// 10 items passed or the list ended; the UI thread then announces the local ids. The logic loop
// filters private copies of the rows' records, never the cached trees that the UI thread changes
// in place; when the SQL clause alone decides the list it takes only the lids, which spares the
// copies.
#include <atomic>

#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemSearch.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"
#include "core/async/KWLoops.h"
#include "core/base/KWNamedEvents.h"

using namespace DcTables;

namespace {

constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;
// Rows per query; a keyword search drops most rows, so it reads more at once.
constexpr DWORD kPageRows = 20;
constexpr DWORD kKeywordPageRows = 100;
// A load ends once this many items passed the filter; fewer tell the window there is no more.
constexpr size_t kPageTarget = 10;

const StoreListOrder kListOrder = {Cid2DataTable, "folder", "(draft IS NOT NULL)", "idx_listOrder",
                                   "idx_folderListOrder"};

// The item filter's folder test, handed down through the module context while a store is open.
// The all-items folder is no folder an item is filed in.
struct StoreFolderTest final : IKWKnownFolders {
  ~StoreFolderTest() { CKWModuleContext::Withdraw<IKWKnownFolders>(this); }
  BOOL IsKnownFolder(DWORD folderId) override {
    CKWCollectDataCenter* open = store.load();
    if (!open || folderId == kAll) return FALSE;
    Relay::AutoLock lock(open->m_folderLock);
    return open->FindFolder(folderId) ? TRUE : FALSE;
  }
  std::atomic<CKWCollectDataCenter*> store{nullptr};
};

bool IsCustomFolder(DWORD folderId) { return folderId != kAll && folderId != kUnfolded; }

// The unfolded folder is not narrowed in SQL: its test (no folder, or one the store does not
// know) is made in memory.
CKWStringA FolderTerm(DWORD folderId) {
  if (!IsCustomFolder(folderId)) return CKWStringA();
  CppSQLite3Buffer term;
  return CKWStringA(term.format("folder = %u ", folderId));
}

StoreListQuery ListQuery(DWORD folderId, DWORD dwBit) {
  StoreListQuery query;
  query.terms = StorePaging::ListTerms(FolderTerm(folderId), TRUE, 0, dwBit);
  query.scoped = IsCustomFolder(folderId);
  return query;
}

// Whether the in-memory filter can drop a row that the SQL clause let through: the unfolded
// folder's test, the keyword, and the finer test of the pictures bit. Every other test of the
// filter is the clause's own term on the row's columns, which are written from the same record.
bool NeedsMemoryFilter(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  if (folderId == kUnfolded) return true;
  if ((dwBit & ItemFilter::kKeywordSearch) && !keyword.IsEmpty()) return true;
  if (ItemFilter::IsTypeFilterOff(dwBit)) return false;
  for (const ItemFilterBit& bit : ItemFilter::GetItemFilterBits())
    if ((dwBit & bit.dwBit) && bit.kind == ItemFilterBit_Pictures) return true;
  return false;
}

// Appends the records of `from`, or (asLids) their dwId.
void AppendRecords(IKWArray* to, IKWArray* from, bool asLids) {
  const size_t count = from ? from->GetCount() : 0;
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWData> record;
    if (FAILED(from->GetData(i, &record)) || !record) continue;
    if (asLids)
      to->AddDWord(record->GetDWord(ItemKey::dwId));
    else
      to->AddData(record);
  }
}

// As AppendRecords, but an empty `to` becomes `from` itself (a page array of our own, holding
// only records), which spares adding every record a second time.
void TakeOrAppendRecords(CKWComPtr<IKWArray>& to, IKWArray* from) {
  if (from && to->GetCount() == 0) {
    to = from;
    return;
  }
  AppendRecords(to, from, false);
}

void AppendLids(IKWArray* to, IKWArray* from) {
  const size_t count = from ? from->GetCount() : 0;
  for (size_t i = 0; i < count; ++i) to->AddDWord(from->GetDWord(i));
}

CKWComPtr<IKWArray> LidsOrEmpty(IKWArray* lids) {
  CKWComPtr<IKWArray> out(lids);
  if (!out) Util::Data::CreateKWArray(&out);
  return out;
}

void FireLoadData(const PageQueryResult& result, bool firstPage) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return;
  const size_t count = result.arrLids ? result.arrLids->GetCount() : 0;
  if (result.arrLids) data->SetArray("arrLids", result.arrLids);
  data->SetDWord("dwFolderID", result.dwFolderId);
  data->SetDWord("dwBit", result.dwBit);
  if (firstPage) data->SetBool("bReload", true);
  data->SetString("strKeyword", result.strKeyword);
  data->SetBool("bNoMore", count < kPageTarget);
  FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, pData)",
                   [&](ITrovaryEvents* listener) { listener->OnLoadDataEvent(eLoadData_Success, data); });
}

}  // namespace

CKWStringA CKWCollectDataCenter::BuildItemFilterWhere(BOOL bFirstPage, DWORD folderId, DWORD dwBit,
                                                      UINT64 pagingTime) {
  return StorePaging::ListWhere(FolderTerm(folderId), bFirstPage, pagingTime, dwBit);
}

BOOL CKWCollectDataCenter::QueryFirstPage(IKWArray** items, DWORD folderId, DWORD dwBit,
                                          StorePageCursor* cursor, DWORD pageSize, StorePageOut kind) {
  if (cursor) *cursor = StorePageCursor();
  return QueryNextPage(items, folderId, dwBit, cursor, pageSize, kind);
}

BOOL CKWCollectDataCenter::QueryNextPage(IKWArray** items, DWORD folderId, DWORD dwBit,
                                         StorePageCursor* cursor, DWORD pageSize, StorePageOut kind) {
  if (!items) return FALSE;
  *items = nullptr;
  if (!cursor || !IsStoreOpen()) return FALSE;
  CKWComPtr<IKWArray> page;
  if (FAILED(Util::Data::CreateKWArray(&page)) || !page) return FALSE;
  if (ReadListPage(kListOrder, ListQuery(folderId, dwBit), cursor, pageSize, kind, page) == 0) return FALSE;
  *items = page.Detach();
  return TRUE;
}

BOOL CKWCollectDataCenter::CollectPage(BOOL bFirst, DWORD folderId, DWORD dwBit, const CKWStringW& keyword,
                                       StorePageCursor* cursor, BOOL bAsync, IKWArray** out) {
  *out = nullptr;
  const DWORD pageRows = keyword.IsEmpty() ? kPageRows : kKeywordPageRows;
  const bool filter = NeedsMemoryFilter(folderId, dwBit, keyword);
  StorePageOut kind = StorePageOut::CachedTrees;
  if (bAsync) kind = filter ? StorePageOut::PrivateCopies : StorePageOut::Lids;
  CKWComPtr<IKWArray> items;
  BOOL rows = bFirst ? QueryFirstPage(&items, folderId, dwBit, cursor, pageRows, kind)
                     : QueryNextPage(&items, folderId, dwBit, cursor, pageRows, kind);
  if (!rows) return TRUE;
  CKWComPtr<IKWArray> collected;
  if (FAILED(Util::Data::CreateKWArray(&collected)) || !collected) return TRUE;
  while (rows) {
    if (bAsync && IsLoadStateChanged(folderId, dwBit, keyword)) return FALSE;
    if (kind == StorePageOut::Lids) {
      AppendLids(collected, items);
    } else if (!filter) {
      TakeOrAppendRecords(collected, items);
    } else {
      CKWComPtr<IKWArray> passed;
      if (FilterItems(items, &passed, folderId, dwBit, keyword) == S_OK) {
        if (bAsync)
          AppendRecords(collected, passed, true);
        else
          TakeOrAppendRecords(collected, passed);
      }
    }
    if (collected->GetCount() >= kPageTarget) break;
    items = nullptr;
    rows = QueryNextPage(&items, folderId, dwBit, cursor, pageRows, kind);
  }
  *out = collected.Detach();
  return TRUE;
}

HRESULT CKWCollectDataCenter::LoadData(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  if (!keyword.IsEmpty()) CKWDataReport::GetInstance()->ReportKeywordSearch();
  FlushAndReset();
  m_dwLoading = 1;
  SetLoadState(folderId, dwBit, keyword);
  const UINT64 fromTop = ~UINT64(0);
  PostLogicTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::LoadFirstPageTask,
                                     PageQuery(&folderId, &dwBit, &keyword, &fromTop)));
  return S_OK;
}

HRESULT CKWCollectDataCenter::LoadMore() {
  if (m_dwLoading) return E_FAIL;
  m_dwLoading = 1;
  DWORD folderId = kAll;
  DWORD dwBit = 0;
  CKWStringW keyword;
  GetLoadState(&folderId, &dwBit, keyword);
  PageQuery query(&folderId, &dwBit, &keyword, &m_u64PagingTime);
  query.cursor = m_pageCursor;
  PostLogicTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::LoadNextPageTask, query));
  CKWDataReport::GetInstance()->ReportLoadMore();
  return S_OK;
}

HRESULT CKWCollectDataCenter::LoadDataSync(IKWArray** items, DWORD folderId, DWORD dwBit,
                                           const CKWStringW& keyword) {
  if (!items) return E_POINTER;
  *items = nullptr;
  if (!keyword.IsEmpty()) CKWDataReport::GetInstance()->ReportKeywordSearch();
  FlushAndReset();
  SetLoadState(folderId, dwBit, keyword);
  StorePageCursor cursor;
  CollectPage(TRUE, folderId, dwBit, keyword, &cursor, FALSE, items);
  // Stored as the asynchronous loads store it, so that LoadMoreSync goes on below this page.
  m_pageCursor = cursor;
  m_u64PagingTime = cursor.PagingTime();
  return S_OK;
}

HRESULT CKWCollectDataCenter::LoadMoreSync(IKWArray** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  DWORD folderId = kAll;
  DWORD dwBit = 0;
  CKWStringW keyword;
  GetLoadState(&folderId, &dwBit, keyword);
  StorePageCursor cursor = m_pageCursor;
  CollectPage(FALSE, folderId, dwBit, keyword, &cursor, FALSE, items);
  m_pageCursor = cursor;
  m_u64PagingTime = cursor.PagingTime();
  CKWDataReport::GetInstance()->ReportLoadMore();
  return S_OK;
}

HRESULT CKWCollectDataCenter::FlushAndReset() {
  // A store that cannot keep what it holds says so.
  const bool stored = FlushDataCenter();
  ResetLoad();
  return stored ? S_OK : E_FAIL;
}

void CKWCollectDataCenter::ResetLoad() {
  m_u64PagingTime = ~UINT64(0);
  m_pageCursor = StorePageCursor();
  SetLoadState(kAll, 0, CKWStringW());
  {
    Relay::AutoLock lock(m_cacheLock);
    m_orderedLids.clear();
    m_orderedLidSet.clear();
  }
  // Clean entries stay decoded for the next load, up to the cache's bound.
  TrimCleanEntries(kCleanEntryLimit);
}

void CKWCollectDataCenter::SetLoadState(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  m_dwLoadFolderId = folderId;
  m_dwLoadBit = dwBit;
  m_strLoadKeyword = keyword;
}

void CKWCollectDataCenter::GetLoadState(DWORD* folderId, DWORD* dwBit, CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  if (folderId) *folderId = m_dwLoadFolderId;
  if (dwBit) *dwBit = m_dwLoadBit;
  keyword = m_strLoadKeyword;
}

BOOL CKWCollectDataCenter::IsLoadStateChanged(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  return m_dwLoadFolderId != folderId || m_dwLoadBit != dwBit || m_strLoadKeyword != keyword;
}

void CKWCollectDataCenter::LoadFirstPageTask(const PageQuery& query) {
  if (IsLoadStateChanged(query.dwFolderId, query.dwBit, query.strKeyword)) return;
  PageQueryResult result(query, nullptr);
  CKWComPtr<IKWArray> lids;
  if (!CollectPage(TRUE, query.dwFolderId, query.dwBit, query.strKeyword, &result.cursor, TRUE, &lids))
    return;
  result.u64PagingTime = result.cursor.PagingTime();
  result.arrLids = LidsOrEmpty(lids);
  PostMainTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::OnFirstPageLoaded, result));
}

void CKWCollectDataCenter::LoadNextPageTask(const PageQuery& query) {
  if (IsLoadStateChanged(query.dwFolderId, query.dwBit, query.strKeyword)) return;
  PageQueryResult result(query, nullptr);
  CKWComPtr<IKWArray> lids;
  if (!CollectPage(FALSE, query.dwFolderId, query.dwBit, query.strKeyword, &result.cursor, TRUE, &lids))
    return;
  result.u64PagingTime = result.cursor.PagingTime();
  result.arrLids = LidsOrEmpty(lids);
  PostMainTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::OnNextPageLoaded, result));
}

void CKWCollectDataCenter::OnFirstPageLoaded(const PageQueryResult& result) {
  if (IsLoadStateChanged(result.dwFolderId, result.dwBit, result.strKeyword)) return;
  m_pageCursor = result.cursor;
  m_u64PagingTime = result.u64PagingTime;
  m_dwLoading = 0;
  FireLoadData(result, true);
}

void CKWCollectDataCenter::OnNextPageLoaded(const PageQueryResult& result) {
  if (IsLoadStateChanged(result.dwFolderId, result.dwBit, result.strKeyword)) return;
  m_pageCursor = result.cursor;
  m_u64PagingTime = result.u64PagingTime;
  m_dwLoading = 0;
  FireLoadData(result, false);
}

void CKWCollectDataCenter::LoadDraftsFromDb() {
  if (!IsStoreOpen()) return;
  const int64_t start = GetRegulatedNowMs();
  CppSQLite3Buffer sql;
  sql.format("SELECT lid, folder, data FROM %s WHERE type = %u  AND draft is not NULL;", Cid2DataTable, 5u);
  for (CppSQLite3Query q = m_db.execQuery(sql); !q.eof(); q.nextRow()) {
    const DWORD lid = static_cast<DWORD>(q.getInt64Field(0));
    int size = 0;
    const BYTE* data = q.getBlobField(2, size);
    if (LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(1)), data, size)) AppendOrderedLid(lid);
  }
  TROVARY_LOG(kLogProgress, u"DB 查询草稿所用时间 = %I64d", static_cast<long long>(GetRegulatedNowMs() - start));
}

void CKWCollectDataCenter::LoadUnsyncedFromDb() {
  if (!IsStoreOpen()) return;
  CppSQLite3Buffer sql;
  sql.format("SELECT lid, folder, data FROM %s WHERE serverTime = %lld;", Cid2DataTable,
             static_cast<long long>(kNeverSynced));
  for (CppSQLite3Query q = m_db.execQuery(sql); !q.eof(); q.nextRow()) {
    const DWORD lid = static_cast<DWORD>(q.getInt64Field(0));
    int size = 0;
    const BYTE* data = q.getBlobField(2, size);
    if (LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(1)), data, size)) AppendOrderedLid(lid);
  }
}

namespace {

// The lids of the cached items that pass `test`, in ascending local id.
template <class Test>
HRESULT CachedLids(Relay::Lock& cacheLock, std::map<DWORD, std::unique_ptr<StoreItemEntry>>& items,
                   IKWArray** out, Test test) {
  CKWComPtr<IKWArray> lids;
  if (FAILED(Util::Data::CreateKWArray(&lids)) || !lids) return S_OK;
  {
    Relay::AutoLock lock(cacheLock);
    for (auto& [lid, entry] : items)
      if (entry->tree && test(entry->tree.get())) lids->AddDWord(lid);
  }
  *out = lids.Detach();
  return S_OK;
}

}  // namespace

HRESULT CKWCollectDataCenter::GetItemsToSync(IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb) {
    const int64_t start = GetRegulatedNowMs();
    LoadDraftsFromDb();
    LoadUnsyncedFromDb();
    TROVARY_LOG(kLogProgress, u"DB 查询需要同步到SRV收藏项所用时间 = %I64d",
                static_cast<long long>(GetRegulatedNowMs() - start));
  }
  return CachedLids(m_cacheLock, m_items, lids,
                    [](IKWData* tree) { return ItemRecord::IsUnsynced(ItemRecord::GetStatus(tree)); });
}

HRESULT CKWCollectDataCenter::GetDraftLids(IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb) LoadDraftsFromDb();
  return CachedLids(m_cacheLock, m_items, lids, [](IKWData* tree) { return ItemRecord::HasDrafts(tree); });
}

HRESULT CKWCollectDataCenter::GetUnsyncedDraftLids(IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb) LoadDraftsFromDb();
  return CachedLids(m_cacheLock, m_items, lids, [](IKWData* tree) {
    return ItemRecord::HasDrafts(tree) && ItemRecord::IsUnsynced(ItemRecord::GetStatus(tree));
  });
}

void CKWCollectDataCenter::CreateListIndexes() {
  CKWStringA statements[2];
  const size_t count = StorePaging::ListIndexStatements(kListOrder, statements);
  const char* names[2] = {kListOrder.index, kListOrder.scopedIndex};
  for (size_t i = 0; i < count; ++i) CreateIndexOnce(names[i], statements[i]);
}

void CKWCollectDataCenter::RegisterFolderTest(BOOL bRegister) {
  if (bRegister) {
    StoreFolderTest& test = CKWModuleContext::Singleton<StoreFolderTest>();
    test.store.store(this);
    CKWModuleContext::Provide<IKWKnownFolders>(&test);
    return;
  }
  StoreFolderTest* test = CKWModuleContext::Find<StoreFolderTest>();
  CKWCollectDataCenter* self = this;
  if (test && test->store.compare_exchange_strong(self, nullptr))
    CKWModuleContext::Withdraw<IKWKnownFolders>(test);
}
