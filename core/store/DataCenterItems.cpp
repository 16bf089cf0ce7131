// Items of the personal store: lookups, adding, changing and deleting, the flush, and the
// folder bookkeeping that comes with adding and deleting.
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/async/KWLoops.h"
#include "core/base/KWNamedEvents.h"

using namespace DcTables;

namespace {

// Serves items from cached entries and, for some lookups, straight from the rows. An entry repeats
// some of its tree's values, such as cid and times, so a change has to reach both. Readers hand
// out the live tree with an added reference, not a copy, which means callers share it with the
// store. Some changes write the row at once, others leave it to FlushDataCenter. Adding and
// deleting also update the folder sets, and their refresh events go out after the locks are
// released.
HRESULT HandOutTree(IKWData* tree, IKWData** out) {
  if (!tree) return E_FAIL;
  tree->AddRef();
  *out = tree;
  return S_OK;
}

}  // namespace

// The caller owns one reference to the tree and must release it. An item that is missing and an
// entry without a tree both give E_FAIL.
HRESULT CKWCollectDataCenter::GetItemData(DWORD lid, IKWData** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  m_engine.NoteTreeInUse(entry);
  return HandOutTree(entry->tree, data);
}

HRESULT CKWCollectDataCenter::GetItemDataByCid(const CKWStringW& cid, IKWData** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  DcItemEntry* entry = m_engine.GetItemEntryByCid(cid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  m_engine.NoteTreeInUse(entry);
  return HandOutTree(entry->tree, data);
}

// Asks the cache before the rows, because a cached item can have a cid that its row does not have
// yet.
HRESULT CKWCollectDataCenter::GetLidByCid(const CKWStringW& cid, DWORD* lid) {
  if (!lid) return E_POINTER;
  *lid = 0;
  // Items not uploaded yet share the empty cid, so a search for it could return any one of them.
  if (cid.IsEmpty()) return E_FAIL;
  DWORD found = m_engine.FindCachedLidByCid(cid);
  if (!found) found = m_engine.ReadLidByCid(cid);
  if (!found) return E_FAIL;
  *lid = found;
  return S_OK;
}

// S_OK with an empty cid means that the item exists but has no server id yet; E_FAIL means that no
// item was found.
HRESULT CKWCollectDataCenter::GetCidByLid(DWORD lid, CKWStringW& cid) {
  cid.Empty();
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (DcItemEntry* entry = m_engine.FindEntry(lid)) {
      cid = entry->cid;
      return S_OK;
    }
  }
  // A row whose delete is still queued remains in the table; without this test a deleted item
  // would be found again.
  if (!m_engine.Db().valid() || m_engine.IsRowDeletePending(lid)) return E_FAIL;
  CppSQLite3Buffer sql;
  sql.format("SELECT cid FROM %s WHERE lid = %u;", Cid2DataTable, lid);
  CppSQLite3Query q = m_engine.Db().execQuery(sql);
  if (q.eof()) return E_FAIL;
  cid = CKWStringW::FromUtf8(q.getStringField("cid", ""));
  return S_OK;
}

// Answers with a folder the item can really be filed in: an id without a record, or the all-items
// folder, becomes the unfolded folder. Callers can therefore use the result to find the set that
// holds the item.
HRESULT CKWCollectDataCenter::GetItemFolder(DWORD lid, DWORD* folderId) {
  if (!folderId) return E_POINTER;
  DWORD folder = 0;
  bool found = false;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (DcItemEntry* entry = m_engine.FindEntry(lid)) {
      folder = entry->tree ? entry->tree->GetDWord(ItemKey::dwFolderId, 0) : 0;
      found = true;
    }
  }
  if (!found) {
    if (!m_engine.Db().valid() || m_engine.IsRowDeletePending(lid)) return E_FAIL;
    CppSQLite3Buffer sql;
    sql.format("SELECT folder FROM %s WHERE lid = %u;", Cid2DataTable, lid);
    CppSQLite3Query q = m_engine.Db().execQuery(sql);
    if (q.eof()) return E_FAIL;
    folder = static_cast<DWORD>(q.getInt64Field("folder"));
  }
  // The cache lock is already released here, and the row was read with neither lock held.
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  // The all-items folder is no folder an item can be filed in.
  *folderId = folder != TROVARY::FOLDERID_ALL && FindFolder(folder) ? folder : TROVARY::FOLDERID_UNFOLDED;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemType(DWORD lid, DWORD* itemType) {
  if (!itemType) return E_POINTER;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  *itemType = entry->itemType;
  return S_OK;
}

