// The page profile of a group's list for the shared page loads (StorePageLoads.h): rows read in
// pages of 100, newest first, scoped to the group, filtered by the group filter, and announced
// with the group's OnLoadDataEvent.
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
// between rows of equal server time loses none of them; its index delivers the rows of a group
// in that order, so a page is read, never sorted.
const StoreListOrder kListOrder = {ItemTable, "groupID", nullptr, nullptr, "idx_groupScopedListOrder"};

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

void FireLoadData(const PageQueryResult& result, bool first) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return;
  const size_t count = result.arrLids ? result.arrLids->GetCount() : 0;
  if (result.arrLids) data->SetArray("arrLids", result.arrLids);
  data->SetDWord("dwGroupID", result.dwFolderId);
  data->SetDWord("dwBit", result.dwBit);
  data->SetString("strKeyword", result.strKeyword);
  data->SetBool("bNoMore", count < CKWStorePageLoads::kPageTarget);
  if (first) data->SetBool("bReload", true);
  const DWORD groupId = result.dwFolderId;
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
  return ReadPage(false, items, groupId, dwBit, cursor, kPageRows, kind, nullptr);
}

void CGroupDataCenter::CreateListIndexes() { m_engine.CreateListOrderIndexes(kListOrder); }

// ---- The page profile of a group's list ----

BOOL CGroupDataCenter::ReadPage(bool first, IKWArray** items, DWORD list, DWORD dwBit, StorePageCursor* cursor,
                                DWORD rows, StorePageOut kind, const StoreRowTest* test) {
  if (!items) return FALSE;
  *items = nullptr;
  if (!cursor || !m_engine.IsStoreOpen()) return FALSE;
  if (first) *cursor = StorePageCursor();
  CKWComPtr<IKWArray> page;
  if (FAILED(Util::Data::CreateKWArray(&page)) || !page) return FALSE;
  if (m_engine.ReadListPage(kListOrder, ListQuery(list, dwBit), cursor, rows, kind, page, test) == 0) return FALSE;
  *items = page.Detach();
  return TRUE;
}

void CGroupDataCenter::FireLoadData(const PageQueryResult& result, bool first) {
  ::FireLoadData(result, first);
  if (result.arrLids && result.arrLids->GetCount() > 0) ArmDownloadCheck();
}
