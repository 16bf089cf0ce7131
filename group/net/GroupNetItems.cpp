// The item replies (summary, content, compatible information) and the delete of group items with
// its result event. Every delete ends in one OnDelCollectionResultEvent, whatever came back.
#include <algorithm>

#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/CallbackKinds.h"
#include "core/protocol/ServerPack.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/records/CodeTables.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "group/GroupCodes.h"
#include "group/net/GroupCollectionNet.h"
#include "group/net/GroupProfile.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IGroupCollectionMgr.h"

namespace {

// DeleteItems writes this key into the request's custom data and the reply handlers read it back;
// the two keys below go into the result object that the event hands to its listeners, so their
// spelling is part of what listeners depend on.
constexpr char kArrCid[] = "arrCid";
constexpr char kArrResult[] = "arrResult";
constexpr char kRspCode[] = "nRspCode";

// Null when the manager cannot be had; callers test the pointer before each use and still do their
// work on the store.
CKWComPtr<IGroupCollectionMgr> GroupMgr() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr)) mgr = nullptr;
  return mgr;
}

// Answers 0 for a cid the store does not know, and callers treat 0 as "no such item".
DWORD LidOf(const CKWStringW& cid) {
  DWORD lid = 0;
  if (FAILED(GetGroupDataCenter()->GetLidByCid(cid, &lid))) lid = 0;
  return lid;
}

// Appends one {dwID, dwResult} pair. A missing array or a failed allocation drops the pair
// silently, so the caller goes on with the next item.
void AddResult(IKWArray* results, DWORD lid, DWORD result) {
  CKWComPtr<IKWData> entry;
  if (!results || FAILED(results->AddNewData(&entry)) || !entry) return;
  entry->SetDWord("dwID", lid);
  entry->SetDWord("dwResult", result);
}

// The result array a delete's context carries (a new one without).
CKWComPtr<IKWArray> ContextResults(PendingRequest* context) {
  // For a delete this is the array DeleteItems put into the context, already holding the entries
  // of items settled without the server. The answers are appended to it, so one event covers both
  // groups.
  CKWComPtr<IKWArray> results = context ? context->GetResults() : nullptr;
  if (!results) Util::Data::CreateKWArray(&results);
  return results;
}

void ReportDelete(int result) { GroupCollectProfile().ReportResult(CollectCommand::Delete, result); }

}  // namespace

// Replaces local items with the server's state, entry by entry: the old copy is removed first,
// then the item is added again if the server still has it. An item that survives therefore has to
// be looked up again by cid afterwards, since the lid from before the delete no longer stands for
// it.
void CGroupCollectionNet::OnSummaryReply(DWORD groupCode, IKWBuffer* body) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWArray> entries;
  if (FAILED(UnwrapGroupRspBody(body, GroupBodyName::SummaryRsp, &rsp)) ||
      FAILED(rsp->GetArray("collection_list", &entries)) || !entries) {
    Profile().ReportResult(CollectCommand::Summary, kReportServerFailure);
    return;
  }
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr();
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(entries->GetData(i, &entry)) || !entry) continue;
    const CKWStringW cid = entry->GetString("cid");
    const DWORD oldLid = LidOf(cid);
    // A cid seen for the first time gives 0 and has nothing to remove.
    if (oldLid) {
      store->DeleteItem(oldLid, 0, FALSE);
      if (mgr) mgr->RemoveItemFromGroupWindow(groupCode, oldLid);
    }
    // An entry the server no longer marks as present ends here, with its local copy already gone.
    // That is how a deletion on the server reaches this client.
    if (entry->GetDWord("status", 0) != kServerStatusPresent || !mgr) continue;
    const DWORD itemType = ServerTypeToItemType(entry->GetDWord("type", 0));
    mgr->AddFromServer(groupCode, itemType, entry, 0);
    // Looking the cid up again tells whether the add took effect. With 0 there is no item to fetch
    // previews for or to announce.
    const DWORD newLid = LidOf(cid);
    if (!newLid) continue;
    mgr->DownloadPreviewPictures(newLid);
    CKWComPtr<IKWData> item;
    store->GetItemData(newLid, &item);
    mgr->NotifyItemAdded(groupCode, itemType, newLid, item);
  }
  Profile().ReportResult(CollectCommand::Summary, kReportOk);
}

void CGroupCollectionNet::OnContentReply(PendingRequest*& context, IKWBuffer* body) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWArray> entries;
  if (FAILED(UnwrapGroupRspBody(body, GroupBodyName::ContentRsp, &rsp)) ||
      FAILED(rsp->GetArray("collection_content_list", &entries)) || !entries) {
    Profile().ReportResult(CollectCommand::Content, kReportServerFailure);
    FreeContext(context);
    return;
  }
  // Without a context there is neither a local id nor a callback to hand the entries to, so the
  // loop is skipped and the reply still counts as received. With one, the callback runs once for
  // each readable entry.
  for (size_t i = 0; context && i < entries->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(entries->GetData(i, &entry)) || !entry) continue;
    // The callback's receiver gets the local id the request was made for, written into the
    // server's entry before the call.
    entry->SetDWord(ItemKey::dwId, context->dwLocalId);
    if (context->pCallback) context->pCallback->Invoke(0, kCallbackContentFetched, entry);
  }
  Profile().ReportResult(CollectCommand::Content, kReportOk);
  FreeContext(context);
}