// Only reads: a missing Status node gives E_FAIL and is not created, whereas UpdateItemState
// creates it. The node handed out is part of the live tree.
HRESULT CKWCollectDataCenter::GetItemStatus(DWORD lid, IKWData** status) {
  if (!status) return E_POINTER;
  *status = nullptr;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  if (!entry->tree || FAILED(entry->tree->GetData(ItemKey::Status, status)) || !*status) return E_FAIL;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemDrafts(DWORD lid, IKWData** drafts) {
  if (!drafts) return E_POINTER;
  *drafts = nullptr;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  if (!entry->tree || FAILED(entry->tree->GetData(ItemKey::Drafts, drafts)) || !*drafts) return E_FAIL;
  return S_OK;
}

// An unknown item gives a count of 0 with S_OK, so the result does not show whether the item
// exists.
HRESULT CKWCollectDataCenter::GetAutoReUploadCount(DWORD lid, DWORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return S_OK;
  Relay::AutoLock lock(m_engine.CacheLock());
  if (entry->tree) *count = entry->tree->GetDWord(ItemKey::dwAutoReUploadCount, 0);
  return S_OK;
}

// `items` must point to a null pointer; a filled one is refused, as overwriting it would lose the
// reference it holds. `hasType0` may be null.
HRESULT CKWCollectDataCenter::GetAllItems(IKWArray** items, BOOL* hasType0) {
  // Runs before the arguments are checked and before the cache lock is taken, so it happens even
  // when the call then fails.
  RunGuideItemAction();
  if (!items || *items) return E_INVALIDARG;
  CKWComPtr<IKWArray> array;
  if (FAILED(Util::Data::CreateKWArray(&array))) return E_OUTOFMEMORY;
  BOOL type0 = FALSE;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    // The array follows the store's item order. An entry without a tree is left out of it but
    // still counts for `hasType0`.
    m_engine.VisitOrderedEntries([&](StoreItemEntry* entry) {
      m_engine.NoteTreeInUse(entry);
      if (entry->tree) array->AddData(entry->tree);
      if (entry->itemType == 0) type0 = TRUE;
    });
  }
  if (hasType0) *hasType0 = type0;
  *items = array.Detach();
  return S_OK;
}

// Counts the ordered ids, so the number can exceed the length of GetAllItems' array, which skips
// entries without a tree.
HRESULT CKWCollectDataCenter::GetItemCount(DWORD* count) {
  if (!count) return E_POINTER;
  Relay::AutoLock lock(m_engine.CacheLock());
  *count = static_cast<DWORD>(m_engine.OrderedLidCount());
  return S_OK;
}

// Adopts the record itself as the item's tree under a new local id and files it in its folder. The
// caller's pointer refers to the stored tree afterwards, so later changes through it change the
// item.
HRESULT CKWCollectDataCenter::AddItemToDc(DWORD dwItemType, IKWData* record, BOOL bCountTotals) {
  if (!record) {
    TROVARY_LOG(kLogProgress, u"添加进DC失败--类型 %d,原因:参数为空", dwItemType);
    return E_FAIL;
  }
  const CKWStringW cid = record->GetString(ItemKey::uuidId);
  const DWORD bid = record->GetDWord(ItemKey::dwBid, 1);
  // A missing time becomes kNeverSynced here, while SetItemData reads a missing one as 0.
  const UINT64 localTime = record->GetTime64(ItemKey::u64LocalTime, CKWStoreEngine::kNeverSynced);
  const UINT64 serverTime = record->GetTime64(ItemKey::u64ServerTime, CKWStoreEngine::kNeverSynced);
  const DWORD folderId = record->GetDWord(ItemKey::dwFolderId, 0);

  // The entry exists once the id is handed out; the block below looks it up and fills in the rest.
  const DWORD lid = m_engine.NewLocalId(dwItemType);
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (DcItemEntry* entry = m_engine.FindEntry(lid)) {
      m_engine.SetEntryCid(entry, cid);
      entry->bid = bid;
      entry->localTime = localTime;
      entry->serverTime = serverTime;
      entry->dirty = 1;
      entry->tree = record;
      m_engine.NoteTreeInUse(entry);
    }
  }
  // Stays outside the cache lock because it fires the folder events.
  AddLidToFolders(lid, folderId, bCountTotals);
  record->SetDWord(ItemKey::dwId, lid);
  m_engine.NoteItemAdded();
  return S_OK;
}

