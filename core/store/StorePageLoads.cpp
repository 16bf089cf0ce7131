#include "core/store/StorePageLoads.h"

#include "core/async/KWLoops.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"

namespace {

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

}  // namespace

CKWStorePageLoads::CKWStorePageLoads(CKWStoreEngine& engine, IStorePageProfile& profile, const StorePageRules& rules)
    : m_engine(engine), m_profile(profile), m_rules(rules), m_dwLoadList(rules.noList) {}

// Whether the in-memory filter can drop a row that the SQL clause let through: the list's own
// test, the keyword, and the finer test of the pictures bit. Every other test of the filter is
// the clause's own term on the row's columns, which are written from the same record.
bool CKWStorePageLoads::NeedsMemoryFilter(DWORD list, DWORD dwBit, const CKWStringW& keyword) const {
  if (m_rules.listNeedsMemoryFilter && m_rules.listNeedsMemoryFilter(list)) return true;
  if ((dwBit & ItemFilter::kKeywordSearch) && !keyword.IsEmpty()) return true;
  if (ItemFilter::IsTypeFilterOff(dwBit)) return false;
  for (const ItemFilterBit& bit : ItemFilter::GetItemFilterBits())
    if ((dwBit & bit.dwBit) && bit.kind == ItemFilterBit_Pictures) return true;
  return false;
}

BOOL CKWStorePageLoads::CollectPage(bool first, DWORD list, DWORD dwBit, const CKWStringW& keyword,
                                    StorePageCursor* cursor, bool bAsync, IKWArray** out) {
  *out = nullptr;
  const DWORD rows = keyword.IsEmpty() ? m_rules.pageRows : m_rules.keywordPageRows;
  const bool filter = NeedsMemoryFilter(list, dwBit, keyword);
  StorePageOut kind = StorePageOut::CachedTrees;
  if (bAsync) kind = filter ? StorePageOut::PrivateCopies : StorePageOut::Lids;
  // On the calling thread the rows are tested as they are read, so that those that fail are not
  // cached: a keyword search may read a large part of the store to fill one page.
  StoreRowTest test;
  if (filter && !bAsync) {
    test = [this, list, dwBit, &keyword](IKWData* record) {
      CKWComPtr<IKWArray> one, passed;
      if (FAILED(Util::Data::CreateKWArray(&one)) || !one) return true;
      one->AddData(record);
      return m_rules.filterItems(one, &passed, list, dwBit, keyword) == S_OK && passed && passed->GetCount() > 0;
    };
  }
  const StoreRowTest* rowTest = test ? &test : nullptr;
  CKWComPtr<IKWArray> items;
  BOOL read = m_profile.ReadPage(first, &items, list, dwBit, cursor, rows, kind, rowTest);
  if (!read) return TRUE;
  CKWComPtr<IKWArray> collected;
  if (FAILED(Util::Data::CreateKWArray(&collected)) || !collected) return TRUE;
  while (read) {
    if (bAsync && IsLoadStateChanged(list, dwBit, keyword)) return FALSE;
    if (kind == StorePageOut::Lids) {
      AppendLids(collected, items);
    } else if (!filter) {
      TakeOrAppendRecords(collected, items);
    } else {
      CKWComPtr<IKWArray> passed;
      if (m_rules.filterItems(items, &passed, list, dwBit, keyword) == S_OK) {
        if (bAsync)
          AppendRecords(collected, passed, true);
        else
          TakeOrAppendRecords(collected, passed);
      }
    }
    if (collected->GetCount() >= kPageTarget) break;
    items = nullptr;
    read = m_profile.ReadPage(false, &items, list, dwBit, cursor, rows, kind, rowTest);
  }
  *out = collected.Detach();
  return TRUE;
}

HRESULT CKWStorePageLoads::LoadData(DWORD list, DWORD dwBit, const CKWStringW& keyword) {
  FlushAndReset();
  m_dwLoading = 1;
  SetLoadState(list, dwBit, keyword);
  const UINT64 fromTop = ~UINT64(0);
  PostPageTask(PageQuery(&list, &dwBit, &keyword, &fromTop), true);
  return S_OK;
}

