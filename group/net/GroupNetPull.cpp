// Each group's list pull: pages of 20100 one after another in one direction, each entry merged
// into the group store, until enough ids were collected for the window's query or the list ended;
// then OnUpdateListEvent. A keyword pull has each page filtered on the logic loop.
#include <algorithm>

#include "core/async/KWLoops.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "public/IGroupCollectionEvents.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/codes/ServerRetcodes.h"
#include "core/records/CodeTables.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "group/GroupCodes.h"
#include "group/net/GroupCollectionNet.h"
#include "group/net/GroupProfile.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionMgr.h"

namespace {

// An ascending pull of a group that has pulled nothing yet runs descending, for this many.
constexpr DWORD kFirstPullCount = 50;

const char16_t* Direction(BOOL bAsc) { return bAsc ? u"升序" : u"降序"; }

CKWComPtr<IGroupCollectionMgr> GroupMgr() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr)) mgr = nullptr;
  return mgr;
}

void ReportPull(int result) { GroupCollectProfile().ReportResult(CollectCommand::List, result); }

void AppendAll(CKWComPtr<IKWArray>& target, IKWArray* source) {
  if (!source) return;
  if (!target && FAILED(Util::Data::CreateKWArray(&target))) return;
  for (size_t i = 0; i < source->GetCount(); ++i) {
    KWValue v;
    if (source->GetValue(i, &v)) target->Add(v);
  }
}

// The item keeps its draft as a local item that never reached the server: no server id, never
// synced, in its draft's copy too, so that the server's version can take the server id.
void DetachDraftCopy(DWORD lid, IKWData* item) {
  CKWComPtr<IKWData> copy;
  if (!item || FAILED(item->Clone(&copy)) || !copy) return;
  copy->SetString(ItemKey::uuidId, u"");
  copy->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  CKWComPtr<IKWData> drafts;
  CKWComPtr<IKWData> original;
  if (SUCCEEDED(copy->GetData(ItemKey::Drafts, &drafts)) && drafts &&
      SUCCEEDED(drafts->GetData(ItemKey::originalUIAndTransData, &original)) && original) {
    original->SetString(ItemKey::uuidId, u"");
    original->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  }
  GetGroupDataCenter()->SetItemData(lid, copy);
}

bool HasDrafts(IKWData* item) {
  CKWComPtr<IKWData> drafts;
  return item && SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts;
}

}  // namespace

BOOL GroupPullState::IsOk() const {
  return dwEndCode == 0 || dwEndCode == static_cast<DWORD>(kRetEndOfList);
}

BOOL GroupPullState::NeedMore() const {
  const DWORD collected = arrResults ? static_cast<DWORD>(arrResults->GetCount()) : 0;
  return dwEndCode == 0 && collected < dwWantedCount;
}

BOOL GroupPullState::AddBatch(DWORD groupId, DWORD bit, const CKWStringW& keyword, IKWArray* lids) {
  if (groupId != dwGroupId || bit != dwBit || keyword != strKeyword) return FALSE;
  if (!arrResults) Util::Data::CreateKWArray(&arrResults);
  AppendAll(arrResults, lids);
  return TRUE;
}

HRESULT GroupItemsFromCids(IKWArray* cids, IKWArray** outItems) {
  if (!outItems) return E_POINTER;
  CKWComPtr<IKWArray> items;
  if (!cids || FAILED(Util::Data::CreateKWArray(&items))) return E_FAIL;
  for (size_t i = 0; i < cids->GetCount(); ++i) {
    // The filter of a search page runs on the logic loop while the UI loop changes the store's
    // trees: it gets copies.
    CKWComPtr<IKWData> stored;
    CKWComPtr<IKWData> copy;
    if (SUCCEEDED(GetGroupDataCenter()->GetItemDataByCid(cids->GetString(i), &stored)) && stored)
      stored->Clone(&copy);
    if (!copy) Util::Data::CreateKWData(&copy);
    items->AddData(copy);
  }
  *outItems = items.Detach();
  return S_OK;
}

GroupPullState* CGroupCollectionNet::FindPull(BOOL bAsc, DWORD groupId) {
  PullMap& pulls = Pulls(bAsc);
  auto it = pulls.find(groupId);
  return it == pulls.end() ? nullptr : it->second.get();
}

