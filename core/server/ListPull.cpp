// The server list pull: pages of the list command asked one after another, each record applied
// to the profile's store (new and changed items handed to the type logics, deleted ones taken
// out), until enough ids were collected for the window's query or the list ended; then the
// profile's update-list hook. A keyword pull filters each page's items on the logic loop. The
// personal collection and every group run this one pull over their own profile.
#include <algorithm>
#include <set>
#include <vector>

#include "core/codes/ItemStatuses.h"
#include "core/codes/ServerRetcodes.h"
#include "core/codes/OpErrors.h"
#include "core/codes/ReportResults.h"
#include "core/records/CodeTables.h"
#include "core/server/ListPull.h"
#include "core/server/CoreRequests.h"
#include "core/protocol/ServerPack.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"

namespace {

// Start times never move past this far ahead of the regulated clock.
constexpr UINT64 kMaxTimeAheadMs = 24ull * 60 * 60 * 1000;

// A long page commits in parts of this many records, so that what it adds is written and the
// store's cache can let it go before the rest is applied.
constexpr size_t kRecordsPerCommit = 1000;

constexpr char kResult[] = "result";
constexpr char kCollectionList[] = "collection_list";
constexpr char kStatus[] = "status";

const char16_t* DirectionText(BOOL bAsc) { return bAsc ? u"升序" : u"降序"; }

// An id listed once is enough: a record repeated in later pages must not list its item twice.
void AppendLid(ListPullState& state, DWORD lid) {
  if (!state.arrResults && FAILED(Util::Data::CreateKWArray(&state.arrResults))) return;
  // The results were replaced since the set was filled.
  if (state.resultSet.size() != state.arrResults->GetCount()) {
    state.resultSet.clear();
    for (size_t i = 0; i < state.arrResults->GetCount(); ++i) state.resultSet.insert(state.arrResults->GetDWord(i));
  }
  if (state.resultSet.insert(lid).second) state.arrResults->AddDWord(lid);
}

// The item keeps its drafts and becomes a local one: no server id, never synchronised, and so
// does the copy its drafts were made from.
void DetachFromServer(const ICollectStore& store, DWORD lid, IKWData* item) {
  CKWComPtr<IKWData> drafts;
  CKWComPtr<IKWData> original;
  if (SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts &&
      SUCCEEDED(drafts->GetData(ItemKey::originalUIAndTransData, &original)) && original) {
    original->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    original->SetString(ItemKey::uuidId, u"");
  }
  item->SetString(ItemKey::uuidId, u"");
  item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  store.SetItemData(lid, item);
}

}  // namespace

// ---- ListPullState ----

void ListPullState::Reset(BOOL bAsc) {
  dwKind = bAsc ? 0 : 1;
  dwOrder = bAsc ? 0 : 2;
  dwFolderId = 0xFFFFFFFFu;
  dwBit = 0;
  strKeyword.Empty();
  dwWantedCount = bAsc ? 0xFFFFFFFFu : kServerPageSize;
  u64StartTime = bAsc ? 0 : ~UINT64(0);
  bRunning = 0;
  pRequest = nullptr;
  dwEndMark = 0;
  bStalled = FALSE;
  arrResults = nullptr;
}

BOOL ListPullState::IsOk() const { return dwEndMark == 0 || dwEndMark == kRetEndOfList; }

BOOL ListPullState::AddBatch(DWORD folderId, DWORD bit, const CKWStringW& keyword, IKWArray* lids) {
  if (folderId != dwFolderId || bit != dwBit || !(keyword == strKeyword)) return FALSE;
  if (!arrResults && FAILED(Util::Data::CreateKWArray(&arrResults))) return TRUE;
  for (size_t i = 0; lids && i < lids->GetCount(); ++i) AppendLid(*this, lids->GetDWord(i));
  return TRUE;
}

void ListPullState::AddMatchingItems(const ICollectStore& store, IKWArray* cids) {
  if (!arrResults && FAILED(Util::Data::CreateKWArray(&arrResults))) return;
  if (!cids) return;
  // A long page is filtered in parts, each let go (and the store's cache with it) before the
  // next is read.
  for (size_t first = 0; first < cids->GetCount(); first += kRecordsPerCommit) {
    if (first > 0) store.FlushWrites();
    CKWComPtr<IKWArray> items;
    if (FAILED(Util::Data::CreateKWArray(&items))) return;
    for (size_t i = first; i < cids->GetCount() && i < first + kRecordsPerCommit; ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(store.GetItemDataByCid(cids->GetString(i), &item)) && item) items->AddData(item);
    }
    CKWComPtr<IKWArray> kept;
    if (store.FilterItems(items, &kept, dwFolderId, dwBit, strKeyword) != S_OK || !kept) return;
    for (size_t i = 0; i < kept->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(kept->GetData(i, &item)) && item) AppendLid(*this, item->GetDWord(ItemKey::dwId));
    }
  }
}

