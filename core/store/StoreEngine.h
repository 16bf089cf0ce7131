// The engine that the personal store (CKWCollectDataCenter) and the group store share: one
// SQLite file in a folder of the user's data folder with its path aliases, opening, creating and
// upgrading that file, replacing a store that is positively too old, copying files into the
// store folders, and the item cache with its row codec and write-behind flush. A store owns one,
// as it owns its other collaborators, and gives it its layout (StoreLayout: folder and file
// names, aliases, tables, the row's columns) and its hooks (IStoreEngineOwner: its own schema
// steps, its timer callback, its end when the last reference goes).
//
// Threads. The store is built, opened, flushed and torn down on the UI thread, its one writer;
// page loads read on the logic loop over the same connection (SQLite's serialized mode).
// The cache lock (re-entrant) guards the item cache, the ordered id list and every entry's
// fields; it is taken before any other lock of a store, never after one. The trees in the cache
// are the callers' objects, changed in place on the UI thread without a lock, so the logic loop
// never reads a cached tree: it works on private copies rebuilt from the row (LoadItemFromRow
// with a copy out-pointer).
//
// Writes. A change marks the entry dirty (or the tree's change mark); the flush writes every
// changed entry in one transaction and clears the marks only once the transaction committed, so
// a failed write or commit leaves every unwritten change for the next flush.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/basalt/KWTimer.h"
#include "client/granite/CppSQLite3.h"
#include "client/relay/Relay.h"
#include "core/store/StorePaging.h"

// One cached item.
struct StoreItemEntry {
  virtual ~StoreItemEntry() = default;

  CKWStringW cid;  // server id (uuidId); empty while the item is not on the server
  DWORD lid = 0;
  DWORD bid = 0;
  DWORD itemType = 0;
  UINT64 localTime = 0x7FFFFFFFFFFFFFFFull;
  UINT64 serverTime = 0x7FFFFFFFFFFFFFFFull;
  DWORD dirty = 1;  // the row must be written at the next flush
  CKWComPtr<IKWData> tree;
  UINT64 lastUse = 0;  // the cache's use counter when the entry was last read or changed
};

// How one bound position of the row statement is filled from the prepared copy of a record.
enum class StoreColumnKind {
  DWord,        // a 32-bit key, bound as the 64-bit integer of the unsigned value
  Time64,       // a 64-bit key
  Text8,        // a string key as 8-bit text
  DataBlob,     // the whole record, serialised
  DraftBlob,    // the Drafts sub-tree serialised, NULL without one
  DWordOrNull,  // as DWord, but NULL when the record does not have the key
};
struct StoreColumn {
  StoreColumnKind kind;
  const char* key;  // record key (unused for the BLOBs)
  UINT64 missing;   // the value written for a missing integer key
};

// What distinguishes one store from the other.
struct StoreLayout {
  const char16_t* logName;     // the store's class name, as its log lines begin
  const char16_t* rootFormat;  // users folder (ends with a separator), own number
  const char16_t* fileName;    // appended to the root, e.g. "\ty3.db"
  // Aliases of the root, its Image, Audio, Html and Temp folders and of Temp\Image.
  const char16_t* rootAlias;
  const char16_t* imageAlias;
  const char16_t* audioAlias;
  const char16_t* htmlAlias;
  const char16_t* tempAlias;
  const char16_t* tempImageAlias;
  const char* itemTable;
  const char* versionTable;
  // A file whose 'db' version is at least this is a store of the current layout.
  DWORD currentDbVersion;
  // With '%s' for the item table; positions as rowColumns. The content type is a column of the
  // statement rather than a second UPDATE of the row: one statement per row halves what a flush
  // asks of SQLite, and the row ends up the same.
  const char* rowReplaceSql;
  const StoreColumn* rowColumns;
  size_t rowColumnCount;
  // The one row column besides data that the reader takes, and the record key it sets.
  const char* rowExtraColumn;
  const char* rowExtraKey;
  // Whether the Temp\Image alias is mounted when missing even though the Temp alias was there
  // already (mounted by someone else); otherwise it is mounted only together with Temp.
  bool mountTempImageAlone = false;
  // A table of the store's own that every opening reads whole, and its columns as read: a text,
  // then four integers (NULL where the table has none). The opening statement reads it too.
  const char* openingTable = nullptr;
  const char* openingColumns = nullptr;
};

