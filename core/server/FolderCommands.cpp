// The folder commands: the folder list (20021), adding (20022), renaming (20023) and deleting
// folders (20024), moving items into a folder (20025) and the list of item movements (20026).
// Each reply brings the store's folder records up to date and tells the window through one
// named event; two change times kept by the store let the list skip unchanged data and let the
// movements resume where they stopped.
#include <algorithm>
#include <set>

#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/codes/Sentinels.h"
#include "core/server/FolderCommands.h"
#include "core/protocol/ServerPack.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemTrees.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/OpErrorReport.h"

namespace {




// Custom data of the requests and the event trees.
constexpr char kStrName[] = "strName";
constexpr char kDwFolderID[] = "dwFolderID";
constexpr char kArrFolderID[] = "arrFolderID";
// Moves are sent with server ids, while the results handed to the window carry local ids, so the
// handlers translate each entry through LidOf.
constexpr char kArrCid[] = "arrCid";
constexpr char kNRspCode[] = "nRspCode";
constexpr char kArrResult[] = "arrResult";
constexpr char kDwID[] = "dwID";
constexpr char kDwResult[] = "dwResult";
// Differs from kDwID in case alone and is not interchangeable with it: movement records use this
// key, per-entry results use "dwID".
constexpr char kDwId[] = "dwId";
// This and kDwModifyTime are read from the store's folder info; the server's replies spell the
// same times "create_time" and "modify_time".
constexpr char kDwCreateTime[] = "dwCreateTime";
constexpr char kDwModifyTime[] = "dwModifyTime";

// Reply bodies and their fields.
constexpr char kGetCustomGroupRsp[] = "GetCustomGroupMsgRsp_body";
constexpr char kAddCustomGroupRsp[] = "AddCustomGroupMsgRsp_body";
constexpr char kModCustomGroupRsp[] = "ModCustomGroupMsgRsp_body";
constexpr char kDelCustomGroupRsp[] = "DelCustomGroupMsgRsp_body";
constexpr char kModCollectionGroupRsp[] = "ModCollectionGroupMsgRsp_body";
constexpr char kGetCollectionGroupListRsp[] = "GetCollectionGroupListMsgRsp_body";
// Read at two levels: in the folder list reply it is one time for the whole body, compared with
// the stored movements time; in a movements page each entry has its own.
constexpr char kModiGroupIdTime[] = "modi_groupid_time";
constexpr char kModiGroupTime[] = "modi_group_time";
constexpr char kCustomGroupInfoList[] = "customgroupinfo_list";
constexpr char kCustomGroupId[] = "custom_group_id";
constexpr char kName[] = "name";
constexpr char kCreateTime[] = "create_time";
constexpr char kModifyTime[] = "modify_time";
// Also read at two levels of the folder list reply: inside an entry it is that folder's count, in
// the body itself it goes to UpdateFolderTotals.
constexpr char kTotalCount[] = "total_count";
constexpr char kMaxGroupCount[] = "max_group_count";
constexpr char kResultList[] = "result_list";
constexpr char kCollectionGroupIdList[] = "collectiongroupid_list";
constexpr char kCid[] = "cid";
// In a movements page a non-zero value ends the paging; a missing field counts as 0 and lets it go
// on.
constexpr char kResult[] = "result";

CKWDataReport* Reports() { return CKWDataReport::GetInstance(); }

// Guards the writes made from folder list, add, modify and delete replies, so that a server id
// equal to one of these two neither overwrites nor deletes the store's own entry.
bool IsPseudoFolder(DWORD id) { return id == TROVARY::FOLDERID_ALL || id == TROVARY::FOLDERID_UNFOLDED; }

using ItemTrees::NewArray;

// Turns a failed creation into null, so callers test the pointer and need no separate status.
CKWComPtr<IKWData> NewData() {
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data))) data = nullptr;
  return data;
}

// Null input and a missing key both give null. The loops below test the array in their condition,
// so a missing array simply means no rounds.
CKWComPtr<IKWArray> ArrayOf(IKWData* data, const char* key) {
  CKWComPtr<IKWArray> array;
  if (!data || FAILED(data->GetArray(key, &array))) array = nullptr;
  return array;
}