void CGroupCollectionNet::OnCompatibleInfoReply(PendingRequest*& context, IKWBuffer* body) {
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> info;
  // The server may answer under the group's name or under the personal one.
  if (SUCCEEDED(UnwrapRspBody(body, &rsp)) && rsp &&
      FAILED(rsp->GetData(GroupBodyName::CompatibleRsp, &info)))
    rsp->GetData("GetCompatibleCollectionInfoMsgRsp_body", &info);
  // Covers both a body that could not be unwrapped and one that has neither of the two names.
  if (!info) {
    Profile().ReportResult(CollectCommand::Content, kReportServerFailure);
    FreeContext(context);
    return;
  }
  if (context) {
    info->SetDWord(ItemKey::dwId, context->dwLocalId);
    // This reply uses the same callback kind as OnContentReply, so the flag is what lets the
    // receiver tell the two apart.
    info->SetBool("IsCompatibleData", true);
    if (context->pCallback) context->pCallback->Invoke(0, kCallbackContentFetched, info);
  }
  Profile().ReportResult(CollectCommand::Content, kReportOk);
  FreeContext(context);
}

// The text passed to FireEvent differs only in its literal 1 or 0 and must agree with bSucceeded,
// so a change to the event's arguments has to be made in both strings and in the call.
void CGroupCollectionNet::FireDeleteResult(DWORD groupCode, int bSucceeded, IKWData* result) {
  const char16_t* text = bSucceeded ? u"OnDelCollectionResultEvent(dwGroupID,1, pOprResult)"
                                    : u"OnDelCollectionResultEvent(dwGroupID,0, pOprResult)";
  FireEvent<IGroupCollectionEvents>(
      text, [&](IGroupCollectionEvents* l) { l->OnDelCollectionResultEvent(groupCode, bSucceeded, result); });
}

// Sorts the ids into those settled on the spot and those the server must confirm. Take lids 5, 6
// and 7, where 5 has no cid lookup, 6 has an empty cid and 7 has a real one: 5 and 6 get result 0
// at once, 6 is also removed from the store and window, and only the cid of 7 is sent. The event
// then waits for the reply. S_OK means sent or nothing to send, not deleted.
HRESULT CGroupCollectionNet::DeleteItems(DWORD groupCode, IKWArray* lids) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr();
  CKWComPtr<IKWData> result;
  CKWComPtr<IKWArray> results;
  CKWComPtr<IKWArray> cids;
  if (FAILED(Util::Data::CreateKWData(&result)) || FAILED(Util::Data::CreateKWArray(&results)) ||
      FAILED(Util::Data::CreateKWArray(&cids)))
    return E_FAIL;
  result->SetArray(kArrResult, results);
  for (size_t i = 0; lids && i < lids->GetCount(); ++i) {
    const DWORD lid = lids->GetDWord(i);
    CKWStringW cid;
    // An id the store cannot resolve has nothing left to delete, so it counts as deleted with
    // result 0.
    if (FAILED(store->GetCidByLid(lid, cid))) {
      AddResult(results, lid, 0);
      continue;
    }
    store->UpdateItemState(lid, CKWStringW(), 0, ItemStatus_DeleteRequested);
    // An empty cid means the server has no id to delete by, so the local removal completes the
    // delete.
    if (cid.IsEmpty()) {
      store->DeleteItem(lid, 0, FALSE);
      if (mgr) mgr->RemoveItemFromGroupWindow(groupCode, lid);
      AddResult(results, lid, 0);
    } else {
      cids->AddString(cid.c_str());
    }
  }
  // Also reached with a null or empty id array. No request means no reply, so the event has to be
  // fired here, before the method returns.
  if (cids->GetCount() == 0) {
    FireDeleteResult(groupCode, 1, result);
    return S_OK;
  }
  CKWComPtr<IKWData> custom;
  Util::Data::CreateKWData(&custom);
  // The cids travel with the request in the order they are sent, because OnDeleteReply pairs them
  // with the server's answers by position.
  custom->SetArray(kArrCid, cids);
  RequestContext context = NewRequestContext();
  // Hands the entries of the items already settled on to the reply handler, which adds the rest.
  context->pData = results;
  CKWComPtr<IKWBuffer> packet;
  if (SUCCEEDED(BuildDeleteRequest(groupCode, cids, &packet)) && SendCommand(packet, context, custom)) return S_OK;
  ReportDelete(kReportNotSent);
  ReportGroupOpError(kOpGroupDelete, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
  // Nothing was sent, so no reply will end these deletes: each one is listed as unconfirmed and
  // the failure event is fired from here. The items stay in the store.
  for (size_t i = 0; i < cids->GetCount(); ++i) AddResult(results, LidOf(cids->GetString(i)), kGroupDeleteUnconfirmed);
  FireDeleteResult(groupCode, 0, result);
  return E_FAIL;
}

