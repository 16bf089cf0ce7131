// The folder records of a store (StoreFolders.h).
#include "core/store/StoreFolders.h"

#include <vector>

#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"

namespace {

// Keeps the folder records of a store in memory and carries them between its tables and the
// callers. Load builds the records first, from rows already read, and leaves their lid sets empty;
// EnsureLids later fills the sets from one read of the item table. AddLid and RemoveLid change
// sets and totals together and mark records dirty, and Save writes the dirty custom folders back.
// All of this shares m_folders under m_folderLock, which is released while SQL runs.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;

// Pseudo folders have no row of their own: Load builds them and skips rows with their ids, and
// Save passes them over.
bool IsPseudoFolder(DWORD id) { return id == kAll || id == kUnfolded; }

// Totals count items: a decrement or difference below zero stops at zero instead of wrapping
// to four billion items.
DWORD LessOrZero(DWORD a, DWORD b) { return a > b ? a - b : 0; }

HRESULT MakeFolderData(const DcFolder& folder, IKWData** out) {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return E_OUTOFMEMORY;
  data->SetDWord("dwFolderID", folder.id);
  data->SetString("strName", folder.name);
  data->SetDWord("dwCreateTime", static_cast<DWORD>(folder.createTime));
  data->SetDWord("dwModifyTime", static_cast<DWORD>(folder.modifyTime));
  data->SetDWord("dwTotal", folder.total);
  *out = data.Detach();
  return S_OK;
}

// Reads the lids of a folder's rows (every row for the all-items folder) without holding a lock.
std::set<DWORD> ReadFolderLids(CppSQLite3DB& db, const char* itemTable, DWORD folderId) {
  std::set<DWORD> lids;
  if (!db.valid()) return lids;
  CppSQLite3Buffer where;
  if (folderId != kAll) where.format("WHERE folder = %u", folderId);
  CppSQLite3Buffer sql;
  sql.format("SELECT lid FROM %s %s;", itemTable, static_cast<const char*>(where));
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow())
    lids.insert(static_cast<DWORD>(q.getInt64Field("lid")));
  return lids;
}

}  // namespace

// The lid set starts empty. Pass dirty as 0 for a record that matches its row; any other value
// makes the next Save write a custom folder.
std::unique_ptr<DcFolder> CKWStoreFolders::MakeFolder(DWORD id, const CKWStringW& name, UINT64 createTime,
                                                      UINT64 modifyTime, DWORD total, DWORD dirty) {
  auto folder = std::make_unique<DcFolder>();
  folder->id = id;
  folder->name = name;
  folder->createTime = createTime;
  folder->modifyTime = modifyTime;
  folder->total = total;
  folder->dirty = dirty;
  return folder;
}

// Only the pointers are kept, so both table names must outlive this object.
CKWStoreFolders::CKWStoreFolders(const char* itemTable, const char* folderTable)
    : m_itemTable(itemTable), m_folderTable(folderTable) {}

void CKWStoreFolders::Load(const std::vector<StoreOpeningRow>& rows, DWORD allTotal) {
  std::vector<std::unique_ptr<DcFolder>> customs;
  for (const StoreOpeningRow& row : rows) {
    const DWORD id = static_cast<DWORD>(row.values[kOpeningId]);
    if (IsPseudoFolder(id)) continue;
    customs.push_back(MakeFolder(id, CKWStringW::FromUtf8(row.text),
                                 static_cast<UINT64>(row.values[kOpeningCreateTime]),
                                 static_cast<UINT64>(row.values[kOpeningModifyTime]),
                                 static_cast<DWORD>(row.values[kOpeningTotal]), 0));
  }

  auto all =
      MakeFolder(kAll, KWLoadString(u"Trovary_Folder_All", GetPlatformModuleName()), 0, 0, allTotal, 0);
  auto unfolded =
      MakeFolder(kUnfolded, KWLoadString(u"Trovary_Folder_Default", GetPlatformModuleName()), 0, 0, 0, 0);
  DWORD customTotal = 0;
  for (auto& folder : customs) customTotal += folder->total;
  // The unfolded total is derived, not stored: 10 items in all with custom totals 3 and 4 leave 3.
  unfolded->total = LessOrZero(all->total, customTotal);

  // The item sets are read on first use (EnsureFolderLids): an opening reads no item row.
  Relay::AutoLock lock(m_folderLock);
  // This destroys every earlier record, so a DcFolder pointer taken before a Load must not be used
  // after it.
  m_folders.clear();
  m_folderLidsLoaded = false;
  m_lidsRemovedBeforeLoad.clear();
  for (auto& folder : customs) {
    const DWORD id = folder->id;
    m_folders[id] = std::move(folder);
  }
  m_folders[kAll] = std::move(all);
  m_folders[kUnfolded] = std::move(unfolded);
}