// The named reply body inside "RspMsg_body"; null when the body does not unpack down to it.
CKWComPtr<IKWData> ReplyPage(IKWBuffer* body, const char* name) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> page;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(name, &page))) return nullptr;
  return page;
}

// The per-entry results of a reply; null when it holds none.
CKWComPtr<IKWArray> ReplyResults(IKWBuffer* body, const char* name) {
  // An empty list is treated like a missing one: the handlers then fail the whole request instead
  // of walking their ids against no answers.
  CKWComPtr<IKWArray> list = ArrayOf(ReplyPage(body, name), kResultList);
  return list && list->GetCount() > 0 ? list : nullptr;
}

// The record is appended first and filled afterwards through the returned pointer. If it cannot be
// made the entry is dropped, so the array may hold fewer entries than the request had ids.
void AddResult(IKWArray* results, DWORD id, DWORD result) {
  CKWComPtr<IKWData> record;
  if (!results || FAILED(results->AddNewData(&record)) || !record) return;
  record->SetDWord(kDwID, id);
  record->SetDWord(kDwResult, result);
}

// Returns 0 for a server id the store cannot resolve; OnMoveReply tests for that before it moves
// anything.
DWORD LidOf(CKWCollectDataCenter* store, const CKWStringW& cid) {
  DWORD lid = 0;
  if (FAILED(store->GetLidByCid(cid, &lid))) lid = 0;
  return lid;
}

// Builds a separate tree with a copy of the name, so OnAddReply can add the new folder id to it
// without changing the sender's custom data. Without custom data the name is an empty string.
CKWComPtr<IKWData> NameData(IKWData* customData) {
  CKWComPtr<IKWData> data = NewData();
  if (data) data->SetString(kStrName, customData ? customData->GetString(kStrName).c_str() : u"");
  return data;
}

void RaiseFoldersInfo(int nRspCode, IKWArray* folders) {
  FireTrovaryEvent(u"OnRefleshFoldersInfo(nRspCode, parrAllFolders)",
                   [&](ITrovaryEvents* l) { l->OnRefleshFoldersInfo(nRspCode, folders); });
}
void RaiseAddFolder(int nRspCode, IKWData* data) {
  FireTrovaryEvent(u"OnAddFolder(nRspCode, pData)", [&](ITrovaryEvents* l) { l->OnAddFolder(nRspCode, data); });
}
void RaiseModifyFolder(int nRspCode, IKWData* custom) {
  FireTrovaryEvent(u"OnModifyFolder(nRspCode, pCstm)", [&](ITrovaryEvents* l) { l->OnModifyFolder(nRspCode, custom); });
}
void RaiseDelFolder(int bAllDone, IKWData* opr) {
  FireTrovaryEvent(u"OnDelFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnDelFolder(bAllDone, opr); });
}
void RaiseMoveToFolder(int bAllDone, IKWData* opr) {
  FireTrovaryEvent(u"OnMoveToFolder(bAllDone, pOprResult)",
                   [&](ITrovaryEvents* l) { l->OnMoveToFolder(bAllDone, opr); });
}
void RaiseMovements(IKWArray* movements) {
  FireTrovaryEvent(u"OnMovements(parrMovement)", [&](ITrovaryEvents* l) { l->OnMovements(movements); });
}

// {nRspCode when given, dwFolderID when given, arrResult}.
CKWComPtr<IKWData> NewOprResult(IKWArray* results, const DWORD* rspCode, const DWORD* folderId) {
  // The code and folder id come as pointers so that a value of 0 is still written while a null
  // pointer leaves the field out. Requests that never went out pass no code, and their trees have
  // no nRspCode.
  CKWComPtr<IKWData> opr = NewData();
  if (!opr) return nullptr;
  if (rspCode) opr->SetDWord(kNRspCode, *rspCode);
  if (folderId) opr->SetDWord(kDwFolderID, *folderId);
  opr->SetArray(kArrResult, results);
  return opr;
}

void ReportNotSent(DWORD opType) { ReportCollectOpError(opType, kErrTypeNotMade, kOpErrNotSent, CKWStringW()); }

// Every folder id of the request with `result`; then OnDelFolder(0, ...).
void FailAllFolders(IKWData* customData, const DWORD* rspCode, DWORD result) {
  // With ids 7 and 9 and result 5 the event carries {7, 5} and {9, 5}. Without custom data it is
  // still raised, with an empty result array.
  CKWComPtr<IKWArray> results = NewArray();
  CKWComPtr<IKWArray> ids = ArrayOf(customData, kArrFolderID);
  for (size_t i = 0; ids && i < ids->GetCount(); ++i) AddResult(results, ids->GetDWord(i), result);
  RaiseDelFolder(0, NewOprResult(results, rspCode, nullptr));
}

// Every server id of the move with `result`; then OnMoveToFolder(0, ...).
void FailAllMoves(IKWArray* results, IKWData* customData, const DWORD* rspCode, DWORD result) {
  // Appends to the given array instead of starting a new one, because Move may already have
  // entered items it settled locally. Those keep their result 0 next to the failed ones.
  CKWCollectDataCenter* store = GetCollectDataCenter();
  CKWComPtr<IKWArray> cids = ArrayOf(customData, kArrCid);
  for (size_t i = 0; cids && i < cids->GetCount(); ++i) AddResult(results, LidOf(store, cids->GetString(i)), result);
  const DWORD folderId = customData ? customData->GetDWord(kDwFolderID, 0) : 0;
  // Without custom data the target folder is unknown, so dwFolderID is left out rather than sent
  // as 0.
  RaiseMoveToFolder(0, NewOprResult(results, rspCode, customData ? &folderId : nullptr));
}

}  // namespace