// Takes the item out of its folders, the cache and the order, then has its row deleted. An item
// that cannot be found counts as deleted and gives S_OK, so a repeated call does no harm.
HRESULT CKWCollectDataCenter::DeleteItem(DWORD lid, BOOL bCountTotals, BOOL bAsync) {
  DWORD folderId = 0;
  if (FAILED(GetItemFolder(lid, &folderId))) return S_OK;
  // Needs the folder looked up above, which is only possible while the entry or its row can still
  // be found.
  RemoveLidFromFolders(lid, folderId, bCountTotals);

  // Owns the entry once it has left the cache, which keeps the tree alive until its related files
  // are queued outside the lock.
  std::unique_ptr<StoreItemEntry> removed;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    removed = m_engine.TakeEntry(lid);
    m_engine.RemoveOrderedLid(lid);
  }
  if (removed && removed->tree) QueueRelatedFiles(removed->tree);
  removed.reset();

  // The UI thread is the store's one writer: a deferred delete runs there after the caller's
  // turn, and one that fails is tried again by the next flush.
  m_engine.QueueRowDelete(lid);
  // GetCidByLid and GetItemFolder test for a pending delete, so the item stays gone for them even
  // while the posted write is still to come.
  if (bAsync)
    PostMainTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::WritePendingRowDeletes));
  else
    m_engine.WritePendingDeletes();
  return S_OK;
}

// The task that DeleteItem posts for an asynchronous delete.
void CKWCollectDataCenter::WritePendingRowDeletes() { m_engine.WritePendingDeletes(); }

// Each value is optional: an empty uuidId, a server time of 0 and ItemStatus_None leave what is
// stored. A call with all three changes nothing and still returns S_OK for an existing item.
HRESULT CKWCollectDataCenter::UpdateItemState(DWORD lid, const CKWStringW& uuidId, UINT64 serverTime,
                                              DWORD dwStatus) {
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  bool changed = false;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (!entry->tree) return E_FAIL;
    // The cid goes into both the entry and the tree: GetCidByLid reads the entry, while callers
    // that hold the tree read it there.
    if (!uuidId.IsEmpty()) {
      m_engine.SetEntryCid(entry, uuidId);
      entry->tree->SetString(ItemKey::uuidId, uuidId);
      changed = true;
    }
    if (serverTime != 0) {
      entry->serverTime = serverTime;
      entry->tree->SetTime64(ItemKey::u64ServerTime, serverTime);
      changed = true;
    }
    if (dwStatus != ItemStatus_None) {
      CKWComPtr<IKWData> status;
      if (SUCCEEDED(entry->tree->GetOrCreateData(ItemKey::Status, &status)) && status)
        status->SetDWord(ItemKey::dwStatus, dwStatus);
      changed = true;
    }
    if (changed) {
      entry->dirty = 1;
      m_engine.NoteTreeInUse(entry);
    }
  }
  // Written at once instead of at the next flush, so that a new server id does not depend on a
  // later flush, and only after the cache lock is released.
  if (changed) m_engine.WriteItemRowNow(entry);
  return S_OK;
}