BOOL ListPullState::NeedMore() const {
  const size_t collected = arrResults ? arrResults->GetCount() : 0;
  return dwEndMark == 0 && !bStalled && collected < dwWantedCount;
}

void ListPullState::ForgetResult(DWORD lid) {
  const size_t count = arrResults ? arrResults->GetCount() : 0;
  // A set in step with the results that lacks the id spares the walk: a pull that replaces many
  // stored items forgets an id per item, which the results seldom hold.
  if (resultSet.erase(lid) == 0 && resultSet.size() == count) return;
  for (size_t i = arrResults ? arrResults->GetCount() : 0; i > 0; --i)
    if (arrResults->GetDWord(i - 1) == lid) arrResults->RemoveAt(i - 1);
}

// ---- The pull ----

CKWListPull::CKWListPull(CKWCollectNetBase& net, PostFilter postFilter, DWORD scope)
    : m_net(net), m_postFilter(std::move(postFilter)), m_scope(scope) {
  m_asc.Reset(TRUE);
  m_desc.Reset(FALSE);
}

CKWListPull::~CKWListPull() {
  m_asc.Reset(TRUE);
  m_desc.Reset(FALSE);
  m_pulledCids = nullptr;
}

void CKWListPull::ReportResult(int nResult) { m_net.Profile().ReportResult(CollectCommand::List, nResult); }

void CKWListPull::ReportNotSent() {
  ReportResult(kReportNotSent);
  m_net.Profile().ReportOpError(m_net.Profile().Command(CollectCommand::List).opType, kErrTypeNotMade,
                                kOpErrNotSent, CKWStringW());
}

// ---- Starting a pull ----

HRESULT CKWListPull::Start(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit,
                                      const CKWStringW& strKeyword) {
  UINT64 ascStart = 0;
  UINT64 descStart = ~UINT64(0);
  m_net.Profile().GetStartTimes(m_scope, &ascStart, &descStart);

  BOOL asc = bAsc != 0;
  // A store that has seen nothing yet fills itself from the newest items down.
  if (bAsc == 1 && ascStart == 0) {
    asc = FALSE;
    if (dwWantedCount == 0xFFFFFFFFu) dwWantedCount = kServerPageSize;
  }

  ListPullState& state = State(asc);
  if (state.bRunning) {
    TROVARY_LOG(kLogProgress, u"%s拉列表正在进行，所以本次操作直接返回。", DirectionText(asc));
    return S_FALSE;
  }
  state.dwFolderId = dwFolderId;
  state.dwBit = dwBit;
  state.bRunning = 1;
  state.strKeyword = strKeyword;
  state.dwWantedCount = dwWantedCount;
  state.u64StartTime = asc ? ascStart : descStart;
  state.pRequest = nullptr;
  state.dwEndMark = 0;
  state.bStalled = FALSE;
  state.arrResults = nullptr;
  TROVARY_LOG(kLogProgress, u"%s拉列表启动时间为:%I64d", DirectionText(asc), state.u64StartTime);

  if (!m_pulledCids) Util::Data::CreateKWArray(&m_pulledCids);

  CKWComPtr<IKWBuffer> packet;
  CKWHttpDownload* request = nullptr;
  if (SUCCEEDED(m_net.BuildGetListRequest(state.dwKind, state.dwOrder, state.u64StartTime, &packet, m_scope)) &&
      m_net.SendCommand(packet, nullptr, nullptr, &request)) {
    state.pRequest = request;
    return S_OK;
  }
  ReportNotSent();
  state.bRunning = 0;
  RaiseUpdateListEvent(2, asc);
  return E_FAIL;
}

// ---- A page ----

