// The item cache and the row codec: item <-> row, the local-id counter, the flush.
#include <algorithm>
#include <vector>

#include "client/basalt/KWDataSerializer.h"
#include "client/granite/IKWMsgPack.h"
#include "core/records/ItemRecord.h"
#include "core/store/StoreEngine.h"
#include "core/store/StoreShared.h"

namespace {

std::function<void(DWORD)>& FlushRowHook() {
  static std::function<void(DWORD)> hook;
  return hook;
}

// In a row the chat content's message pack is kept as its serialised bytes.
void PackMsgPackForRow(IKWData* record) {
  CKWComPtr<IKWData> content;
  if (FAILED(record->GetData(ItemKey::Content, &content)) || !content) return;
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(content->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))) ||
      !pack)
    return;
  std::vector<uint8_t> bytes;
  if (FAILED(pack->SerializeTo(&bytes))) return;
  content->Remove(ItemKey::iMsgPack);
  content->SetBytes(ItemKey::iMsgPack, bytes.data(), bytes.size());
}

// A pack that does not load stays a buffer, so nothing of the row is lost.
void UnpackMsgPackFromRow(IKWData* record) {
  CKWComPtr<IKWData> content;
  if (FAILED(record->GetData(ItemKey::Content, &content)) || !content) return;
  CKWComPtr<IKWBuffer> buffer;
  if (FAILED(content->GetBuffer(ItemKey::iMsgPack, &buffer)) || !buffer) return;
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(Util::Msg::CreateMsgPack(&pack)) || !pack) return;
  if (FAILED(pack->Load(buffer->GetData(), buffer->GetSize()))) return;
  content->Remove(ItemKey::iMsgPack);
  content->SetInterface(ItemKey::iMsgPack, pack.get());
}

// A record whose upload was under way when its row was written comes back as failed (4), or,
// for a synced item with drafts, as changed since its upload (6).
void SettleInterruptedStatus(IKWData* record, const CKWStringW& cid) {
  CKWComPtr<IKWData> status;
  if (FAILED(record->GetData(ItemKey::Status, &status)) || !status) return;
  if (status->GetDWord(ItemKey::dwStatus) != ItemStatus_Uploading) return;
  const bool changedSinceUpload = record->HasField(ItemKey::Drafts) && !cid.IsEmpty();
  status->SetDWord(ItemKey::dwStatus,
                   changedSinceUpload ? ItemStatus_ChangedSinceUpload : ItemStatus_UploadFailed);
}

bool NeedsRowForm(IKWData* record) {
  CKWComPtr<IKWData> content;
  if (SUCCEEDED(record->GetData(ItemKey::Content, &content)) && content &&
      content->GetKind(ItemKey::iMsgPack) == KWDataKind::Interface)
    return true;
  return RichTextHtmlNeedsZip(record) != FALSE;
}

bool IsFileLevelError(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return true;
    default:
      return false;
  }
}

bool HasStatusInProgress(IKWData* record) {
  CKWComPtr<IKWData> status;
  return record && SUCCEEDED(record->GetData(ItemKey::Status, &status)) && status &&
         status->GetDWord(ItemKey::dwStatus) == ItemStatus_Uploading;
}

}  // namespace

void CKWStoreEngine::SetFlushRowHook(std::function<void(DWORD lid)> hook) {
  FlushRowHook() = std::move(hook);
}

void CKWStoreEngine::InitNextLid() {
  // The opening read the largest lid already unless a statement wrote since.
  bool hasRows = m_openingRead.hasRows;
  DWORD largest = m_openingRead.largest;
  if (!m_openingRead.known && m_db.valid()) {
    CppSQLite3Buffer sql;
    sql.format("SELECT MAX(lid) FROM %s;", m_layout.itemTable);
    CppSQLite3Query q = m_db.execQuery(sql);
    const bool read = q.errorCode() == SQLITE_OK && !q.eof();
    hasRows = read && !q.fieldIsNull(0);
    largest = read ? static_cast<DWORD>(static_cast<UINT64>(q.getInt64Field(0)) & 0xFFFFFFFFu) : 0;
  }
  m_hadRowsAtOpening = hasRows;
  m_nextLid.store(largest);
}

