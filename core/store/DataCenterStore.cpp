// The personal store as a whole: its layout, construction and teardown, the schema of ty3.db,
// the timer handler.
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/async/KWLoops.h"
#include "core/base/KWStoreSingleton.h"
#include "core/reports/DataReport.h"

namespace {

using namespace DcTables;

// The order must match the column list of the REPLACE statement in kLayout: 12 entries for 12
// placeholders, bound by position. The last value of an entry is written when the record lacks the
// field. Swapping two entries would store values in the wrong columns without any SQL error.
constexpr StoreColumn kRowColumns[] = {
    {StoreColumnKind::DWord, ItemKey::dwId, 0xFFFFFFFFu},
    {StoreColumnKind::Text8, ItemKey::uuidId, 0},
    {StoreColumnKind::DWord, ItemKey::dwItemType, 0xFFFFFFFFu},
    {StoreColumnKind::Time64, ItemKey::u64LocalTime, 0},
    // A record without a server time was never synchronised: the list order and the reload of
    // unsynced items read the column that way.
    {StoreColumnKind::Time64, ItemKey::u64ServerTime, ItemRecord::kNeverSynced},
    {StoreColumnKind::DataBlob, nullptr, 0},
    {StoreColumnKind::DWord, ItemKey::dwBid, 0xFFFFFFFFu},
    {StoreColumnKind::DWord, ItemKey::dwAppId, 0xFFFFFFFFu},
    {StoreColumnKind::DWord, ItemKey::dwCategory, 0xFFFFFFFFu},
    {StoreColumnKind::DraftBlob, nullptr, 0},
    // An item in no folder is written as unfolded (0): all ones would read back as the id of the
    // all-items folder.
    {StoreColumnKind::DWord, ItemKey::dwFolderId, 0},
    {StoreColumnKind::DWordOrNull, ItemKey::dwContentType, 0},
};

// A new column has to be added to kRowColumns, to the REPLACE statement with its placeholder, and
// to CREATE TABLE in CreateItemTable; the column count follows from sizeof.
constexpr StoreLayout kLayout = {
    u"CKWCollectDataCenter",
    u"%s%u\\Trovary",
    u"\\ty3.db",
    u"Trovary:",
    u"TrovaryImagePath:",
    u"TrovaryAudioPath:",
    u"TrovaryHtmlPath:",
    u"TrovaryTempPath:",
    u"TrovaryTempImagePath:",
    Cid2DataTable,
    VerTable,
    kDbVersion,
    "REPLACE INTO %s(lid, cid, type, localTime, serverTime, data, bid, appId, category, draft, folder, "
    "contentType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,?,?,?);",
    kRowColumns,
    sizeof(kRowColumns) / sizeof(kRowColumns[0]),
    "folder",
    ItemKey::dwFolderId,
    false,
    FolderTable,
    CKWStoreFolders::kOpeningColumns,
};

// REPLACE works here because name is the primary key of the version table: an existing row is
// overwritten, a missing one is added. It may thus run right after CreateVersionTable has inserted
// the same name.
constexpr char kReplaceVersionSql[] = "REPLACE INTO %s (name, ver) VALUES ('%s', %u);";

// Item reports find their items here; the reports cannot ask the store themselves.
struct StoredItemLookup final : IKWItemLookup {
  // The module context must not keep a pointer to a lookup that is gone.
  ~StoredItemLookup() { CKWModuleContext::Withdraw<IKWItemLookup>(this); }
  // The store is asked for on each call and not kept, so a lookup made while there is no store
  // ends in E_FAIL.
  HRESULT LookupItem(DWORD dwLocalID, IKWData** out) override {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    return store ? store->GetItemData(dwLocalID, out) : E_FAIL;
  }
};

}  // namespace

CKWCollectDataCenter* GetCollectDataCenter() { return CKWStoreSingleton<CKWCollectDataCenter>::Get(); }

CKWCollectDataCenter::CKWCollectDataCenter() : m_engine(kLayout, *this) {
  // The delegate comes first because timers are set on it: the flush timer below, and the guide
  // timer that CreateStoreTables sets for a new store.
  CreateTimerDelegate(m_timerDelegate, this);
  // The opening read whether the table has rows; the settings then read the configuration, and
  // the file only for the folders (and the range of server times when the stored ones are gone).
  m_engine.OpenAtConstruction();
  LoadFolderLimitAndTotal();
  LoadStartTimes();
  LoadChangeTimeStamps();
  LoadAllFolders();
  LoadCapacity();
  // Follows LoadAllFolders, so that the folder test does not call a folder unknown merely because
  // it was not loaded yet.
  RegisterFolderTest(TRUE);
  CKWModuleContext::Provide<IKWItemLookup>(&CKWModuleContext::Singleton<StoredItemLookup>());
  ConnectHandler(m_timerDelegate, &CKWCollectDataCenter::OnTimer);
  KWTimer::SetInterval(CKWStoreEngine::kFlushIntervalMs, GetStoreTimerCallback(), kTimerFlush);
}