void CKWListPull::OnPage(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request) {
  if (!request) return;
  BOOL asc = TRUE;
  if (m_asc.pRequest == request)
    asc = TRUE;
  else if (m_desc.pRequest == request)
    asc = FALSE;
  else
    return;
  ListPullState& state = State(asc);
  state.pRequest = nullptr;
  const ICollectStore& store = Store();

  if (retcode != 0) {
    if (retcode == kRetResetStartTimes) {
      m_net.Profile().SetStartTimes(m_scope, 0, ItemRecord::kNeverSynced);
      ReportResult(kReportOk);
    } else {
      ReportResult(kReportServerFailure);
    }
    state.bRunning = 0;
    RaiseUpdateListEvent(2, asc);
    TROVARY_LOG(kLogDetail, u"列表%s拉取失败,拉取采用的时间为=%I64d，server 返回错误码%d", DirectionText(asc),
                state.u64StartTime, retcode);
    return;
  }

  CKWComPtr<IKWArray> batch;
  Util::Data::CreateKWArray(&batch);
  const UINT64 startBefore = state.u64StartTime;
  // The server ids of the part being applied; a pull without keyword collects the matching ids
  // of each part before the part commits, while its items are still cached and the write batch
  // still holds the file's lock, instead of reading every item of a long page back afterwards.
  CKWComPtr<IKWArray> part;
  Util::Data::CreateKWArray(&part);
  const bool matchParts = state.IsKeywordEmpty() != FALSE;
  auto endPart = [&] {
    if (matchParts) state.AddMatchingItems(store, part);
    for (size_t k = 0; batch && part && k < part->GetCount(); ++k) batch->AddString(part->GetString(k));
    if (part) part->Clear();
  };
  UINT64 batchMin = ~UINT64(0);
  UINT64 batchMax = 0;
  bool accepted = false;
  UINT64 latestTime = 0;
  bool begun = false;
  // Records come one at a time, each freed once applied: a long page never stands whole as a
  // tree.
  auto onPage = [&](IKWData* page, size_t count) {
    begun = true;
    state.dwEndMark = page->GetDWord(kResult, 0xFFFFFFFFu);
    TROVARY_LOG(kLogProgress, u"列表%s拉取成功 总共 = %u条,拉取采用的时间为=%I64d", DirectionText(asc),
                static_cast<DWORD>(count), state.u64StartTime);
    // Start times move only on a page the server accepted, and never past a day ahead of the
    // regulated clock: one absurd time would make every later pull ask for the end of time.
    accepted = state.IsOk() != FALSE;
    latestTime = static_cast<UINT64>(GetRegulatedNowMs()) + kMaxTimeAheadMs;
    // The page's row deletes commit together.
    store.BeginWriteBatch();
    return true;
  };
  auto onRecord = [&](size_t i, IKWData* record) {
    if (i > 0 && i % kRecordsPerCommit == 0) {
      // Each record's deletes and add fall in one part; the start times move only after the
      // whole page, so a part committed before a crash is merely asked for again.
      endPart();
      store.EndWriteBatch();
      store.FlushWrites();
      store.BeginWriteBatch();
    }
    if (!record) return;
    const UINT64 modifyTime = record->GetTime64(ServerKey::modify_time, 0);
    TROVARY_LOG(kLogProgress, u"拉列表回包第%u项时间为:%I64d", static_cast<DWORD>(i + 1), modifyTime);
    if (modifyTime > latestTime) {
      TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::OnListReply!modify_time too far ahead, ignored[cid=%s][time=%I64d]",
                  record->GetString(ServerKey::cid).c_str(), modifyTime);
    } else if (accepted) {
      if (asc)
        state.u64StartTime = std::max(state.u64StartTime, modifyTime);
      else
        state.u64StartTime = std::min(state.u64StartTime, modifyTime);
      batchMin = std::min(batchMin, modifyTime);
      batchMax = std::max(batchMax, modifyTime);
    }
    ApplyRecord(record, part);
  };
  EachRspRecord(body, m_net.Profile().Command(CollectCommand::List).replyBodyName, kCollectionList, onPage, onRecord);
  if (!begun) {
    state.bRunning = 0;
    RaiseUpdateListEvent(2, asc);
    ReportResult(kReportServerFailure);
    return;
  }
  endPart();
  store.EndWriteBatch();
  // Only a page that says more follows can stall; the end of the list, or a refusal, ends anyway.
  state.bStalled = state.dwEndMark == 0 && (!batch || batch->GetCount() == 0) && state.u64StartTime == startBefore;
  ReportResult(state.IsOk() && !state.bStalled ? kReportOk : kReportServerFailure);
  if (state.bStalled) {
    TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::OnListReply!page brought nothing new, %s pull ends[time=%I64d]",
                DirectionText(asc), state.u64StartTime);
    m_net.Profile().ReportOpError(m_net.Profile().Command(CollectCommand::List).opType, kErrTypeServer,
                                  kOpErrListStalled, CKWStringW());
  }

  UINT64 storedAsc = 0;
  UINT64 storedDesc = ~UINT64(0);
  m_net.Profile().GetStartTimes(m_scope, &storedAsc, &storedDesc);
  if (batchMax > storedAsc) m_net.Profile().SetAscStartTime(m_scope, batchMax);
  if (batchMin < storedDesc) m_net.Profile().SetDescStartTime(m_scope, batchMin);

  // A pull of the other direction may have handed the array over meanwhile.
  if (!m_pulledCids) Util::Data::CreateKWArray(&m_pulledCids);
  for (size_t i = 0; m_pulledCids && batch && i < batch->GetCount(); ++i)
    m_pulledCids->AddString(batch->GetString(i));

  if (matchParts) {
    Continue(asc);
    return;
  }
  CKWComPtr<IKWArray> items;
  ItemsByCids(store, batch, &items);
  if (m_postFilter(asc, state.dwFolderId, state.dwBit, state.strKeyword, items.get())) return;
  // Without a logic loop no filter would ever answer: the pull ends with what it has.
  TROVARY_LOG(kLogDetail, u"%s拉列表的关键字过滤无法投递，拉取结束", DirectionText(asc));
  state.bRunning = 0;
  RaiseUpdateListEvent(2, asc);
}

