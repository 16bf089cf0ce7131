// Folders of the personal store: the custom folder records, the two pseudo folders (all items,
// items in no known folder), their item sets and totals, and the folder settings.
//
// The UI thread makes every change; the logic loop reads totals while it filters a page load.
// Records are touched only under the folder lock, and the lock is never held while a listener is
// called, a statement runs or the cache lock is taken (lock order: cache, then folder).
#include <vector>

#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"

using namespace DcTables;

namespace {

// Keeps the folder records in step with the items and with the server's counts. A custom folder's
// total, like that of all items, is set to the server's count plus the local items that have no
// cid yet; the unfolded total is what the custom totals leave of the all-items total. Changed
// fields mark a record dirty. Work that needs the cache or the database between two looks at a
// record drops the folder lock and looks the record up again, so pointers from an earlier locked
// block are not reused.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;

bool IsPseudoFolder(DWORD id) { return id == kAll || id == kUnfolded; }
// Unsigned subtraction that stops at 0: LessOrZero(3, 5) gives 0, where 3 - 5 would wrap around to
// 4294967294.
DWORD LessOrZero(DWORD a, DWORD b) { return a > b ? a - b : 0; }

}  // namespace

void CKWCollectDataCenter::LoadAllFolders() { m_folderSet.Load(m_engine.OpeningTableRows(), m_settings.m_dwTotal); }

void CKWCollectDataCenter::EnsureFolderLids() { m_folderSet.EnsureLids(m_engine.Db()); }

void CKWCollectDataCenter::LoadFolderLids(DWORD folderId) { m_folderSet.LoadLids(m_engine.Db(), folderId); }

// A known folder gets its changed fields and a corrected total. A new one starts with the server's
// count, then has its item set loaded and takes over the items that waited in the unfolded folder.
HRESULT CKWCollectDataCenter::AddOrUpdateFolder(DWORD id, const CKWStringW& name, DWORD createTime,
                                                DWORD modifyTime, DWORD serverCount) {
  // The pseudo folders are the store's own; a server folder never replaces them.
  if (IsPseudoFolder(id)) return S_OK;

  bool known = false;
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    if (DcFolder* folder = FindFolder(id)) {
      known = true;
      if (folder->name != name) {
        folder->name = name;
        folder->dirty = 1;
      }
      if (folder->createTime != createTime) {
        folder->createTime = createTime;
        folder->dirty = 1;
      }
      if (folder->modifyTime != modifyTime) {
        folder->modifyTime = modifyTime;
        folder->dirty = 1;
      }
    } else {
      m_folderSet.m_folders[id] = CKWStoreFolders::MakeFolder(id, name, createTime, modifyTime, serverCount, 1);
    }
  }

  if (known) {
    DWORD total = 0;
    {
      Relay::AutoLock lock(m_folderSet.m_folderLock);
      DcFolder* folder = FindFolder(id);
      // The lock was released since the first lookup, so the folder may have been deleted
      // meanwhile; that is no error.
      if (!folder) return S_OK;
      total = folder->total;
    }
    // Counting takes the cache lock and runs a statement, so it has to happen between the two
    // locked blocks.
    const DWORD unsynced = CountUnsyncedItems(id);
    // A total below the local items it must hold is wrong whatever the server counts.
    if (total < unsynced || total - unsynced != serverCount) {
      Relay::AutoLock lock(m_folderSet.m_folderLock);
      if (DcFolder* folder = FindFolder(id)) {
        // With 3 unsynced items and a server count of 10 the total becomes 13. An old total of 2
        // is caught by the first test above, before 2 - 3 could wrap.
        folder->total = unsynced + serverCount;
        folder->dirty = 1;
      }
    }
    return S_OK;
  }

  // The new record is already in the map at this point; RefileUnfoldedItems returns early without
  // it.
  LoadFolderLids(id);
  RefileUnfoldedItems(id);
  // Rows that name the new folder were counted as unfolded until now; they belong to it only.
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  // This also covers ids that the refiling passed over because their trees are not cached. Only
  // the set changes here; UpdateFolderTotals derives the unfolded total from the others.
  DcFolder* folder = FindFolder(id);
  DcFolder* unfolded = FindFolder(kUnfolded);
  if (folder && unfolded)
    for (DWORD lid : folder->lids) unfolded->lids.erase(lid);
  return S_OK;
}

