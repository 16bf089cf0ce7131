// The personal store's settings: the facade's part, over CKWStoreSettings (StoreSettings.h).
#include "core/store/KWCollectDataCenter.h"

using namespace DcTables;

// Tells what the opening found, so rows added since then do not change the answer the settings
// get.
bool CKWCollectDataCenter::HadRowsAtOpening() { return m_engine.HadRowsAtOpening(); }

void CKWCollectDataCenter::LoadFolderLimitAndTotal() { m_settings.LoadFolderLimitAndTotal(HadRowsAtOpening()); }

// The range query is handed over as a callback, so the table is searched only if the settings ask
// for it, when their stored times are gone.
void CKWCollectDataCenter::LoadStartTimes() {
  m_settings.LoadStartTimes(HadRowsAtOpening(), [this](UINT64* lowest, UINT64* highest) {
    // The range of the rows of a real category that the server stored.
    CppSQLite3Buffer sql;
    // Placeholder times have to stay out, or they would become the ends of the range. With server
    // times 0, 500, 900 and kNeverSynced the result is 500 and 900; without the tests the lowest
    // would no longer be 500. Category 4294967295 is what kRowColumns writes for a record that has
    // none. Rows with a NULL in either column drop out as well, since a comparison with NULL is
    // not true in SQL.
    sql.format(
        "SELECT Min(serverTime), MAX(serverTime) FROM %s WHERE category!=%u AND serverTime!=%d AND "
        "serverTime!=%u AND serverTime!=%lld;",
        Cid2DataTable, 4294967295u, 0, 4294967295u, static_cast<long long>(CKWStoreEngine::kNeverSynced));
    // An aggregate without GROUP BY yields one row even when nothing matches, with NULL in both
    // fields. The second argument of getInt64Field turns that NULL into 0, so an empty range reads
    // as 0 and 0.
    CppSQLite3Query q = m_engine.Db().execQuery(sql);
    *lowest = q.eof() ? 0 : static_cast<UINT64>(q.getInt64Field(0, 0));
    *highest = q.eof() ? 0 : static_cast<UINT64>(q.getInt64Field(1, 0));
  });
}

void CKWCollectDataCenter::LoadChangeTimeStamps() { m_settings.LoadChangeTimeStamps(HadRowsAtOpening()); }
void CKWCollectDataCenter::LoadCapacity() { m_settings.LoadCapacity(); }
void CKWCollectDataCenter::SaveStartTimes() { m_settings.SaveStartTimes(); }
void CKWCollectDataCenter::SaveChangeTimeStamps() { m_settings.SaveChangeTimeStamps(); }

// A total that could not be read is passed as a null pointer, which keeps "unknown" apart from a
// real total of 0.
void CKWCollectDataCenter::SaveFolderLimitAndTotal() {
  DWORD total = 0;
  const bool known = SUCCEEDED(GetFolderTotal(TROVARY::FOLDERID_ALL, &total));
  m_settings.SaveFolderLimitAndTotal(known ? &total : nullptr);
}

void CKWCollectDataCenter::SaveCapacity() { m_settings.SaveCapacity(); }

HRESULT CKWCollectDataCenter::GetStartTimes(UINT64* ascending, UINT64* descending) {
  return m_settings.GetStartTimes(ascending, descending);
}
HRESULT CKWCollectDataCenter::SetStartTimes(UINT64 ascending, UINT64 descending) {
  return m_settings.SetStartTimes(ascending, descending);
}
HRESULT CKWCollectDataCenter::SetAscStartTime(UINT64 ascending) { return m_settings.SetAscStartTime(ascending); }
HRESULT CKWCollectDataCenter::SetDescStartTime(UINT64 descending) { return m_settings.SetDescStartTime(descending); }
HRESULT CKWCollectDataCenter::GetCapacity(UINT64* used, UINT64* total) { return m_settings.GetCapacity(used, total); }
HRESULT CKWCollectDataCenter::HasFreeCapacity(BOOL* hasFree) { return m_settings.HasFreeCapacity(hasFree); }
HRESULT CKWCollectDataCenter::SetCapacity(UINT64 used, UINT64 total) { return m_settings.SetCapacity(used, total); }
HRESULT CKWCollectDataCenter::GetFolderLimit(DWORD* limit) { return m_settings.GetFolderLimit(limit); }
HRESULT CKWCollectDataCenter::SetFolderLimit(DWORD limit) { return m_settings.SetFolderLimit(limit); }
HRESULT CKWCollectDataCenter::GetChangeTimeStamps(DWORD* movements, DWORD* foldersChange) {
  return m_settings.GetChangeTimeStamps(movements, foldersChange);
}
HRESULT CKWCollectDataCenter::SetMovementsTimeStamp(UINT64 timeStamp) {
  return m_settings.SetMovementsTimeStamp(timeStamp);
}
HRESULT CKWCollectDataCenter::SetFoldersChangeTimeStamp(UINT64 timeStamp) {
  return m_settings.SetFoldersChangeTimeStamp(timeStamp);
}
