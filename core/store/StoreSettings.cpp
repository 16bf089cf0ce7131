// The store settings of the configuration section (StoreSettings.h).
#include "core/store/StoreSettings.h"

#include "client/basalt/KWData.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"

namespace {

constexpr UINT64 kAllOnes = ~UINT64(0);

constexpr char kFolderLimitKey[] = "dwFolderLimit";
constexpr char kTotalKey[] = "dwTotal";
constexpr char kStartTimeKey[] = "StartTime3";
constexpr char kDescStartTimeKey[] = "DescStartTime3";
constexpr char kMovementsKey[] = "MovementsTimeStamp";
constexpr char kFoldersChangeKey[] = "FoldersChangeTimeStamp";
constexpr char kTotalCapacityKey[] = "TotalCapacity";
constexpr char kUsedCapacityKey[] = "UsedCapacity";

// Null when the service or the section cannot be had; ReadU64 then reports nothing stored and
// WriteU64 drops the value.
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
  // On failure *value is left as it was, so a caller's preset default survives.
  if (!section || FAILED(section->GetBuffer(key, &buffer)) || !buffer || buffer->GetSize() < 8) return false;
  const BYTE* bytes = buffer->GetData();
  UINT64 v = 0;
  // Starts at the last byte, so that byte 0 ends up lowest: 2C 01 followed by six zeros gives
  // 0x012C = 300. Bytes past the eighth are ignored.
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[i];
  *value = v;
  return true;
}

// The inverse of ReadU64: 300 is stored as 2C 01 and six zeros. A failure is silent, and the
// section then keeps what it held.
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

void CKWStoreSettings::LoadFolderLimitAndTotal(bool hadRows) {
  if (m_dwFolderSettingsLoaded) return;
  // Set before anything is read, so later calls leave values changed in the meantime alone. It
  // also opens the way for SaveFolderLimitAndTotal.
  m_dwFolderSettingsLoaded = 1;
  // Values left by an older store of the same user do not belong to a new, empty one.
  if (!hadRows) {
    m_dwFolderLimit = kDefaultFolderLimit;
    m_dwTotal = 0;
    return;
  }
  ConfigGetDword(kFolderLimitKey, &m_dwFolderLimit);
  ConfigGetDword(kTotalKey, &m_dwTotal);
}

void CKWStoreSettings::LoadStartTimes(bool hadRows,
                                      const std::function<void(UINT64* lowest, UINT64* highest)>& scanRange) {
  if (m_dwStartTimesLoaded) return;
  m_dwStartTimesLoaded = 1;
  if (!hadRows) {
    m_u64StartTime3 = m_u64SavedStartTime3 = 0;
    // For the descending time all ones is the starting point, since that time moves down as a pull
    // goes on.
    m_u64DescStartTime3 = m_u64SavedDescStartTime3 = kAllOnes;
    return;
  }
  // The stored times win over the rows' range: the range is read only when one is missing.
  UINT64 ascending = 0;
  UINT64 descending = 0;
  const bool hasAscending = ReadU64(kStartTimeKey, &ascending);
  const bool hasDescending = ReadU64(kDescStartTimeKey, &descending);
  // One missing time is enough for a scan, which fills both. With 500 stored as ascending, no
  // descending time and rows from 200 to 450, the scan gives 200 and 450, and the stored 500 then
  // replaces the 450. Without a scan the missing time stays 0.
  if (!hasAscending || !hasDescending) {
    m_u64DescStartTime3 = 0;
    m_u64StartTime3 = 0;
    if (scanRange) scanRange(&m_u64DescStartTime3, &m_u64StartTime3);
  }
  if (hasAscending) m_u64StartTime3 = ascending;
  if (hasDescending) m_u64DescStartTime3 = descending;
  // What was just loaded counts as committed, so a failed first flush returns to these values.
  m_u64SavedStartTime3 = m_u64StartTime3;
  m_u64SavedDescStartTime3 = m_u64DescStartTime3;
}