// Moves items out of the unfolded set when their cached tree names this folder. Such items exist
// because MoveItemToFolder keeps the requested id in the tree even when it has no record for that
// folder yet.
HRESULT CKWCollectDataCenter::RefileUnfoldedItems(DWORD folderId) {
  if (IsPseudoFolder(folderId)) return S_OK;
  // Called before either lock is taken, since it is handed the database and no statement may run
  // under the folder lock.
  EnsureFolderLids();
  size_t moved = 0;
  {
    // The loop reads trees and changes item sets together, so it needs both locks at once.
    Relay::AutoLock cacheLock(m_engine.CacheLock());
    Relay::AutoLock folderLock(m_folderSet.m_folderLock);
    DcFolder* unfolded = FindFolder(kUnfolded);
    DcFolder* folder = FindFolder(folderId);
    if (!unfolded || !folder) return S_OK;
    for (auto& [lid, entry] : m_engine.CachedEntries()) {
      if (!entry->tree || !unfolded->lids.count(lid)) continue;
      // A tree without a folder id reads as unfolded and so cannot match, as pseudo folder ids
      // were turned away above.
      if (entry->tree->GetDWord(ItemKey::dwFolderId, kUnfolded) != folderId) continue;
      unfolded->lids.erase(lid);
      unfolded->total = LessOrZero(unfolded->total, 1);
      unfolded->dirty = 1;
      // The server's count of the folder already holds the item.
      folder->lids.insert(lid);
      ++moved;
    }
  }
  // One event covers the whole batch, and none is sent when nothing moved.
  if (moved) FireRefleshFolder(kUnfolded);
  return S_OK;
}

// Moves the item between the folder sets, tells the listeners about both folders, then records the
// new id with the item itself. Fails when GetItemFolder finds no such item.
HRESULT CKWCollectDataCenter::MoveItemToFolder(DWORD lid, DWORD newFolderId, BOOL bCountTotals) {
  DWORD oldFolderId = 0;
  if (FAILED(GetItemFolder(lid, &oldFolderId))) return E_FAIL;
  // The old folder comes back already resolved, so an item whose stored folder has no record
  // compares as unfolded here.
  if (oldFolderId == newFolderId) return S_OK;

  DWORD target = kUnfolded;
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    if (DcFolder* from = FindFolder(oldFolderId)) {
      from->lids.erase(lid);
      // Without bCountTotals the id still changes sets, but both totals stay as they are.
      if (bCountTotals) {
        from->total = LessOrZero(from->total, 1);
        from->dirty = 1;
      }
    }
    // As for a new item, the all-items folder is no folder to file an item in.
    if (newFolderId != kAll && FindFolder(newFolderId)) target = newFolderId;
    // `target` is still the unfolded folder when the requested one is unknown or is the all-items
    // folder.
    if (DcFolder* to = FindFolder(target)) {
      to->lids.insert(lid);
      if (bCountTotals) {
        ++to->total;
        to->dirty = 1;
      }
    }
  }
  FireRefleshFolder(oldFolderId);
  FireRefleshFolder(target);

  bool cached = false;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (DcItemEntry* entry = m_engine.FindEntry(lid)) {
      cached = true;
      m_engine.NoteTreeInUse(entry);
      // The tree gets the requested id, not `target`: if that folder becomes known later,
      // AddOrUpdateFolder can refile the item by it.
      if (entry->tree) entry->tree->SetDWord(ItemKey::dwFolderId, newFolderId);
    }
  }
  // An uncached item has only its row, so the row is changed directly.
  if (!cached && m_engine.Db().valid())
    m_engine.ExecFormat("UPDATE %s SET folder = %u WHERE lid = %u;", Cid2DataTable, newFolderId, lid);
  return S_OK;
}

