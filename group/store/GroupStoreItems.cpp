// Items of the group store: lookups by local id and server id, adding, changing and deleting,
// the lists of items to synchronise, and the write-behind flush.
#include "core/async/KWLoops.h"
#include "core/base/KWCoreLog.h"
#include "core/records/ItemRecord.h"
#include "group/store/GroupDataCenter.h"

using namespace GroupTables;

namespace {

}  // namespace

// The entry's tree, or its sub-tree `key`, with a reference; E_FAIL when it is missing. A tree
// handed out may be changed in place, so the next flush looks at the entry.
HRESULT CGroupDataCenter::HandOut(StoreItemEntry* entry, const char* key, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  if (!entry->tree) return E_FAIL;
  // Noted for a sub-tree as well: a change made through the returned Status or Drafts pointer sets
  // no dirty flag on the entry.
  m_engine.NoteTreeInUse(entry);
  if (!key) {
    entry->tree->AddRef();
    *out = entry->tree.get();
    return S_OK;
  }
  return SUCCEEDED(entry->tree->GetData(key, out)) && *out ? S_OK : E_FAIL;
}

namespace {

// Gives 0 for a missing entry, a missing tree and a tree without a group alike. The callers
// therefore take their result code from the entry pointer, and S_OK with group 0 is possible.
DWORD GroupOf(Relay::Lock& cacheLock, StoreItemEntry* entry) {
  Relay::AutoLock lock(cacheLock);
  return entry && entry->tree ? entry->tree->GetDWord(ItemKey::dwGroupId, 0) : 0;
}

}  // namespace

// The store keeps the caller's tree itself, not a copy, so later changes to it are changes to the
// cached item, and the local id set near the end shows up in both. The row is not written here:
// the entry is marked dirty and waits for a flush.
HRESULT CGroupDataCenter::AddItemToDc(DWORD dwItemType, IKWData* item) {
  if (!item) {
    TROVARY_LOG(kLogProgress, u"添加进DC失败--类型 %d,原因:参数为空", dwItemType);
    return E_FAIL;
  }
  const DWORD lid = m_engine.NewLocalId(dwItemType);
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (StoreItemEntry* entry = m_engine.FindEntry(lid)) {
      m_engine.SetEntryCid(entry, item->GetString(ItemKey::uuidId));
      entry->bid = item->GetDWord(ItemKey::dwBid, 1);
      entry->localTime = item->GetTime64(ItemKey::u64LocalTime, CKWStoreEngine::kNeverSynced);
      // An item without a server time gets the marker that GetItemsToSync selects on in the
      // serverTime column, so an item not yet uploaded is found again after a restart.
      entry->serverTime = item->GetTime64(ItemKey::u64ServerTime, CKWStoreEngine::kNeverSynced);
      entry->dirty = 1;
      entry->tree = item;
      m_engine.NoteTreeInUse(entry);
    }
  }
  item->SetDWord(ItemKey::dwId, lid);
  m_engine.NoteItemAdded();
  return S_OK;
}

HRESULT CGroupDataCenter::GetItemData(DWORD lid, IKWData** item) {
  return HandOut(m_engine.GetItemEntry(lid), nullptr, item);
}

HRESULT CGroupDataCenter::GetItemDataByCid(const CKWStringW& cid, IKWData** item) {
  return HandOut(m_engine.GetItemEntryByCid(cid), nullptr, item);
}

// Hands out the live sub-tree of the cached item, not a copy: writing to it changes the item.
HRESULT CGroupDataCenter::GetItemStatus(DWORD lid, IKWData** status) {
  return HandOut(m_engine.GetItemEntry(lid), ItemKey::Status, status);
}

HRESULT CGroupDataCenter::GetItemDrafts(DWORD lid, IKWData** drafts) {
  return HandOut(m_engine.GetItemEntry(lid), ItemKey::Drafts, drafts);
}

HRESULT CGroupDataCenter::GetItemType(DWORD lid, DWORD* itemType) {
  if (!itemType) return E_POINTER;
  StoreItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  *itemType = entry->itemType;
  return S_OK;
}

// The group is set to 0 when the item is not found, and E_FAIL is returned.
HRESULT CGroupDataCenter::GetGroupIdByLid(DWORD lid, DWORD* groupId) {
  if (!groupId) return E_POINTER;
  StoreItemEntry* entry = m_engine.GetItemEntry(lid);
  *groupId = GroupOf(m_engine.CacheLock(), entry);
  return entry ? S_OK : E_FAIL;
}