// ---- Senders ----

void CKWFolderCommands::Fetch() {
  CKWComPtr<IKWBuffer> packet;
  // The build must succeed before the send is tried. Once the packet is out the method returns
  // without an event, as raising it is then up to OnFoldersReply or FailFetch; the other senders
  // follow the same pattern.
  if (SUCCEEDED(m_net.BuildGetCustomGroupRequest(&packet)) && m_net.SendCommand(packet, nullptr, nullptr)) return;
  Reports()->ReportGetFoldersResult(kReportNotSent);
  ReportNotSent(kOpGetFolders);
  RaiseFoldersInfo(-1, nullptr);
}

void CKWFolderCommands::Add(const CKWStringW& strName) {
  // The name travels with the request because OnAddReply stores the folder under this name and
  // takes just the id and creation time from the server. If the tree cannot be made, the request
  // is not sent.
  CKWComPtr<IKWData> custom = NewData();
  if (custom) custom->SetString(kStrName, strName.c_str());
  CKWComPtr<IKWBuffer> packet;
  if (custom && SUCCEEDED(m_net.BuildAddCustomGroupRequest(strName, &packet)) &&
      m_net.SendCommand(packet, nullptr, custom))
    return;
  Reports()->ReportAddFolderResult(kReportNotSent);
  ReportNotSent(kOpAddFolder);
  RaiseAddFolder(-1, custom);
}

void CKWFolderCommands::Modify(DWORD dwFolderId, const CKWStringW& strName) {
  CKWComPtr<IKWData> custom = NewData();
  if (custom) {
    // OnModifyReply reads both the id and the new name from here to update the store; the reply is
    // used for the modify time alone.
    custom->SetDWord(kDwFolderID, dwFolderId);
    custom->SetString(kStrName, strName.c_str());
  }
  CKWComPtr<IKWBuffer> packet;
  if (custom && SUCCEEDED(m_net.BuildModCustomGroupRequest(dwFolderId, strName, &packet)) &&
      m_net.SendCommand(packet, nullptr, custom))
    return;
  Reports()->ReportModifyFolderResult(kReportNotSent);
  ReportNotSent(kOpModifyFolder);
  RaiseModifyFolder(-1, custom);
}

