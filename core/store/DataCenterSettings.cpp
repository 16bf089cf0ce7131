// The personal store's settings kept from one run to the next in the configuration section
// "TrovaryConfig": the list-pull start times, the folder sync timestamps, the server capacity,
// the folder limit and the all-items total. 64-bit values are stored as buffers of their 8 bytes,
// least significant first. Each group is read once at construction and written by every flush
// only once it was read.
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"

using namespace DcTables;

namespace {

constexpr DWORD kDefaultFolderLimit = 50;
constexpr UINT64 kAllOnes = ~UINT64(0);

constexpr char kFolderLimitKey[] = "dwFolderLimit";
constexpr char kTotalKey[] = "dwTotal";
constexpr char kStartTimeKey[] = "StartTime3";
constexpr char kDescStartTimeKey[] = "DescStartTime3";
constexpr char kMovementsKey[] = "MovementsTimeStamp";
constexpr char kFoldersChangeKey[] = "FoldersChangeTimeStamp";
constexpr char kTotalCapacityKey[] = "TotalCapacity";
constexpr char kUsedCapacityKey[] = "UsedCapacity";

CKWComPtr<IKWData> OpenSection() {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  if (!GetConfigService(&config) || !config) return nullptr;
  if (FAILED(config->OpenSection(kTrovaryConfigSection, &section))) return nullptr;
  return section;
}

// Only a stored buffer of at least 8 bytes counts.
bool ReadU64(const char* key, UINT64* value) {
  CKWComPtr<IKWData> section = OpenSection();
  CKWComPtr<IKWBuffer> buffer;
  if (!section || FAILED(section->GetBuffer(key, &buffer)) || !buffer || buffer->GetSize() < 8) return false;
  const BYTE* bytes = buffer->GetData();
  UINT64 v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
  *value = v;
  return true;
}

void WriteU64(const char* key, UINT64 value) {
  CKWComPtr<IKWData> section = OpenSection();
  if (!section) return;
  BYTE bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  CKWComPtr<IKWBuffer> buffer;
  if (FAILED(Util::Data::CreateKWBuffer(bytes, sizeof(bytes), &buffer)) || !buffer) return;
  section->SetBuffer(key, buffer);
}

}  // namespace

bool CKWCollectDataCenter::HadRowsAtOpening() {
  if (m_rowsAtOpening < 0) m_rowsAtOpening = HasItemRows() ? 1 : 0;
  return m_rowsAtOpening > 0;
}

void CKWCollectDataCenter::LoadFolderLimitAndTotal() {
  if (m_dwFolderSettingsLoaded) return;
  m_dwFolderSettingsLoaded = 1;
  // Values left by an older store of the same user do not belong to a new, empty one.
  if (!HadRowsAtOpening()) {
    m_dwFolderLimit = kDefaultFolderLimit;
    m_dwTotal = 0;
    return;
  }
  ConfigGetDword(kFolderLimitKey, &m_dwFolderLimit);
  ConfigGetDword(kTotalKey, &m_dwTotal);
}

void CKWCollectDataCenter::LoadStartTimes() {
  if (m_dwStartTimesLoaded) return;
  m_dwStartTimesLoaded = 1;
  if (!HadRowsAtOpening()) {
    m_u64StartTime3 = 0;
    m_u64DescStartTime3 = kAllOnes;
    return;
  }
  // The stored times win over the rows' range: the range is read only when one is missing.
  UINT64 ascending = 0;
  UINT64 descending = 0;
  const bool hasAscending = ReadU64(kStartTimeKey, &ascending);
  const bool hasDescending = ReadU64(kDescStartTimeKey, &descending);
  if (!hasAscending || !hasDescending) {
    // The range of the rows of a real category that the server stored.
    CppSQLite3Buffer sql;
    sql.format(
        "SELECT Min(serverTime), MAX(serverTime) FROM %s WHERE category!=%u AND serverTime!=%d AND "
        "serverTime!=%u AND serverTime!=%lld;",
        Cid2DataTable, 4294967295u, 0, 4294967295u, static_cast<long long>(kNeverSynced));
    CppSQLite3Query q = m_db.execQuery(sql);
    m_u64DescStartTime3 = q.eof() ? 0 : static_cast<UINT64>(q.getInt64Field(0, 0));
    m_u64StartTime3 = q.eof() ? 0 : static_cast<UINT64>(q.getInt64Field(1, 0));
  }
  if (hasAscending) m_u64StartTime3 = ascending;
  if (hasDescending) m_u64DescStartTime3 = descending;
}