DWORD CKWStoreEngine::NewLocalId(DWORD itemType) {
  std::unique_ptr<StoreItemEntry> entry = m_owner.MakeEntry();
  const DWORD lid = m_nextLid.fetch_add(1) + 1;
  entry->lid = lid;
  entry->itemType = itemType;
  Relay::AutoLock lock(m_cacheLock);
  InsertEntry(std::move(entry));
  AppendOrderedLid(lid);
  return lid;
}

StoreItemEntry* CKWStoreEngine::InsertEntry(std::unique_ptr<StoreItemEntry> entry) {
  const DWORD lid = entry->lid;
  std::unique_ptr<StoreItemEntry>& slot = m_items[lid];
  if (slot && !slot->cid.IsEmpty()) m_cidLids.erase({slot->cid.str(), lid});
  slot = std::move(entry);
  if (!slot->cid.IsEmpty()) m_cidLids.emplace(slot->cid.str(), lid);
  if (slot->dirty) m_flushCandidates.insert(lid);
  TouchEntry(slot.get());
  return slot.get();
}

std::unique_ptr<StoreItemEntry> CKWStoreEngine::TakeEntry(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  auto it = m_items.find(lid);
  if (it == m_items.end()) return nullptr;
  std::unique_ptr<StoreItemEntry> entry = std::move(it->second);
  m_items.erase(it);
  if (!entry->cid.IsEmpty()) m_cidLids.erase({entry->cid.str(), lid});
  m_flushCandidates.erase(lid);
  return entry;
}

void CKWStoreEngine::SetEntryCid(StoreItemEntry* entry, const CKWStringW& cid) {
  Relay::AutoLock lock(m_cacheLock);
  if (entry->cid == cid) return;
  // The map is keyed by the cache's lid, which an entry's own lid field may differ from.
  auto it = m_items.find(entry->lid);
  DWORD key = entry->lid;
  if (it == m_items.end() || it->second.get() != entry) {
    key = 0;
    for (auto& [lid, cached] : m_items)
      if (cached.get() == entry) key = lid;
  }
  if (!entry->cid.IsEmpty()) m_cidLids.erase({entry->cid.str(), key});
  entry->cid = cid;
  if (!cid.IsEmpty() && key) m_cidLids.emplace(cid.str(), key);
}

DWORD CKWStoreEngine::FindCachedLidByCid(const CKWStringW& cid) {
  if (cid.IsEmpty()) return 0;
  Relay::AutoLock lock(m_cacheLock);
  auto it = m_cidLids.lower_bound({cid.str(), 0});
  return it != m_cidLids.end() && it->first == cid.str() ? it->second : 0;
}

void CKWStoreEngine::NoteTreeInUse(StoreItemEntry* entry) {
  if (!entry) return;
  Relay::AutoLock lock(m_cacheLock);
  TouchEntry(entry);
  auto it = m_items.find(entry->lid);
  if (it != m_items.end() && it->second.get() == entry) {
    m_flushCandidates.insert(entry->lid);
    return;
  }
  for (auto& [lid, cached] : m_items)
    if (cached.get() == entry) m_flushCandidates.insert(lid);
}

size_t CKWStoreEngine::GetCachedEntryCount() {
  Relay::AutoLock lock(m_cacheLock);
  return m_items.size();
}

StoreItemEntry* CKWStoreEngine::FindEntry(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  auto it = m_items.find(lid);
  if (it == m_items.end()) return nullptr;
  TouchEntry(it->second.get());
  return it->second.get();
}

