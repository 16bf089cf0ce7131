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

const StoreListOrder kListOrder = {Cid2DataTable, "folder", "(draft IS NOT NULL)", "idx_listOrder",
                                   "idx_folderListOrder"};

// The unfolded folder is not narrowed in SQL: its test (no folder, or one the store does not
// know) is made in memory.
bool IsUnfolded(DWORD folderId) { return folderId == kUnfolded; }

// The item filter's folder test, handed down through the module context while a store is open.
// The all-items folder is no folder an item is filed in.
struct StoreFolderTest final : IKWKnownFolders {
  ~StoreFolderTest() { CKWModuleContext::Withdraw<IKWKnownFolders>(this); }
  BOOL IsKnownFolder(DWORD folderId) override {
    CKWCollectDataCenter* open = store.load();
    if (!open || folderId == kAll) return FALSE;
    return open->IsKnownFolder(folderId);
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

void FireLoadData(const PageQueryResult& result, bool firstPage) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return;
  const size_t count = result.arrLids ? result.arrLids->GetCount() : 0;
  if (result.arrLids) data->SetArray("arrLids", result.arrLids);
  data->SetDWord("dwFolderID", result.dwFolderId);
  data->SetDWord("dwBit", result.dwBit);
  if (firstPage) data->SetBool("bReload", true);
  data->SetString("strKeyword", result.strKeyword);
  data->SetBool("bNoMore", count < CKWStorePageLoads::kPageTarget);
  FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, pData)",
                   [&](ITrovaryEvents* listener) { listener->OnLoadDataEvent(eLoadData_Success, data); });
}

}  // namespace

const StorePageRules& CKWCollectDataCenter::PageRules() {
  static const StorePageRules rules = {kAll, kPageRows, kKeywordPageRows, &IsUnfolded, &FilterItems};
  return rules;
}

CKWStringA CKWCollectDataCenter::BuildItemFilterWhere(BOOL bFirstPage, DWORD folderId, DWORD dwBit,
                                                      UINT64 pagingTime) {
  return StorePaging::ListWhere(FolderTerm(folderId), bFirstPage, pagingTime, dwBit);
}

BOOL CKWCollectDataCenter::QueryFirstPage(IKWArray** items, DWORD folderId, DWORD dwBit,
                                          StorePageCursor* cursor, DWORD pageSize, StorePageOut kind,
                                          const StoreRowTest* test) {
  if (cursor) *cursor = StorePageCursor();
  return QueryNextPage(items, folderId, dwBit, cursor, pageSize, kind, test);
}

BOOL CKWCollectDataCenter::QueryNextPage(IKWArray** items, DWORD folderId, DWORD dwBit,
                                         StorePageCursor* cursor, DWORD pageSize, StorePageOut kind,
                                         const StoreRowTest* test) {
  if (!items) return FALSE;
  *items = nullptr;
  if (!cursor || !m_engine.IsStoreOpen()) return FALSE;
  CKWComPtr<IKWArray> page;
  if (FAILED(Util::Data::CreateKWArray(&page)) || !page) return FALSE;
  if (m_engine.ReadListPage(kListOrder, ListQuery(folderId, dwBit), cursor, pageSize, kind, page, test) == 0)
    return FALSE;
  *items = page.Detach();
  return TRUE;
}

HRESULT CKWCollectDataCenter::LoadData(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  if (!keyword.IsEmpty()) CKWDataReport::GetInstance()->ReportKeywordSearch();
  return m_loads.LoadData(folderId, dwBit, keyword);
}

HRESULT CKWCollectDataCenter::LoadMore() {
  const HRESULT hr = m_loads.LoadMore();
  if (SUCCEEDED(hr)) CKWDataReport::GetInstance()->ReportLoadMore();
  return hr;
}

HRESULT CKWCollectDataCenter::LoadDataSync(IKWArray** items, DWORD folderId, DWORD dwBit,
                                           const CKWStringW& keyword) {
  if (items && !keyword.IsEmpty()) CKWDataReport::GetInstance()->ReportKeywordSearch();
  return m_loads.LoadDataSync(items, folderId, dwBit, keyword);
}