void CKWStoreFolders::EnsureLids(CppSQLite3DB& db) {
  {
    Relay::AutoLock lock(m_folderLock);
    if (m_folderLidsLoaded) return;
  }
  // One pass over the folder index, without a lock; what the store changed since it opened is
  // in the sets already and stays as it is.
  std::vector<std::pair<DWORD, DWORD>> rows;  // lid, folder
  if (db.valid()) {
    CppSQLite3Buffer sql;
    sql.format("SELECT lid, folder FROM %s;", m_itemTable);
    for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow())
      rows.emplace_back(static_cast<DWORD>(q.getInt64Field(0)), static_cast<DWORD>(q.getInt64Field(1, 0)));
  }
  Relay::AutoLock lock(m_folderLock);
  // Tested again because the rows were read without the lock: another caller may have filled the
  // sets meanwhile, and its result stands.
  if (m_folderLidsLoaded) return;
  m_folderLidsLoaded = true;
  DcFolder* all = FindFolder(kAll);
  DcFolder* unfolded = FindFolder(kUnfolded);
  if (!all || !unfolded) return;
  std::vector<DcFolder*> filed;
  for (auto& [id, folder] : m_folders)
    if (!IsPseudoFolder(id)) filed.push_back(folder.get());
  // Tells whether a lid already sits in a folder other than the all-items one, which AddLid may
  // have done before this load.
  auto placed = [&](DWORD lid) {
    if (unfolded->lids.count(lid)) return true;
    for (DcFolder* folder : filed)
      if (folder->lids.count(lid)) return true;
    return false;
  };
  for (const auto& [lid, folderId] : rows) {
    // The row may be older than memory. If item 7 was moved from folder 3 to 5 before the load,
    // RemoveLid noted it here and AddLid put it in 5; using the row (7, 3) would file it in both.
    if (m_lidsRemovedBeforeLoad.count(lid)) continue;
    all->lids.insert(lid);
    if (placed(lid)) continue;
    // A row that names a pseudo folder or an unknown one goes to the unfolded set.
    DcFolder* folder = IsPseudoFolder(folderId) ? nullptr : FindFolder(folderId);
    (folder ? folder : unfolded)->lids.insert(lid);
  }
  // No longer needed: once the sets are loaded, RemoveLid erases from them directly and notes
  // nothing here.
  m_lidsRemovedBeforeLoad.clear();
}

// Only adds to the set; lids already there are unaffected, and none is taken out.
void CKWStoreFolders::LoadLids(CppSQLite3DB& db, DWORD folderId) {
  EnsureLids(db);
  const std::set<DWORD> lids = ReadFolderLids(db, m_itemTable, folderId);
  Relay::AutoLock lock(m_folderLock);
  if (DcFolder* folder = FindFolder(folderId)) folder->lids.insert(lids.begin(), lids.end());
}

// Takes the lock again although callers hold it, so the lock must be re-entrant. The pointer is
// good only while the caller keeps the lock.
DcFolder* CKWStoreFolders::FindFolder(DWORD folderId) {
  Relay::AutoLock lock(m_folderLock);
  auto it = m_folders.find(folderId);
  return it == m_folders.end() ? nullptr : it->second.get();
}

DWORD CKWStoreFolders::AddLid(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  // The all-items folder is no folder an item can be filed in: such an item counts as unfolded.
  DWORD target = TROVARY::FOLDERID_UNFOLDED;
  Relay::AutoLock lock(m_folderLock);
  if (folderId != TROVARY::FOLDERID_ALL && FindFolder(folderId)) target = folderId;
  for (DWORD id : {target, TROVARY::FOLDERID_ALL}) {
    DcFolder* folder = FindFolder(id);
    if (!folder) continue;
    folder->lids.insert(lid);
    // The total rises on each counted call, even when the lid was already in the set, so ask for
    // counting once per new item.
    if (bCountTotals) {
      ++folder->total;
      folder->dirty = 1;
    }
  }
  return target;
}

