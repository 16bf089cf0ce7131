// The retry work of the personal store's timers: the passes, 15 s apart, that hand the items of
// the retry sets (StoreRetrySets.h) back to the collection manager, and the guide item of a new
// store.
#include <utility>
#include <vector>

#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr DWORD kBuildRetrySetsDelayMs = 30000;
constexpr DWORD kRetryPassIntervalMs = 15000;

}  // namespace

HRESULT CKWCollectDataCenter::ScheduleDownloads() {
  m_retrySets.SetSessionStart(static_cast<UINT64>(GetRegulatedNowMs()));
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
    Relay::AutoLock lock(m_engine.CacheLock());
    for (auto& [lid, entry] : m_engine.CachedEntries()) m_retrySets.Collect(lid, entry->tree, entry->itemType);
  }
  return RetryPass();
}

HRESULT CKWCollectDataCenter::RetryPass() {
  ReUploadPass();
  RePullPicturesPass();
  ReFetchSummaryPass();
  if (!m_retrySets.IsEmpty())
    KWTimer::SetTimeout(kRetryPassIntervalMs, GetStoreTimerCallback(), kTimerRetryPass);
  return S_OK;
}

HRESULT CKWCollectDataCenter::ReUploadPass() {
  // Without the manager the ids stay in their set for a later pass.
  CKWComPtr<ITrovaryMgr> manager;
  if (!GetTrovaryMgr(&manager) || !manager) return S_OK;
  const std::vector<DWORD> lids = m_retrySets.TakeReUploads();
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
  const std::vector<DWORD> lids = m_retrySets.TakeRePulls();
  TROVARY_LOG(kLogProgress, u"定时重新拉去删除图片:共%d项", static_cast<int>(lids.size()));
  for (DWORD lid : lids) manager->DownloadItemPictures(lid);
  return S_OK;
}

HRESULT CKWCollectDataCenter::ReFetchSummaryPass() {
  // Without the manager the ids stay in their set for a later pass.
  CKWComPtr<ITrovaryMgr> manager;
  if (!GetTrovaryMgr(&manager) || !manager) return S_OK;
  for (DWORD lid : m_retrySets.TakeReFetches()) {
    CKWStringW cid;
    bool cached = false;
    {
      Relay::AutoLock lock(m_engine.CacheLock());
      if (DcItemEntry* entry = m_engine.FindEntry(lid)) {
        cid = entry->cid;
        cached = true;
      }
    }
    // An item deleted or dropped by a list reset since the set was built is not asked for.
    if (cached) manager->FetchSummary(std::move(cid));
  }
  return S_OK;
}

std::vector<DWORD> CKWCollectDataCenter::GetWaitingRePulls() const {
  return std::vector<DWORD>(m_retrySets.m_rePullSet.begin(), m_retrySets.m_rePullSet.end());
}

void CKWCollectDataCenter::QueueReUpload(DWORD lid) { m_retrySets.m_reUploadSet.insert(lid); }