StoreItemEntry* CKWStoreEngine::GetItemEntry(DWORD lid) {
  if (StoreItemEntry* cached = FindEntry(lid)) return cached;
  if (!m_db.valid()) return nullptr;
  CppSQLite3Buffer sql;
  sql.format("SELECT %s, data FROM %s WHERE lid = ?;", m_layout.rowExtraColumn, m_layout.itemTable);
  const std::string text(static_cast<const char*>(sql));
  CppSQLite3Statement stmt = TakePageStatement(text);
  if (!stmt.valid()) return nullptr;
  StoreItemEntry* entry = nullptr;
  stmt.bind(1, static_cast<sqlite3_int64>(lid));
  {
    CppSQLite3Query q = stmt.execQuery();
    if (!q.eof()) {
      int size = 0;
      const BYTE* data = q.getBlobField(1, size);
      entry = LoadItemFromRow(lid, static_cast<DWORD>(q.getInt64Field(0)), data, size);
    }
  }
  ReturnPageStatement(text, std::move(stmt));
  return entry;
}

DWORD CKWStoreEngine::ReadLidByCid(const CKWStringW& cid) {
  if (cid.IsEmpty() || !m_db.valid()) return 0;
  CppSQLite3Buffer sql;
  sql.format("SELECT lid FROM %s WHERE cid = ? ORDER BY lid;", m_layout.itemTable);
  const std::string text(static_cast<const char*>(sql));
  CppSQLite3Statement stmt = TakePageStatement(text);
  if (!stmt.valid()) return 0;
  stmt.bind(1, cid.ToUtf8());
  DWORD lid = 0;
  {
    // Copies whose delete is pending are gone already.
    for (CppSQLite3Query q = stmt.execQuery(); !q.eof() && !lid; q.nextRow()) {
      const DWORD found = static_cast<DWORD>(q.getInt64Field(0));
      if (!IsRowDeletePending(found)) lid = found;
    }
  }
  ReturnPageStatement(text, std::move(stmt));
  return lid;
}

StoreItemEntry* CKWStoreEngine::GetItemEntryByCid(const CKWStringW& cid) {
  // An empty id names no server item; matching it would pick any item not yet uploaded.
  if (cid.IsEmpty()) return nullptr;
  if (const DWORD lid = FindCachedLidByCid(cid)) return FindEntry(lid);
  const DWORD lid = ReadLidByCid(cid);
  return lid ? GetItemEntry(lid) : nullptr;
}

void CKWStoreEngine::CreateCidIndex() {
  CppSQLite3Buffer sql;
  sql.format("CREATE INDEX IF NOT EXISTS idx_cid ON %s(cid);", m_layout.itemTable);
  CreateIndexOnce("idx_cid", sql);
}

StoreItemEntry* CKWStoreEngine::LoadItemFromRow(DWORD lid, DWORD extraColumn, const BYTE* data, int size,
                                                IKWData** privateCopy) {
  if (privateCopy) *privateCopy = nullptr;
  // A row whose delete is pending belongs to no item any more.
  if (IsRowDeletePending(lid)) return nullptr;
  if (!privateCopy)
    if (StoreItemEntry* cached = FindEntry(lid)) return cached;
  return CacheDecodedRow(lid, DecodeRow(extraColumn, data, size), privateCopy);
}

CKWComPtr<IKWData> CKWStoreEngine::DecodeRow(DWORD extraColumn, const BYTE* data, int size) {
  CKWComPtr<IKWData> tree;
  if (!data || size <= 0 || FAILED(KWDeserializeData(data, static_cast<size_t>(size), &tree))) return nullptr;
  if (!tree) return nullptr;
  UnpackMsgPackFromRow(tree);
  tree->SetDWord(m_layout.rowExtraKey, extraColumn);
  SettleInterruptedStatus(tree, tree->GetString(ItemKey::uuidId));
  tree->SetModified(false);
  return tree;
}