GroupPullState* CGroupCollectionNet::FindPullByRequest(CKWHttpDownload* request, BOOL* bAsc) {
  if (!request) return nullptr;
  for (BOOL asc : {TRUE, FALSE})
    for (auto& [groupId, state] : Pulls(asc))
      if (state->pRequest == request) {
        if (bAsc) *bAsc = asc;
        return state.get();
      }
  return nullptr;
}

BOOL CGroupCollectionNet::SendListPage(BOOL, GroupPullState& state) {
  CKWComPtr<IKWBuffer> packet;
  RequestContext none;
  CKWHttpDownload* request = nullptr;
  if (SUCCEEDED(BuildListRequest(&packet, state.dwGroupId, state.dwSyncPolicy, state.dwOrderType,
                                 state.u64StartTime)) &&
      SendCommand(packet, none, nullptr, &request)) {
    state.pRequest = request;
    return TRUE;
  }
  ReportPull(kReportNotSent);
  ReportGroupOpError(kOpGroupPullList, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  state.bRunning = 0;
  return FALSE;
}

HRESULT CGroupCollectionNet::PullList(BOOL bAsc, DWORD groupId, DWORD wantedCount, DWORD dwBit,
                                      const CKWStringW& keyword) {
  CGroupDataCenter* store = GetGroupDataCenter();
  store->LoadListTimesOnce();
  UINT64 ascTime = 0;
  UINT64 descTime = ~UINT64(0);
  store->GetListTimes(groupId, &ascTime, &descTime);
  if (bAsc && ascTime == 0) {
    bAsc = FALSE;
    if (wantedCount == 0xFFFFFFFFu) wantedCount = kFirstPullCount;
  }
  std::unique_ptr<GroupPullState>& slot = Pulls(bAsc)[groupId];
  if (!slot) slot = std::make_unique<GroupPullState>();
  GroupPullState& state = *slot;
  if (state.bRunning) {
    TROVARY_LOG(kLogProgress, u"%s拉列表正在进行，所以本次操作直接返回。", Direction(bAsc));
    return S_FALSE;
  }
  state.dwSyncPolicy = bAsc ? 0 : 1;
  state.dwOrderType = bAsc ? 0 : 2;
  state.bRunning = 1;
  state.dwGroupId = groupId;
  state.dwBit = dwBit;
  state.strKeyword = keyword;
  state.dwWantedCount = wantedCount;
  state.u64StartTime = bAsc ? ascTime : descTime;
  state.pRequest = nullptr;
  state.dwEndCode = 0;
  state.arrResults = nullptr;
  TROVARY_LOG(kLogProgress, u"%s拉列表启动时间为:%I64d", Direction(bAsc), state.u64StartTime);
  if (!m_pulledCids) Util::Data::CreateKWArray(&m_pulledCids);
  if (SendListPage(bAsc, state)) return S_OK;
  NotifyListUpdated(eGroupList_Failed, bAsc, groupId);
  return E_FAIL;
}

void CGroupCollectionNet::OnListReply(IKWBuffer* body, DWORD groupCode, int32_t retcode, CKWHttpDownload* request) {
  BOOL bAsc = FALSE;
  GroupPullState* state = FindPullByRequest(request, &bAsc);
  if (!state) {
    FireEvent<IGroupCollectionEvents>(u"OnUpdateListEvent(dwGroupID,eUpdate, 0)", [&](IGroupCollectionEvents* l) {
      l->OnUpdateListEvent(groupCode, eGroupList_NoState, nullptr);
    });
    return;
  }
  const DWORD groupId = state->dwGroupId;
  state->pRequest = nullptr;
  CGroupDataCenter* store = GetGroupDataCenter();
  if (retcode != 0) {
    if (retcode == kRetResetStartTimes) {
      store->SetListTimes(groupId, 0, ItemRecord::kNeverSynced);
      ReportPull(kReportOk);
    } else {
      ReportPull(kReportServerFailure);
    }
    state->bRunning = 0;
    state->dwEndCode = static_cast<DWORD>(retcode);
    TROVARY_LOG(kLogProgress, u"列表%s拉取失败,拉取采用的时间为=%I64d，server 返回错误码%d", Direction(bAsc),
                state->u64StartTime, retcode);
    NotifyListUpdated(eGroupList_Failed, bAsc, groupId);
    return;
  }

  CKWComPtr<IKWData> page;
  CKWComPtr<IKWArray> entries;
  if (FAILED(UnwrapGroupRspBody(body, GroupBodyName::ListRsp, &page)) ||
      FAILED(page->GetArray("collection_list", &entries)) || !entries) {
    state->bRunning = 0;
    ReportPull(kReportServerFailure);
    NotifyListUpdated(eGroupList_Failed, bAsc, groupId);
    return;
  }
  state->dwEndCode = page->GetDWord("result", 0xFFFFFFFFu);
  ReportPull(state->IsOk() ? kReportOk : kReportServerFailure);
  TROVARY_LOG(kLogProgress, u"列表%s拉取成功 总共 = %u条,拉取采用的时间为=%I64d,SrvRetCode = %d", Direction(bAsc),
              static_cast<DWORD>(entries->GetCount()), state->u64StartTime, static_cast<int>(state->dwEndCode));

  CKWComPtr<IKWArray> pageCids;
  CKWComPtr<IKWArray> deleted;
  Util::Data::CreateKWArray(&pageCids);
  Util::Data::CreateKWArray(&deleted);
  UINT64 smallest = ~UINT64(0);
  UINT64 largest = 0;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(entries->GetData(i, &entry)) || !entry) continue;
    const UINT64 modified = entry->GetTime64("modify_time", 0);
    TROVARY_LOG(kLogProgress, u"拉列表回包第%u项时间为:%I64d", static_cast<DWORD>(i + 1), modified);
    state->u64StartTime = bAsc ? std::max(state->u64StartTime, modified) : std::min(state->u64StartTime, modified);
    smallest = std::min(smallest, modified);
    largest = std::max(largest, modified);
    ApplyListEntry(bAsc, groupId, entry, pageCids, deleted);
  }
  if (deleted->GetCount()) store->DeleteItems(deleted);
  if (entries->GetCount()) {
    UINT64 ascTime = 0;
    UINT64 descTime = ~UINT64(0);
    store->GetListTimes(groupId, &ascTime, &descTime);
    store->SetListTimes(groupId, std::max(ascTime, largest), std::min(descTime, smallest));
  }
  AppendAll(m_pulledCids, pageCids);

  CKWComPtr<IKWArray> items;
  GroupItemsFromCids(pageCids, &items);
  if (state->strKeyword.IsEmpty()) {
    CKWComPtr<IKWArray> kept;
    FilterGroupItems(items, &kept, groupId, state->dwBit, state->strKeyword);
    CKWComPtr<IKWArray> lids;
    Util::Data::CreateKWArray(&lids);
    for (size_t i = 0; kept && i < kept->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(kept->GetData(i, &item)) && item) lids->AddDWord(item->GetDWord(ItemKey::dwId));
    }
    state->AddBatch(groupId, state->dwBit, state->strKeyword, lids);
    ContinuePull(bAsc, groupId);
    return;
  }
  PostLogicTask(m_weakOwner.MakeTask(&CGroupCollectionNet::FilterListBatch, bAsc, groupId, state->dwBit,
                                     state->strKeyword, items.get()));
}