// A row of the layout's opening table.
struct StoreOpeningRow {
  std::string text;
  int64_t values[4] = {};
};

// What the store that owns an engine gives it.
class IStoreEngineOwner {
 public:
  // The new file's tables (connection valid); FALSE leaves the file as it was before.
  virtual BOOL CreateStoreTables() = 0;
  // Completes the tables of a file of the current layout.
  virtual void UpgradeStore() = 0;
  // The timer callback of the store (timers 1 and 5 and the store's own).
  virtual IKWTimerCallback* GetStoreTimerCallback() = 0;
  // A new cache entry of the store's entry type.
  virtual std::unique_ptr<StoreItemEntry> MakeEntry() { return std::make_unique<StoreItemEntry>(); }
  // The last reference went: the store ends, its engine with it.
  virtual void DestroyStore() = 0;

 protected:
  ~IStoreEngineOwner() = default;
};

class CKWStoreEngine {
 public:
  static constexpr UINT64 kNeverSynced = 0x7FFFFFFFFFFFFFFFull;
  static constexpr DWORD kFlushTimerId = 1;
  static constexpr DWORD kDeleteOldStoreTimerId = 5;
  static constexpr DWORD kFlushIntervalMs = 30000;
  static constexpr DWORD kDeleteOldStoreDelayMs = 300;

  CKWStoreEngine(const StoreLayout& layout, IStoreEngineOwner& owner);
  ~CKWStoreEngine();
  CKWStoreEngine(const CKWStoreEngine&) = delete;
  CKWStoreEngine& operator=(const CKWStoreEngine&) = delete;

  // The store's own count: the getter's reference and one per queued task. At 0 the owner is
  // destroyed (its destructor tears it down).
  ULONG AddRef();
  ULONG Release();

  // Files and opening (StoreEngine.cpp).
  CKWStringW GetStoreRootPath() const;
  CKWStringW GetStoreFileName() const;  // root + file name
  // Opens or creates the file. A file whose layout cannot be read (busy, locked, I/O error, not
  // a database) is kept as it is and the store works without it for the rest of the run; only
  // a file read successfully and found older than the current layout is replaced when
  // allowReplace is set.
  BOOL OpenStore(BOOL allowReplace);
  BOOL MountStoreFolders();
  // The version row of a table; 0 when the connection is closed or there is no such row.
  DWORD GetTableVersion(const char* name);
  // As GetTableVersion, false when the version table or the row could not be read.
  bool ReadTableVersion(const char* name, DWORD* version);
  HRESULT AddFileIntoDc(DWORD kind, const CKWStringW& source, CKWStringW& stored);
  HRESULT GetStoreFilePath(DWORD kind, const CKWStringW& fileName, CKWStringW& path);

  CppSQLite3DB& Db() { return m_db; }
  // Entries in the item cache now, and the clean ones it keeps across list loads.
  size_t GetCachedEntryCount();
  static constexpr size_t kCleanEntryLimit = 2000;
  // A list load starts anew: the ordered id list empties, and clean entries stay decoded for the
  // next load up to the cache's bound.
  void ResetListCache();
  bool IsStoreOpen() const { return m_db.valid(); }
  // Set when the file existed but could not be opened or read at construction.
  bool IsStoreFileUnreadable() const { return m_storeFileUnreadable; }
  BOOL AreFoldersMounted() const { return m_dwFoldersMounted; }
  const CKWStringW& GetOldStorePath() const { return m_strOldStorePath; }

