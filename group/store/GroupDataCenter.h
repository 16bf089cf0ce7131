// The group collections' local store: the items of every group the user is in, cached in memory
// and kept in the file gc3.db beside the personal store, with each group's list fetch times and
// the retry sets of missing pictures and unknown contents. One object per process, reached
// through GetGroupDataCenter. It owns a store engine as the personal store does; what differs is
// its layout, its schema steps, the group id as the list's scope and its rules.
//
// Where the operations live:
//   group/store/GroupStoreOpen.cpp    construction, teardown, the schema of gc3.db, files, timers
//   group/store/GroupStoreItems.cpp   lookups, adding, changing and deleting items, the flush
//   group/store/GroupListTimes.cpp    the per-group list times and the retry sets
//   group/store/GroupStorePages.cpp   the page profile of a group's list (the page loads are shared)
//
// Locks. The cache lock (the engine's, re-entrant) guards the item cache, the ordered id list
// and the entries; the load lock (the page loads') only the current load and is never held with
// another.
// The list-time records and the retry sets are used on the UI thread only.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/relay/Relay.h"
#include "core/async/KWTimerDelegate.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/store/StoreEngine.h"
#include "core/store/StorePageLoads.h"
#include "core/store/StoreRetrySets.h"
#include "group/GroupCodes.h"
#include "group/records/GroupItemRecords.h"

// Table names of gc3.db.
namespace GroupTables {
inline constexpr char ItemTable[] = "GroupCollectionCid2DataTable";
inline constexpr char VersionTable[] = "GroupCollectionVerTable";
inline constexpr char ListTimeTable[] = "GroupColletionListTimeTable";
inline constexpr char DbVersionName[] = "db";
// Every table and the file have version 1; there is no upgrade between versions.
inline constexpr DWORD kVersion = 1;
}  // namespace GroupTables

// One group's list fetch times (the server pulls of both directions).
struct GroupListTimeRecord {
  DWORD groupId = 0;
  UINT64 ascTime = 0;            // newer items were pulled up to this server time
  UINT64 descTime = ~UINT64(0);  // older items were pulled down to this server time
  INT64 descEnd = 0;             // non-zero once the group's older items are complete
  DWORD changed = 1;             // the row must be written at the next flush
};

class CGroupDataCenter final : private IStoreEngineOwner, private IStorePageProfile {
 public:
  // Rows a page query reads.
  static constexpr DWORD kPageRows = 100;
  static constexpr DWORD kDownloadCheckDelayMs = 30000;
  static constexpr DWORD kRetryPassDelayMs = 15000;

  // Only the getter builds the store.
  CGroupDataCenter();
  ~CGroupDataCenter();
  CGroupDataCenter(const CGroupDataCenter&) = delete;
  CGroupDataCenter& operator=(const CGroupDataCenter&) = delete;

  // The engine of the file, its folders and the item cache (StoreEngine.h): opening, files taken
  // into the store, write batches.
  CKWStoreEngine& Engine() { return m_engine; }
  // The store's count (the engine's): at 0 the store is destroyed.
  ULONG AddRef() { return m_engine.AddRef(); }
  ULONG Release() { return m_engine.Release(); }

  // ---- Schema and files (GroupStoreOpen.cpp) ----
  // The engine's schema steps of gc3.db; the upgrade creates the tables that an existing file
  // lacks, each with its version row.
  BOOL CreateStoreTables() override;
  void UpgradeStore() override;

  // The indexes the list order reads through (GroupStorePages.cpp).
  void CreateListIndexes();
  HRESULT AddFileToDelete(const CKWStringW& path);
  // Queues every path of the item's RelatedFiles.
  void QueueRelatedFiles(IKWData* item);
  void DeleteQueuedFiles();
  HRESULT OnTimer(DWORD timerId);
  IKWTimerCallback* GetStoreTimerCallback() override;
  // The removal of a moved-aside store folder (a task on the logic loop).
  void DeleteOldStoreTask(const CKWStringW& path);