void CKWFolderCommands::Delete(IKWArray* folderIds) {
  // Nothing to delete counts as done at once: bAllDone is 1, the result tree is null and no
  // request goes out.
  if (!folderIds || folderIds->GetCount() == 0) {
    RaiseDelFolder(1, nullptr);
    return;
  }
  CKWComPtr<IKWData> custom = NewData();
  // The reply holds bare results without ids, so OnDeleteReply needs this array, in the order
  // sent, to match them by position.
  if (custom) custom->SetArray(kArrFolderID, folderIds);
  CKWComPtr<IKWBuffer> packet;
  if (custom && SUCCEEDED(m_net.BuildDelCustomGroupRequest(folderIds, &packet)) &&
      m_net.SendCommand(packet, nullptr, custom))
    return;
  Reports()->ReportDeleteFolderResult(kReportNotSent);
  ReportNotSent(kOpDeleteFolder);
  // Without custom data the ids come from the caller's array.
  CKWComPtr<IKWData> ids = custom ? custom : NewData();
  if (ids && !custom) ids->SetArray(kArrFolderID, folderIds);
  FailAllFolders(ids, nullptr, kNoAnswer);
}

void CKWFolderCommands::Move(IKWArray* lids, DWORD dwFolderId) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  // Each item is settled here or sent. Moving 4, 5 and 6 to folder 9: item 4 already lies in 9 and
  // gets {4, 0}; item 5 has no server id, is moved in the store and gets {5, 0}; item 6 has one,
  // so its server id goes into cids and its result waits for the reply.
  CKWComPtr<IKWArray> results = NewArray();
  CKWComPtr<IKWArray> cids = NewArray();
  if (!results || !cids) return;
  for (size_t i = 0; lids && i < lids->GetCount(); ++i) {
    const DWORD lid = lids->GetDWord(i);
    DWORD current = 0;
    CKWStringW cid;
    // The checks run left to right, so the server id is looked up just for items that have to
    // change folder. An item the store cannot look up is entered with result 0, like one already
    // in place, and is not sent.
    if (FAILED(store->GetItemFolder(lid, &current)) || current == dwFolderId || FAILED(store->GetCidByLid(lid, cid))) {
      AddResult(results, lid, 0);
      continue;
    }
    if (cid.IsEmpty()) {
      // Not on the server yet: its upload carries the folder.
      store->MoveItemToFolder(lid, dwFolderId, TRUE);
      AddResult(results, lid, 0);
    } else {
      cids->AddString(cid.c_str());
    }
  }
  // No item needs the server, so the move ends here with bAllDone 1. A null or empty list of items
  // also comes this way, with an empty result array.
  if (cids->GetCount() == 0) {
    RaiseMoveToFolder(1, NewOprResult(results, nullptr, &dwFolderId));
    return;
  }

  CKWComPtr<IKWData> custom = NewData();
  if (custom) {
    custom->SetDWord(kDwFolderID, dwFolderId);
    custom->SetArray(kArrCid, cids);
  }
  RequestContext context = NewRequestContext();
  // The locally settled results travel in the context. The reply handler appends the server's
  // results to them, so the window gets one event for the whole move instead of two partial ones.
  context->pData = results.get();
  CKWComPtr<IKWBuffer> packet;
  if (custom && SUCCEEDED(m_net.BuildModCollectionGroupRequest(cids, dwFolderId, &packet)) &&
      m_net.SendCommand(packet, context, custom))
    return;
  Reports()->ReportMoveToFolderResult(kReportNotSent);
  ReportNotSent(kOpMoveToFolder);
  // The context is of no more use once the send has failed; the results stay reachable through the
  // local pointer and go into the failure event.
  context.reset();
  CKWComPtr<IKWData> sent = custom ? custom : NewData();
  if (sent && !custom) {
    sent->SetDWord(kDwFolderID, dwFolderId);
    sent->SetArray(kArrCid, cids);
  }
  // The event reports bAllDone 0 even if some items were moved locally: those stand in the array
  // with 0, the unsent ones with kNoAnswer.
  FailAllMoves(results, sent, nullptr, kNoAnswer);
}