  // Writes between Begin and End (nested pairs count as one) go into one transaction: the row
  // deletes of a pulled page and the flush that follows commit once. The flush's dirty flags are
  // cleared at the commit; a failed commit leaves them for the next flush.
  void BeginWriteBatch();
  bool EndWriteBatch();
  bool InWriteBatch() const { return m_batchDepth > 0; }

  // Row deletes wait in a set until a transaction of the writer (the UI thread) applies them:
  // WritePendingDeletes at once, the end of a write batch, or the next flush. A delete that
  // fails stays pending and is tried again; a pending row reads as gone.
  void QueueRowDelete(DWORD lid);
  bool IsRowDeletePending(DWORD lid);
  // Applies every pending delete in a transaction of its own (inside a batch: at its end).
  // True when none is left.
  bool WritePendingDeletes();

  // A hook called after each row that a flush wrote and before the next one (tests that stop
  // a process in the middle of a flush). Null: none.
  static void SetFlushRowHook(std::function<void(DWORD lid)> hook);

  // ---- For the store that owns the engine ----
  const StoreLayout& Layout() const { return m_layout; }
  // The cache lock (re-entrant; see the top of this file).
  Relay::Lock& CacheLock() { return m_cacheLock; }
  // The cached entries by lid (callers hold the cache lock).
  const std::map<DWORD, std::unique_ptr<StoreItemEntry>>& CachedEntries() const { return m_items; }
  // The ordered id list's length, and a visit of its cached entries in list order; a lid whose
  // entry is no longer cached leaves the list (callers hold the cache lock).
  size_t OrderedLidCount() const { return m_orderedLidAt.size(); }
  void VisitOrderedEntries(const std::function<void(StoreItemEntry*)>& visit);

  // Called once by the owner's constructor: the file, the folders, the local-id counter.
  void OpenAtConstruction();

  // The opening reads the schema's names and the version rows once; until a statement writes,
  // the table tests and version reads answer from them (each read of its own costs a lock of
  // the file). Exec and ExecFormat drop them.
  bool SchemaHas(const char* name);
  // CREATE INDEX of `sql` unless the schema holds `name` already.
  void CreateIndexOnce(const char* name, const char* sql);

  // Runs a statement; true when it succeeded. Formatted: CppSQLite3Buffer conventions.
  bool Exec(const char* sql);
  bool ExecFormat(const char* format, ...);
  // BEGIN, the steps, COMMIT; ROLLBACK when a step answers false or the commit fails.
  bool RunInTransaction(const std::function<bool()>& steps);
  void StopFlushTimer();
  // The connection for a writer: reopens (allowReplace 1) when it is closed, and stops the
  // periodic flush when that fails.
  bool EnsureStoreOpenForWrite();

  // Item cache and rows (StoreEngineRows.cpp).
  void InitNextLid();
  DWORD NewLocalId(DWORD itemType);
  // The cached entry or null, without reading the table (callers hold the cache lock).
  StoreItemEntry* FindEntry(DWORD lid);
  // The cached entry, else the row read and cached; null when there is none.
  StoreItemEntry* GetItemEntry(DWORD lid);
  StoreItemEntry* GetItemEntryByCid(const CKWStringW& cid);
  // Rebuilds a record from its row and caches it unless the lid is cached already; answers the
  // cached entry either way (null when the BLOB does not parse). `privateCopy`, when given,
  // receives a tree of the row that no other thread sees (for readers on the logic loop).
  StoreItemEntry* LoadItemFromRow(DWORD lid, DWORD extraColumn, const BYTE* data, int size,
                                  IKWData** privateCopy = nullptr);
  // The record of a row as the cache keeps it, not cached; null when the BLOB does not parse.
  CKWComPtr<IKWData> DecodeRow(DWORD extraColumn, const BYTE* data, int size);
  // Caches a decoded row unless the lid is cached already (LoadItemFromRow's second half).
  StoreItemEntry* CacheDecodedRow(DWORD lid, CKWComPtr<IKWData> tree, IKWData** privateCopy = nullptr);
  // Writes the entry's row now; true when every statement succeeded.
  bool WriteItemRow(StoreItemEntry* entry);
  // A write outside the flush: clears the entry's dirty flag once the row is on disk.
  bool WriteItemRowNow(StoreItemEntry* entry);
  // BEGIN, the pending row deletes, every changed entry in ascending lid, `extraWrites`, COMMIT.
  // Dirty flags and pending deletes are cleared after the commit succeeded; on a failure every
  // change stays marked. True when the commit left no change that the file refused (inside a
  // write batch: when the batch holds every change so far).
  bool FlushItemRows(const std::function<void()>& extraWrites);
  // Drops entries (all, or all but those whose Status.dwStatus is 1).
  void ClearItemCache(BOOL bAll);
  // Drops the least recently used clean entries beyond `keep`: none that is in the ordered id
  // list, whose tree someone besides the cache holds, or whose upload is under way.
  void TrimCleanEntries(size_t keep);
  // Counts an added item. A burst of adds (the plug-in's links, a pull) neither waits for the
  // periodic flush on disk nor piles up decoded in the cache: past this many adds not written,
  // the rows of every change go out in one transaction, then clean entries are let go. A file
  // that refuses the write is not asked again before as many adds more.
  static constexpr size_t kUnwrittenAddLimit = 256;
  void NoteItemAdded();