HRESULT CKWCollectDataCenter::MoveItemToFolderByCid(const CKWStringW& cid, DWORD newFolderId,
                                                    BOOL bCountTotals) {
  DWORD lid = 0;
  // A cid without an item goes on as lid 0, the value GetLidByCid itself uses for not found, and
  // the lookup in MoveItemToFolder decides the result.
  if (FAILED(GetLidByCid(cid, &lid))) lid = 0;
  return MoveItemToFolder(lid, newFolderId, bCountTotals);
}

// Removes the folder but none of its items: their ids and the folder's total pass to the unfolded
// folder. The trees and rows keep the old folder id, which needs no rewriting because
// GetItemFolder reads an id without a record as unfolded.
HRESULT CKWCollectDataCenter::DeleteFolder(DWORD folderId) {
  // Without the pseudo folders every later count and move would find no record.
  if (IsPseudoFolder(folderId)) return S_OK;
  // The item sets must be there before the record goes, because only ids in the set are handed to
  // the unfolded folder.
  EnsureFolderLids();
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    auto it = m_folderSet.m_folders.find(folderId);
    if (it == m_folderSet.m_folders.end()) return S_OK;
    if (DcFolder* unfolded = FindFolder(kUnfolded)) {
      unfolded->lids.insert(it->second->lids.begin(), it->second->lids.end());
      unfolded->total += it->second->total;
      unfolded->dirty = 1;
    }
    m_folderSet.m_folders.erase(it);
  }
  FireRefleshFolder(kUnfolded);
  if (m_engine.Db().valid()) m_engine.ExecFormat("DELETE FROM %s WHERE id = %u;", FolderTable, folderId);
  return S_OK;
}

// Corrects the all-items total first and then derives the unfolded one from it. With a server
// total of 100, 2 unsynced items and custom totals of 30 and 20, all items becomes 102 and
// unfolded 52. The custom totals should be up to date before the call, since an error in them ends
// up in the unfolded total.
HRESULT CKWCollectDataCenter::UpdateFolderTotals(DWORD serverTotal) {
  DWORD allTotal = 0;
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    DcFolder* all = FindFolder(kAll);
    if (!all) return S_OK;
    allTotal = all->total;
  }
  const DWORD unsynced = CountUnsyncedItems(kAll);
  if (allTotal < unsynced || allTotal - unsynced != serverTotal) {
    allTotal = serverTotal + unsynced;
    {
      Relay::AutoLock lock(m_folderSet.m_folderLock);
      if (DcFolder* all = FindFolder(kAll)) {
        all->total = allTotal;
        all->dirty = 1;
      }
    }
    FireRefleshFolder(kAll);
  }

  // The change is only noted under the lock, so that the event can be fired after its release.
  bool unfoldedChanged = false;
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    DWORD customTotal = 0;
    for (auto& [id, folder] : m_folderSet.m_folders)
      if (!IsPseudoFolder(id)) customTotal += folder->total;
    DcFolder* unfolded = FindFolder(kUnfolded);
    // Custom totals that add up to more than the all-items total, such as 12 against 10, give 0.
    const DWORD expected = LessOrZero(allTotal, customTotal);
    if (unfolded && unfolded->total != expected) {
      unfolded->total = expected;
      unfolded->dirty = 1;
      unfoldedChanged = true;
    }
  }
  if (unfoldedChanged) FireRefleshFolder(kUnfolded);
  return S_OK;
}

