// The personal collection's local store: every item the module has touched, cached in memory
// and kept in the file ty3.db of the user's folder, with the custom folders, the retry sets,
// a few stored settings and the HTML pages of notes. One object per process, reached through
// GetCollectDataCenter.
//
// A facade: its methods keep the system's names and hand over to collaborators it owns, each
// with one job, which the group store owns too.
//   core/store/StoreEngine.cpp, StoreEngineRows.cpp  the engine shared with the group store
//   core/store/StoreFolders.cpp        the folder records, their lock, item sets and table rows
//   core/store/StoreRetrySets.cpp      the retry sets of the timers' passes
//   core/store/StoreSettings.cpp       the settings kept in the configuration section
//   core/store/DataCenterStore.cpp     construction, teardown, the schema, opening, files, the timer
//   core/store/DataCenterItems.cpp     lookups, adding, changing and deleting items, the flush
//   core/store/DataCenterLoads.cpp     list queries and the page profile of the list
//   core/store/StorePageLoads.cpp      page loads and their tasks, shared with the group store
//   core/store/DataCenterFolders.cpp   the folder operations that involve items
//   core/store/DataCenterRetry.cpp     the timers' retry passes and the guide item
//   core/store/DataCenterSettings.cpp  the settings' hand-over
//   core/store/StoreEnginePages.cpp, StorePaging.cpp  list paging shared with the group store
//   core/store/DataCenterPages.cpp     HTML pages of notes, files deleted at teardown
//
// Locks. The cache lock (the engine's) guards the item cache, the ordered id list and the
// entries; the load lock (the page loads') only the current load request; the folder lock the folder map and its
// records, which the logic loop reads (GetFolderTotal) while the UI thread changes them. Lock
// order: the cache lock may be held when the folder lock is taken, never the other way round;
// the load lock is never held with another. Everything else is used on the UI thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/relay/Relay.h"
#include "core/async/KWTimerDelegate.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/store/StoreEngine.h"
#include "core/store/StoreFolders.h"
#include "core/store/StorePageLoads.h"
#include "core/store/StoreRetrySets.h"
#include "core/store/StoreSettings.h"
#include "core/store/StoreShared.h"
#include "public/ITrovaryEvents.h"

// A cached item of the personal store.
using DcItemEntry = StoreItemEntry;

// Table and key names of the file.
namespace DcTables {
inline constexpr char Cid2DataTable[] = "Cid2DataTable";
inline constexpr char VerTable[] = "VerTable";
inline constexpr char FolderTable[] = "FolderTable";
inline constexpr char DbVersionName[] = "db";
inline constexpr DWORD kDbVersion = 3;
inline constexpr DWORD kCid2DataTableVersion = 4;
inline constexpr DWORD kVerTableVersion = 3;
inline constexpr DWORD kFolderTableVersion = 3;
}  // namespace DcTables

class CKWCollectDataCenter final : private IStoreEngineOwner, private IStorePageProfile {
 public:
  // Timers on the store's timer delegate.
  static constexpr DWORD kTimerFlush = 1;
  static constexpr DWORD kTimerBuildRetrySets = 2;
  static constexpr DWORD kTimerRetryPass = 3;
  static constexpr DWORD kTimerGuideItem = 4;
  static constexpr DWORD kTimerDeleteOldStore = 5;

  // Only the getter builds the store.
  CKWCollectDataCenter();
  ~CKWCollectDataCenter();
  CKWCollectDataCenter(const CKWCollectDataCenter&) = delete;
  CKWCollectDataCenter& operator=(const CKWCollectDataCenter&) = delete;

  // The engine of the file and the item cache (StoreEngine.h), for what the facade does not name.
  CKWStoreEngine& Engine() { return m_engine; }
  // The store's count (the engine's): at 0 the store is destroyed.
  ULONG AddRef() { return m_engine.AddRef(); }
  ULONG Release() { return m_engine.Release(); }

  // ---- Files, schema and opening (DataCenterStore.cpp) ----
  // The engine's schema steps of ty3.db.
  BOOL CreateStoreTables() override;
  void UpgradeStore() override;
  bool IsStoreOpen() const { return m_engine.IsStoreOpen(); }
  HRESULT AddFileIntoDc(DWORD kind, const CKWStringW& source, CKWStringW& stored) {
    return m_engine.AddFileIntoDc(kind, source, stored);
  }
  HRESULT GetStoreFilePath(DWORD kind, const CKWStringW& fileName, CKWStringW& path) {
    return m_engine.GetStoreFilePath(kind, fileName, path);
  }

