// The retry sets of a store's timers (StoreRetrySets.h).
#include "core/store/StoreRetrySets.h"

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"

void CKWStoreRetrySets::Collect(DWORD lid, IKWData* tree, DWORD itemType) {
  if (NeedsReUpload(tree, itemType)) m_reUploadSet.insert(lid);
  if (MissesDownloadedFile(tree)) m_rePullSet.insert(lid);
  if (itemType == 0) m_reFetchSet.insert(lid);
}

bool CKWStoreRetrySets::NeedsReUpload(IKWData* tree, DWORD itemType) const {
  // Only what the server never took: an item with a server id is there, whatever its status.
  if (!tree || itemType == 0 || !tree->GetString(ItemKey::uuidId).IsEmpty()) return false;
  if (tree->GetDWord(ItemKey::dwAutoReUploadCount, 0) >= kMaxAutoReUploads) return false;
  switch (ItemRecord::GetStatus(tree)) {
    case ItemStatus_UploadFailed:
    case ItemStatus_PictureUploadFailed:
      return true;
    case ItemStatus_Uploading:
      // Acknowledged to whoever collected it, then the run ended before the server answered.
      return tree->GetTime64(ItemKey::u64LocalTime, 0) < m_sessionStartMs;
    default:
      return false;
  }
}

std::vector<DWORD> CKWStoreRetrySets::TakeSmallest(std::set<DWORD>& set, size_t most) {
  std::vector<DWORD> taken;
  while (taken.size() < most && !set.empty()) {
    taken.push_back(*set.begin());
    set.erase(set.begin());
  }
  return taken;
}

bool CKWStoreRetrySets::MissesDownloadedFile(IKWData* record) {
  CKWComPtr<IKWArray> files;
  if (!record || FAILED(record->GetArray(ItemKey::ToDownFiles, &files)) || !files) return false;
  const size_t count = files->GetCount();
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWData> file;
    if (FAILED(files->GetData(i, &file)) || !file) continue;
    const CKWStringW path = file->GetString(ItemKey::strLocalPathToSave);
    if (!path.IsEmpty() && !FS::IsFileExist(path)) return true;
  }
  return false;
}