HRESULT CGroupDataCenter::GetGroupIdByCid(const CKWStringW& cid, DWORD* groupId) {
  if (!groupId) return E_POINTER;
  StoreItemEntry* entry = m_engine.GetItemEntryByCid(cid);
  *groupId = GroupOf(m_engine.CacheLock(), entry);
  return entry ? S_OK : E_FAIL;
}

// An item that has no server id yet gives S_OK with an empty string, so callers that need an id
// must test the string as well as the result.
HRESULT CGroupDataCenter::GetCidByLid(DWORD lid, CKWStringW& cid) {
  cid.Empty();
  StoreItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  cid = entry->cid;
  return S_OK;
}

// The engine's lookup binds the server id as a parameter: a server id never becomes SQL text.
HRESULT CGroupDataCenter::GetLidByCid(const CKWStringW& cid, DWORD* lid) {
  if (!lid) return E_POINTER;
  *lid = 0;
  StoreItemEntry* entry = m_engine.GetItemEntryByCid(cid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_engine.CacheLock());
  *lid = entry->lid;
  return S_OK;
}

// Changes just the parts that are given: an empty uuidId, a serverTime of 0 and a dwStatus of 0
// each mean "keep the present value". GroupUploadFinish, for example, passes an empty id and time
// 0 to change the status alone. It follows that none of the three can be cleared through this
// method.
HRESULT CGroupDataCenter::UpdateItemState(DWORD lid, const CKWStringW& uuidId, UINT64 serverTime,
                                          DWORD dwStatus) {
  StoreItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    if (!entry->tree) return E_FAIL;
    m_engine.NoteTreeInUse(entry);
    if (!uuidId.IsEmpty()) {
      // The server id is held by both the entry and the tree, and the two must change together:
      // GetCidByLid reads the entry, while GroupUploadFinish reads the tree.
      m_engine.SetEntryCid(entry, uuidId);
      entry->tree->SetString(ItemKey::uuidId, uuidId);
      entry->dirty = 1;
    }
    if (serverTime != 0) {
      entry->serverTime = serverTime;
      entry->tree->SetTime64(ItemKey::u64ServerTime, serverTime);
      entry->dirty = 1;
    }
    if (dwStatus != 0) {
      ItemRecord::SetStatus(entry->tree, dwStatus);
      entry->dirty = 1;
    }
  }
  // A new server id is on disk at once: a restart must not upload the item a second time.
  if (!uuidId.IsEmpty()) m_engine.WriteItemRow(entry);
  return S_OK;
}

// Replaces the whole tree and reads the entry's fields from it again. The item must therefore be a
// complete record that carries its own dwId, as a field it lacks falls back to 0. The caller's
// tree is kept, not copied.
HRESULT CGroupDataCenter::SetItemData(DWORD lid, IKWData* item) {
  if (!item) return E_FAIL;
  StoreItemEntry* entry = m_engine.GetItemEntry(lid);
  if (!entry) return E_FAIL;
  bool newCid = false;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    const CKWStringW cid = item->GetString(ItemKey::uuidId);
    // Compared before SetEntryCid overwrites the old id; afterwards the two would be equal and a
    // new id would wait for the next flush.
    newCid = cid != entry->cid;
    m_engine.SetEntryCid(entry, cid);
    m_engine.NoteTreeInUse(entry);
    entry->lid = item->GetDWord(ItemKey::dwId, 0);
    entry->bid = item->GetDWord(ItemKey::dwBid, 0);
    entry->itemType = item->GetDWord(ItemKey::dwItemType, 0);
    entry->localTime = item->GetTime64(ItemKey::u64LocalTime, 0);
    entry->serverTime = item->GetTime64(ItemKey::u64ServerTime, 0);
    entry->tree = item;
    entry->dirty = 1;
  }
  // The changed flag is cleared only once the row is on disk.
  if (newCid) m_engine.WriteItemRowNow(entry);
  return S_OK;
}

// Takes the item out of memory first, then queues its files and its row. The cached tree names the
// related files, so they are queued while the removed entry is still owned here. An id that is not
// in the cache still has its row delete queued. The second parameter is ignored.
HRESULT CGroupDataCenter::DeleteItem(DWORD lid, DWORD, BOOL bAsync) {
  std::unique_ptr<StoreItemEntry> removed;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    // Ownership moves to the local pointer, so the entry and its tree are released after the lock
    // is gone.
    removed = m_engine.TakeEntry(lid);
    m_engine.RemoveOrderedLid(lid);
  }
  if (removed) QueueRelatedFiles(removed->tree);
  removed.reset();
  // The UI thread is the store's one writer: a deferred delete runs there after the caller's
  // turn, and one that fails is tried again by the next flush.
  m_engine.QueueRowDelete(lid);
  if (bAsync)
    PostMainTask(m_weakOwner.MakeTask(&CGroupDataCenter::DeleteItemRow, lid));
  else
    m_engine.WritePendingDeletes();
  return S_OK;
}

