// Each group's list pull: the shared pull (CKWListPull) over the group profile, one per group,
// so that the pulls of several groups run side by side. A keyword page is filtered on the logic
// loop through this object's weak hop.
#include "core/async/KWLoops.h"
#include "core/base/KWNamedEvents.h"
#include "group/GroupCodes.h"
#include "group/net/GroupCollectionNet.h"
#include "public/IGroupCollectionEvents.h"

CKWListPull& CGroupCollectionNet::PullOf(DWORD groupId) {
  std::unique_ptr<CKWListPull>& slot = m_pulls[groupId];
  if (!slot) {
    slot = std::make_unique<CKWListPull>(
        *this,
        [this, groupId](BOOL bAsc, DWORD, DWORD dwBit, const CKWStringW& keyword, IKWArray* items) {
          return PostLogicTask(
              m_weakOwner.MakeTask(&CGroupCollectionNet::FilterListBatch, bAsc, groupId, dwBit, keyword, items));
        },
        groupId);
  }
  return *slot;
}

ListPullState* CGroupCollectionNet::FindPull(BOOL bAsc, DWORD groupId) {
  auto it = m_pulls.find(groupId);
  if (it == m_pulls.end()) return nullptr;
  ListPullState& state = bAsc ? it->second->Asc() : it->second->Desc();
  return state.bRunning ? &state : nullptr;
}

HRESULT CGroupCollectionNet::PullList(BOOL bAsc, DWORD groupId, DWORD wantedCount, DWORD dwBit,
                                      const CKWStringW& keyword) {
  return PullOf(groupId).Start(bAsc ? 1 : 0, wantedCount, groupId, dwBit, keyword);
}

void CGroupCollectionNet::OnListReply(IKWBuffer* body, DWORD groupCode, int32_t retcode, CKWHttpDownload* request) {
  for (auto& [groupId, pull] : m_pulls) {
    if (!pull->IsPageOf(request)) continue;
    pull->OnPage(body, retcode, request);
    return;
  }
  // A page that no pull waits for still tells its group's window that no pull stands behind it.
  FireEvent<IGroupCollectionEvents>(u"OnUpdateListEvent(dwGroupID,eUpdate, 0)", [&](IGroupCollectionEvents* l) {
    l->OnUpdateListEvent(groupCode, eGroupList_NoState, nullptr);
  });
}

void CGroupCollectionNet::ReleaseListPull(CKWHttpDownload* request) {
  for (auto& [groupId, pull] : m_pulls)
    if (pull->IsPageOf(request)) {
      pull->Release(request);
      return;
    }
}

void CGroupCollectionNet::FilterListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword,
                                          IKWArray* items) {
  CKWComPtr<IKWArray> lids = CKWListPull::FilterBatch(Profile().Store(), groupId, dwBit, keyword, items);
  PostMainTask(m_weakOwner.MakeTask(&CGroupCollectionNet::OnListBatch, bAsc, groupId, dwBit, keyword, lids.get()));
}

void CGroupCollectionNet::OnListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword,
                                      IKWArray* lids) {
  auto it = m_pulls.find(groupId);
  if (it != m_pulls.end()) it->second->OnBatchStored(bAsc, groupId, dwBit, keyword, lids);
}