StoreItemEntry* CKWStoreEngine::CacheDecodedRow(DWORD lid, CKWComPtr<IKWData> tree, IKWData** privateCopy) {
  Relay::AutoLock lock(m_cacheLock);
  auto it = m_items.find(lid);
  if (it != m_items.end()) {
    // A cached entry may hold changes the row does not have yet: it stays.
    if (privateCopy && tree) *privateCopy = tree.Detach();
    return it->second.get();
  }
  if (!tree) return nullptr;
  if (privateCopy && FAILED(tree->Clone(privateCopy))) *privateCopy = nullptr;
  std::unique_ptr<StoreItemEntry> entry = m_owner.MakeEntry();
  entry->lid = lid;
  entry->cid = tree->GetString(ItemKey::uuidId);
  entry->bid = tree->GetDWord(ItemKey::dwBid, 1);
  entry->itemType = tree->GetDWord(ItemKey::dwItemType, 0);
  entry->localTime = tree->GetTime64(ItemKey::u64LocalTime, kNeverSynced);
  entry->serverTime = tree->GetTime64(ItemKey::u64ServerTime, kNeverSynced);
  entry->dirty = 0;
  entry->tree = tree;
  return InsertEntry(std::move(entry));
}

bool CKWStoreEngine::WriteItemRow(StoreItemEntry* entry) {
  m_lastRowError = SQLITE_OK;
  if (!entry || !EnsureStoreOpenForWrite()) return false;
  // The row form differs from the cached record only by a message pack or note HTML; other
  // records are serialised as they are, without a row (the writer runs on the UI thread, the
  // only one that changes cached records).
  CKWComPtr<IKWData> row;  // the record in its row form
  {
    Relay::AutoLock lock(m_cacheLock);
    if (!entry->tree) return false;
    if (!NeedsRowForm(entry->tree)) {
      row = entry->tree;
    } else if (FAILED(entry->tree->Clone(&row)) || !row) {
      return false;
    } else {
      PackMsgPackForRow(row);
      ZipRichTextHtml(row);
    }
  }

  std::vector<uint8_t> dataBlob;
  if (FAILED(KWSerializeData(row, &dataBlob))) return false;
  std::vector<uint8_t> draftBlob;
  CKWComPtr<IKWData> drafts;
  if (SUCCEEDED(row->GetData(ItemKey::Drafts, &drafts)) && drafts &&
      FAILED(KWSerializeData(drafts, &draftBlob)))
    draftBlob.clear();

  if (!m_rowStatement.valid()) {
    CppSQLite3Buffer sql;
    sql.format(m_layout.rowReplaceSql, m_layout.itemTable);
    m_rowStatement = m_db.compileStatement(sql);
    if (!m_rowStatement.valid()) return false;
  }
  for (size_t i = 0; i < m_layout.rowColumnCount; ++i) {
    const StoreColumn& column = m_layout.rowColumns[i];
    const int pos = static_cast<int>(i) + 1;
    switch (column.kind) {
      case StoreColumnKind::DWord:
        m_rowStatement.bind(pos, row->GetDWord(column.key, static_cast<DWORD>(column.missing)));
        break;
      case StoreColumnKind::Time64:
        m_rowStatement.bind(pos, row->GetTime64(column.key, column.missing));
        break;
      case StoreColumnKind::DWordOrNull:
        if (row->HasField(column.key))
          m_rowStatement.bind(pos, row->GetDWord(column.key));
        else
          m_rowStatement.bindNull(pos);
        break;
      case StoreColumnKind::Text8:
        m_rowStatement.bind(pos, row->GetString(column.key).ToUtf8());
        break;
      case StoreColumnKind::DataBlob:
        m_rowStatement.bindBlob(pos, dataBlob.data(), dataBlob.size());
        break;
      case StoreColumnKind::DraftBlob:
        if (draftBlob.empty())
          m_rowStatement.bindNull(pos);
        else
          m_rowStatement.bindBlob(pos, draftBlob.data(), draftBlob.size());
        break;
    }
  }
  if (m_rowStatement.execDML() >= 0) return true;
  m_lastRowError = m_rowStatement.errorCode();
  return false;
}

bool CKWStoreEngine::WriteItemRowNow(StoreItemEntry* entry) {
  if (!WriteItemRow(entry)) return false;
  if (sqlite3_get_autocommit(m_db.getDB())) {
    Relay::AutoLock lock(m_cacheLock);
    entry->dirty = 0;
    if (entry->tree) entry->tree->SetModified(false);
  }
  return true;
}

