// The store file and folders: opening, creating, replacing, mounting, copying files in.
#include "core/store/StoreEngine.h"

#include "core/async/KWLoops.h"
#include "core/codes/StoreFileKinds.h"

#include <cstdarg>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/granite/KWContact.h"
#include "core/records/FileNames.h"
#include "core/media/ImageFiles.h"
#include "core/base/KWCoreLog.h"
#include "core/store/StoreShared.h"

namespace {

constexpr char16_t kOSRoot[] = u"OSRoot:";

// The opening table's row of a query whose columns from `first` on are the layout's.
StoreOpeningRow OpeningRowOf(CppSQLite3Query& q, int first) {
  StoreOpeningRow row;
  row.text = q.getStringField(first, "");
  for (int i = 0; i < 4; ++i) row.values[i] = q.getInt64Field(first + 1 + i);
  return row;
}

}  // namespace

CKWStoreEngine::CKWStoreEngine(const StoreLayout& layout, IStoreEngineOwner& owner)
    : m_layout(layout), m_owner(owner) {}

CKWStoreEngine::~CKWStoreEngine() { CloseStore(); }

ULONG CKWStoreEngine::AddRef() {
  return static_cast<ULONG>(m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

ULONG CKWStoreEngine::Release() {
  const long n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) m_owner.DestroyStore();
  return static_cast<ULONG>(n);
}

CKWStringW CKWStoreEngine::GetStoreRootPath() const {
  const CKWStringW users = Util::Sys::GetGlobalDataUsersDir();
  return CKWStringW::Formatted(m_layout.rootFormat, users.c_str(), Util::Contact::GetSelfUin());
}

CKWStringW CKWStoreEngine::GetStoreFileName() const { return GetStoreRootPath() + m_layout.fileName; }

namespace {

// The removal of a moved-aside store folder; it owns the path, so it runs whether or not the
// store still lives.
class CRemoveFolderTask final : public Relay::Task {
 public:
  explicit CRemoveFolderTask(CKWStringW path) : path_(std::move(path)) {}
  void Run() override { DeleteDirectoryTask(path_); }

 private:
  CKWStringW path_;
};

}  // namespace

void CKWStoreEngine::OpenAtConstruction() {
  if (!OpenStore(TRUE) && FS::IsFileExist(GetStoreFileName())) m_storeFileUnreadable = true;
  // A folder moved aside by an earlier run and not removed then goes now.
  if (m_strOldStorePath.IsEmpty() && FS::IsDirectoryExist(OldStorePath())) {
    m_strOldStorePath = OldStorePath();
    RemoveOldStoreFolder();
  }
  MountStoreFolders();
  InitNextLid();
}

void CKWStoreEngine::RemoveOldStoreFolder() {
  // At once, in the background: a timer would never fire in a run shorter than its delay, and
  // the folder (rows, pictures, voice clips) would stay for good.
  if (m_strOldStorePath.IsEmpty()) return;
  if (PostLogicTask(new CRemoveFolderTask(m_strOldStorePath))) return;
  DeleteDirectoryTask(m_strOldStorePath);
}

CKWStringW CKWStoreEngine::OldStorePath() const { return FS::CombineQNC(kOSRoot, GetStoreRootPath()) + u"ForDel"; }

BOOL CKWStoreEngine::OpenStore(BOOL allowReplace) {
  const CKWStringW root = GetStoreRootPath();
  const bool isNewFolder = FS::CreateDirectoryW(root) != FALSE;

  ResetRowStatements();
  const int rc = m_db.open((root + m_layout.fileName).ToUtf8().c_str());
  if (rc != SQLITE_OK) TROVARY_LOG(kLogProgress, u"收藏DB打开失败，SQLITE错误码：%d", rc);
  if (!m_db.valid()) {
    CloseStore();
    return FALSE;
  }

  DWORD version = 0;
  LoadSchemaNames();
  if (!ReadTableVersion("db", &version)) {
    // Busy, locked, damaged or not a database: what it holds may still be the user's store, so
    // it is neither replaced nor written this run, and the user must hear of it.
    TROVARY_LOG(kLogError, u"%s::OpenStore!store file unreadable, kept as it is[file=%s][sqlite=%d][reason=%s]",
                m_layout.logName, (root + m_layout.fileName).c_str(), m_db.lastErrorCode(),
                CKWStringW::FromUtf8(m_db.lastErrorMessage()).c_str());
    CloseStore();
    m_storeFileUnreadable = true;
    return FALSE;
  }
  if (version >= m_layout.currentDbVersion) {
    m_owner.UpgradeStore();
    ForgetSchemaNames();
    return TRUE;
  }
  const bool hasTables = m_schemaLoaded ? !m_schemaNames.empty()
                                        : SchemaHas(m_layout.itemTable) || SchemaHas(m_layout.versionTable);
  const bool positivelyOlder = SchemaHas(m_layout.versionTable) && ReadsDbVersionRow();
  ForgetSchemaNames();
  if (!hasTables) {
    Exec("PRAGMA page_size=8192;");
    Exec("PRAGMA cache_size=400;");
    const BOOL created = m_owner.CreateStoreTables();
    if (!created) CloseStore();
    return created;
  }
  if (!positivelyOlder) {
    // Without a version row nothing says the file is older: its rows stay and the row is
    // written again.
    TROVARY_LOG(kLogDetail, u"%s::OpenStore!no 'db' version row, store kept and repaired", m_layout.logName);
    m_owner.UpgradeStore();
    ExecFormat("REPLACE INTO %s (name, ver) VALUES ('db', %u);", m_layout.versionTable, m_layout.currentDbVersion);
    return TRUE;
  }
  if (!allowReplace || isNewFolder) {
    CloseStore();
    return FALSE;
  }
  return ReplaceOldStore();
}

bool CKWStoreEngine::ReadsDbVersionRow() {
  CppSQLite3Buffer sql;
  sql.format("SELECT ver FROM %s WHERE name = 'db' AND typeof(ver) = 'integer';", m_layout.versionTable);
  CppSQLite3Query q = m_db.execQuery(sql);
  return q.errorCode() == SQLITE_OK && !q.eof();
}

BOOL CKWStoreEngine::ReplaceOldStore() {
  CloseStore();
  const CKWStringW root = GetStoreRootPath();
  m_strOldStorePath = OldStorePath();
  // What an earlier run moved aside and did not finish removing would stop the move.
  if (FS::IsDirectoryExist(m_strOldStorePath)) FS::DeleteDirectory(m_strOldStorePath);
  if (!FS::RenameDirectory(root, m_strOldStorePath)) {
    TROVARY_LOG(kLogError, u"%s::ReplaceOldStore!old store could not be moved aside, kept closed[from=%s][to=%s]",
                m_layout.logName, root.c_str(), m_strOldStorePath.c_str());
    m_strOldStorePath.Empty();
    return FALSE;
  }
  RemoveOldStoreFolder();
  return OpenStore(FALSE);
}

int CKWStoreEngine::LoadSchemaNames() {
  ForgetSchemaNames();
  if (!m_db.valid()) return SQLITE_MISUSE;
  // A file of the usual layout answers in one statement, one lock of the file: the names, the
  // version rows and the largest lid. A file without one of the tables cannot compile it and is
  // read step by step.
  if (LoadOpeningRead() == SQLITE_OK) return SQLITE_OK;
  std::set<std::string> names;
  {
    CppSQLite3Query q = m_db.execQuery("SELECT name FROM sqlite_master;");
    if (q.errorCode() != SQLITE_OK) return q.errorCode();
    for (; !q.eof(); q.nextRow()) names.insert(q.getStringField(0, ""));
    if (q.errorCode() != SQLITE_OK) return q.errorCode();
  }
  std::map<std::string, DWORD> versions;
  if (names.count(m_layout.versionTable)) {
    CppSQLite3Buffer sql;
    sql.format("SELECT name, ver FROM %s;", m_layout.versionTable);
    CppSQLite3Query q = m_db.execQuery(sql);
    if (q.errorCode() != SQLITE_OK) return q.errorCode();
    // The first row of a name, as a lookup by name reads it.
    for (; !q.eof(); q.nextRow())
      versions.emplace(q.getStringField(0, ""), static_cast<DWORD>(q.getInt64Field(1)));
    if (q.errorCode() != SQLITE_OK) return q.errorCode();
  }
  m_schemaNames.swap(names);
  m_schemaVersions.swap(versions);
  m_schemaLoaded = true;
  return SQLITE_OK;
}

int CKWStoreEngine::LoadOpeningRead() {
  CppSQLite3Buffer sql;
  sql.format(
      "SELECT 0, name, NULL, NULL, NULL, NULL FROM sqlite_master UNION ALL SELECT 1, name, ver, NULL, NULL, NULL "
      "FROM %s UNION ALL SELECT 2, NULL, MAX(lid), NULL, NULL, NULL FROM %s",
      m_layout.versionTable, m_layout.itemTable);
  std::string text(static_cast<const char*>(sql));
  if (m_layout.openingTable) {
    CppSQLite3Buffer arm;
    text += arm.format(" UNION ALL SELECT 3, %s FROM %s", m_layout.openingColumns, m_layout.openingTable);
  }
  text += ";";
  std::set<std::string> names;
  std::map<std::string, DWORD> versions;
  OpeningRead read;
  CppSQLite3Query q = m_db.execQuery(text.c_str());
  if (q.errorCode() != SQLITE_OK) return q.errorCode();
  for (; !q.eof(); q.nextRow()) {
    switch (q.getInt64Field(0)) {
      case 0:
        names.insert(q.getStringField(1, ""));
        break;
      case 1:
        // The first row of a name, as a lookup by name reads it.
        versions.emplace(q.getStringField(1, ""), static_cast<DWORD>(q.getInt64Field(2)));
        break;
      case 2:
        read.known = true;
        read.hasRows = !q.fieldIsNull(2);
        read.largest = static_cast<DWORD>(static_cast<UINT64>(q.getInt64Field(2)) & 0xFFFFFFFFu);
        break;
      default:
        read.tableRows.push_back(OpeningRowOf(q, 1));
        break;
    }
  }
  if (q.errorCode() != SQLITE_OK) return q.errorCode();
  m_schemaNames.swap(names);
  m_schemaVersions.swap(versions);
  m_schemaLoaded = true;
  m_openingRead = std::move(read);
  return SQLITE_OK;
}

std::vector<StoreOpeningRow> CKWStoreEngine::OpeningTableRows() {
  std::vector<StoreOpeningRow> rows;
  if (!m_layout.openingTable) return rows;
  if (m_openingRead.known) {
    rows.swap(m_openingRead.tableRows);
    m_openingRead.known = false;
    return rows;
  }
  if (!m_db.valid()) return rows;
  CppSQLite3Buffer sql;
  sql.format("SELECT %s FROM %s;", m_layout.openingColumns, m_layout.openingTable);
  for (CppSQLite3Query q = m_db.execQuery(sql); !q.eof(); q.nextRow()) rows.push_back(OpeningRowOf(q, 0));
  return rows;
}

void CKWStoreEngine::ForgetSchemaNames() {
  m_schemaLoaded = false;
  m_schemaNames.clear();
  m_schemaVersions.clear();
}

bool CKWStoreEngine::SchemaHas(const char* name) {
  if (m_schemaLoaded) return m_schemaNames.count(name) > 0;
  return TableExists(m_db, name) != FALSE;
}

void CKWStoreEngine::CreateIndexOnce(const char* name, const char* sql) {
  if (m_schemaLoaded && m_schemaNames.count(name)) return;
  Exec(sql);
}

bool CKWStoreEngine::ReadTableVersion(const char* name, DWORD* version) {
  *version = 0;
  if (!m_db.valid()) return false;
  if (m_schemaLoaded) {
    if (!m_schemaNames.count(m_layout.versionTable)) return true;
    auto it = m_schemaVersions.find(name);
    if (it != m_schemaVersions.end()) *version = it->second;
    return true;
  }
  int error = SQLITE_OK;
  const BOOL exists = TableExists(m_db, m_layout.versionTable, &error);
  if (error != SQLITE_OK) return false;
  if (!exists) return true;
  CppSQLite3Buffer sql;
  sql.format("SELECT ver FROM %s WHERE name = '%s';", m_layout.versionTable, name);
  CppSQLite3Query q = m_db.execQuery(sql);
  if (q.errorCode() != SQLITE_OK) return false;
  if (!q.eof()) *version = static_cast<DWORD>(q.getInt64Field("ver"));
  return true;
}

DWORD CKWStoreEngine::GetTableVersion(const char* name) {
  DWORD version = 0;
  ReadTableVersion(name, &version);
  return version;
}

BOOL CKWStoreEngine::MountStoreFolders() {
  const CKWStringW root = GetStoreRootPath();
  auto mount = [](const CKWStringW& folder, const char16_t* alias) {
    FS::CreateDirectoryW(folder);
    if (FS::IsFileSystemExist(alias)) return true;
    return !FAILED(FS::AddFileSystem(1, folder, alias, 0, 0, 1));
  };
  if (!mount(root, m_layout.rootAlias) || !mount(root + u"\\Image", m_layout.imageAlias) ||
      !mount(root + u"\\Audio", m_layout.audioAlias) || !mount(root + u"\\Html", m_layout.htmlAlias))
    return FALSE;
  const CKWStringW temp = root + u"\\Temp";
  FS::CreateDirectoryW(temp);
  if (!FS::IsFileSystemExist(m_layout.tempAlias)) {
    if (FAILED(FS::AddFileSystem(1, temp, m_layout.tempAlias, 0, 0, 1))) return FALSE;
    if (!mount(temp + u"\\Image", m_layout.tempImageAlias)) return FALSE;
  } else if (m_layout.mountTempImageAlone && !mount(temp + u"\\Image", m_layout.tempImageAlias)) {
    return FALSE;
  }
  m_dwFoldersMounted = 1;
  return TRUE;
}

HRESULT CKWStoreEngine::GetStoreFilePath(DWORD kind, const CKWStringW& fileName, CKWStringW& path) {
  const char16_t* alias = nullptr;
  if (kind == kStoreFileImage) alias = m_layout.imageAlias;
  if (kind == kStoreFileAudio) alias = m_layout.audioAlias;
  if (kind == kStoreFileHtml) alias = m_layout.htmlAlias;
  path = alias ? FS::CombineQNC(alias, fileName) : CKWStringW();
  return S_OK;
}

HRESULT CKWStoreEngine::AddFileIntoDc(DWORD kind, const CKWStringW& source, CKWStringW& stored) {
  if (!m_dwFoldersMounted) return E_FAIL;
  if (kind < kStoreFileImage || kind > kStoreFileHtml) return E_FAIL;
  const CKWStringW from = FS::CombineQNC(kOSRoot, source);
  CKWStringW name;
  if (FAILED(MakeGuidFileName(source, name))) return E_FAIL;
  CKWStringW target;
  GetStoreFilePath(kind, name, target);
  if (target.IsEmpty()) return E_FAIL;
  bool done = kind == kStoreFileImage && SUCCEEDED(ConvertImageFile(from, target));
  if (!done) done = FS::CopyFileW(from, target, FALSE) != FALSE;
  if (!done) return E_FAIL;
  stored = target;
  return S_OK;
}

bool CKWStoreEngine::Exec(const char* sql) {
  ForgetSchemaNames();
  m_openingRead = OpeningRead();
  return m_db.valid() && m_db.execDML(sql) >= 0;
}

bool CKWStoreEngine::ExecFormat(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  CppSQLite3Buffer sql;
  sql.formatV(format, ap);
  va_end(ap);
  return Exec(sql);
}

bool CKWStoreEngine::RunInTransaction(const std::function<bool()>& steps) {
  if (!Exec("BEGIN TRANSACTION;")) return false;
  if (steps() && Exec("COMMIT TRANSACTION;")) return true;
  if (m_db.valid() && !sqlite3_get_autocommit(m_db.getDB())) Exec("ROLLBACK TRANSACTION;");
  return false;
}

void CKWStoreEngine::StopFlushTimer() { KWTimer::EraseTimerCallback(m_owner.GetStoreTimerCallback(), kFlushTimerId); }

bool CKWStoreEngine::EnsureStoreOpenForWrite() {
  if (m_db.valid()) return true;
  // A file that could not be read is left alone: writing rows into it now could overwrite rows
  // whose local ids this run handed out again.
  if (!m_storeFileUnreadable && OpenStore(TRUE)) return true;
  StopFlushTimer();
  return false;
}

void CKWStoreEngine::CloseStore() {
  ForgetSchemaNames();
  m_openingRead = OpeningRead();
  ResetRowStatements();
  m_db.close();
}