// Counts the items without a cid, from the cache and the rows together. The unfolded folder is
// counted as a remainder, because an item can belong to it while its stored id names a folder that
// has no record. Callers must not hold the folder lock, as the cache lock is taken here.
DWORD CKWCollectDataCenter::CountUnsyncedItems(DWORD folderId) {
  if (folderId == kUnfolded) {
    // The ids are copied out so that the recursive calls run without the folder lock.
    std::vector<DWORD> customs;
    {
      Relay::AutoLock lock(m_folderSet.m_folderLock);
      for (auto& [id, folder] : m_folderSet.m_folders)
        if (!IsPseudoFolder(id)) customs.push_back(id);
    }
    DWORD inCustoms = 0;
    for (DWORD id : customs) inCustoms += CountUnsyncedItems(id);
    // For example, 7 unsynced items in all with 2 and 1 in custom folders leave 4 unfolded.
    return LessOrZero(CountUnsyncedItems(kAll), inCustoms);
  }

  std::set<DWORD> unsynced;
  std::set<DWORD> cached;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    for (auto& [lid, entry] : m_engine.CachedEntries()) {
      // Recorded before the cid test, so that synced items are in the set too and their older rows
      // are ignored below.
      cached.insert(lid);
      if (!entry->cid.IsEmpty()) continue;
      if (folderId == kAll ||
          (entry->tree && entry->tree->GetDWord(ItemKey::dwFolderId, kUnfolded) == folderId))
        unsynced.insert(lid);
    }
  }
  // Without an open database the count rests on the cache alone.
  if (m_engine.Db().valid()) {
    CppSQLite3Buffer where;
    if (folderId == kAll)
      where.format("WHERE cid = ''");
    else
      where.format("WHERE cid = '' AND folder = %u", folderId);
    CppSQLite3Buffer sql;
    sql.format("SELECT lid FROM %s %s;", Cid2DataTable, static_cast<const char*>(where));
    for (CppSQLite3Query q = m_engine.Db().execQuery(sql); !q.eof(); q.nextRow()) {
      const DWORD lid = static_cast<DWORD>(q.getInt64Field("lid"));
      // A cached item is newer than its row (a move or an upload not flushed yet).
      if (!cached.count(lid)) unsynced.insert(lid);
    }
  }
  return static_cast<DWORD>(unsynced.size());
}

// Reverses the sum that made the total: 13 with 3 unsynced items gives back the server's 10. An
// unknown folder gives 0.
DWORD CKWCollectDataCenter::CountFolderSyncedItems(DWORD folderId) {
  DWORD total = 0;
  {
    Relay::AutoLock lock(m_folderSet.m_folderLock);
    DcFolder* folder = FindFolder(folderId);
    if (!folder) return 0;
    total = folder->total;
  }
  return LessOrZero(total, CountUnsyncedItems(folderId));
}

// Reports an unknown folder as E_FAIL, which CountFolderSyncedItems alone would not distinguish
// from a folder with 0 synced items.
HRESULT CKWCollectDataCenter::GetFolderSyncedCount(DWORD folderId, DWORD* count) {
  if (!count) return E_POINTER;
  if (!FindFolder(folderId)) return E_FAIL;
  *count = CountFolderSyncedItems(folderId);
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetFolderInfo(DWORD folderId, IKWData** info) {
  return m_folderSet.GetFolderInfo(folderId, info);
}

HRESULT CKWCollectDataCenter::GetFolderList(IKWArray** folders) { return m_folderSet.GetFolderList(folders); }

HRESULT CKWCollectDataCenter::GetFolderTotal(DWORD folderId, DWORD* total) {
  return m_folderSet.GetFolderTotal(folderId, total);
}

HRESULT CKWCollectDataCenter::GetFolderLoadedCount(DWORD folderId, DWORD* count) {
  return m_folderSet.GetFolderLoadedCount(m_engine.Db(), folderId, count);
}

// Does nothing when the store cannot be opened for writing; the records then stay in memory only.
void CKWCollectDataCenter::SaveFolders() {
  if (m_engine.EnsureStoreOpenForWrite()) m_folderSet.Save(m_engine.Db());
}

BOOL CKWCollectDataCenter::IsKnownFolder(DWORD folderId) {
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  return FindFolder(folderId) ? TRUE : FALSE;
}

// Returns a copy, so the caller can walk the ids without the folder lock; an unknown folder gives
// an empty set.
std::set<DWORD> CKWCollectDataCenter::GetFolderLids(DWORD folderId) {
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  DcFolder* folder = FindFolder(folderId);
  return folder ? folder->lids : std::set<DWORD>();
}