  // The cache's map of server ids, kept in step with every entry's cid (callers hold the cache
  // lock). The smallest cached lid with that id, or 0.
  DWORD FindCachedLidByCid(const CKWStringW& cid);
  void SetEntryCid(StoreItemEntry* entry, const CKWStringW& cid);
  // Takes the entry out of the cache (its map entries with it); null when it is not cached.
  std::unique_ptr<StoreItemEntry> TakeEntry(DWORD lid);
  // Marks an entry whose tree is handed out or changed in place: the next flush looks at it.
  void NoteTreeInUse(StoreItemEntry* entry);
  // The lid of the row with that server id (the smallest), 0 when there is none.
  DWORD ReadLidByCid(const CKWStringW& cid);
  // The table's index on the server id (the schema steps of new and opened files).
  void CreateCidIndex();
  // Whether the table held any row when InitNextLid read the largest lid (the opening).
  bool HadRowsAtOpening() const { return m_hadRowsAtOpening; }
  // The rows of the layout's opening table: those the opening read, once, unless a statement
  // wrote since; else read now. None when the table cannot be read.
  std::vector<StoreOpeningRow> OpeningTableRows();
  // Ordered id list (under the cache lock).
  void AppendOrderedLid(DWORD lid);
  void RemoveOrderedLid(DWORD lid);

  // List pages (StoreEnginePages.cpp). Reads at most `limit` rows of the list below `cursor`, in
  // list order, and moves the cursor to the last row read. Each row's item is cached unless it
  // is already, and its lid joins the ordered id list; `out` (may be null; a new array of the
  // caller's that nothing holds yet, so records go in without a cycle check) receives per item
  // what `kind` says. With `test` (cached trees only), a row not cached yet is decoded, tested
  // and cached when it passes (one that fails, only while the cache is below its bound), and only
  // passing trees are handed out: a search that reads many rows to find a few does not fill the
  // cache past its bound with records it never shows. The number of rows read;
  // 0 with a closed connection or a failed query.
  // The indexes the list order reads through (the schema steps of new and opened files).
  void CreateListOrderIndexes(const StoreListOrder& order);
  DWORD ReadListPage(const StoreListOrder& order, const StoreListQuery& query, StorePageCursor* cursor,
                     DWORD limit, StorePageOut kind, IKWArray* out, const StoreRowTest* test = nullptr);
  // One row of a tested page read (ReadListPage with a test).
  void ReadTestedRow(DWORD lid, DWORD extraColumn, const BYTE* data, int size, const StoreRowTest& test,
                     IKWArray* out);

 private:
  const StoreLayout& m_layout;
  IStoreEngineOwner& m_owner;
  std::atomic<long> m_refs{0};
  CppSQLite3DB m_db;
  DWORD m_dwFoldersMounted = 0;
  bool m_storeFileUnreadable = false;
  CKWStringW m_strOldStorePath;