void CGroupCollectionNet::ApplyListEntry(BOOL, DWORD groupId, IKWData* entry, IKWArray* pageCids, IKWArray* deleted) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr();
  const CKWStringW cid = entry->GetString("cid");
  const UINT64 modified = entry->GetTime64("modify_time", 0);
  const DWORD status = entry->GetDWord("status", 0xFFFFFFFFu);
  if (status == kServerStatusPresent) {
    const DWORD itemType = ServerTypeToItemType(entry->GetDWord("type", 0));
    DWORD oldLid = 0;
    CKWComPtr<IKWData> old;
    if (SUCCEEDED(store->GetLidByCid(cid, &oldLid)) && oldLid != 0 && SUCCEEDED(store->GetItemData(oldLid, &old)) &&
        old) {
      if (old->GetTime64(ItemKey::u64ServerTime, 0) >= modified) return;
      if (HasDrafts(old)) {
        // The local copy stays an unsynced draft beside the server's version, and gives up the
        // server id so that the id names the server's version alone.
        DetachDraftCopy(oldLid, old);
        pageCids->AddString(cid.c_str());
        if (mgr) mgr->AddFromServer(groupId, itemType, entry, 0);
        return;
      }
      // The old copy goes before the new one comes, so that the id leads to the new one.
      store->DeleteItem(oldLid, 0, FALSE);
      pageCids->AddString(cid.c_str());
      if (mgr) mgr->AddFromServer(groupId, itemType, entry, 0);
      DWORD newLid = 0;
      CKWComPtr<IKWData> added;
      if (SUCCEEDED(store->GetLidByCid(cid, &newLid)) && newLid && mgr) {
        store->GetItemData(newLid, &added);
        mgr->ForwardToGroupWindow(groupId, oldLid, newLid, added);
      }
      return;
    }
    pageCids->AddString(cid.c_str());
    if (mgr) mgr->AddFromServer(groupId, itemType, entry, 0);
    return;
  }
  if (status == kServerStatusDeleted) {
    CKWComPtr<IKWData> item;
    if (FAILED(store->GetItemDataByCid(cid, &item)) || !item) return;
    const DWORD lid = item->GetDWord(ItemKey::dwId);
    if (HasDrafts(item)) {
      DetachDraftCopy(lid, item);
      return;
    }
    deleted->AddDWord(lid);
    if (mgr) mgr->RemoveItemFromGroupWindow(groupId, lid);
    return;
  }
  if (status == kServerStatusAll)
    TROVARY_LOG(kLogProgress, u"不应该在拉列表的时候出现STATUS_ALL状态！");
  else if (status != kServerStatusIgnored)
    TROVARY_LOG(kLogProgress, u"不应该在拉列表的时候出现未能识别的状态！");
}