// The order matters: the folder test stops pointing here first, then the flush runs while the
// cache still holds its items, and only then are the cache and the files dropped.
CKWCollectDataCenter::~CKWCollectDataCenter() {
  RegisterFolderTest(FALSE);
  FlushDataCenter();
  ClearCache(TRUE);
  CleanupStoreFiles();
  // Every timer of the store goes with it: a timer left set keeps its delegate alive.
  for (DWORD timer : {kTimerFlush, kTimerBuildRetrySets, kTimerRetryPass, kTimerGuideItem, kTimerDeleteOldStore})
    KWTimer::EraseTimerCallback(GetStoreTimerCallback(), timer);
  DisconnectHandlers1(m_timerDelegate);
  // Tasks made through the weak owner may still wait on the logic loop; they must be cut off
  // before the object is gone.
  m_weakOwner.Invalidate();
  ReleaseDelegate(m_timerDelegate);
}

// One delegate serves all timers of the store, and OnTimer tells them apart by id. The pointer is
// borrowed: the store keeps the ownership.
IKWTimerCallback* CKWCollectDataCenter::GetStoreTimerCallback() { return m_timerDelegate.get(); }

BOOL CKWCollectDataCenter::CreateStoreTables() {
  if (!m_engine.Db().valid()) return FALSE;
  // All three or none: a half-made file would later read as a store of an older layout.
  const bool created =
      m_engine.RunInTransaction([this] { return CreateItemTable() && CreateVersionTable() && CreateFolderTable(); });
  if (!created) {
    TROVARY_LOG(kLogDetail, u"CKWCollectDataCenter::CreateStoreTables!failed[sqlite=%d]",
                m_engine.Db().lastErrorCode());
    return FALSE;
  }
  // Reached only when the tables were just created, so an existing store gets no guide item.
  // RunGuideItemAction does nothing unless the flag is set and clears it first, which keeps the
  // item from being added twice.
  KWTimer::SetTimeout(100, GetStoreTimerCallback(), kTimerGuideItem);
  m_dwGuidePending = 1;
  return TRUE;
}

BOOL CKWCollectDataCenter::CreateItemTable() {
  static const char* const kIndexes[] = {
      "CREATE INDEX IF NOT EXISTS idx_type ON %s(type);",
      "CREATE INDEX IF NOT EXISTS idx_serverTime ON %s(serverTime DESC);",
      "CREATE INDEX IF NOT EXISTS idx_bid ON %s(bid);",
      "CREATE INDEX IF NOT EXISTS idx_appId ON %s(appId);",
      "CREATE INDEX IF NOT EXISTS idx_category ON %s(category);",
      "CREATE INDEX IF NOT EXISTS idx_contentType ON %s(contentType);",
      "CREATE INDEX IF NOT EXISTS idx_folder ON %s(folder);",
  };
  // Fails if the table exists, so UpgradeStore checks the schema first. Of the 20 columns the
  // REPLACE statement fills 12; the other eight, such as createTime and starMark, are NULL in
  // every row it writes, because REPLACE puts a new row in place of the old one.
  if (!m_engine.ExecFormat(
          "CREATE TABLE %s (lid INTEGER, cid TEXT, type INTEGER, localTime INTEGER, serverTime INTEGER, "
          "createTime INTEGER, collectTime INTEGER, srvStatus INTEGER, authorType INTEGER, "
          "authorNumId INTEGER, authorGroupId INTEGER, bid INTEGER, appId INTEGER, category INTEGER, "
          "starMark INTEGER, starTime INTEGER, contentType INTEGER, folder INTEGER, draft BLOB, "
          "data BLOB, PRIMARY KEY(lid));",
          Cid2DataTable))
    return FALSE;
  for (const char* index : kIndexes)
    if (!m_engine.ExecFormat(index, Cid2DataTable)) return FALSE;
  CreateListIndexes();
  m_engine.CreateCidIndex();
  return TRUE;
}