// Runs one item through DeleteItems as an array of one. It returns S_OK whatever happened, so a
// caller learns the outcome from the event and not from the return value.
HRESULT CGroupCollectionNet::DeleteItem(DWORD lid) {
  DWORD groupCode = 0;
  if (FAILED(GetGroupDataCenter()->GetGroupIdByLid(lid, &groupCode))) return S_OK;
  CKWComPtr<IKWArray> lids;
  if (FAILED(Util::Data::CreateKWArray(&lids))) return S_OK;
  lids->AddDWord(lid);
  DeleteItems(groupCode, lids);
  return S_OK;
}

// Ends a delete in which no single item was answered: each cid from the custom data gets the same
// dwResult. The response code is passed separately, because an unreadable reply has code 0 while
// its items still have to show as unconfirmed. Without custom data, only the entries already in
// the context are reported.
void CGroupCollectionNet::FailDelete(DWORD groupCode, PendingRequest* context, IKWData* customData, DWORD nRspCode,
                                     DWORD dwResult) {
  CKWComPtr<IKWData> result;
  if (FAILED(Util::Data::CreateKWData(&result))) return;
  CKWComPtr<IKWArray> results = ContextResults(context);
  result->SetDWord(kRspCode, nRspCode);
  result->SetArray(kArrResult, results);
  CKWComPtr<IKWArray> cids;
  if (customData && SUCCEEDED(customData->GetArray(kArrCid, &cids)) && cids)
    for (size_t i = 0; i < cids->GetCount(); ++i) AddResult(results, LidOf(cids->GetString(i)), dwResult);
  FireDeleteResult(groupCode, 0, result);
}

// Ends in one of three ways: the server refused the whole command, the reply could not be read, or
// each id has its own answer. Only the last can remove items from the store.
void CGroupCollectionNet::OnDeleteReply(DWORD groupCode, PendingRequest*& context, int32_t retcode, IKWBuffer* body,
                                        IKWData* customData) {
  if (retcode != 0) {
    // The server's code serves both as the code of the whole reply and as the result of each item.
    FailDelete(groupCode, context, customData, static_cast<DWORD>(retcode), static_cast<DWORD>(retcode));
    ReportDelete(kReportServerFailure);
    FreeContext(context);
    return;
  }
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWArray> answers;
  if (FAILED(UnwrapGroupRspBody(body, GroupBodyName::DeleteRsp, &rsp)) ||
      FAILED(rsp->GetArray("result_list", &answers)) || !answers) {
    // A reply that cannot be read still ends the delete, so that no item stays marked 7.
    FailDelete(groupCode, context, customData, 0, kGroupDeleteUnconfirmed);
    ReportDelete(kReportServerFailure);
    ReportGroupOpError(kOpGroupDelete, kErrTypeServer, kOpErrNotAllAccepted, CKWStringW());
    FreeContext(context);
    return;
  }
  CKWComPtr<IKWData> result;
  if (FAILED(Util::Data::CreateKWData(&result))) return;
  CKWComPtr<IKWArray> results = ContextResults(context);
  // Code 0 says only that the command itself was accepted; what became of each item stands in the
  // result array.
  result->SetDWord(kRspCode, 0);
  result->SetArray(kArrResult, results);
  CKWComPtr<IKWArray> cids;
  if (customData) customData->GetArray(kArrCid, &cids);
  const size_t sent = cids ? cids->GetCount() : 0;
  // The server answers one result per id sent; ids it did not answer stay unconfirmed.
  const size_t answered = std::min(sent, answers->GetCount());
  // An empty answer list is never a success, even if no ids came back with the custom data.
  bool allDeleted = answers->GetCount() > 0 && answered == sent;
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr();
  for (size_t i = 0; i < sent; ++i) {
    // Looked up before the item leaves the store, because the window removal and the result entry
    // below still need the lid.
    const DWORD lid = LidOf(cids->GetString(i));
    const DWORD answer = i < answered ? answers->GetDWord(i) : kGroupDeleteUnconfirmed;
    // Only an explicit 0 removes the item locally. Any other answer keeps it and turns the whole
    // event into a failure, though the items that were deleted still show 0 in their own entries.
    if (answer == 0) {
      store->DeleteItem(lid, 0, FALSE);
      if (mgr) mgr->RemoveItemFromGroupWindow(groupCode, lid);
    } else {
      allDeleted = false;
    }
    AddResult(results, lid, answer);
  }
  FireDeleteResult(groupCode, allDeleted ? 1 : 0, result);
  ReportDelete(allDeleted ? kReportOk : kReportServerFailure);
  if (!allDeleted) ReportGroupOpError(kOpGroupDelete, kErrTypeServer, kOpErrNotAllAccepted, CKWStringW());
  FreeContext(context);
}