HRESULT CKWStorePageLoads::LoadMore() {
  if (m_dwLoading) return E_FAIL;
  m_dwLoading = 1;
  DWORD list = m_rules.noList;
  DWORD dwBit = 0;
  CKWStringW keyword;
  GetLoadState(&list, &dwBit, keyword);
  PageQuery query(&list, &dwBit, &keyword, &m_u64PagingTime);
  query.cursor = m_pageCursor;
  PostPageTask(query, false);
  return S_OK;
}

HRESULT CKWStorePageLoads::LoadDataSync(IKWArray** items, DWORD list, DWORD dwBit, const CKWStringW& keyword) {
  if (!items) return E_POINTER;
  *items = nullptr;
  FlushAndReset();
  SetLoadState(list, dwBit, keyword);
  StorePageCursor cursor;
  CollectPage(true, list, dwBit, keyword, &cursor, false, items);
  // Kept as the asynchronous loads keep it, so that LoadMoreSync goes on below this page.
  m_pageCursor = cursor;
  m_u64PagingTime = cursor.PagingTime();
  return S_OK;
}

HRESULT CKWStorePageLoads::LoadMoreSync(IKWArray** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  DWORD list = m_rules.noList;
  DWORD dwBit = 0;
  CKWStringW keyword;
  GetLoadState(&list, &dwBit, keyword);
  StorePageCursor cursor = m_pageCursor;
  CollectPage(false, list, dwBit, keyword, &cursor, false, items);
  m_pageCursor = cursor;
  m_u64PagingTime = cursor.PagingTime();
  return S_OK;
}

HRESULT CKWStorePageLoads::FlushAndReset() {
  // A store that cannot keep what it holds says so.
  const bool stored = m_profile.FlushStore();
  ResetLoad();
  return stored ? S_OK : E_FAIL;
}

void CKWStorePageLoads::ResetLoad() {
  m_u64PagingTime = ~UINT64(0);
  m_pageCursor = StorePageCursor();
  SetLoadState(m_rules.noList, 0, CKWStringW());
  m_engine.ResetListCache();
}

void CKWStorePageLoads::SetLoadState(DWORD list, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  m_dwLoadList = list;
  m_dwLoadBit = dwBit;
  m_strLoadKeyword = keyword;
}

void CKWStorePageLoads::GetLoadState(DWORD* list, DWORD* dwBit, CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  if (list) *list = m_dwLoadList;
  if (dwBit) *dwBit = m_dwLoadBit;
  keyword = m_strLoadKeyword;
}

BOOL CKWStorePageLoads::IsLoadStateChanged(DWORD list, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_loadLock);
  return m_dwLoadList != list || m_dwLoadBit != dwBit || m_strLoadKeyword != keyword;
}

void CKWStorePageLoads::PostPageTask(const PageQuery& query, bool first) {
  if (PostLogicTask(m_weakOwner.MakeTask(first ? &CKWStorePageLoads::FirstPageTask : &CKWStorePageLoads::NextPageTask,
                                         query)))
    return;
  // A task that no loop takes would never end the load, and every later LoadMore would be
  // refused: the load ends here, with nothing found.
  PageQueryResult result(query, nullptr);
  result.arrLids = LidsOrEmpty(nullptr);
  DeliverPage(result, first);
}

void CKWStorePageLoads::RunPageTask(const PageQuery& query, bool first) {
  if (IsLoadStateChanged(query.dwFolderId, query.dwBit, query.strKeyword)) return;
  PageQueryResult result(query, nullptr);
  CKWComPtr<IKWArray> lids;
  if (!CollectPage(first, query.dwFolderId, query.dwBit, query.strKeyword, &result.cursor, true, &lids)) return;
  result.u64PagingTime = result.cursor.PagingTime();
  result.arrLids = LidsOrEmpty(lids);
  PostMainTask(m_weakOwner.MakeTask(first ? &CKWStorePageLoads::OnFirstPageLoaded : &CKWStorePageLoads::OnNextPageLoaded,
                                    result));
}

void CKWStorePageLoads::DeliverPage(const PageQueryResult& result, bool first) {
  if (IsLoadStateChanged(result.dwFolderId, result.dwBit, result.strKeyword)) return;
  m_pageCursor = result.cursor;
  m_u64PagingTime = result.u64PagingTime;
  m_dwLoading = 0;
  m_profile.FireLoadData(result, first);
}