void CKWFolderCommands::FetchMovements(DWORD dwStartTime) {
  if (dwStartTime == kStoredMovementsTime) {
    // The store returns both change times in one call; the folder time is not used here.
    DWORD foldersChange = 0;
    GetCollectDataCenter()->GetChangeTimeStamps(&dwStartTime, &foldersChange);
  }
  CKWComPtr<IKWBuffer> packet;
  if (SUCCEEDED(m_net.BuildGetCollectionGroupListRequest(dwStartTime, &packet)) &&
      m_net.SendCommand(packet, nullptr, nullptr))
    return;
  Reports()->ReportGetMovementsResult(kReportNotSent);
  ReportNotSent(kOpGetMovements);
  // Null stands for a failed fetch; a good reply without entries raises an empty array instead.
  RaiseMovements(nullptr);
}

// ---- Ends without a usable answer ----

void CKWFolderCommands::FailFetch(DWORD nRspCode) { RaiseFoldersInfo(static_cast<int>(nRspCode), nullptr); }

void CKWFolderCommands::FailAdd(IKWData* customData, DWORD nRspCode) {
  // The window gets a copy holding the name alone, without a folder id, since no folder was
  // recorded.
  RaiseAddFolder(static_cast<int>(nRspCode), NameData(customData));
}

void CKWFolderCommands::FailModify(IKWData* customData, DWORD nRspCode) {
  RaiseModifyFolder(static_cast<int>(nRspCode), customData);
}

void CKWFolderCommands::FailDelete(IKWData* customData, DWORD nRspCode, DWORD dwResult) {
  // nRspCode goes once into the result tree, while dwResult is repeated for each folder id. The
  // two can differ, as when the server answers 0 but sends no results.
  FailAllFolders(customData, &nRspCode, dwResult);
}

void CKWFolderCommands::FailMove(PendingRequest* context, IKWData* customData, DWORD nRspCode,
                                           DWORD dwResult) {
  // The context is read but not freed here, because OnMoveReply calls this method and frees the
  // context itself afterwards.
  CKWComPtr<IKWArray> results = context ? context->GetResults() : nullptr;
  if (!results) results = NewArray();
  FailAllMoves(results, customData, &nRspCode, dwResult);
}

void CKWFolderCommands::FailFetchMovements() { RaiseMovements(nullptr); }

// ---- Replies ----