  Relay::Lock m_cacheLock;
  std::map<DWORD, std::unique_ptr<StoreItemEntry>> m_items;
  // Server id -> lid of the cached entries (a pair per entry with a non-empty cid).
  std::set<std::pair<std::u16string, DWORD>> m_cidLids;
  // The entries a flush must look at: dirty ones and those whose tree may be changed in place.
  std::set<DWORD> m_flushCandidates;
  std::set<DWORD> m_pendingRowDeletes;  // under the cache lock
  UINT64 m_useCounter = 0;
  // The ordered id list: lids in list order, and each listed lid's slot in it. A removed lid
  // leaves its slot behind (no slot of the map points there) until CompactOrderedLids.
  std::vector<DWORD> m_orderedLids;
  std::unordered_map<DWORD, size_t> m_orderedLidAt;
  static constexpr size_t kStaleOrderedSlots = 64;
  void CompactOrderedLids();
  std::atomic<DWORD> m_nextLid{0};

  // Statements the writer reuses; compiled for the open connection, dropped when it closes.
  void ResetRowStatements();
  void CloseStore();
  BOOL ReplaceOldStore();
  // Posts the removal of the moved-aside folder to the logic loop (done at once without one).
  void RemoveOldStoreFolder();
  // Where a replaced store folder waits for its removal.
  CKWStringW OldStorePath() const;
  // Whether the version table holds an integer 'db' row (a version positively read).
  bool ReadsDbVersionRow();

  // A compiled page statement of the cache, or a new one for `sql` (StoreEnginePages.cpp). A
  // statement is taken out while in use, so two threads reading pages never share one.
  CppSQLite3Statement TakePageStatement(const std::string& sql);
  void ReturnPageStatement(std::string sql, CppSQLite3Statement statement);
  // Caches a new entry (callers hold the cache lock).
  StoreItemEntry* InsertEntry(std::unique_ptr<StoreItemEntry> entry);
  // Drops the candidates that are clean and whose tree only the cache holds.
  void ForgetUnsharedCandidates();
  void ForgetIfUnshared(DWORD lid);
  void TouchEntry(StoreItemEntry* entry) { entry->lastUse = ++m_useCounter; }

  // Runs the DELETE of each pending row in the open transaction; false at the first failure.
  bool ApplyPendingDeletes(std::vector<DWORD>* applied);
  void ForgetAppliedDeletes(const std::vector<DWORD>& applied);

  // Reads the schema's names and the version rows; the SQLite code of a failed read.
  int LoadSchemaNames();
  // The same, the largest lid and the opening table's rows in one statement, for a file that has
  // the tables.
  int LoadOpeningRead();
  void ForgetSchemaNames();

  // What the opening statement read besides the schema; dropped by any statement that writes.
  struct OpeningRead {
    bool known = false;
    bool hasRows = false;
    DWORD largest = 0;
    std::vector<StoreOpeningRow> tableRows;
  };
  OpeningRead m_openingRead;
  bool m_hadRowsAtOpening = false;

  CppSQLite3Statement m_rowStatement;
  CppSQLite3Statement m_deleteStatement;
  bool m_schemaLoaded = false;
  std::set<std::string> m_schemaNames;
  std::map<std::string, DWORD> m_schemaVersions;
  int m_batchDepth = 0;
  size_t m_unwrittenAdds = 0;       // items added since the rows were last all written
  bool m_batchOpen = false;         // the batch's BEGIN succeeded
  std::vector<DWORD> m_batchWritten;  // rows a flush wrote in the open batch
  int m_lastRowError = SQLITE_OK;  // of the last row write that failed in SQLite
  // The page statements by their SQL text, most recently returned last; dropped with the
  // connection (ResetRowStatements).
  Relay::Lock m_pageStatementLock;
  std::vector<std::pair<std::string, CppSQLite3Statement>> m_pageStatements;
};