// The id is ignored because the pending queue is written as a whole: when several deletes are
// posted in one turn, the first task can cover them all.
void CGroupDataCenter::DeleteItemRow(DWORD) { m_engine.WritePendingDeletes(); }

// Each item is deleted synchronously, but inside one write batch, so a long list does not pay for
// a separate write per row. A null or empty list is a success and opens no batch.
HRESULT CGroupDataCenter::DeleteItems(IKWArray* lids) {
  const size_t count = lids ? lids->GetCount() : 0;
  if (count == 0) return S_OK;
  m_engine.BeginWriteBatch();
  for (size_t i = 0; i < count; ++i) DeleteItem(lids->GetDWord(i), 0, FALSE);
  m_engine.EndWriteBatch();
  return S_OK;
}

// Works in two steps: rows that were never synchronised are optionally loaded from disk into the
// cache, then the result is built from the cache alone. The first step goes by the serverTime
// column, the second by the status in the tree, so a cached item that has a server time but an
// unsynced status is listed too.
HRESULT CGroupDataCenter::GetItemsToSync(DWORD groupId, IKWArray** lids, BOOL bLoadFromDb) {
  if (!lids) return E_POINTER;
  *lids = nullptr;
  if (bLoadFromDb && m_engine.Db().valid()) {
    CppSQLite3Buffer sql;
    sql.format("SELECT lid, groupID, data FROM %s WHERE groupID = %u AND serverTime = %lld;", ItemTable, groupId,
               static_cast<long long>(CKWStoreEngine::kNeverSynced));
    for (CppSQLite3Query q = m_engine.Db().execQuery(sql); !q.eof(); q.nextRow()) {
      const DWORD lid = static_cast<DWORD>(q.getInt64Field(0));
      int size = 0;
      // SQLite owns these bytes and they are valid only until the query steps on, so the item has
      // to be built from them within this pass of the loop.
      const BYTE* data = q.getBlobField(2, size);
      if (m_engine.LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(1)), data, size))
        m_engine.AppendOrderedLid(lid);
    }
  }
  CKWComPtr<IKWArray> out;
  if (FAILED(Util::Data::CreateKWArray(&out)) || !out) return E_OUTOFMEMORY;
  {
    Relay::AutoLock lock(m_engine.CacheLock());
    for (auto& [lid, entry] : m_engine.CachedEntries())
      if (entry->tree && ItemRecord::IsUnsynced(ItemRecord::GetStatus(entry->tree))) out->AddDWord(lid);
  }
  *lids = out.Detach();
  return S_OK;
}

// Adds to the caller's map without clearing it. The rows on disk go in first and the cached
// entries second, so for the same server id the cache wins; it can hold changes that no flush has
// written yet.
HRESULT CGroupDataCenter::GetCidLidMap(std::map<CKWStringW, DWORD>& map) {
  if (m_engine.Db().valid()) {
    CppSQLite3Buffer sql;
    sql.format("SELECT lid, cid FROM %s;", ItemTable);
    for (CppSQLite3Query q = m_engine.Db().execQuery(sql); !q.eof(); q.nextRow())
      map[CKWStringW::FromUtf8(q.getStringField(1, ""))] = static_cast<DWORD>(q.getInt64Field(0));
  }
  Relay::AutoLock lock(m_engine.CacheLock());
  for (auto& [lid, entry] : m_engine.CachedEntries()) map[entry->cid] = lid;
  return S_OK;
}

void CGroupDataCenter::ClearCache(BOOL bAll) { m_engine.ClearItemCache(bAll); }

// Called by the flush timer and by the destructor. It returns false when the store cannot be
// opened or the commit fails; the list time marks then stay set and the next flush writes those
// records again.
bool CGroupDataCenter::FlushDataCenter() {
  if (!m_engine.EnsureStoreOpenForWrite()) return false;
  std::vector<DWORD> listTimesWritten;
  // The list times are written from within the item flush so that both commit together. Otherwise
  // a crash between two commits could leave a group's times ahead of the items they account for.
  const bool committed = m_engine.FlushItemRows([&] { listTimesWritten = WriteListTimes(); });
  // A record's mark goes only once its row committed, as the items' flags do.
  if (!committed) return false;
  for (DWORD groupId : listTimesWritten) m_listTimes[groupId].changed = 0;
  return true;
}