namespace {

// Whether anyone besides the cache holds the tree (and so may change it in place).
bool IsTreeShared(IKWData* tree) {
  if (!tree) return false;
  tree->AddRef();
  return tree->Release() > 1;
}

}  // namespace

bool CKWStoreEngine::FlushItemRows(const std::function<void()>& extraWrites) {
  Relay::AutoLock lock(m_cacheLock);
  // Only the candidates can have changed: every other entry is clean and its tree is the cache's
  // alone.
  std::vector<std::pair<DWORD, StoreItemEntry*>> changed;
  for (auto it = m_flushCandidates.begin(); it != m_flushCandidates.end();) {
    auto found = m_items.find(*it);
    if (found == m_items.end()) {
      it = m_flushCandidates.erase(it);
      continue;
    }
    StoreItemEntry* entry = found->second.get();
    // The tree's change mark moves into the dirty flag, which survives a failed write.
    if (entry->tree && entry->tree->IsModified()) {
      entry->tree->SetModified(false);
      entry->dirty = 1;
    }
    if (entry->dirty) changed.emplace_back(*it, entry);
    ++it;
  }
  // Nothing to write: no transaction (the extra writes commit on their own).
  if (changed.empty() && m_pendingRowDeletes.empty()) {
    if (extraWrites) extraWrites();
    ForgetUnsharedCandidates();
    m_unwrittenAdds = 0;
    return true;
  }
  if (!m_batchOpen && !Exec("BEGIN TRANSACTION;")) return false;
  // Inside a batch its end applies the deletes.
  std::vector<DWORD> deleted;
  bool complete = m_batchOpen || ApplyPendingDeletes(&deleted);
  std::vector<DWORD> written;
  for (auto [lid, entry] : changed) {
    const bool ok = WriteItemRow(entry);
    if (ok) written.push_back(lid);
    if (FlushRowHook()) FlushRowHook()(lid);
    // The file refuses writes for now (another process holds it, the disk is full or failing):
    // every further row would fail the same way, each after the busy wait, so the rest waits
    // for the next flush.
    if (!ok && IsFileLevelError(m_lastRowError)) {
      complete = false;
      break;
    }
  }
  if (extraWrites) extraWrites();
  if (m_batchOpen) {
    m_batchWritten.insert(m_batchWritten.end(), written.begin(), written.end());
    // What the batch wrote stays dirty until its commit; the clean trees that were handed out and
    // let go since need no look any more, or a long batch would have each flush walk them all.
    ForgetUnsharedCandidates();
    return complete;
  }
  if (!Exec("COMMIT TRANSACTION;")) {
    if (m_db.valid() && !sqlite3_get_autocommit(m_db.getDB())) Exec("ROLLBACK TRANSACTION;");
    return false;
  }
  ForgetAppliedDeletes(deleted);
  for (DWORD lid : written) {
    auto it = m_items.find(lid);
    if (it != m_items.end()) it->second->dirty = 0;
  }
  ForgetUnsharedCandidates();
  if (complete) m_unwrittenAdds = 0;
  return complete;
}

void CKWStoreEngine::NoteItemAdded() {
  {
    Relay::AutoLock lock(m_cacheLock);
    if (++m_unwrittenAdds < kUnwrittenAddLimit) return;
    m_unwrittenAdds = 0;
  }
  if (EnsureStoreOpenForWrite()) FlushItemRows(nullptr);
  TrimCleanEntries(kCleanEntryLimit);
}

void CKWStoreEngine::QueueRowDelete(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  m_pendingRowDeletes.insert(lid);
}

bool CKWStoreEngine::IsRowDeletePending(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  return m_pendingRowDeletes.count(lid) > 0;
}