  // ---- Items (GroupStoreItems.cpp); E_FAIL for an id the store does not hold ----
  HRESULT AddItemToDc(DWORD dwItemType, IKWData* item);
  HRESULT GetItemData(DWORD lid, IKWData** item);
  HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** item);
  HRESULT GetItemStatus(DWORD lid, IKWData** status);
  HRESULT GetItemDrafts(DWORD lid, IKWData** drafts);
  HRESULT GetItemType(DWORD lid, DWORD* itemType);
  HRESULT GetGroupIdByLid(DWORD lid, DWORD* groupId);
  HRESULT GetGroupIdByCid(const CKWStringW& cid, DWORD* groupId);
  HRESULT GetCidByLid(DWORD lid, CKWStringW& cid);
  HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid);
  // A non-empty server id, a non-zero time and a non-zero status each change the item; a new
  // server id writes the row at once.
  HRESULT UpdateItemState(DWORD lid, const CKWStringW& uuidId, UINT64 serverTime, DWORD dwStatus);
  // The item takes the tree; a tree with another server id is written at once.
  HRESULT SetItemData(DWORD lid, IKWData* item);
  // The row goes at once, or (bAsync) on the logic loop; the item's related files are queued.
  HRESULT DeleteItem(DWORD lid, DWORD unused, BOOL bAsync);
  // One transaction for all of them.
  HRESULT DeleteItems(IKWArray* lids);
  // Lids of cached items waiting for synchronisation (status 4, 5, 6, 9) of every group, in
  // ascending lid; with bLoadFromDb the group's never-synced rows are read in first.
  HRESULT GetItemsToSync(DWORD groupId, IKWArray** lids, BOOL bLoadFromDb);
  HRESULT GetCidLidMap(std::map<CKWStringW, DWORD>& map);
  void ClearCache(BOOL bAll);
  // True when every change is on disk.
  bool FlushDataCenter();
  // The deferred row delete: every pending one is written.
  void DeleteItemRow(DWORD lid);

  // ---- List times and retry sets (GroupListTimes.cpp) ----
  HRESULT GetListTimes(DWORD groupId, UINT64* ascTime, UINT64* descTime);
  HRESULT IsDescEnd(DWORD groupId, BOOL* descEnd);
  void SetListTimes(DWORD groupId, UINT64 ascTime, UINT64 descTime);
  void SetAscTime(DWORD groupId, UINT64 ascTime);
  void SetDescTime(DWORD groupId, UINT64 descTime);
  void SetDescEnd(DWORD groupId, int value);
  void LoadListTimesOnce();
  // The list-time table as the store's opening reads it (StoreLayout's opening columns): no
  // text, then the group id, the ascending and the descending time.
  static constexpr const char* kListTimeOpeningColumns = "NULL, groupId, ascTime, descTime, NULL";
  // Writes the changed records (inside the flush's transaction); the groups written.
  std::vector<DWORD> WriteListTimes();
  // Timer 2 again in 30 s.
  void ArmDownloadCheck();
  void RunDownloadCheck();
  void RetryPass();

  // ---- Page loads (GroupStorePages.cpp) ----
  // A page of the group's rows in list order, from the list's top or below the cursor, which
  // then names the last row read. TRUE with the page (private copies of the records, or their
  // lids, as `kind` says) when rows were read, else FALSE and null.
  BOOL QueryFirstPage(IKWArray** items, DWORD groupId, DWORD dwBit, StorePageCursor* cursor,
                      StorePageOut kind);
  BOOL QueryNextPage(IKWArray** items, DWORD groupId, DWORD dwBit, StorePageCursor* cursor,
                     StorePageOut kind);
  // The shared page loads (StorePageLoads.h) of the group's list.
  HRESULT LoadData(DWORD groupId, DWORD dwBit, const CKWStringW& keyword) {
    return m_loads.LoadData(groupId, dwBit, keyword);
  }
  HRESULT LoadMore() { return m_loads.LoadMore(); }
  HRESULT FlushAndReset() { return m_loads.FlushAndReset(); }
  void ResetLoadState() { m_loads.ResetLoad(); }
  BOOL IsOtherQuery(DWORD groupId, DWORD dwBit, const CKWStringW& keyword) {
    return m_loads.IsLoadStateChanged(groupId, dwBit, keyword);
  }
  DWORD IsLoading() const { return m_loads.IsLoading(); }

 private:
  void DestroyStore() override { delete this; }

  HRESULT HandOut(StoreItemEntry* entry, const char* key, IKWData** out);
  void SetQuery(DWORD groupId, DWORD dwBit, const CKWStringW& keyword);
  GroupListTimeRecord& ListTimeRecord(DWORD groupId);

  // ---- The page rules and profile of a group's list (GroupStorePages.cpp) ----
  // Pages of 100 rows, the group filter; no group has a test that SQL leaves to memory.
  static constexpr StorePageRules kPageRules = {0, kPageRows, kPageRows, nullptr, &FilterGroupItems};
  BOOL ReadPage(bool first, IKWArray** items, DWORD list, DWORD dwBit, StorePageCursor* cursor, DWORD rows,
                StorePageOut kind, const StoreRowTest* test) override;
  // The group's OnLoadDataEvent; a page with items arms the check of their downloads.
  void FireLoadData(const PageQueryResult& result, bool first) override;
  bool FlushStore() override { return FlushDataCenter(); }

  // Members of the store's record; the connection, the folders-ready flag, the next local id,
  // the item cache, the ordered ids, the cache lock and the old-store path are the engine's
  // (StoreEngine.h), which goes last, after every collaborator that holds it.
  CKWStoreEngine m_engine;
  DWORD m_dwListTimesLoaded = 0;
  CKWStorePageLoads m_loads{m_engine, *this, kPageRules};
  std::map<DWORD, GroupListTimeRecord> m_listTimes;
  // The retry sets of missing pictures and unknown contents (no upload is retried for a group).
  CKWStoreRetrySets m_retrySets;
  std::vector<CKWStringW> m_filesToDelete;

  CKWComPtr<CKWTimerDelegate<CGroupDataCenter>> m_timerDelegate;
  CKWWeakRefOwner<CGroupDataCenter> m_weakOwner{this};
};

// The WHERE clause of a group's list: the group, the paging time unless bNoTimeBound, and the
// type term of the filter bits; e.g. group 5, no time bound, bits 0x5 give
// "WHERE groupID = 5 AND (type = 1 OR type = 6 OR type = 7 )".
CKWStringA BuildGroupItemFilterWhere(BOOL bNoTimeBound, DWORD groupId, DWORD dwBit, UINT64 pagingTime);

// The process-wide group store, created on first use; no reference for the caller.
CGroupDataCenter* GetGroupDataCenter();
