// Items of the personal store: lookups, adding, changing and deleting, the flush, and the
// folder bookkeeping that comes with adding and deleting.
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/async/KWLoops.h"
#include "core/base/KWNamedEvents.h"

using namespace DcTables;

namespace {

HRESULT HandOutTree(IKWData* tree, IKWData** out) {
  if (!tree) return E_FAIL;
  tree->AddRef();
  *out = tree;
  return S_OK;
}

}  // namespace

HRESULT CKWCollectDataCenter::GetItemData(DWORD lid, IKWData** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  NoteTreeInUse(entry);
  return HandOutTree(entry->tree, data);
}

HRESULT CKWCollectDataCenter::GetItemDataByCid(const CKWStringW& cid, IKWData** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  DcItemEntry* entry = GetItemEntryByCid(cid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  NoteTreeInUse(entry);
  return HandOutTree(entry->tree, data);
}

HRESULT CKWCollectDataCenter::GetLidByCid(const CKWStringW& cid, DWORD* lid) {
  if (!lid) return E_POINTER;
  *lid = 0;
  if (cid.IsEmpty()) return E_FAIL;
  DWORD found = FindCachedLidByCid(cid);
  if (!found) found = ReadLidByCid(cid);
  if (!found) return E_FAIL;
  *lid = found;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetCidByLid(DWORD lid, CKWStringW& cid) {
  cid.Empty();
  {
    Relay::AutoLock lock(m_cacheLock);
    if (DcItemEntry* entry = FindEntry(lid)) {
      cid = entry->cid;
      return S_OK;
    }
  }
  if (!m_db.valid() || IsRowDeletePending(lid)) return E_FAIL;
  CppSQLite3Buffer sql;
  sql.format("SELECT cid FROM %s WHERE lid = %u;", Cid2DataTable, lid);
  CppSQLite3Query q = m_db.execQuery(sql);
  if (q.eof()) return E_FAIL;
  cid = CKWStringW::FromUtf8(q.getStringField("cid", ""));
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemFolder(DWORD lid, DWORD* folderId) {
  if (!folderId) return E_POINTER;
  DWORD folder = 0;
  bool found = false;
  {
    Relay::AutoLock lock(m_cacheLock);
    if (DcItemEntry* entry = FindEntry(lid)) {
      folder = entry->tree ? entry->tree->GetDWord(ItemKey::dwFolderId, 0) : 0;
      found = true;
    }
  }
  if (!found) {
    if (!m_db.valid() || IsRowDeletePending(lid)) return E_FAIL;
    CppSQLite3Buffer sql;
    sql.format("SELECT folder FROM %s WHERE lid = %u;", Cid2DataTable, lid);
    CppSQLite3Query q = m_db.execQuery(sql);
    if (q.eof()) return E_FAIL;
    folder = static_cast<DWORD>(q.getInt64Field("folder"));
  }
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  // The all-items folder is no folder an item can be filed in.
  *folderId = folder != TROVARY::FOLDERID_ALL && FindFolder(folder) ? folder : TROVARY::FOLDERID_UNFOLDED;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemType(DWORD lid, DWORD* itemType) {
  if (!itemType) return E_POINTER;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  *itemType = entry->itemType;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemStatus(DWORD lid, IKWData** status) {
  if (!status) return E_POINTER;
  *status = nullptr;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  if (!entry->tree || FAILED(entry->tree->GetData(ItemKey::Status, status)) || !*status) return E_FAIL;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemDrafts(DWORD lid, IKWData** drafts) {
  if (!drafts) return E_POINTER;
  *drafts = nullptr;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  if (!entry->tree || FAILED(entry->tree->GetData(ItemKey::Drafts, drafts)) || !*drafts) return E_FAIL;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetAutoReUploadCount(DWORD lid, DWORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return S_OK;
  Relay::AutoLock lock(m_cacheLock);
  if (entry->tree) *count = entry->tree->GetDWord(ItemKey::dwAutoReUploadCount, 0);
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetAllItems(IKWArray** items, BOOL* hasType0) {
  RunGuideItemAction();
  if (!items || *items) return E_INVALIDARG;
  CKWComPtr<IKWArray> array;
  if (FAILED(Util::Data::CreateKWArray(&array))) return E_OUTOFMEMORY;
  BOOL type0 = FALSE;
  {
    Relay::AutoLock lock(m_cacheLock);
    std::vector<DWORD> kept;
    kept.reserve(m_orderedLids.size());
    for (DWORD lid : m_orderedLids) {
      // A clean entry the cache let go is read from its row again.
      DcItemEntry* entry = GetItemEntry(lid);
      if (!entry) {
        m_orderedLidSet.erase(lid);
        continue;
      }
      kept.push_back(lid);
      NoteTreeInUse(entry);
      if (entry->tree) array->AddData(entry->tree);
      if (entry->itemType == 0) type0 = TRUE;
    }
    m_orderedLids.swap(kept);
  }
  if (hasType0) *hasType0 = type0;
  *items = array.Detach();
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetItemCount(DWORD* count) {
  if (!count) return E_POINTER;
  Relay::AutoLock lock(m_cacheLock);
  *count = static_cast<DWORD>(m_orderedLids.size());
  return S_OK;
}

HRESULT CKWCollectDataCenter::AddItemToDc(DWORD dwItemType, IKWData* record, BOOL bCountTotals) {
  if (!record) {
    TROVARY_LOG(kLogProgress, u"添加进DC失败--类型 %d,原因:参数为空", dwItemType);
    return E_FAIL;
  }
  const CKWStringW cid = record->GetString(ItemKey::uuidId);
  const DWORD bid = record->GetDWord(ItemKey::dwBid, 1);
  const UINT64 localTime = record->GetTime64(ItemKey::u64LocalTime, kNeverSynced);
  const UINT64 serverTime = record->GetTime64(ItemKey::u64ServerTime, kNeverSynced);
  const DWORD folderId = record->GetDWord(ItemKey::dwFolderId, 0);

  const DWORD lid = NewLocalId(dwItemType);
  {
    Relay::AutoLock lock(m_cacheLock);
    if (DcItemEntry* entry = FindEntry(lid)) {
      SetEntryCid(entry, cid);
      entry->bid = bid;
      entry->localTime = localTime;
      entry->serverTime = serverTime;
      entry->dirty = 1;
      entry->tree = record;
      NoteTreeInUse(entry);
    }
  }
  AddLidToFolders(lid, folderId, bCountTotals);
  record->SetDWord(ItemKey::dwId, lid);
  return S_OK;
}

HRESULT CKWCollectDataCenter::DeleteItem(DWORD lid, BOOL bCountTotals, BOOL bAsync) {
  DWORD folderId = 0;
  if (FAILED(GetItemFolder(lid, &folderId))) return S_OK;
  RemoveLidFromFolders(lid, folderId, bCountTotals);

  std::unique_ptr<StoreItemEntry> removed;
  {
    Relay::AutoLock lock(m_cacheLock);
    removed = TakeEntry(lid);
    RemoveOrderedLid(lid);
  }
  if (removed && removed->tree) QueueRelatedFiles(removed->tree);
  removed.reset();

  // The UI thread is the store's one writer: a deferred delete runs there after the caller's
  // turn, and one that fails is tried again by the next flush.
  QueueRowDelete(lid);
  if (bAsync)
    PostMainTask(m_weakOwner.MakeTask(&CKWCollectDataCenter::WritePendingRowDeletes));
  else
    WritePendingDeletes();
  return S_OK;
}

void CKWCollectDataCenter::WritePendingRowDeletes() { WritePendingDeletes(); }

HRESULT CKWCollectDataCenter::UpdateItemState(DWORD lid, const CKWStringW& uuidId, UINT64 serverTime,
                                              DWORD dwStatus) {
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  bool changed = false;
  {
    Relay::AutoLock lock(m_cacheLock);
    if (!entry->tree) return E_FAIL;
    if (!uuidId.IsEmpty()) {
      SetEntryCid(entry, uuidId);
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
      NoteTreeInUse(entry);
    }
  }
  if (changed) WriteItemRowNow(entry);
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetItemData(DWORD lid, IKWData* record) {
  if (!record) return E_FAIL;
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  {
    Relay::AutoLock lock(m_cacheLock);
    SetEntryCid(entry, record->GetString(ItemKey::uuidId));
    NoteTreeInUse(entry);
    entry->lid = record->GetDWord(ItemKey::dwId, 0);
    entry->bid = record->GetDWord(ItemKey::dwBid, 0);
    entry->itemType = record->GetDWord(ItemKey::dwItemType, 0);
    entry->localTime = record->GetTime64(ItemKey::u64LocalTime, 0);
    entry->serverTime = record->GetTime64(ItemKey::u64ServerTime, 0);
    entry->tree = record;
    entry->dirty = 1;
  }
  WriteItemRowNow(entry);
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetItemLocalTime(DWORD lid, UINT64 localTime) {
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return E_FAIL;
  Relay::AutoLock lock(m_cacheLock);
  NoteTreeInUse(entry);
  entry->localTime = localTime;
  if (entry->tree) entry->tree->SetTime64(ItemKey::u64LocalTime, localTime);
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetAutoReUploadCount(DWORD lid, DWORD count) {
  DcItemEntry* entry = GetItemEntry(lid);
  if (!entry) return S_OK;
  Relay::AutoLock lock(m_cacheLock);
  NoteTreeInUse(entry);
  if (entry->tree) entry->tree->SetDWord(ItemKey::dwAutoReUploadCount, count);
  return S_OK;
}

void CKWCollectDataCenter::ClearCache(BOOL bAll) {
  ClearItemCache(bAll);
  if (!bAll) return;
  Relay::AutoLock lock(m_folderSet.m_folderLock);
  m_folderSet.m_folders.clear();
}

bool CKWCollectDataCenter::FlushDataCenter() {
  if (!EnsureStoreOpenForWrite()) {
    m_settings.SettleStartTimes(false);
    return false;
  }
  const bool stored = FlushItemRows([this] {
    SaveChangeTimeStamps();
    SaveFolders();
    SaveFolderLimitAndTotal();
    SaveCapacity();
  });
  // The pull's start times pass records only once their rows are committed; an open write batch
  // commits later.
  if (!InWriteBatch()) m_settings.SettleStartTimes(stored);
  // What the flush wrote is clean now: the cache keeps only the most recently used of it.
  TrimCleanEntries(kCleanEntryLimit);
  return stored;
}

void CKWCollectDataCenter::FireRefleshFolder(DWORD folderId) {
  FireTrovaryEvent(u"OnRefleshFolder(dwFolderID)",
                   [&](ITrovaryEvents* listener) { listener->OnRefleshFolder(folderId); });
}

DcFolder* CKWCollectDataCenter::FindFolder(DWORD folderId) { return m_folderSet.FindFolder(folderId); }

void CKWCollectDataCenter::AddLidToFolders(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  const DWORD target = m_folderSet.AddLid(lid, folderId, bCountTotals);
  FireRefleshFolder(target);
  FireRefleshFolder(TROVARY::FOLDERID_ALL);
}

void CKWCollectDataCenter::RemoveLidFromFolders(DWORD lid, DWORD folderId, BOOL bCountTotals) {
  m_folderSet.RemoveLid(lid, folderId, bCountTotals);
  FireRefleshFolder(folderId);
  if (folderId != TROVARY::FOLDERID_ALL) FireRefleshFolder(TROVARY::FOLDERID_ALL);
}
