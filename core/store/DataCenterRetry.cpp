// The retry work of the personal store's timers: the three retry sets that hand items back to the
// collection manager in passes 15 s apart, and the guide item of a new store.
#include <utility>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "module/public/ITrovaryMgr.h"

namespace {

constexpr DWORD kBuildRetrySetsDelayMs = 30000;
constexpr DWORD kRetryPassIntervalMs = 15000;
constexpr size_t kReUploadsPerPass = 5;
constexpr size_t kRePullsPerPass = 10;
constexpr size_t kReFetchesPerPass = 10;

// Takes up to `most` lids out of the set, smallest first.
std::vector<DWORD> TakeSmallest(std::set<DWORD>& set, size_t most) {
  std::vector<DWORD> taken;
  while (taken.size() < most && !set.empty()) {
    taken.push_back(*set.begin());
    set.erase(set.begin());
  }
  return taken;
}

// True when an entry of the record's ToDownFiles names a local file that is not there (any
// more).
bool MissesDownloadedFile(IKWData* record) {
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

}  // namespace

HRESULT CKWCollectDataCenter::ScheduleDownloads() {
  KWTimer::SetTimeout(kBuildRetrySetsDelayMs, GetStoreTimerCallback(), kTimerBuildRetrySets);
  return S_OK;
}

void CKWCollectDataCenter::RunGuideItemAction() {
  if (!m_dwGuidePending) return;
  // Cleared first: the manager adds the item through the store, which may ask again.
  m_dwGuidePending = 0;
  KWTimer::EraseTimerCallback(GetStoreTimerCallback(), kTimerGuideItem);
  CKWComPtr<ITrovaryMgr> manager;
  if (GetTrovaryMgr(&manager) && manager) manager->AddGuideItem();
}

HRESULT CKWCollectDataCenter::BuildRetrySets() {
  {
    Relay::AutoLock lock(m_cacheLock);
    for (auto& [lid, entry] : m_items) {
      if (MissesDownloadedFile(entry->tree)) m_rePullSet.insert(lid);
      if (entry->itemType == 0) m_reFetchSet.insert(lid);
    }
  }
  return RetryPass();
}

HRESULT CKWCollectDataCenter::RetryPass() {
  ReUploadPass();
  RePullPicturesPass();
  ReFetchSummaryPass();
  if (!m_reUploadSet.empty() || !m_rePullSet.empty() || !m_reFetchSet.empty())
    KWTimer::SetTimeout(kRetryPassIntervalMs, GetStoreTimerCallback(), kTimerRetryPass);
  return S_OK;
}

HRESULT CKWCollectDataCenter::ReUploadPass() {
  // Without the manager the ids stay in their set for a later pass.
  CKWComPtr<ITrovaryMgr> manager;
  if (!GetTrovaryMgr(&manager) || !manager) return S_OK;
  const std::vector<DWORD> lids = TakeSmallest(m_reUploadSet, kReUploadsPerPass);
  TROVARY_LOG(kLogProgress, u"定时重新拉上次失败项:共%d项", static_cast<int>(lids.size()));
  for (DWORD lid : lids) {
    DWORD count = 0;
    GetAutoReUploadCount(lid, &count);
    SetAutoReUploadCount(lid, count + 1);
    manager->ReUpload(lid);
  }
  return S_OK;
}

HRESULT CKWCollectDataCenter::RePullPicturesPass() {
  // Without the manager the ids stay in their set for a later pass.
  CKWComPtr<ITrovaryMgr> manager;
  if (!GetTrovaryMgr(&manager) || !manager) return S_OK;
  const std::vector<DWORD> lids = TakeSmallest(m_rePullSet, kRePullsPerPass);
  TROVARY_LOG(kLogProgress, u"定时重新拉去删除图片:共%d项", static_cast<int>(lids.size()));
  for (DWORD lid : lids) manager->DownloadItemPictures(lid);
  return S_OK;
}

HRESULT CKWCollectDataCenter::ReFetchSummaryPass() {
  // Without the manager the ids stay in their set for a later pass.
  CKWComPtr<ITrovaryMgr> manager;
  if (!GetTrovaryMgr(&manager) || !manager) return S_OK;
  for (DWORD lid : TakeSmallest(m_reFetchSet, kReFetchesPerPass)) {
    CKWStringW cid;
    bool cached = false;
    {
      Relay::AutoLock lock(m_cacheLock);
      if (DcItemEntry* entry = FindEntry(lid)) {
        cid = entry->cid;
        cached = true;
      }
    }
    // An item deleted or dropped by a list reset since the set was built is not asked for.
    if (cached) manager->FetchSummary(std::move(cid));
  }
  return S_OK;
}