void CKWListPull::ApplyRecord(IKWData* record, IKWArray* batch) {
  const CKWStringW cid = record->GetString(ServerKey::cid);
  const DWORD status = record->GetDWord(kStatus, kServerStatusAll);
  if (status == kServerStatusIgnored) return;
  if (status != kServerStatusPresent && status != kServerStatusDeleted) {
    TROVARY_LOG(kLogDetail, status == kServerStatusAll ? u"不应该在拉列表的时候出现STATUS_ALL状态！"
                                        : u"不应该在拉列表的时候出现未能识别的状态！");
    return;
  }
  // Without a server id the record could never be matched again: every pull would add it anew.
  if (cid.IsEmpty()) {
    TROVARY_LOG(kLogDetail, u"CKWCollectLogicBase::ApplyListRecord!拉列表回包的记录没有cid,status = %u", status);
    return;
  }
  const ICollectStore& store = Store();
  const UINT64 modifyTime = record->GetTime64(ServerKey::modify_time, 0);
  const DWORD itemType = ServerTypeToItemType(record->GetDWord(ServerKey::type, 0));
  std::vector<DWORD> deleted;

  if (status == kServerStatusDeleted) {
    DetachStoredCopies(cid, deleted);
    for (DWORD lid : deleted) store.NotifyItemDeleted(m_scope, lid);
    return;
  }

  DWORD lid = 0;
  if (SUCCEEDED(store.GetLidByCid(cid, &lid))) {
    CKWComPtr<IKWData> item;
    // A stored item whose time is missing counts as older than any server version.
    if (SUCCEEDED(store.GetItemData(lid, &item)) && item &&
        modifyTime <= item->GetTime64(ItemKey::u64ServerTime, 0))
      return;
    // Every stored copy goes, so that the server version is the one item with this id.
    DetachStoredCopies(cid, deleted);
  }
  batch->AddString(cid);
  store.AddFromServer(m_scope, itemType, record);
  if (deleted.empty()) return;

  DWORD newLid = 0;
  CKWComPtr<IKWData> newItem;
  size_t next = 0;
  if (SUCCEEDED(store.GetLidByCid(cid, &newLid)) && SUCCEEDED(store.GetItemData(newLid, &newItem)) && newItem) {
    store.ReplaceItemRow(m_scope, deleted[0], newLid, newItem);
    next = 1;
  }
  for (; next < deleted.size(); ++next) store.NotifyItemDeleted(m_scope, deleted[next]);
}

void CKWListPull::DetachStoredCopies(const CKWStringW& cid, std::vector<DWORD>& deleted) {
  const ICollectStore& store = Store();
  std::set<DWORD> seen;
  DWORD lid = 0;
  // Each pass takes one copy off the id; `seen` ends the walk should a copy refuse to go.
  while (SUCCEEDED(store.GetLidByCid(cid, &lid)) && seen.insert(lid).second) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(store.GetItemData(lid, &item)) && item && ItemRecord::HasDrafts(item)) {
      DetachFromServer(store, lid, item);
      continue;
    }
    store.DeleteItem(lid);
    m_asc.ForgetResult(lid);
    m_desc.ForgetResult(lid);
    deleted.push_back(lid);
  }
}