void CKWCollectDataCenter::LoadChangeTimeStamps() {
  if (m_dwTimeStampsLoaded) return;
  m_dwTimeStampsLoaded = 1;
  m_u64MovementsTimeStamp = 0;
  m_u64FoldersChangeTimeStamp = 0;
  if (!HadRowsAtOpening()) return;
  ReadU64(kMovementsKey, &m_u64MovementsTimeStamp);
  ReadU64(kFoldersChangeKey, &m_u64FoldersChangeTimeStamp);
}

void CKWCollectDataCenter::LoadCapacity() {
  if (m_dwCapacityLoaded) return;
  m_dwCapacityLoaded = 1;
  UINT64 total = 0;
  UINT64 used = 0;
  if (!ReadU64(kTotalCapacityKey, &total) || !ReadU64(kUsedCapacityKey, &used)) return;
  m_u64TotalCapacity = total;
  m_u64UsedCapacity = used;
}

void CKWCollectDataCenter::SaveStartTimes() {
  if (!m_dwStartTimesLoaded) return;
  WriteU64(kStartTimeKey, m_u64StartTime3);
  WriteU64(kDescStartTimeKey, m_u64DescStartTime3);
}

void CKWCollectDataCenter::SaveChangeTimeStamps() {
  if (!m_dwTimeStampsLoaded) return;
  WriteU64(kMovementsKey, m_u64MovementsTimeStamp);
  WriteU64(kFoldersChangeKey, m_u64FoldersChangeTimeStamp);
}

void CKWCollectDataCenter::SaveFolderLimitAndTotal() {
  if (!m_dwFolderSettingsLoaded) return;
  DWORD total = 0;
  if (SUCCEEDED(GetFolderTotal(TROVARY::FOLDERID_ALL, &total))) m_dwTotal = total;
  ConfigSetDword(kFolderLimitKey, m_dwFolderLimit);
  ConfigSetDword(kTotalKey, m_dwTotal);
}

void CKWCollectDataCenter::SaveCapacity() {
  if (!m_dwCapacityLoaded) return;
  WriteU64(kTotalCapacityKey, m_u64TotalCapacity);
  WriteU64(kUsedCapacityKey, m_u64UsedCapacity);
}

HRESULT CKWCollectDataCenter::GetStartTimes(UINT64* ascending, UINT64* descending) {
  if (!ascending || !descending) return E_POINTER;
  *ascending = m_u64StartTime3;
  *descending = m_u64DescStartTime3;
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetStartTimes(UINT64 ascending, UINT64 descending) {
  m_u64StartTime3 = ascending;
  m_u64DescStartTime3 = descending;
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetAscStartTime(UINT64 ascending) {
  m_u64StartTime3 = ascending;
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetDescStartTime(UINT64 descending) {
  m_u64DescStartTime3 = descending;
  return S_OK;
}

HRESULT CKWCollectDataCenter::GetCapacity(UINT64* used, UINT64* total) {
  if (!used || !total) return E_POINTER;
  *used = m_u64UsedCapacity;
  *total = m_u64TotalCapacity;
  return S_OK;
}

HRESULT CKWCollectDataCenter::HasFreeCapacity(BOOL* hasFree) {
  if (!hasFree) return E_POINTER;
  *hasFree = m_u64TotalCapacity > m_u64UsedCapacity ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWCollectDataCenter::SetCapacity(UINT64 used, UINT64 total) {
  m_u64UsedCapacity = used;
  m_u64TotalCapacity = total;
  TROVARY_LOG(2, u"流量总共 = %I64d,流量使用=%I64d", static_cast<long long>(total),
              static_cast<long long>(used));
  return S_OK;
}