void CKWFolderCommands::OnFoldersReply(int32_t retcode, IKWBuffer* body) {
  // A failure code and a body that does not unpack share the branch below, so the event can carry
  // code 0 with a null array.
  CKWComPtr<IKWData> page = retcode == 0 ? ReplyPage(body, kGetCustomGroupRsp) : nullptr;
  if (!page) {
    Reports()->ReportGetFoldersResult(kReportServerFailure);
    ReportCollectOpError(kOpGetFolders, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
    RaiseFoldersInfo(retcode, nullptr);
    TROVARY_LOG(kLogProgress, u"拉取分组列表失败，server返回错误码：%u", static_cast<DWORD>(retcode));
    return;
  }

  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD movements = 0;
  DWORD foldersChange = 0;
  // Both times are read before anything is written, as the tests below compare the reply with the
  // state from before this reply.
  store->GetChangeTimeStamps(&movements, &foldersChange);
  // A missing time reads as 0, which is never greater than a stored time, so it cannot trigger a
  // refresh.
  const DWORD newMovements = page->GetDWord(kModiGroupIdTime, 0);
  const DWORD newFoldersChange = page->GetDWord(kModiGroupTime, 0);

  // Starts from the stored time, not the new one: with 100 stored and 160 in the reply, asking
  // from 160 would skip the movements in between. The stored movements time is left alone here and
  // moves on in OnMovementsReply, once the entries are applied.
  if (movements < newMovements) FetchMovements(movements);
  // Newer movements alone are enough to merge the list, which also brings the folders' counts up
  // to date.
  if (foldersChange < newFoldersChange || movements < newMovements) {
    CKWComPtr<IKWArray> list = ArrayOf(page, kCustomGroupInfoList);
    // A reply without the list leaves the folder records alone. A list that is present but empty
    // is taken at its word, and the clean-up below then removes the stored folders it does not
    // name.
    if (list) {
      std::set<DWORD> listed;
      for (size_t i = 0; i < list->GetCount(); ++i) {
        CKWComPtr<IKWData> info;
        // An entry without an id does not enter the listed set either, so it cannot keep a stored
        // folder from being deleted.
        if (FAILED(list->GetData(i, &info)) || !info || !info->HasField(kCustomGroupId)) continue;
        const DWORD id = info->GetDWord(kCustomGroupId);
        // The pseudo folders are the store's own; a server entry must not overwrite them.
        if (IsPseudoFolder(id)) continue;
        // The entry's own count wins. If it has none, the synced count already in the store is
        // passed back so that the update does not reset it; 0 is the last resort.
        DWORD count = 0;
        if (info->HasField(kTotalCount))
          count = info->GetDWord(kTotalCount);
        else if (FAILED(store->GetFolderSyncedCount(id, &count)))
          count = 0;
        store->AddOrUpdateFolder(id, info->GetString(kName), info->GetDWord(kCreateTime, 0),
                                 info->GetDWord(kModifyTime, 0), count);
        listed.insert(id);
      }
      // Second pass: folders in the store that the server no longer names are removed. With 7, 8
      // and 9 stored and 7 and 9 listed, 8 is deleted, unless it is a pseudo folder.
      CKWComPtr<IKWArray> folders;
      store->GetFolderList(&folders);
      for (size_t i = 0; folders && i < folders->GetCount(); ++i) {
        CKWComPtr<IKWData> folder;
        if (FAILED(folders->GetData(i, &folder)) || !folder) continue;
        const DWORD id = folder->GetDWord(kDwFolderID);
        if (!IsPseudoFolder(id) && !listed.count(id)) store->DeleteFolder(id);
      }
      // Read again because the first list was taken before the deletions and may still name
      // removed folders.
      CKWComPtr<IKWArray> all;
      store->GetFolderList(&all);
      RaiseFoldersInfo(0, all);
    }
    // Set after the merge, so that a later reply with the same folder time and no newer movements
    // skips it.
    store->SetFoldersChangeTimeStamp(newFoldersChange);
  }
  // The limit and the total stand outside the time check and are taken over from each usable reply
  // that has them, even if the folders did not change.
  if (page->HasField(kMaxGroupCount)) store->SetFolderLimit(page->GetDWord(kMaxGroupCount));
  if (page->HasField(kTotalCount)) store->UpdateFolderTotals(page->GetDWord(kTotalCount));
  Reports()->ReportGetFoldersResult(kReportOk);
}

void CKWFolderCommands::OnAddReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
  CKWComPtr<IKWData> data = NameData(customData);
  bool ok = retcode == 0;
  if (retcode == 0) {
    CKWComPtr<IKWData> page = ReplyPage(body, kAddCustomGroupRsp);
    // The 0 is a mere filler: the HasField test below decides whether the server really sent an
    // id.
    const DWORD id = page ? page->GetDWord(kCustomGroupId, 0) : 0;
    if (page && page->HasField(kCustomGroupId) && !IsPseudoFolder(id)) {
      // A new folder starts with modify time 0 and count 0; a later folder list brings the
      // server's values.
      GetCollectDataCenter()->AddOrUpdateFolder(id, data ? data->GetString(kStrName) : CKWStringW(),
                                                page->GetDWord(kCreateTime, 0), 0, 0);
      // The presence of dwFolderID tells the listener that the folder was recorded. A reply with
      // code 0 but no usable id raises the event without it.
      if (data) data->SetDWord(kDwFolderID, id);
    } else {
      // The server made the folder, but its id stays unknown here until the next folder list.
      ok = false;
      ReportCollectOpError(kOpAddFolder, kErrTypeServer, kOpErrPacketIncomplete, CKWStringW());
    }
  } else {
    ReportCollectOpError(kOpAddFolder, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
  }
  Reports()->ReportAddFolderResult(ok ? kReportOk : kReportServerFailure);
  RaiseAddFolder(retcode, data);
}

void CKWFolderCommands::OnModifyReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
  bool ok = retcode == 0;
  if (retcode == 0) {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    CKWComPtr<IKWData> page = ReplyPage(body, kModCustomGroupRsp);
    const DWORD id = customData ? customData->GetDWord(kDwFolderID, 0) : 0;
    CKWComPtr<IKWData> info;
    if (!page) {
      // Without a readable reply body the store keeps the old name, although the event below still
      // carries retcode 0.
      ok = false;
      ReportCollectOpError(kOpModifyFolder, kErrTypeServer, kOpErrPacketIncomplete, CKWStringW());
    } else if (customData && !IsPseudoFolder(id) && SUCCEEDED(store->GetFolderInfo(id, &info)) && info) {
      // The count passed is the server's share of the total, which also holds items not yet
      // uploaded: passing the whole total would count those twice.
      DWORD synced = 0;
      if (FAILED(store->GetFolderSyncedCount(id, &synced))) synced = 0;
      // The update takes a whole record, so the creation time is passed back from the stored one.
      // The modify time comes from the reply, or from the stored record if the reply has none.
      store->AddOrUpdateFolder(id, customData->GetString(kStrName), info->GetDWord(kDwCreateTime, 0),
                               page->GetDWord(kModifyTime, info->GetDWord(kDwModifyTime, 0)), synced);
    }
  } else {
    ReportCollectOpError(kOpModifyFolder, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
  }
  Reports()->ReportModifyFolderResult(ok ? kReportOk : kReportServerFailure);
  RaiseModifyFolder(retcode, customData);
}

void CKWFolderCommands::OnDeleteReply(int32_t retcode, IKWBuffer* body, IKWData* customData) {
  const DWORD rspCode = static_cast<DWORD>(retcode);
  CKWComPtr<IKWArray> answers = retcode == 0 ? ReplyResults(body, kDelCustomGroupRsp) : nullptr;
  bool allDone = false;
  if (!answers) {
    // With retcode 0 but no results there is no error code to pass on, so the folders get
    // kNoAnswer. The store is not touched.
    FailAllFolders(customData, &rspCode, retcode != 0 ? rspCode : kNoAnswer);
  } else {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    CKWComPtr<IKWArray> results = NewArray();
    CKWComPtr<IKWArray> ids = ArrayOf(customData, kArrFolderID);
    bool failed = false;
    for (size_t i = 0; ids && i < ids->GetCount(); ++i) {
      const DWORD id = ids->GetDWord(i);
      // Results are matched to ids by position. For ids 7, 8 and 9 with answers 0 and 5, folder 7
      // is deleted, 8 gets 5, and 9, which has no answer, gets kNoAnswer; one such failure is
      // enough for bAllDone 0.
      const DWORD result = i < answers->GetCount() ? answers->GetDWord(i, kNoAnswer) : kNoAnswer;
      if (result == 0) {
        // An accepted pseudo folder id counts as a success but stays in the store.
        if (!IsPseudoFolder(id)) store->DeleteFolder(id);
      } else {
        failed = true;
      }
      AddResult(results, id, result);
    }
    allDone = !failed;
    RaiseDelFolder(allDone ? 1 : 0, NewOprResult(results, &rspCode, nullptr));
  }
  Reports()->ReportDeleteFolderResult(allDone ? kReportOk : kReportServerFailure);
  if (!allDone)
    ReportCollectOpError(kOpDeleteFolder, kErrTypeServer, retcode != 0 ? rspCode : kOpErrNotAllAccepted, CKWStringW());
}

void CKWFolderCommands::OnMoveReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                                              IKWData* customData) {
  const DWORD rspCode = static_cast<DWORD>(retcode);
  CKWComPtr<IKWArray> answers = retcode == 0 ? ReplyResults(body, kModCollectionGroupRsp) : nullptr;
  bool allDone = false;
  if (!answers) {
    // Custom data and context go through the same failure path as for a request that ended without
    // a reply; the context is still valid afterwards and is freed at the end.
    FailMove(context, customData, rspCode, retcode != 0 ? rspCode : kNoAnswer);
  } else {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    // Holds the entries Move settled before sending; the server's results are added behind them.
    CKWComPtr<IKWArray> results = context ? context->GetResults() : nullptr;
    if (!results) results = NewArray();
    CKWComPtr<IKWArray> cids = ArrayOf(customData, kArrCid);
    const DWORD folderId = customData ? customData->GetDWord(kDwFolderID, 0) : 0;
    bool failed = false;
    for (size_t i = 0; cids && i < cids->GetCount(); ++i) {
      // Custom data keeps server ids, so the local id is looked up when the reply arrives. If the
      // item is no longer known the id is 0: nothing is moved, but its result is still entered.
      const DWORD lid = LidOf(store, cids->GetString(i));
      const DWORD result = i < answers->GetCount() ? answers->GetDWord(i, kNoAnswer) : kNoAnswer;
      if (result == 0) {
        if (lid) store->MoveItemToFolder(lid, folderId, TRUE);
      } else {
        failed = true;
      }
      AddResult(results, lid, result);
    }
    allDone = !failed;
    RaiseMoveToFolder(allDone ? 1 : 0, NewOprResult(results, &rspCode, &folderId));
  }
  Reports()->ReportMoveToFolderResult(allDone ? kReportOk : kReportServerFailure);
  if (!allDone)
    ReportCollectOpError(kOpMoveToFolder, kErrTypeServer, retcode != 0 ? rspCode : kOpErrNotAllAccepted, CKWStringW());
  // Freed last, because both branches above read from the context.
  m_net.FreeContext(context);
  TROVARY_LOG(kLogProgress, u"移动收藏到分组回包:%d", retcode);
}

