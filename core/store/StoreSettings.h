// The settings a store keeps from one run to the next in the configuration section
// "TrovaryConfig": the list-pull start times, the folder sync timestamps, the server capacity,
// the folder limit and the all-items total. 64-bit values are stored as buffers of their 8 bytes,
// least significant first. Each group is read once and written by every flush only once it was
// read; values left by an older store of the user do not belong to a new, empty one, so a store
// whose table held no rows starts from the defaults.
#pragma once

#include <functional>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

class CKWStoreSettings {
 public:
  static constexpr DWORD kDefaultFolderLimit = 50;

  void LoadFolderLimitAndTotal(bool hadRows);
  // `scanRange` reads the stored rows' range of server times (lowest, highest); it runs only
  // when a stored start time is missing.
  void LoadStartTimes(bool hadRows, const std::function<void(UINT64* lowest, UINT64* highest)>& scanRange);
  void LoadChangeTimeStamps(bool hadRows);
  void LoadCapacity();
  // Writes the start times last committed with their rows.
  void SaveStartTimes();
  // After a flush: committed, the start times become the saved ones; else they go back to them.
  void SettleStartTimes(bool committed);
  void SaveChangeTimeStamps();
  // `allTotal`, when given, is the all-items folder's total now.
  void SaveFolderLimitAndTotal(const DWORD* allTotal);
  void SaveCapacity();

  HRESULT GetStartTimes(UINT64* ascending, UINT64* descending);
  HRESULT SetStartTimes(UINT64 ascending, UINT64 descending);
  HRESULT SetAscStartTime(UINT64 ascending);
  HRESULT SetDescStartTime(UINT64 descending);
  HRESULT GetCapacity(UINT64* used, UINT64* total);
  HRESULT HasFreeCapacity(BOOL* hasFree);
  HRESULT SetCapacity(UINT64 used, UINT64 total);
  HRESULT GetFolderLimit(DWORD* limit);
  HRESULT SetFolderLimit(DWORD limit);
  HRESULT GetChangeTimeStamps(DWORD* movements, DWORD* foldersChange);
  HRESULT SetMovementsTimeStamp(UINT64 timeStamp);
  HRESULT SetFoldersChangeTimeStamp(UINT64 timeStamp);

  // The values, in the order of the store's record.
  DWORD m_dwStartTimesLoaded = 0;
  UINT64 m_u64StartTime3 = 0;
  UINT64 m_u64DescStartTime3 = ~UINT64(0);
  // The start times as last committed with the rows they stand for: what the configuration
  // holds, and what a failed flush puts back.
  UINT64 m_u64SavedStartTime3 = 0;
  UINT64 m_u64SavedDescStartTime3 = ~UINT64(0);
  DWORD m_dwTimeStampsLoaded = 0;
  UINT64 m_u64MovementsTimeStamp = 0;
  UINT64 m_u64FoldersChangeTimeStamp = 0;
  DWORD m_dwFolderSettingsLoaded = 0;
  DWORD m_dwFolderLimit = kDefaultFolderLimit;
  DWORD m_dwTotal = 0;
  DWORD m_dwCapacityLoaded = 0;
  UINT64 m_u64TotalCapacity = ~UINT64(0);
  UINT64 m_u64UsedCapacity = 0;
};
