// The per-group list fetch times of GroupColletionListTimeTable, and the retry sets: items whose
// downloaded pictures are missing, and items of an unknown content type. UI thread.
#include <algorithm>

#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemRecord.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionMgr.h"

using namespace GroupTables;

// Returns the group's record, inserting a fresh one that already carries its id. The setters and
// the loader come through here; the two getters use find instead, so asking about an unknown group
// does not create a record for it.
GroupListTimeRecord& CGroupDataCenter::ListTimeRecord(DWORD groupId) {
  auto it = m_listTimes.find(groupId);
  if (it == m_listTimes.end()) {
    it = m_listTimes.emplace(groupId, GroupListTimeRecord()).first;
    it->second.groupId = groupId;
  }
  return it->second;
}

// A group without a record reads as 0 and the highest UINT64 value, the two extremes. Either
// output may be null when the caller wants only one of the times.
HRESULT CGroupDataCenter::GetListTimes(DWORD groupId, UINT64* ascTime, UINT64* descTime) {
  auto it = m_listTimes.find(groupId);
  const bool known = it != m_listTimes.end();
  if (ascTime) *ascTime = known ? it->second.ascTime : 0;
  if (descTime) *descTime = known ? it->second.descTime : ~UINT64(0);
  return S_OK;
}

// Fails for a group without a record and leaves descEnd untouched, so the result must be checked
// before the value is read.
HRESULT CGroupDataCenter::IsDescEnd(DWORD groupId, BOOL* descEnd) {
  if (!descEnd) return E_POINTER;
  auto it = m_listTimes.find(groupId);
  if (it == m_listTimes.end()) return E_FAIL;
  *descEnd = it->second.descEnd != 0;
  return S_OK;
}

void CGroupDataCenter::SetListTimes(DWORD groupId, UINT64 ascTime, UINT64 descTime) {
  GroupListTimeRecord& record = ListTimeRecord(groupId);
  record.ascTime = ascTime;
  record.descTime = descTime;
  // Without this mark WriteListTimes passes the record over and the new times are lost at exit.
  record.changed = 1;
}

void CGroupDataCenter::SetAscTime(DWORD groupId, UINT64 ascTime) {
  GroupListTimeRecord& record = ListTimeRecord(groupId);
  record.ascTime = ascTime;
  record.changed = 1;
}

void CGroupDataCenter::SetDescTime(DWORD groupId, UINT64 descTime) {
  GroupListTimeRecord& record = ListTimeRecord(groupId);
  record.descTime = descTime;
  record.changed = 1;
}

void CGroupDataCenter::SetDescEnd(DWORD groupId, int value) {
  GroupListTimeRecord& record = ListTimeRecord(groupId);
  record.descEnd = value;
  record.changed = 1;
}

// A restart pulls every group's older items once more: the stored descEnd is not taken over.
void CGroupDataCenter::LoadListTimesOnce() {
  // While the database is not open the flag stays 0, so a later call can still load. Once it is
  // set, a second load cannot overwrite newer times in memory.
  if (m_dwListTimesLoaded || !m_engine.Db().valid()) return;
  for (const StoreOpeningRow& row : m_engine.OpeningTableRows()) {
    GroupListTimeRecord& record = ListTimeRecord(static_cast<DWORD>(row.values[0]));
    record.ascTime = static_cast<UINT64>(row.values[1]);
    record.descTime = static_cast<UINT64>(row.values[2]);
    record.descEnd = 0;
    // The times match their row, so loading alone causes no write. The zeroed descEnd reaches the
    // disk only when a setter marks the record.
    record.changed = 0;
  }
  m_dwListTimesLoaded = 1;
}

// Runs as the callback of FlushItemRows and returns the groups whose rows were accepted. The
// changed marks stay as they are, because the commit can still fail; FlushDataCenter clears them
// afterwards.
std::vector<DWORD> CGroupDataCenter::WriteListTimes() {
  std::vector<DWORD> written;
  CppSQLite3Buffer sql;
  sql.format("REPLACE INTO %s(groupId, ascTime, descTime,descEnd) VALUES (?,?,?,?);", ListTimeTable);
  CppSQLite3Statement statement;
  for (auto& [groupId, record] : m_listTimes) {
    if (!record.changed) continue;
    // Compiled at the first changed record, so a flush without changes prepares no statement. If
    // compiling fails, the remaining records keep their marks for the next flush.
    if (!statement.valid()) statement = m_engine.Db().compileStatement(sql);
    if (!statement.valid()) break;
    statement.reset();
    statement.bind(1, static_cast<sqlite3_int64>(record.groupId));
    statement.bind(2, static_cast<sqlite3_int64>(record.ascTime));
    // SQLite integers are signed: a descTime of ~0 is stored as -1, and the cast in
    // LoadListTimesOnce turns it back into ~0.
    statement.bind(3, static_cast<sqlite3_int64>(record.descTime));
    statement.bind(4, static_cast<sqlite3_int64>(record.descEnd));
    if (statement.execDML() >= 0) written.push_back(groupId);
  }
  return written;
}

void CGroupDataCenter::ArmDownloadCheck() {
  // Erasing first restarts the delay, so several pages loaded in quick succession lead to one
  // check after the last of them.
  KWTimer::EraseTimerCallback(GetStoreTimerCallback(), GroupStoreTimer_DownloadCheck);
  KWTimer::SetTimeout(kDownloadCheckDelayMs, GetStoreTimerCallback(), GroupStoreTimer_DownloadCheck);
}

void CGroupDataCenter::RunDownloadCheck() {
  {
    // The lock covers just the scan of the cache and is gone before RetryPass calls the manager.
    Relay::AutoLock lock(m_engine.CacheLock());
    for (auto& [lid, entry] : m_engine.CachedEntries()) m_retrySets.Collect(lid, entry->tree, entry->itemType);
  }
  RetryPass();
}

void CGroupDataCenter::RetryPass() {
  // Without the manager the ids stay in their sets for a later pass.
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) {
    const std::vector<DWORD> rePull = m_retrySets.TakeRePulls();
    TROVARY_LOG(kLogProgress, u"定时重新拉去删除图片:共%d项", static_cast<int>(rePull.size()));
    for (DWORD lid : rePull) mgr->RepullItemPictures(lid);
    for (DWORD lid : m_retrySets.TakeReFetches()) {
      CKWStringW cid;
      {
        // The entry may have left the cache since its id was collected; such an id is dropped. The
        // server id is copied out so that the manager is called without the lock.
        Relay::AutoLock lock(m_engine.CacheLock());
        StoreItemEntry* entry = m_engine.FindEntry(lid);
        if (!entry) continue;
        cid = entry->cid;
      }
      mgr->FetchItemSummary(cid.c_str());
    }
  }
  if (!m_retrySets.IsEmpty())
    KWTimer::SetTimeout(kRetryPassDelayMs, GetStoreTimerCallback(), GroupStoreTimer_RetryPass);
}