void CKWListPull::Continue(BOOL bAsc) {
  ListPullState& state = State(bAsc);
  if (state.NeedMore()) {
    CKWComPtr<IKWBuffer> packet;
    CKWHttpDownload* request = nullptr;
    if (SUCCEEDED(m_net.BuildGetListRequest(state.dwKind, state.dwOrder, state.u64StartTime, &packet, m_scope)) &&
        m_net.SendCommand(packet, nullptr, nullptr, &request)) {
      state.pRequest = request;
      TROVARY_LOG(kLogProgress, u"%s拉列表分批次拉取时间为:%I64d", DirectionText(bAsc), state.u64StartTime);
      return;
    }
    ReportNotSent();
    state.bRunning = 0;
    RaiseUpdateListEvent(2, bAsc);
    return;
  }
  // A stalled pull ends as a failed page does: its start time stays where the stored one is.
  if (state.bStalled) {
    state.bRunning = 0;
    RaiseUpdateListEvent(2, bAsc);
    return;
  }
  if (bAsc)
    m_net.Profile().SetAscStartTime(m_scope, state.u64StartTime);
  else
    m_net.Profile().SetDescStartTime(m_scope, state.u64StartTime);
  state.bRunning = 0;
  RaiseUpdateListEvent(state.IsOk() ? 1 : 2, bAsc);
}

// ---- Keyword pulls ----

HRESULT CKWListPull::ItemsByCids(const ICollectStore& store, IKWArray* cids, IKWArray** outItems) {
  if (!outItems) return E_POINTER;
  *outItems = nullptr;
  CKWComPtr<IKWArray> items;
  if (FAILED(Util::Data::CreateKWArray(&items))) return E_OUTOFMEMORY;
  for (size_t i = 0; cids && i < cids->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    CKWComPtr<IKWData> copy;
    // The logic loop reads them while the UI thread may change the cached trees.
    if (SUCCEEDED(store.GetItemDataByCid(cids->GetString(i), &item)) && item && SUCCEEDED(item->Clone(&copy)) &&
        copy)
      items->AddData(copy);
  }
  *outItems = items.Detach();
  return S_OK;
}

CKWComPtr<IKWArray> CKWListPull::FilterBatch(const ICollectStore& store, DWORD dwFolderId, DWORD dwBit,
                                             const CKWStringW& strKeyword, IKWArray* items) {
  CKWComPtr<IKWArray> kept;
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWArray(&lids);
  if (store.FilterItems(items, &kept, dwFolderId, dwBit, strKeyword) == S_OK && kept && lids) {
    for (size_t i = 0; i < kept->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(kept->GetData(i, &item)) && item) lids->AddDWord(item->GetDWord(ItemKey::dwId));
    }
  }
  return lids;
}

void CKWListPull::OnBatchStored(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword,
                                            IKWArray* lids) {
  ListPullState& state = State(bAsc);
  // A batch of a pull that has ended, or that asks for its next page already, changes nothing.
  if (!state.bRunning || state.pRequest) return;
  if (!state.AddBatch(dwFolderId, dwBit, strKeyword, lids)) return;
  Continue(bAsc);
}

// ---- The end of a pull ----

void CKWListPull::RaiseUpdateListEvent(int eUpdate, BOOL bAsc) {
  m_net.Profile().QueuePreviews(m_scope, m_pulledCids);
  m_pulledCids = nullptr;

  ListPullState& state = State(bAsc);
  if (!bAsc) Store().SetDescEnd(m_scope, state.dwEndMark == kRetEndOfList);

  CKWComPtr<IKWData> data;
  if (SUCCEEDED(Util::Data::CreateKWData(&data)) && data) {
    if (state.arrResults) data->SetArray("arrLids", state.arrResults);
    data->SetDWord(Store().ListKey(), state.dwFolderId);
    data->SetDWord("dwBit", state.dwBit);
    data->SetString("strKeyword", state.strKeyword.c_str());
    data->SetBool("bNoMore", state.dwEndMark == kRetEndOfList);
    data->SetBool("bAsc", bAsc != 0);
  }
  state.arrResults = nullptr;
  m_net.Profile().RaiseUpdateList(m_scope, eUpdate, data);
}

BOOL CKWListPull::IsPageOf(CKWHttpDownload* request) const {
  return request && (m_asc.pRequest == request || m_desc.pRequest == request);
}

void CKWListPull::Release(CKWHttpDownload* request) {
  if (!request) return;
  for (BOOL asc : {TRUE, FALSE}) {
    ListPullState& state = State(asc);
    if (state.pRequest != request) continue;
    state.pRequest = nullptr;
    state.bRunning = 0;
    RaiseUpdateListEvent(2, asc);
    return;
  }
}
