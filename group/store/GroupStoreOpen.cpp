// The group store as a whole: its layout, construction and teardown, the schema of gc3.db, the
// deletion queue and the timer handler.
#include <functional>

#include "core/async/KWLoops.h"
#include "core/base/KWStoreSingleton.h"
#include "core/records/ItemRecord.h"
#include "core/store/StoreShared.h"
#include "group/store/GroupDataCenter.h"

namespace {

using namespace GroupTables;

// The order here is the binding order: the entry at position n fills the nth question mark of the
// REPLACE statement in kLayout. The sixth, u64ServerTime, meets serverTime, and the twelfth,
// dwContentType, meets contentType. A new column must go into both lists at the same position. The
// last value of an entry is what is stored when the tree lacks the field.
constexpr StoreColumn kRowColumns[] = {
    {StoreColumnKind::DWord, ItemKey::dwId, 0xFFFFFFFFu},
    {StoreColumnKind::Text8, ItemKey::uuidId, 0},
    {StoreColumnKind::DWord, ItemKey::dwGroupId, 0xFFFFFFFFu},
    {StoreColumnKind::DWord, ItemKey::dwItemType, 0xFFFFFFFFu},
    {StoreColumnKind::Time64, ItemKey::u64LocalTime, 0},
    // As in the personal store: a record without a server time was never synchronised, which is
    // how the list order and the reload of unsynced items read the column.
    {StoreColumnKind::Time64, ItemKey::u64ServerTime, ItemRecord::kNeverSynced},
    {StoreColumnKind::DataBlob, nullptr, 0},
    {StoreColumnKind::DWord, ItemKey::dwBid, 0xFFFFFFFFu},
    {StoreColumnKind::DWord, ItemKey::dwAppId, 0xFFFFFFFFu},
    {StoreColumnKind::DWord, ItemKey::dwCategory, 0xFFFFFFFFu},
    {StoreColumnKind::DraftBlob, nullptr, 0},
    {StoreColumnKind::DWordOrNull, ItemKey::dwContentType, 0},
};

// The members are filled by position, so their order must follow StoreLayout. REPLACE removes an
// existing row with the same lid before it inserts, so columns the statement does not name, such
// as createTime or starMark, are NULL after each write.
constexpr StoreLayout kLayout = {
    u"CGroupDataCenter",
    u"%s%u\\GroupCollection",
    u"\\gc3.db",
    u"GroupCollection:",
    u"GroupCollectionImagePath:",
    u"GroupCollectionAudioPath:",
    u"GroupCollectionHtmlPath:",
    u"GroupCollectionTempPath:",
    u"GroupCollectionTempImagePath:",
    ItemTable,
    VersionTable,
    kVersion,
    // The content type rides in the same statement; a missing one stays NULL, as a separate
    // UPDATE would leave it.
    "REPLACE INTO %s(lid, cid, groupID,type, localTime, serverTime, data, bid, appId, category, draft, "
    "contentType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,?,?,?);",
    kRowColumns,
    sizeof(kRowColumns) / sizeof(kRowColumns[0]),
    "groupID",
    ItemKey::dwGroupId,
    // Each of the two Temp aliases is mounted when it is missing, whoever mounted the other.
    true,
    ListTimeTable,
    CGroupDataCenter::kListTimeOpeningColumns,
};

// REPLACE and not INSERT: name is the primary key, and CreateVersionTable may already have added
// the row.
constexpr char kReplaceVersionSql[] = "REPLACE INTO %s (name, ver) VALUES ('%s', %u);";

}  // namespace

CGroupDataCenter* GetGroupDataCenter() { return CKWStoreSingleton<CGroupDataCenter>::Get(); }

// The order matters. The delegate must exist before a timer can be set on it, the list times need
// the opened database, and the handler is connected and the flush interval started only when the
// data is loaded. The engine is opened in the body, when the members it can reach through the
// store reference are constructed.
CGroupDataCenter::CGroupDataCenter() : m_engine(kLayout, *this) {
  CreateTimerDelegate(m_timerDelegate, this);
  m_engine.OpenAtConstruction();
  LoadListTimesOnce();
  ConnectHandler(m_timerDelegate, &CGroupDataCenter::OnTimer);
  KWTimer::SetInterval(CKWStoreEngine::kFlushIntervalMs, GetStoreTimerCallback(), GroupStoreTimer_Flush);
}