// An unknown folderId is not redirected to the unfolded folder as in AddLid; only the all-items
// record changes then. Pass the id that AddLid returned.
void CKWStoreFolders::RemoveLid(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  Relay::AutoLock lock(m_folderLock);
  for (DWORD id : {folderId, TROVARY::FOLDERID_ALL}) {
    DcFolder* folder = FindFolder(id);
    if (!folder) continue;
    folder->lids.erase(lid);
    if (!m_folderLidsLoaded) m_lidsRemovedBeforeLoad.insert(lid);
    // A total never wraps below 0.
    if (bCountTotals && folder->total > 0) {
      --folder->total;
      folder->dirty = 1;
    }
  }
}

HRESULT CKWStoreFolders::GetFolderInfo(DWORD folderId, IKWData** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  Relay::AutoLock lock(m_folderLock);
  DcFolder* folder = FindFolder(folderId);
  if (!folder) return E_FAIL;
  return MakeFolderData(*folder, info);
}

HRESULT CKWStoreFolders::GetFolderList(IKWArray** folders) {
  if (!folders) return E_POINTER;
  *folders = nullptr;
  Relay::AutoLock lock(m_folderLock);
  // With no records, or when the array cannot be created, the result is S_OK with a null list, so
  // callers must test the pointer.
  if (m_folders.empty()) return S_OK;
  CKWComPtr<IKWArray> list;
  if (FAILED(Util::Data::CreateKWArray(&list)) || !list) return S_OK;
  // The map yields ascending ids, so pseudo folder 0 comes first and 0xFFFFFFFF last.
  for (auto& [id, folder] : m_folders) {
    CKWComPtr<IKWData> data;
    if (SUCCEEDED(MakeFolderData(*folder, &data))) list->AddData(data);
  }
  *folders = list.Detach();
  return S_OK;
}

// Returns the kept count without reading the item table, unlike GetFolderLoadedCount, which counts
// the lid set.
HRESULT CKWStoreFolders::GetFolderTotal(DWORD folderId, DWORD* total) {
  if (!total) return E_POINTER;
  Relay::AutoLock lock(m_folderLock);
  DcFolder* folder = FindFolder(folderId);
  if (!folder) return E_FAIL;
  *total = folder->total;
  return S_OK;
}

HRESULT CKWStoreFolders::GetFolderLoadedCount(CppSQLite3DB& db, DWORD folderId, DWORD* count) {
  if (!count) return E_POINTER;
  // Must come before the lock is taken, since it may run a statement.
  EnsureLids(db);
  Relay::AutoLock lock(m_folderLock);
  DcFolder* folder = FindFolder(folderId);
  if (!folder) return E_FAIL;
  *count = static_cast<DWORD>(folder->lids.size());
  return S_OK;
}

void CKWStoreFolders::Save(CppSQLite3DB& db) {
  if (!db.valid()) return;
  // Copies, so that the logic loop is not kept waiting while the rows are written; records change
  // on the UI thread only, which is this one.
  struct Row {
    DWORD id;
    CKWStringW name;
    UINT64 createTime;
    UINT64 modifyTime;
    DWORD total;
  };
  std::vector<Row> dirty;
  {
    Relay::AutoLock lock(m_folderLock);
    // AddLid and RemoveLid mark pseudo folders dirty too, so the flag alone does not select the
    // rows to write.
    for (auto& [id, folder] : m_folders)
      if (!IsPseudoFolder(id) && folder->dirty)
        dirty.push_back({id, folder->name, folder->createTime, folder->modifyTime, folder->total});
  }
  if (dirty.empty()) return;

  CppSQLite3Buffer sql;
  sql.format("REPLACE INTO %s(id, name, createTime, modifyTime, total) VALUES (?, ?, ?, ?, ?);", m_folderTable);
  CppSQLite3Statement stmt = db.compileStatement(sql);
  if (!stmt.valid()) return;
  std::vector<DWORD> written;
  for (const Row& folder : dirty) {
    // Widening the unsigned id to 64 bits keeps it positive: 3000000000 would turn negative as a
    // signed 32-bit value.
    stmt.bind(1, static_cast<sqlite3_int64>(folder.id));
    stmt.bind(2, folder.name.ToUtf8());
    stmt.bind(3, static_cast<sqlite3_int64>(folder.createTime));
    stmt.bind(4, static_cast<sqlite3_int64>(folder.modifyTime));
    stmt.bind(5, static_cast<sqlite3_int64>(folder.total));
    // A record whose row could not be written stays dirty for the next flush.
    if (stmt.execDML() >= 0) written.push_back(folder.id);
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    stmt.reset();
  }
  Relay::AutoLock lock(m_folderLock);
  // Looked up again by id, because the lock was released while the rows were written.
  for (DWORD id : written)
    if (DcFolder* folder = FindFolder(id)) folder->dirty = 0;
}