  BOOL CreateItemTable();
  BOOL CreateVersionTable();
  BOOL CreateFolderTable();
  DWORD CountItemRows();
  HRESULT FindStoredFileByMd5(const CKWStringW& key, CKWStringW& path);

  // ---- Rows and the item cache (DataCenterItems.cpp) ----
  DcItemEntry* GetItemEntry(DWORD lid) { return m_engine.GetItemEntry(lid); }
  DcItemEntry* GetItemEntryByCid(const CKWStringW& cid) { return m_engine.GetItemEntryByCid(cid); }
  HRESULT GetItemData(DWORD lid, IKWData** data);
  HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** data);
  HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid);
  HRESULT GetCidByLid(DWORD lid, CKWStringW& cid);
  HRESULT GetItemFolder(DWORD lid, DWORD* folderId);
  HRESULT GetItemType(DWORD lid, DWORD* itemType);
  HRESULT GetItemStatus(DWORD lid, IKWData** status);
  HRESULT GetItemDrafts(DWORD lid, IKWData** drafts);
  HRESULT GetAutoReUploadCount(DWORD lid, DWORD* count);
  HRESULT GetAllItems(IKWArray** items, BOOL* hasType0 = nullptr);
  HRESULT GetItemCount(DWORD* count);

  HRESULT AddItemToDc(DWORD dwItemType, IKWData* record, BOOL bCountTotals);
  HRESULT DeleteItem(DWORD lid, BOOL bCountTotals, BOOL bAsync);
  HRESULT UpdateItemState(DWORD lid, const CKWStringW& uuidId, UINT64 serverTime, DWORD dwStatus);
  HRESULT SetItemData(DWORD lid, IKWData* record);
  HRESULT SetItemLocalTime(DWORD lid, UINT64 localTime);
  HRESULT SetAutoReUploadCount(DWORD lid, DWORD count);

  DWORD NewLocalId(DWORD dwItemType) { return m_engine.NewLocalId(dwItemType); }
  void WriteItemRow(DcItemEntry* entry) { m_engine.WriteItemRow(entry); }
  DcItemEntry* LoadItemFromRow(DWORD lid, DWORD folder, const BYTE* data, int size,
                               IKWData** privateCopy = nullptr) {
    return m_engine.LoadItemFromRow(lid, folder, data, size, privateCopy);
  }
  void ClearCache(BOOL bAll);
  // True when every change is on disk.
  bool FlushDataCenter();
  void InitNextLid() { m_engine.InitNextLid(); }
  // The deferred row deletes (a task on the UI loop).
  void WritePendingRowDeletes();

  // ---- Queries and loads (DataCenterLoads.cpp) ----
  CKWStringA BuildItemFilterWhere(BOOL bFirstPage, DWORD folderId, DWORD dwBit, UINT64 pagingTime);
  // A page of rows in list order: the first from the list's top, the next below the cursor,
  // which then names the last row read. TRUE with the page's records (the cached trees, private
  // copies or lids, as `kind` says) when rows were read, else FALSE and null.
  BOOL QueryFirstPage(IKWArray** items, DWORD folderId, DWORD dwBit, StorePageCursor* cursor, DWORD pageSize,
                      StorePageOut kind = StorePageOut::CachedTrees, const StoreRowTest* test = nullptr);
  BOOL QueryNextPage(IKWArray** items, DWORD folderId, DWORD dwBit, StorePageCursor* cursor, DWORD pageSize,
                     StorePageOut kind = StorePageOut::CachedTrees, const StoreRowTest* test = nullptr);
  HRESULT LoadData(DWORD folderId, DWORD dwBit, const CKWStringW& keyword);
  HRESULT LoadMore();
  HRESULT LoadDataSync(IKWArray** items, DWORD folderId, DWORD dwBit, const CKWStringW& keyword);
  HRESULT LoadMoreSync(IKWArray** items);
  HRESULT FlushAndReset() { return m_loads.FlushAndReset(); }
  void ResetLoad() { m_loads.ResetLoad(); }
  void SetLoadState(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
    m_loads.SetLoadState(folderId, dwBit, keyword);
  }
  void GetLoadState(DWORD* folderId, DWORD* dwBit, CKWStringW& keyword) {
    m_loads.GetLoadState(folderId, dwBit, keyword);
  }
  BOOL IsLoadStateChanged(DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
    return m_loads.IsLoadStateChanged(folderId, dwBit, keyword);
  }
  DWORD IsLoading() const { return m_loads.IsLoading(); }
  void LoadDraftsFromDb();
  void LoadUnsyncedFromDb();
  HRESULT GetItemsToSync(IKWArray** lids, BOOL bLoadFromDb);
  HRESULT GetDraftLids(IKWArray** lids, BOOL bLoadFromDb);
  HRESULT GetUnsyncedDraftLids(IKWArray** lids, BOOL bLoadFromDb);
  // The indexes the list order reads through (the schema steps of new and opened files).
  void CreateListIndexes();
  // Installs the store's folder test for the item filter (ItemSearch.h), or removes it.
  void RegisterFolderTest(BOOL bRegister);

  // ---- Folders (DataCenterFolders.cpp) ----
  void LoadAllFolders();
  // Reads the folders' item sets once, on their first use.
  void EnsureFolderLids();
  void LoadFolderLids(DWORD folderId);
  HRESULT AddOrUpdateFolder(DWORD id, const CKWStringW& name, DWORD createTime, DWORD modifyTime,
                            DWORD serverCount);
  HRESULT RefileUnfoldedItems(DWORD folderId);
  HRESULT MoveItemToFolder(DWORD lid, DWORD newFolderId, BOOL bCountTotals);
  HRESULT MoveItemToFolderByCid(const CKWStringW& cid, DWORD newFolderId, BOOL bCountTotals);
  HRESULT DeleteFolder(DWORD folderId);
  HRESULT UpdateFolderTotals(DWORD serverTotal);
  DWORD CountUnsyncedItems(DWORD folderId);
  DWORD CountFolderSyncedItems(DWORD folderId);
  HRESULT GetFolderSyncedCount(DWORD folderId, DWORD* count);
  HRESULT GetFolderInfo(DWORD folderId, IKWData** info);
  HRESULT GetFolderList(IKWArray** folders);
  HRESULT GetFolderTotal(DWORD folderId, DWORD* total);
  HRESULT GetFolderLoadedCount(DWORD folderId, DWORD* count);
  HRESULT GetFolderLimit(DWORD* limit);
  HRESULT SetFolderLimit(DWORD limit);
  HRESULT GetChangeTimeStamps(DWORD* movements, DWORD* foldersChange);
  HRESULT SetMovementsTimeStamp(UINT64 timeStamp);
  HRESULT SetFoldersChangeTimeStamp(UINT64 timeStamp);
  void SaveFolders();

  // ---- Timers, retry sets and settings (DataCenterSettings.cpp; OnTimer in DataCenterStore.cpp) ----
  HRESULT OnTimer(DWORD timerId);
  // The removal of a moved-aside store folder (a task on the logic loop).
  void DeleteDirectoryTask(const CKWStringW& path);
  HRESULT ScheduleDownloads();
  // The guide item of a new store, once: timer 4, or GetAllItems when it comes first.
  void RunGuideItemAction();
  HRESULT BuildRetrySets();
  HRESULT RetryPass();
  HRESULT ReUploadPass();
  HRESULT RePullPicturesPass();
  HRESULT ReFetchSummaryPass();
  HRESULT GetStartTimes(UINT64* ascending, UINT64* descending);
  HRESULT SetStartTimes(UINT64 ascending, UINT64 descending);
  HRESULT SetAscStartTime(UINT64 ascending);
  HRESULT SetDescStartTime(UINT64 descending);
  HRESULT GetCapacity(UINT64* used, UINT64* total);
  HRESULT HasFreeCapacity(BOOL* hasFree);
  HRESULT SetCapacity(UINT64 used, UINT64 total);
  void LoadFolderLimitAndTotal();
  void LoadStartTimes();
  void LoadChangeTimeStamps();
  void LoadCapacity();
  void SaveStartTimes();
  void SaveChangeTimeStamps();
  void SaveFolderLimitAndTotal();
  void SaveCapacity();

  // ---- HTML pages of notes and file clean-up (DataCenterPages.cpp) ----
  BOOL GetItemHtml(DWORD lid, CKWStringW& html, BOOL* bIsZip);
  HRESULT GetItemHtmlFile(DWORD lid, CKWStringW& path);
  HRESULT RefreshItemHtmlFile(DWORD lid, DWORD unused);
  BOOL WriteNewHtmlFile(CKWStringW& path, const CKWStringW& html, BOOL bIsZip);
  BOOL RewriteHtmlFile(const CKWStringW& path, const CKWStringW& html, BOOL bIsZip);
  HRESULT AddFileToDelete(const CKWStringW& path);
  void QueueRelatedFiles(IKWData* record);
  void DeleteQueuedFiles();
  void DeleteHtmlFolder();
  void CleanupStoreFiles();

  // ---- Shared by the families (DataCenterItems.cpp) ----
  // OnRefleshFolder (folderId) to every listener.
  void FireRefleshFolder(DWORD folderId);
  // The folder record or null (callers hold the folder lock).
  DcFolder* FindFolder(DWORD folderId);
  // Whether the store holds a record of the folder; the item ids its record lists (none for a
  // folder it does not know). Both take the folder lock.
  BOOL IsKnownFolder(DWORD folderId);
  std::set<DWORD> GetFolderLids(DWORD folderId);
  // The ids waiting in the retry sets for a pass; an id added to the re-upload set.
  std::vector<DWORD> GetWaitingRePulls() const;
  void QueueReUpload(DWORD lid);
  // The files queued for deletion at teardown; the page file written for a note, when one was.
  std::vector<CKWStringW> GetQueuedFilesToDelete() const { return m_filesToDelete; }
  BOOL FindItemHtmlFile(DWORD lid, CKWStringW& path) const;

  IKWTimerCallback* GetStoreTimerCallback() override;

 private:
  void DestroyStore() override { delete this; }

  // Folder bookkeeping of an added or deleted item: its folder (the unfolded one when the map
  // does not hold it) and the all-items folder.
  void AddLidToFolders(DWORD lid, DWORD folderId, BOOL bCountTotals);
  // Whether the table held rows when the store opened (values left by an older store of the user
  // do not belong to a new, empty one).
  bool HadRowsAtOpening();
  void RemoveLidFromFolders(DWORD lid, DWORD folderId, BOOL bCountTotals);

  // ---- The page profile of the list (DataCenterLoads.cpp) ----
  static const StorePageRules& PageRules();
  BOOL ReadPage(bool first, IKWArray** items, DWORD list, DWORD dwBit, StorePageCursor* cursor, DWORD rows,
                StorePageOut kind, const StoreRowTest* test) override;
  void FireLoadData(const PageQueryResult& result, bool first) override;
  bool FlushStore() override { return FlushDataCenter(); }

 private:
  // Members, in the order of the store's record. The reference count, the connection, the
  // folders-mounted flag, the item cache, the ordered id list, the next local id, the cache lock
  // and the old-store path are the engine's (StoreEngine.h); it goes last, after every
  // collaborator that holds it.
  CKWStoreEngine m_engine;
  // The page loads of the window's list (StorePageLoads.h).
  CKWStorePageLoads m_loads{m_engine, *this, PageRules()};

  // The settings (StoreSettings.h); the names are the settings' own.
  CKWStoreSettings m_settings;

  // The folder records (StoreFolders.h).
  CKWStoreFolders m_folderSet{DcTables::Cid2DataTable, DcTables::FolderTable};
  // The retry sets (StoreRetrySets.h).
  CKWStoreRetrySets m_retrySets;
  std::map<DWORD, CKWStringW> m_htmlFiles;
  std::vector<CKWStringW> m_filesToDelete;
  DWORD m_dwGuidePending = 0;

  CKWComPtr<CKWTimerDelegate<CKWCollectDataCenter>> m_timerDelegate;
  CKWWeakRefOwner<CKWCollectDataCenter> m_weakOwner{this};
};

// The process-wide store, created on first use; no reference for the caller.
CKWCollectDataCenter* GetCollectDataCenter();