// The flush comes first because it writes from the cache that ClearCache empties next. The queued
// files go after it, once row deletions that failed earlier have had their last try.
CGroupDataCenter::~CGroupDataCenter() {
  FlushDataCenter();
  ClearCache(TRUE);
  DeleteQueuedFiles();
  // Every timer of the store goes with it: a timer left set keeps its delegate alive.
  for (DWORD timer : {GroupStoreTimer_Flush, GroupStoreTimer_DownloadCheck, GroupStoreTimer_RetryPass,
                      GroupStoreTimer_DeleteOldStore})
    KWTimer::EraseTimerCallback(GetStoreTimerCallback(), timer);
  DisconnectHandlers1(m_timerDelegate);
  // Tasks that were posted through the weak owner, such as DeleteItemRow, may still be waiting;
  // after this they no longer reach the destroyed store.
  m_weakOwner.Invalidate();
  ReleaseDelegate(m_timerDelegate);
}

// One delegate serves the timers of the store, and OnTimer tells them apart by id. Setting and
// erasing a timer must therefore use the same pair of delegate and id.
IKWTimerCallback* CGroupDataCenter::GetStoreTimerCallback() { return m_timerDelegate.get(); }

namespace {

// Stops at the first statement that fails. The plain CREATE TABLE fails when the table exists, so
// callers use this for a new file or after a TableExists test. The statements run through exec,
// which leaves the choice of a surrounding transaction to the caller.
bool CreateItemTable(const std::function<bool(const char*)>& exec) {
  static const char* const kIndexes[] = {
      "CREATE INDEX IF NOT EXISTS idx_groupID ON %s(groupID);",
      "CREATE INDEX IF NOT EXISTS idx_type ON %s(type);",
      "CREATE INDEX IF NOT EXISTS idx_serverTime ON %s(serverTime DESC);",
      "CREATE INDEX IF NOT EXISTS idx_bid ON %s(bid);",
      "CREATE INDEX IF NOT EXISTS idx_appId ON %s(appId);",
      "CREATE INDEX IF NOT EXISTS idx_category ON %s(category);",
      "CREATE INDEX IF NOT EXISTS idx_contentType ON %s(contentType);",
      "CREATE INDEX IF NOT EXISTS idx_folder ON %s(folder);",
      // Replies and pulls find items by server id.
      "CREATE INDEX IF NOT EXISTS idx_cid ON %s(cid);",
  };
  CppSQLite3Buffer sql;
  if (!exec(sql.format("CREATE TABLE %s (lid INTEGER, cid TEXT,  groupID INTEGER,type INTEGER, localTime INTEGER, "
                       "serverTime INTEGER, createTime INTEGER, collectTime INTEGER, srvStatus INTEGER, "
                       "authorType INTEGER, authorNumId INTEGER, authorGroupId INTEGER, bid INTEGER, appId "
                       "INTEGER, category INTEGER, starMark INTEGER, starTime INTEGER, contentType INTEGER, "
                       "folder INTEGER, draft BLOB, data BLOB, PRIMARY KEY(lid));",
                       ItemTable)))
    return false;
  for (const char* index : kIndexes)
    if (!exec(sql.format(index, ItemTable))) return false;
  return true;
}

// The primary key on groupId is what lets the REPLACE in WriteListTimes overwrite a group's row
// instead of adding a second one.
bool CreateListTimeTable(const std::function<bool(const char*)>& exec) {
  CppSQLite3Buffer sql;
  return exec(sql.format("CREATE TABLE %s (groupId INTEGER, ascTime INTEGER, descTime INTEGER, descEnd INITEGR, "
                         "PRIMARY KEY(groupId));",
                         ListTimeTable));
}

// Adds four rows: one named 'db' and one for each of the three tables, whether or not those tables
// exist yet. Plain INSERT is enough because the table has just been created empty.
bool CreateVersionTable(const std::function<bool(const char*)>& exec) {
  CppSQLite3Buffer sql;
  if (!exec(sql.format("CREATE TABLE %s (name TEXT, ver INTEGER, PRIMARY KEY(name));", VersionTable)) ||
      !exec(sql.format("CREATE INDEX IF NOT EXISTS idx_verName ON %s(name);", VersionTable)) ||
      !exec(sql.format("INSERT INTO %s (name, ver) VALUES ('db', %u);", VersionTable, kVersion)))
    return false;
  for (const char* table : {ItemTable, VersionTable, ListTimeTable})
    if (!exec(sql.format("INSERT INTO %s (name, ver) VALUES ('%s', %u);", VersionTable, table, kVersion)))
      return false;
  return true;
}

}  // namespace