// Has to run before the two stamps are set, because the first call resets both to 0. Each is read
// on its own: a missing one stays 0 without affecting the other.
void CKWStoreSettings::LoadChangeTimeStamps(bool hadRows) {
  if (m_dwTimeStampsLoaded) return;
  m_dwTimeStampsLoaded = 1;
  m_u64MovementsTimeStamp = 0;
  m_u64FoldersChangeTimeStamp = 0;
  if (!hadRows) return;
  ReadU64(kMovementsKey, &m_u64MovementsTimeStamp);
  ReadU64(kFoldersChangeKey, &m_u64FoldersChangeTimeStamp);
}

void CKWStoreSettings::LoadCapacity() {
  if (m_dwCapacityLoaded) return;
  m_dwCapacityLoaded = 1;
  UINT64 total = 0;
  UINT64 used = 0;
  // Both or neither: a total paired with a used value from elsewhere would make HasFreeCapacity
  // answer from numbers that do not belong together. When one is missing, the members keep their
  // present values.
  if (!ReadU64(kTotalCapacityKey, &total) || !ReadU64(kUsedCapacityKey, &used)) return;
  m_u64TotalCapacity = total;
  m_u64UsedCapacity = used;
}

void CKWStoreSettings::SaveStartTimes() {
  // Until the load ran, the members hold only their initial values, and writing those would
  // replace the stored times.
  if (!m_dwStartTimesLoaded) return;
  WriteU64(kStartTimeKey, m_u64SavedStartTime3);
  WriteU64(kDescStartTimeKey, m_u64SavedDescStartTime3);
}

// Ends the wait of a forward move. With 100 saved, SetAscStartTime(300) leaves the saved time at
// 100; a committed flush raises it to 300 and writes it, a failed one takes the current time back
// to 100.
void CKWStoreSettings::SettleStartTimes(bool committed) {
  if (!m_dwStartTimesLoaded) return;
  if (committed) {
    m_u64SavedStartTime3 = m_u64StartTime3;
    m_u64SavedDescStartTime3 = m_u64DescStartTime3;
    SaveStartTimes();
    return;
  }
  // No time moved since the last commit, so there is nothing to take back or log.
  if (m_u64StartTime3 == m_u64SavedStartTime3 && m_u64DescStartTime3 == m_u64SavedDescStartTime3) return;
  // The pulled rows are not on disk: the next pull asks for them again.
  TROVARY_LOG(kLogDetail, u"CKWStoreSettings::SettleStartTimes!rows not committed, start times kept[%I64d,%I64d]",
              m_u64SavedStartTime3, m_u64SavedDescStartTime3);
  m_u64StartTime3 = m_u64SavedStartTime3;
  m_u64DescStartTime3 = m_u64SavedDescStartTime3;
}

void CKWStoreSettings::SaveChangeTimeStamps() {
  // Without the load both stamps may still be their initial 0, which would overwrite the stored
  // ones.
  if (!m_dwTimeStampsLoaded) return;
  WriteU64(kMovementsKey, m_u64MovementsTimeStamp);
  WriteU64(kFoldersChangeKey, m_u64FoldersChangeTimeStamp);
}

void CKWStoreSettings::SaveFolderLimitAndTotal(const DWORD* allTotal) {
  if (!m_dwFolderSettingsLoaded) return;
  // Without a new total the last known one is written again.
  if (allTotal) m_dwTotal = *allTotal;
  ConfigSetDword(kFolderLimitKey, m_dwFolderLimit);
  ConfigSetDword(kTotalKey, m_dwTotal);
}

void CKWStoreSettings::SaveCapacity() {
  // Guards the stored capacity in the same way: the initial total of all ones must not replace it
  // before it was read.
  if (!m_dwCapacityLoaded) return;
  WriteU64(kTotalCapacityKey, m_u64TotalCapacity);
  WriteU64(kUsedCapacityKey, m_u64UsedCapacity);
}