bool CKWStoreEngine::ApplyPendingDeletes(std::vector<DWORD>* applied) {
  std::vector<DWORD> lids;
  {
    Relay::AutoLock lock(m_cacheLock);
    lids.assign(m_pendingRowDeletes.begin(), m_pendingRowDeletes.end());
  }
  if (lids.empty()) return true;
  if (!m_db.valid()) return false;
  // Compiled once per connection, as the row writer is: a page that replaces many items deletes
  // as many rows.
  if (!m_deleteStatement.valid()) {
    CppSQLite3Buffer sql;
    sql.format("DELETE FROM %s WHERE lid = ?;", m_layout.itemTable);
    m_deleteStatement = m_db.compileStatement(sql);
    if (!m_deleteStatement.valid()) return false;
  }
  for (DWORD lid : lids) {
    m_deleteStatement.bind(1, static_cast<sqlite3_int64>(lid));
    if (m_deleteStatement.execDML() < 0) return false;
    applied->push_back(lid);
  }
  return true;
}

void CKWStoreEngine::ForgetAppliedDeletes(const std::vector<DWORD>& applied) {
  Relay::AutoLock lock(m_cacheLock);
  for (DWORD lid : applied) m_pendingRowDeletes.erase(lid);
}

bool CKWStoreEngine::WritePendingDeletes() {
  if (InWriteBatch()) return true;
  {
    Relay::AutoLock lock(m_cacheLock);
    if (m_pendingRowDeletes.empty()) return true;
  }
  if (!EnsureStoreOpenForWrite()) return false;
  std::vector<DWORD> applied;
  const bool committed = RunInTransaction([&] { return ApplyPendingDeletes(&applied); });
  if (committed) ForgetAppliedDeletes(applied);
  return committed;
}

void CKWStoreEngine::BeginWriteBatch() {
  if (m_batchDepth++ > 0) return;
  m_batchOpen = EnsureStoreOpenForWrite() && sqlite3_get_autocommit(m_db.getDB()) && Exec("BEGIN TRANSACTION;");
}

bool CKWStoreEngine::EndWriteBatch() {
  if (m_batchDepth == 0 || --m_batchDepth > 0) return true;
  if (!m_batchOpen) {
    // The batch never began: its deletes get a transaction of their own.
    WritePendingDeletes();
    return false;
  }
  m_batchOpen = false;
  std::vector<DWORD> written;
  written.swap(m_batchWritten);
  std::vector<DWORD> deleted;
  const bool deletesApplied = ApplyPendingDeletes(&deleted);
  if (!Exec("COMMIT TRANSACTION;")) {
    if (m_db.valid() && !sqlite3_get_autocommit(m_db.getDB())) Exec("ROLLBACK TRANSACTION;");
    return false;
  }
  ForgetAppliedDeletes(deleted);
  Relay::AutoLock lock(m_cacheLock);
  for (DWORD lid : written) {
    auto it = m_items.find(lid);
    if (it != m_items.end()) it->second->dirty = 0;
  }
  // Only what the batch wrote can have become clean.
  for (DWORD lid : written) ForgetIfUnshared(lid);
  return deletesApplied;
}

void CKWStoreEngine::ForgetIfUnshared(DWORD lid) {
  auto found = m_items.find(lid);
  const bool keep = found != m_items.end() &&
                    (found->second->dirty || (found->second->tree && found->second->tree->IsModified()) ||
                     IsTreeShared(found->second->tree));
  if (!keep) m_flushCandidates.erase(lid);
}

void CKWStoreEngine::ForgetUnsharedCandidates() {
  Relay::AutoLock lock(m_cacheLock);
  const std::vector<DWORD> candidates(m_flushCandidates.begin(), m_flushCandidates.end());
  for (DWORD lid : candidates) ForgetIfUnshared(lid);
}