BOOL CGroupDataCenter::CreateStoreTables() {
  if (!m_engine.Db().valid()) return FALSE;
  auto exec = [this](const char* sql) { return m_engine.Exec(sql); };
  // All three or none: a half-made file would later read as a store without a version.
  const bool created = m_engine.RunInTransaction(
      [&] { return CreateItemTable(exec) && CreateListTimeTable(exec) && CreateVersionTable(exec); });
  // Made after the transaction, so the tables stay even if an index cannot be built; UpgradeStore
  // asks for the same indexes again.
  if (created) CreateListIndexes();
  return created ? TRUE : FALSE;
}

// Adds whichever of the three tables an existing file lacks and leaves present tables as they are.
// Each table is handled separately, so one that fails does not keep the others from being created.
void CGroupDataCenter::UpgradeStore() {
  if (!m_engine.Db().valid()) return;
  auto exec = [this](const char* sql) { return m_engine.Exec(sql); };
  const struct {
    const char* table;
    std::function<bool()> create;
  } kTables[] = {
      {ItemTable, [&] { return CreateItemTable(exec); }},
      {VersionTable, [&] { return CreateVersionTable(exec); }},
      {ListTimeTable, [&] { return CreateListTimeTable(exec); }},
  };
  for (const auto& t : kTables) {
    if (TableExists(m_engine.Db(), t.table)) continue;
    // If the item and version tables are both missing, this statement fails for the item table, as
    // there is no version table to write to yet. The next round creates the version table, and
    // CreateVersionTable adds the item table's row itself, so the version is recorded after all.
    if (t.create()) m_engine.ExecFormat(kReplaceVersionSql, VersionTable, t.table, kVersion);
  }
  CreateListIndexes();
}

// Only queues the path; DeleteQueuedFiles does the work later. An empty path is ignored and still
// counts as success.
HRESULT CGroupDataCenter::AddFileToDelete(const CKWStringW& path) {
  if (!path.IsEmpty()) m_filesToDelete.push_back(path);
  return S_OK;
}

// Must run while the item's tree is still alive, since the file list is read from it. An item
// without a list adds nothing, and list elements that are not strings are skipped.
void CGroupDataCenter::QueueRelatedFiles(IKWData* item) {
  CKWComPtr<IKWArray> files;
  if (!item || FAILED(item->GetArray(ItemKey::RelatedFiles, &files)) || !files) return;
  for (size_t i = 0, n = files->GetCount(); i < n; ++i)
    if (files->GetKind(i) == KWDataKind::String) AddFileToDelete(files->GetString(i));
}

void CGroupDataCenter::DeleteQueuedFiles() {
  DeleteQueuedStoreFiles(m_engine.GetStoreRootPath(), m_filesToDelete, m_engine.Layout().logName);
}

HRESULT CGroupDataCenter::OnTimer(DWORD timerId) {
  switch (timerId) {
    case GroupStoreTimer_Flush:
      // The result can be ignored: what could not be written stays marked and is tried again at
      // the next interval.
      FlushDataCenter();
      break;
    case GroupStoreTimer_DownloadCheck:
      RunDownloadCheck();
      break;
    case GroupStoreTimer_RetryPass:
      RetryPass();
      break;
    case GroupStoreTimer_DeleteOldStore:
      // The path is read from the engine here and travels with the task, so the task itself works
      // on its argument alone and touches no state of the store.
      PostLogicTask(m_weakOwner.MakeTask(&CGroupDataCenter::DeleteOldStoreTask, m_engine.GetOldStorePath()));
      break;
    default:
      break;
  }
  return S_OK;
}

void CGroupDataCenter::DeleteOldStoreTask(const CKWStringW& path) { DeleteDirectoryTask(path); }