HRESULT CKWStoreSettings::GetStartTimes(UINT64* ascending, UINT64* descending) {
  // Both pointers are checked before either is written, so a failing call changes no output.
  if (!ascending || !descending) return E_POINTER;
  *ascending = m_u64StartTime3;
  *descending = m_u64DescStartTime3;
  return S_OK;
}

HRESULT CKWStoreSettings::SetStartTimes(UINT64 ascending, UINT64 descending) {
  SetAscStartTime(ascending);
  SetDescStartTime(descending);
  return S_OK;
}

// A move back (fetch more again) loses nothing and counts at once; a move forward waits for the
// flush that commits the rows it passes.
HRESULT CKWStoreSettings::SetAscStartTime(UINT64 ascending) {
  m_u64StartTime3 = ascending;
  // With 100 saved, a move to 80 lowers both times, while a move to 150 changes the current one
  // alone. The configuration follows at the next SaveStartTimes.
  if (ascending < m_u64SavedStartTime3) m_u64SavedStartTime3 = ascending;
  return S_OK;
}

HRESULT CKWStoreSettings::SetDescStartTime(UINT64 descending) {
  m_u64DescStartTime3 = descending;
  // The mirror image, as this time advances downwards: with 900 saved, 700 waits for the commit
  // and 950 is saved at once.
  if (descending > m_u64SavedDescStartTime3) m_u64SavedDescStartTime3 = descending;
  return S_OK;
}

HRESULT CKWStoreSettings::GetCapacity(UINT64* used, UINT64* total) {
  if (!used || !total) return E_POINTER;
  *used = m_u64UsedCapacity;
  *total = m_u64TotalCapacity;
  return S_OK;
}

HRESULT CKWStoreSettings::HasFreeCapacity(BOOL* hasFree) {
  // The values are compared rather than subtracted, since used may exceed total and the unsigned
  // difference would wrap. Equal values mean no free capacity; the initial all-ones total counts
  // as free.
  if (!hasFree) return E_POINTER;
  *hasFree = m_u64TotalCapacity > m_u64UsedCapacity ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWStoreSettings::SetCapacity(UINT64 used, UINT64 total) {
  // Changes memory only; SaveCapacity stores it, provided LoadCapacity ran. That load has to come
  // first, or stored values would replace the ones set here.
  m_u64UsedCapacity = used;
  m_u64TotalCapacity = total;
  TROVARY_LOG(kLogProgress, u"流量总共 = %I64d,流量使用=%I64d", static_cast<long long>(total),
              static_cast<long long>(used));
  return S_OK;
}

HRESULT CKWStoreSettings::GetFolderLimit(DWORD* limit) {
  if (!limit) return E_POINTER;
  *limit = m_dwFolderLimit;
  return S_OK;
}

HRESULT CKWStoreSettings::SetFolderLimit(DWORD limit) {
  // Any value is taken, 0 included, and reaches the configuration with SaveFolderLimitAndTotal.
  m_dwFolderLimit = limit;
  return S_OK;
}

// Hands out the low 32 bits of each stamp; the members and the configuration keep all 64.
HRESULT CKWStoreSettings::GetChangeTimeStamps(DWORD* movements, DWORD* foldersChange) {
  if (!movements || !foldersChange) return E_POINTER;
  *movements = static_cast<DWORD>(m_u64MovementsTimeStamp);
  *foldersChange = static_cast<DWORD>(m_u64FoldersChangeTimeStamp);
  return S_OK;
}

HRESULT CKWStoreSettings::SetMovementsTimeStamp(UINT64 timeStamp) {
  // Kept in memory until SaveChangeTimeStamps; there is no roll-back as for the start times, and a
  // smaller stamp is accepted too.
  m_u64MovementsTimeStamp = timeStamp;
  return S_OK;
}

HRESULT CKWStoreSettings::SetFoldersChangeTimeStamp(UINT64 timeStamp) {
  m_u64FoldersChangeTimeStamp = timeStamp;
  return S_OK;
}