void CKWStoreEngine::ClearItemCache(BOOL bAll) {
  Relay::AutoLock lock(m_cacheLock);
  for (auto it = m_items.begin(); it != m_items.end();) {
    StoreItemEntry* entry = it->second.get();
    // Besides the uploads under way, entries whose change is not on disk yet (a failed flush)
    // stay, so that a later flush still writes them.
    const bool keep = !bAll && (HasStatusInProgress(entry->tree) || entry->dirty ||
                                (entry->tree && entry->tree->IsModified()));
    if (keep) {
      ++it;
      continue;
    }
    if (!entry->cid.IsEmpty()) m_cidLids.erase({entry->cid.str(), it->first});
    m_flushCandidates.erase(it->first);
    it = m_items.erase(it);
  }
}

void CKWStoreEngine::TrimCleanEntries(size_t keep) {
  Relay::AutoLock lock(m_cacheLock);
  // Flush candidates stay; when the rest cannot exceed `keep`, there is nothing to look for.
  if (m_items.size() <= keep + m_flushCandidates.size()) return;
  std::vector<std::pair<UINT64, DWORD>> clean;
  for (auto& [lid, entry] : m_items) {
    if (entry->dirty || m_flushCandidates.count(lid)) continue;
    if (entry->tree && (entry->tree->IsModified() || IsTreeShared(entry->tree))) continue;
    if (HasStatusInProgress(entry->tree)) continue;
    // A clean entry of the ordered list goes like any other (the list keeps its lid and reads
    // the row again), unless its item is not on the server yet: the retry pass finds those in
    // the cache.
    if (m_orderedLidAt.count(lid) && ItemRecord::IsUnsynced(ItemRecord::GetStatus(entry->tree))) continue;
    clean.emplace_back(entry->lastUse, lid);
  }
  if (clean.size() <= keep) return;
  const size_t drop = clean.size() - keep;
  std::nth_element(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(drop - 1), clean.end());
  for (size_t i = 0; i < drop; ++i) {
    auto it = m_items.find(clean[i].second);
    if (!it->second->cid.IsEmpty()) m_cidLids.erase({it->second->cid.str(), it->first});
    m_items.erase(it);
  }
}

void CKWStoreEngine::AppendOrderedLid(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  if (m_orderedLidAt.emplace(lid, m_orderedLids.size()).second) m_orderedLids.push_back(lid);
}

void CKWStoreEngine::RemoveOrderedLid(DWORD lid) {
  Relay::AutoLock lock(m_cacheLock);
  if (m_orderedLidAt.erase(lid) == 0) return;
  // Its slot stays behind until the list is compacted, so that a pull that replaces many items
  // does not walk the list once per item.
  if (m_orderedLids.size() > 2 * m_orderedLidAt.size() + kStaleOrderedSlots) CompactOrderedLids();
}

void CKWStoreEngine::CompactOrderedLids() {
  size_t kept = 0;
  for (size_t i = 0; i < m_orderedLids.size(); ++i) {
    auto it = m_orderedLidAt.find(m_orderedLids[i]);
    if (it == m_orderedLidAt.end() || it->second != i) continue;
    it->second = kept;
    m_orderedLids[kept++] = m_orderedLids[i];
  }
  m_orderedLids.resize(kept);
}

void CKWStoreEngine::ResetRowStatements() {
  m_rowStatement.finalize();
  m_deleteStatement.finalize();
  Relay::AutoLock lock(m_pageStatementLock);
  m_pageStatements.clear();
}

void CKWStoreEngine::ResetListCache() {
  {
    Relay::AutoLock lock(m_cacheLock);
    m_orderedLids.clear();
    m_orderedLidAt.clear();
  }
  TrimCleanEntries(kCleanEntryLimit);
}

void CKWStoreEngine::VisitOrderedEntries(const std::function<void(StoreItemEntry*)>& visit) {
  CompactOrderedLids();
  std::vector<DWORD> kept;
  kept.reserve(m_orderedLids.size());
  for (DWORD lid : m_orderedLids) {
    // A clean entry the cache let go is read from its row again.
    StoreItemEntry* entry = GetItemEntry(lid);
    if (!entry) {
      m_orderedLidAt.erase(lid);
      continue;
    }
    m_orderedLidAt[lid] = kept.size();
    kept.push_back(lid);
    visit(entry);
  }
  m_orderedLids.swap(kept);
}