void CGroupCollectionNet::FilterListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword,
                                          IKWArray* items) {
  CKWComPtr<IKWArray> kept;
  FilterGroupItems(items, &kept, groupId, dwBit, keyword);
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWArray(&lids);
  for (size_t i = 0; kept && i < kept->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(kept->GetData(i, &item)) && item) lids->AddDWord(item->GetDWord(ItemKey::dwId));
  }
  PostMainTask(m_weakOwner.MakeTask(&CGroupCollectionNet::OnListBatch, bAsc, groupId, dwBit, keyword, lids.get()));
}

void CGroupCollectionNet::OnListBatch(BOOL bAsc, DWORD groupId, DWORD dwBit, const CKWStringW& keyword,
                                      IKWArray* lids) {
  GroupPullState* state = FindPull(bAsc, groupId);
  if (!state || !state->AddBatch(groupId, dwBit, keyword, lids)) return;
  ContinuePull(bAsc, groupId);
}

void CGroupCollectionNet::ContinuePull(BOOL bAsc, DWORD groupId) {
  GroupPullState* state = FindPull(bAsc, groupId);
  if (!state) return;
  if (state->NeedMore()) {
    if (SendListPage(bAsc, *state)) {
      TROVARY_LOG(kLogProgress, u"%s拉列表分批次拉取时间为:%I64d", Direction(bAsc), state->u64StartTime);
      return;
    }
    NotifyListUpdated(eGroupList_Failed, bAsc, groupId);
    return;
  }
  CGroupDataCenter* store = GetGroupDataCenter();
  if (bAsc)
    store->SetAscTime(groupId, state->u64StartTime);
  else
    store->SetDescTime(groupId, state->u64StartTime);
  state->bRunning = 0;
  NotifyListUpdated(state->IsOk() ? eGroupList_Done : eGroupList_Failed, bAsc, groupId);
}

void CGroupCollectionNet::NotifyListUpdated(int eUpdate, BOOL bAsc, DWORD groupId) {
  if (eUpdate == eGroupList_NoState) {
    Profile().RaiseUpdateList(groupId, eUpdate, nullptr);
    return;
  }
  CKWComPtr<IKWArray> pulled = std::move(m_pulledCids);
  Profile().QueuePreviews(groupId, pulled);
  PullMap& pulls = Pulls(bAsc);
  auto it = pulls.find(groupId);
  if (it == pulls.end()) return;
  std::unique_ptr<GroupPullState> state = std::move(it->second);
  pulls.erase(it);
  const bool noMore = state->dwEndCode == static_cast<DWORD>(kRetEndOfList);
  if (!bAsc) GetGroupDataCenter()->SetDescEnd(groupId, noMore ? 1 : 0);
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data))) return;
  if (state->arrResults) data->SetArray("arrLids", state->arrResults);
  data->SetDWord("dwGroupID", groupId);
  data->SetDWord("dwBit", state->dwBit);
  data->SetString("strKeyword", state->strKeyword.c_str());
  data->SetBool("bNoMore", noMore);
  data->SetBool("bAsc", bAsc != FALSE);
  Profile().RaiseUpdateList(groupId, eUpdate, data);
}