BOOL CKWCollectDataCenter::CreateVersionTable() {
  if (!m_engine.ExecFormat("CREATE TABLE %s (name TEXT, ver INTEGER, PRIMARY KEY(name));", VerTable)) return FALSE;
  // Plain INSERTs suffice as the table is new and empty. The chain stops at the first failure,
  // which makes CreateStoreTables roll back all three tables.
  return m_engine.ExecFormat("CREATE INDEX IF NOT EXISTS idx_verName ON %s(name);", VerTable) &&
         m_engine.ExecFormat("INSERT INTO %s (name, ver) VALUES ('db', %u);", VerTable, kDbVersion) &&
         m_engine.ExecFormat("INSERT INTO %s (name, ver) VALUES ('%s', %u);", VerTable, Cid2DataTable,
                             kCid2DataTableVersion) &&
         m_engine.ExecFormat("INSERT INTO %s (name, ver) VALUES ('%s', %u);", VerTable, VerTable, kVerTableVersion) &&
         m_engine.ExecFormat("INSERT INTO %s (name, ver) VALUES ('%s', %u);", VerTable, FolderTable,
                             kFolderTableVersion);
}

BOOL CKWCollectDataCenter::CreateFolderTable() {
  return m_engine.ExecFormat(
             "CREATE TABLE %s (id INTEGER, name TEXT, createTime INTEGER, modifyTime INTEGER, "
             "total INTEGER, PRIMARY KEY(id));",
             FolderTable) &&
         m_engine.ExecFormat("CREATE INDEX IF NOT EXISTS idx_folderModifyTime ON %s(modifyTime);", FolderTable);
}

void CKWCollectDataCenter::UpgradeStore() {
  if (!m_engine.Db().valid()) return;

  const bool itemTableExists = m_engine.SchemaHas(Cid2DataTable);
  const DWORD itemVersion = itemTableExists ? m_engine.GetTableVersion(Cid2DataTable) : 0;
  // Only for an older table: a new one already has the column, and SQLite refuses to add it twice.
  // The default 0 makes existing rows read as unfolded.
  if (itemTableExists && itemVersion < kCid2DataTableVersion)
    m_engine.ExecFormat("ALTER TABLE %s ADD COLUMN folder INTEGER DEFAULT 0;", Cid2DataTable);
  if (!itemTableExists) CreateItemTable();
  // Must come after the ALTER TABLE, since the list order uses the folder column.
  CreateListIndexes();
  m_engine.CreateCidIndex();
  if (!itemTableExists || itemVersion < kCid2DataTableVersion)
    m_engine.ExecFormat(kReplaceVersionSql, VerTable, Cid2DataTable, kCid2DataTableVersion);

  const bool versionTableExists = m_engine.SchemaHas(VerTable);
  const DWORD versionVersion = versionTableExists ? m_engine.GetTableVersion(VerTable) : 0;
  if (!versionTableExists) CreateVersionTable();
  if (!versionTableExists || versionVersion < kVerTableVersion)
    m_engine.ExecFormat(kReplaceVersionSql, VerTable, VerTable, kVerTableVersion);

  const bool folderTableExists = m_engine.SchemaHas(FolderTable);
  // A current folder table ends the upgrade here. Otherwise the version is written below, as
  // CreateFolderTable does not record it itself.
  if (folderTableExists && m_engine.GetTableVersion(FolderTable) >= kFolderTableVersion) return;
  if (!folderTableExists) CreateFolderTable();
  m_engine.ExecFormat(kReplaceVersionSql, VerTable, FolderTable, kFolderTableVersion);
}

// 0 stands for an empty table and for a database that is not open alike.
DWORD CKWCollectDataCenter::CountItemRows() {
  if (!m_engine.Db().valid()) return 0;
  CppSQLite3Buffer sql;
  sql.format("SELECT COUNT(*) FROM %s;", Cid2DataTable);
  return static_cast<DWORD>(m_engine.Db().execScalar64(sql));
}

HRESULT CKWCollectDataCenter::FindStoredFileByMd5(const CKWStringW&, CKWStringW& path) {
  path.Empty();
  return E_FAIL;
}

// Only the flush timer repeats by itself. The retry pass is a single timeout that RetryPass sets
// again while its sets still hold items.
HRESULT CKWCollectDataCenter::OnTimer(DWORD timerId) {
  switch (timerId) {
    case kTimerFlush:
      FlushDataCenter();
      break;
    case kTimerBuildRetrySets:
      BuildRetrySets();
      break;
    case kTimerRetryPass:
      RetryPass();
      break;
    case kTimerGuideItem:
      RunGuideItemAction();
      break;
    case kTimerDeleteOldStore:
      // The folder is deleted on the logic loop, so a large one does not hold up the timer's
      // thread. The path is read now and travels with the task.
      PostLogicTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::DeleteDirectoryTask, m_engine.GetOldStorePath()));
      break;
    default:
      break;
  }
  return S_OK;
}

// The leading :: picks the free function; without it the method would call itself without end.
void CKWCollectDataCenter::DeleteDirectoryTask(const CKWStringW& path) { ::DeleteDirectoryTask(path); }