HRESULT CKWCollectDataCenter::LoadMoreSync(IKWArray** items) {
  const HRESULT hr = m_loads.LoadMoreSync(items);
  if (SUCCEEDED(hr)) CKWDataReport::GetInstance()->ReportLoadMore();
  return hr;
}

// ---- The page profile of the personal list ----

BOOL CKWCollectDataCenter::ReadPage(bool first, IKWArray** items, DWORD list, DWORD dwBit, StorePageCursor* cursor,
                                    DWORD rows, StorePageOut kind, const StoreRowTest* test) {
  return first ? QueryFirstPage(items, list, dwBit, cursor, rows, kind, test)
               : QueryNextPage(items, list, dwBit, cursor, rows, kind, test);
}

void CKWCollectDataCenter::FireLoadData(const PageQueryResult& result, bool first) { ::FireLoadData(result, first); }

void CKWCollectDataCenter::LoadDraftsFromDb() {
  if (!m_engine.IsStoreOpen()) return;
  const int64_t start = GetRegulatedNowMs();
  CppSQLite3Buffer sql;
  sql.format("SELECT lid, folder, data FROM %s WHERE type = %u  AND draft is not NULL;", Cid2DataTable, 5u);
  for (CppSQLite3Query q = m_engine.Db().execQuery(sql); !q.eof(); q.nextRow()) {
    const DWORD lid = static_cast<DWORD>(q.getInt64Field(0));
    int size = 0;
    const BYTE* data = q.getBlobField(2, size);
    if (m_engine.LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(1)), data, size))
      m_engine.AppendOrderedLid(lid);
  }
  TROVARY_LOG(kLogProgress, u"DB 查询草稿所用时间 = %I64d", static_cast<long long>(GetRegulatedNowMs() - start));
}

void CKWCollectDataCenter::LoadUnsyncedFromDb() {
  if (!m_engine.IsStoreOpen()) return;
  CppSQLite3Buffer sql;
  sql.format("SELECT lid, folder, data FROM %s WHERE serverTime = %lld;", Cid2DataTable,
             static_cast<long long>(CKWStoreEngine::kNeverSynced));
  for (CppSQLite3Query q = m_engine.Db().execQuery(sql); !q.eof(); q.nextRow()) {
    const DWORD lid = static_cast<DWORD>(q.getInt64Field(0));
    int size = 0;
    const BYTE* data = q.getBlobField(2, size);
    if (m_engine.LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(1)), data, size))
      m_engine.AppendOrderedLid(lid);
  }
}

namespace {

// The lids of the cached items that pass `test`, in ascending local id.
template <class Test>
HRESULT CachedLids(Relay::Lock& cacheLock, const std::map<DWORD, std::unique_ptr<StoreItemEntry>>& items,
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
  return CachedLids(m_engine.CacheLock(), m_engine.CachedEntries(), lids,
                    [](IKWData* tree) { return ItemRecord::IsUnsynced(ItemRecord::GetStatus(tree)); });
}

HRESULT CKWCollectDataCenter::GetDraftLids(IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb) LoadDraftsFromDb();
  return CachedLids(m_engine.CacheLock(), m_engine.CachedEntries(), lids,
                    [](IKWData* tree) { return ItemRecord::HasDrafts(tree); });
}

HRESULT CKWCollectDataCenter::GetUnsyncedDraftLids(IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb) LoadDraftsFromDb();
  return CachedLids(m_engine.CacheLock(), m_engine.CachedEntries(), lids, [](IKWData* tree) {
    return ItemRecord::HasDrafts(tree) && ItemRecord::IsUnsynced(ItemRecord::GetStatus(tree));
  });
}

void CKWCollectDataCenter::CreateListIndexes() { m_engine.CreateListOrderIndexes(kListOrder); }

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