// Replaces the whole tree and reads the entry's fields anew from the record; values it lacks
// become 0, not their former ones.
HRESULT CKWCollectDataCenter::SetItemData(DWORD lid, IKWData* record) {
  if (!record) return E_FAIL;
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    m_engine.SetEntryCid(entry, record->GetString(ItemKey::uuidId));
    m_engine.NoteTreeInUse(entry);
    // The record must carry the item's own dwId, because the entry's id is overwritten with it; a
    // record without one would leave the entry with id 0.
    entry->lid = record->GetDWord(ItemKey::dwId, 0);
    entry->bid = record->GetDWord(ItemKey::dwBid, 0);
    entry->itemType = record->GetDWord(ItemKey::dwItemType, 0);
    entry->localTime = record->GetTime64(ItemKey::u64LocalTime, 0);
    entry->serverTime = record->GetTime64(ItemKey::u64ServerTime, 0);
    entry->tree = record;
    entry->dirty = 1;
  }
  m_engine.WriteItemRowNow(entry);
  return S_OK;
}

// Changes the entry and its tree together but, unlike UpdateItemState, writes no row here.
HRESULT CKWCollectDataCenter::SetItemLocalTime(DWORD lid, UINT64 localTime) {
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  m_engine.NoteTreeInUse(entry);
  entry->localTime = localTime;
  if (entry->tree) entry->tree->SetTime64(ItemKey::u64LocalTime, localTime);
  return S_OK;
}

// An unknown item is ignored with S_OK, in line with GetAutoReUploadCount.
HRESULT CKWCollectDataCenter::SetAutoReUploadCount(DWORD lid, DWORD count) {
  DcItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return S_OK;
  Relay::AutoLock lock(m_engine.CacheLock());
  m_engine.NoteTreeInUse(entry);
  if (entry->tree) entry->tree->SetDWord(ItemKey::dwAutoReUploadCount, count);
  return S_OK;
}

// With bAll the folder records go as well, the two pseudo folders included, so they have to be
// loaded again before folder counts or moves can find them. Without it the folders stay.
void CKWCollectDataCenter::ClearCache(BOOL bAll) {
  m_engine.ClearItemCache(bAll);
  if (!bAll) return;
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  m_folderSet.m_folders.clear();
}

// Writes the changed items and the store's other state, and returns whether that succeeded. The
// cache is trimmed only after the write.
bool CKWCollectDataCenter::FlushDataCenter() {
  if (!m_engine.EnsureStoreOpenForWrite()) {
    // Nothing can be written, so the start times are settled as not stored before giving up.
    m_settings.SettleStartTimes(false);
    return false;
  }
  // Folders, settings and time stamps are passed in as a callback, which lets the engine decide
  // when they are written relative to the item rows.
  const bool stored = m_engine.FlushItemRows([this] {
    SaveChangeTimeStamps();
    SaveFolders();
    SaveFolderLimitAndTotal();
    SaveCapacity();
  });
  // The pull's start times pass records only once their rows are committed; an open write batch
  // commits later.
  if (!m_engine.InWriteBatch()) m_settings.SettleStartTimes(stored);
  // What the flush wrote is clean now: the cache keeps only the most recently used of it.
  m_engine.TrimCleanEntries(CKWStoreEngine::kCleanEntryLimit);
  return stored;
}

// Must be called with no store lock held, because a listener may call back into the store.
void CKWCollectDataCenter::FireRefleshFolder(DWORD folderId) {
  FireTrovaryEvent(u"OnRefleshFolder(dwFolderID)",
                   [&](ITrovaryEvents* listener) { listener->OnRefleshFolder(folderId); });
}

DcFolder* CKWCollectDataCenter::FindFolder(DWORD folderId) { return m_folderSet.FindFolder(folderId); }

// AddLid returns the folder the item was really filed in, which may not be the requested one, so
// the event names that folder.
void CKWCollectDataCenter::AddLidToFolders(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  const DWORD target = m_folderSet.AddLid(lid, folderId, bCountTotals);
  FireRefleshFolder(target);
  FireRefleshFolder(TROVARY::FOLDERID_ALL);
}

// `folderId` should be the resolved folder from GetItemFolder, as DeleteItem passes it. The test
// below keeps the all-items folder from being announced twice.
void CKWCollectDataCenter::RemoveLidFromFolders(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  m_folderSet.RemoveLid(lid, folderId, bCountTotals);
  FireRefleshFolder(folderId);
  if (folderId != TROVARY::FOLDERID_ALL) FireRefleshFolder(TROVARY::FOLDERID_ALL);
}
