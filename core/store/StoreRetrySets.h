// The retry sets of a store's timers: items the server never acknowledged (their upload failed,
// or they were still on their way when the previous run ended), items whose downloaded pictures
// are missing, and items whose summary the store never had (type 0). A pass hands a few of each
// back to the collection manager, the smallest local ids first; what a pass does not take waits
// for the next one.
#pragma once

#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"

class CKWStoreRetrySets {
 public:
  static constexpr size_t kReUploadsPerPass = 5;
  static constexpr size_t kRePullsPerPass = 10;
  static constexpr size_t kReFetchesPerPass = 10;
  // Automatic re-uploads of one item; past them it waits for the user's own retry.
  static constexpr DWORD kMaxAutoReUploads = 5;

  // Items collected since then may still be on their way: an upload under way is not retried.
  void SetSessionStart(UINT64 ms) { m_sessionStartMs = ms; }
  // Puts a cached item into the sets it belongs to.
  void Collect(DWORD lid, IKWData* tree, DWORD itemType);
  std::vector<DWORD> TakeReUploads() { return TakeSmallest(m_reUploadSet, kReUploadsPerPass); }
  std::vector<DWORD> TakeRePulls() { return TakeSmallest(m_rePullSet, kRePullsPerPass); }
  std::vector<DWORD> TakeReFetches() { return TakeSmallest(m_reFetchSet, kReFetchesPerPass); }
  bool IsEmpty() const { return m_reUploadSet.empty() && m_rePullSet.empty() && m_reFetchSet.empty(); }

  // Takes up to `most` lids out of the set, smallest first.
  static std::vector<DWORD> TakeSmallest(std::set<DWORD>& set, size_t most);
  // True when an entry of the record's ToDownFiles names a local file that is not there (any
  // more).
  static bool MissesDownloadedFile(IKWData* record);

  std::set<DWORD> m_reUploadSet;
  std::set<DWORD> m_rePullSet;
  std::set<DWORD> m_reFetchSet;

 private:
  bool NeedsReUpload(IKWData* tree, DWORD itemType) const;

  UINT64 m_sessionStartMs = 0;
};
