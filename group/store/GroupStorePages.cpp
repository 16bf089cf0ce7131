// Page loads of a group's list: rows are read on the logic loop in pages of 100, newest first,
// filtered in memory by group, filter bits and keyword until 10 items passed or the list ended,
// and the lids are announced on the UI thread with OnLoadDataEvent. The logic loop filters
// private copies of the rows' records, never the cached trees that the UI thread changes.
#include "core/async/KWLoops.h"
#include "core/base/KWNamedEvents.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "core/store/StorePaging.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionEvents.h"

using namespace GroupTables;

namespace {

// The list is read by the whole order key (serverTime, localTime, lid), so that a page border
// between rows of equal server time loses none of them; the schema's indexes serve the scope.
const StoreListOrder kListOrder = {ItemTable, "groupID", nullptr, nullptr, nullptr};

CKWStringA ScopeTerm(DWORD groupId) {
  CppSQLite3Buffer scope;
  return CKWStringA(scope.format("groupID = %u ", groupId));
}

StoreListQuery ListQuery(DWORD groupId, DWORD dwBit) {
  StoreListQuery query;
  query.terms = StorePaging::ListTerms(ScopeTerm(groupId), TRUE, 0, dwBit);
  query.scoped = true;
  return query;
}

// The SQL clause decides every test of the filter but the keyword.
bool NeedsMemoryFilter(const GroupPageQuery& query) {
  return (query.dwBit & ItemFilter::kKeywordSearch) && !query.strKeyword.IsEmpty();
}

void AppendLidsOf(IKWArray* to, IKWArray* items, bool itemsAreLids) {
  for (size_t i = 0, n = items ? items->GetCount() : 0; i < n; ++i) {
    if (itemsAreLids) {
      to->AddDWord(items->GetDWord(i));
      continue;
    }
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(items->GetData(i, &item)) && item) to->AddDWord(item->GetDWord(ItemKey::dwId));
  }
}

void FireLoadData(const GroupPageQueryResult& result, bool first) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return;
  const size_t count = result.arrLids ? result.arrLids->GetCount() : 0;
  if (result.arrLids) data->SetArray("arrLids", result.arrLids);
  data->SetDWord("dwGroupID", result.dwGroupId);
  data->SetDWord("dwBit", result.dwBit);
  data->SetString("strKeyword", result.strKeyword);
  data->SetBool("bNoMore", count < CGroupDataCenter::kPageTarget);
  if (first) data->SetBool("bReload", true);
  const DWORD groupId = result.dwGroupId;
  FireEvent<IGroupCollectionEvents>(
      u"OnLoadDataEvent(dwGroupID,GROUPCOLLECTION::eLoadData_Success, pData)", [&](IGroupCollectionEvents* l) {
        l->OnLoadDataEvent(groupId, GROUPCOLLECTION::eLoadData_Success, data);
      });
}

}  // namespace

CKWStringA BuildGroupItemFilterWhere(BOOL bNoTimeBound, DWORD groupId, DWORD dwBit, UINT64 pagingTime) {
  return StorePaging::ListWhere(ScopeTerm(groupId), bNoTimeBound, pagingTime, dwBit);
}

BOOL CGroupDataCenter::QueryFirstPage(IKWArray** items, DWORD groupId, DWORD dwBit, StorePageCursor* cursor,
                                      StorePageOut kind) {
  if (cursor) *cursor = StorePageCursor();
  return QueryNextPage(items, groupId, dwBit, cursor, kind);
}

BOOL CGroupDataCenter::QueryNextPage(IKWArray** items, DWORD groupId, DWORD dwBit, StorePageCursor* cursor,
                                     StorePageOut kind) {
  if (!items) return FALSE;
  *items = nullptr;
  if (!cursor || !IsStoreOpen()) return FALSE;
  CKWComPtr<IKWArray> page;
  if (FAILED(Util::Data::CreateKWArray(&page)) || !page) return FALSE;
  if (ReadListPage(kListOrder, ListQuery(groupId, dwBit), cursor, kPageRows, kind, page) == 0) return FALSE;
  *items = page.Detach();
  return TRUE;
}

BOOL CGroupDataCenter::CollectPage(bool first, const GroupPageQuery& query, StorePageCursor* cursor,
                                   IKWArray** lids) {
  *lids = nullptr;
  CKWComPtr<IKWArray> collected;
  if (FAILED(Util::Data::CreateKWArray(&collected)) || !collected) return TRUE;
  const bool filter = NeedsMemoryFilter(query);
  const StorePageOut kind = filter ? StorePageOut::PrivateCopies : StorePageOut::Lids;
  CKWComPtr<IKWArray> page;
  BOOL rows = first ? QueryFirstPage(&page, query.dwGroupId, query.dwBit, cursor, kind)
                    : QueryNextPage(&page, query.dwGroupId, query.dwBit, cursor, kind);
  while (rows) {
    if (IsOtherQuery(query.dwGroupId, query.dwBit, query.strKeyword)) return FALSE;
    if (!filter) {
      AppendLidsOf(collected, page, true);
    } else {
      CKWComPtr<IKWArray> passed;
      if (FilterGroupItems(page, &passed, query.dwGroupId, query.dwBit, query.strKeyword) == S_OK)
        AppendLidsOf(collected, passed, false);
    }
    if (collected->GetCount() >= kPageTarget) break;
    page = nullptr;
    rows = QueryNextPage(&page, query.dwGroupId, query.dwBit, cursor, kind);
  }
  *lids = collected.Detach();
  return TRUE;
}