void CKWFolderCommands::OnMovementsReply(int32_t retcode, IKWBuffer* body) {
  if (retcode != 0) {
    ReportCollectOpError(kOpGetMovements, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW());
    RaiseMovements(nullptr);
    Reports()->ReportGetMovementsResult(kReportServerFailure);
    return;
  }
  CKWComPtr<IKWData> page = ReplyPage(body, kGetCollectionGroupListRsp);
  if (!page) {
    ReportCollectOpError(kOpGetMovements, kErrTypeServer, kOpErrPacketIncomplete, CKWStringW());
    RaiseMovements(nullptr);
    Reports()->ReportGetMovementsResult(kReportServerFailure);
    return;
  }

  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD stored = 0;
  DWORD foldersChange = 0;
  store->GetChangeTimeStamps(&stored, &foldersChange);
  // Starting from the stored time keeps the mark from going back: with 100 stored and entries at
  // 90, 120 and 110, it ends at 120.
  DWORD latest = stored;
  CKWComPtr<IKWArray> movements = NewArray();
  CKWComPtr<IKWArray> list = ArrayOf(page, kCollectionGroupIdList);
  const size_t count = list ? list->GetCount() : 0;
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(list->GetData(i, &entry)) || !entry) continue;
    const CKWStringW cid = entry->GetString(kCid);
    const DWORD folderId = entry->GetDWord(kCustomGroupId, 0);
    // Applied before the window's record is made, so the store is right even if that record cannot
    // be created. The last argument is FALSE here, while the moves requested through Move pass
    // TRUE.
    store->MoveItemToFolderByCid(cid, folderId, FALSE);
    latest = std::max(latest, entry->GetDWord(kModiGroupIdTime, 0));
    CKWComPtr<IKWData> movement;
    if (movements && SUCCEEDED(movements->AddNewData(&movement)) && movement) {
      // The id is 0 for an item the store does not know.
      movement->SetDWord(kDwId, LidOf(store, cid));
      movement->SetDWord(kDwFolderID, folderId);
    }
  }
  // Each page raises its own event, so one fetch can lead to several.
  RaiseMovements(movements);
  // Stored page by page, before the next one is asked for. If that request fails, a later fetch
  // with kStoredMovementsTime resumes here instead of at the beginning.
  store->SetMovementsTimeStamp(latest);
  // The next page starts at the newest time seen: an empty page, or one that did not move the
  // time on, would only ask for the same page again.
  if (page->GetDWord(kResult, 0) == 0 && count > 0 && latest > stored) FetchMovements(latest);
  Reports()->ReportGetMovementsResult(kReportOk);
}