HRESULT CGroupDataCenter::LoadData(DWORD groupId, DWORD dwBit, const CKWStringW& keyword) {
  FlushAndReset();
  m_dwLoading = 1;
  SetQuery(groupId, dwBit, keyword);
  GroupPageQuery query;
  query.dwGroupId = groupId;
  query.dwBit = dwBit;
  query.strKeyword = keyword;
  PostPageTask(&CGroupDataCenter::FirstPageTask, query, true);
  return S_OK;
}

HRESULT CGroupDataCenter::LoadMore() {
  if (m_dwLoading) return E_FAIL;
  m_dwLoading = 1;
  GroupPageQuery query;
  {
    Relay::AutoLock lock(m_queryLock);
    query.dwGroupId = m_dwQueryGroupId;
    query.dwBit = m_dwQueryBit;
    query.strKeyword = m_strQueryKeyword;
  }
  query.u64PagingTime = m_u64PagingTime;
  query.cursor = m_pageCursor;
  PostPageTask(&CGroupDataCenter::NextPageTask, query, false);
  return S_OK;
}

void CGroupDataCenter::PostPageTask(void (CGroupDataCenter::*task)(const GroupPageQuery&),
                                    const GroupPageQuery& query, bool first) {
  if (Util::Misc::IsInitAsyncMsgLoop() && Util::Misc::GetLogicThreadLoop()) {
    PostLogicTask(m_weakOwner.MakeTask(task, query));
    return;
  }
  // A task that cannot be posted would never end the load, and every later LoadMore would be
  // refused: the load ends here, with nothing found.
  GroupPageQueryResult result;
  static_cast<GroupPageQuery&>(result) = query;
  Util::Data::CreateKWArray(&result.arrLids);
  DeliverPage(result, first);
}

HRESULT CGroupDataCenter::FlushAndReset() {
  FlushDataCenter();
  ResetLoadState();
  return S_OK;
}

void CGroupDataCenter::ResetLoadState() {
  m_u64PagingTime = ~UINT64(0);
  m_pageCursor = StorePageCursor();
  SetQuery(0, 0, CKWStringW());
  {
    Relay::AutoLock lock(m_cacheLock);
    m_orderedLids.clear();
    m_orderedLidSet.clear();
  }
  ClearCache(FALSE);
}

void CGroupDataCenter::SetQuery(DWORD groupId, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_queryLock);
  m_dwQueryGroupId = groupId;
  m_dwQueryBit = dwBit;
  m_strQueryKeyword = keyword;
}

BOOL CGroupDataCenter::IsOtherQuery(DWORD groupId, DWORD dwBit, const CKWStringW& keyword) {
  Relay::AutoLock lock(m_queryLock);
  return m_dwQueryGroupId != groupId || m_dwQueryBit != dwBit || m_strQueryKeyword != keyword;
}

void CGroupDataCenter::FirstPageTask(const GroupPageQuery& query) { RunPageTask(query, true); }

void CGroupDataCenter::NextPageTask(const GroupPageQuery& query) { RunPageTask(query, false); }

void CGroupDataCenter::RunPageTask(const GroupPageQuery& query, bool first) {
  if (IsOtherQuery(query.dwGroupId, query.dwBit, query.strKeyword)) return;
  GroupPageQueryResult result;
  static_cast<GroupPageQuery&>(result) = query;
  CKWComPtr<IKWArray> lids;
  if (!CollectPage(first, query, &result.cursor, &lids)) return;
  result.u64PagingTime = result.cursor.PagingTime();
  result.arrLids = lids;
  if (!result.arrLids) Util::Data::CreateKWArray(&result.arrLids);
  PostMainTask(m_weakOwner.MakeTask(first ? &CGroupDataCenter::OnFirstPageLoaded : &CGroupDataCenter::OnNextPageLoaded,
                                    result));
}

void CGroupDataCenter::OnFirstPageLoaded(const GroupPageQueryResult& result) { DeliverPage(result, true); }

void CGroupDataCenter::OnNextPageLoaded(const GroupPageQueryResult& result) { DeliverPage(result, false); }

void CGroupDataCenter::DeliverPage(const GroupPageQueryResult& result, bool first) {
  if (IsOtherQuery(result.dwGroupId, result.dwBit, result.strKeyword)) return;
  m_pageCursor = result.cursor;
  m_u64PagingTime = result.u64PagingTime;
  m_dwLoading = 0;
  FireLoadData(result, first);
  if (result.arrLids && result.arrLids->GetCount() > 0) ArmDownloadCheck();
}
