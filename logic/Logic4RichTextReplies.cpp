// The replies to AddRichMedia and ModCollection. A note whose draft was edited again while its
// request was out (its local time moved on) keeps its status and its drafts: the reply only
// leaves the server's identity in the draft's record, from which the draft's next upload goes on.
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/reports/OpErrorReport.h"
#include "core/protocol/ServerPack.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

constexpr char kAddRspName[] = "AddRichMediaCollectionMsgRsp_body";
constexpr char kModRspName[] = "ModCollectionMsgRsp_body";

// The modified item is gone from the server: it is added again as new.
constexpr int32_t kRetcodeItemGone = 215016;
using LogicSteps::kRetcodeStorageFull;
// Operation-error reports.
constexpr char16_t kErrDesc[] = u"richmedia";

int ResultOf(int32_t retcode) {
  return retcode >= static_cast<int32_t>(kServerFailureCodes) ? kReportServerFailure : kReportTransferFailure;
}

// The named reply body, when the reply succeeded and carries it.
CKWComPtr<IKWData> AcceptedBody(int32_t retcode, IKWBuffer* body, const char* name) {
  if (retcode != 0) return nullptr;
  CKWComPtr<IKWData> rsp;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp) return nullptr;
  return SubTree(rsp, name);
}

// The working copy has served its request once the server has the note.
void DropHtmlClone(IKWData* item) {
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  if (content && content->GetBool(ItemKey::bIsHtml, false)) content->Remove(ItemKey::strHtmlClone);
}

bool EditedMeanwhile(IKWData* item, IKWData* customData) {
  const UINT64 base = customData ? customData->GetTime64(RequestKey::uBaseLocalTime, 0) : 0;
  return item->GetTime64(ItemKey::u64LocalTime, 0) != base;
}

CKWComPtr<IKWData> DraftRecordOf(IKWData* item) {
  return SubTree(SubTree(item, ItemKey::Drafts), ItemKey::originalUIAndTransData);
}

}  // namespace

BOOL CLogic4RichText::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                                           IKWBuffer* body, IKWData*) {
  if (cmd != TrovaryCmd::AddRichMedia && cmd != TrovaryCmd::ModCollection) return FALSE;
  const DWORD lid = context ? context->dwLocalId : 0;
  if (cmd == TrovaryCmd::AddRichMedia) {
    TROVARY_LOG(kLogProgress, u"RichText项添加Server回报,dwLocalId =%u,rspcode = %d", lid, retcode);
    OnAddReply(lid, customData, retcode, body);
  } else {
    TROVARY_LOG(kLogProgress, u"ModifRichText项Server回报,dwLocalId =%u,rspcode = %d", lid, retcode);
    OnModifyReply(lid, customData, retcode, body);
  }
  FreeContext(context);
  return TRUE;
}

void CLogic4RichText::OnAddReply(DWORD dwLocalId, IKWData* customData, int32_t retcode, IKWBuffer* body) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) return;
  CKWCollectDataCenter* store = GetCollectDataCenter();
  const bool edited = EditedMeanwhile(item, customData);
  CKWStringW cid;
  UINT64 collectTime = 0;
  if (LogicSteps::ReadAddAcceptance(body, retcode, kAddRspName, cid, &collectTime)) {
    DropHtmlClone(item);
    if (ItemRecord::HasDrafts(item)) {
      FireUploadFinish(dwLocalId);
      if (edited) {
        if (CKWComPtr<IKWData> original = DraftRecordOf(item)) {
          original->SetString(ItemKey::uuidId, cid);
          original->SetTime64(ItemKey::u64ServerTime, collectTime);
        }
        // Kept in the row too: after a restart the draft must still know its server item.
        store->SetItemData(dwLocalId, item);
        return;
      }
      item->Remove(ItemKey::Drafts);
    }
    store->UpdateItemState(dwLocalId, cid, collectTime, ItemStatus_Synced);
    TROVARY_LOG(kLogProgress, u"保存服务器成功,类型RichText serverID = %s,dwLocalID = %d", cid.c_str(), dwLocalId);
    RefreshItem(dwLocalId, kRefreshStatus);
    RefreshItem(dwLocalId, kRefreshRowPosition);
    static_cast<IKWCollectionLogic*>(this)->DownloadPictures(dwLocalId, kPreviewSize);
    CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_RichText, kReportOk);
    return;
  }

  int result = ResultOf(retcode);
  if (ItemRecord::HasDrafts(item)) {
    FireUploadFinish(dwLocalId);
    if (!edited) item->Remove(ItemKey::Drafts);
  }
  if (retcode == kRetcodeStorageFull) {
    store->UpdateItemState(dwLocalId, CKWStringW(), 0, ItemStatus_StorageFull);
    result = kReportOk;
  } else {
    store->UpdateItemState(dwLocalId, CKWStringW(), 0, ItemStatus_UploadFailed);
  }
  RefreshItem(dwLocalId, kRefreshStatus);
  TROVARY_LOG(kLogProgress, u"保存服务器失败,类型RichText dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空", dwLocalId);
  ReportCollectOpError(kOpAddItem, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW(kErrDesc));
  CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_RichText, result);
}

void CLogic4RichText::OnModifyReply(DWORD dwLocalId, IKWData* customData, int32_t retcode, IKWBuffer* body) {
  FireUploadFinish(dwLocalId);
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  if (!item) return;
  CKWCollectDataCenter* store = GetCollectDataCenter();
  const bool edited = EditedMeanwhile(item, customData);
  int result = ResultOf(retcode);

  if (CKWComPtr<IKWData> modified = AcceptedBody(retcode, body, kModRspName)) {
    const UINT64 modifyTime = modified->GetTime64(ServerKey::modify_time, 0);
    DropHtmlClone(item);
    if (!edited) {
      item->Remove(ItemKey::Drafts);
      store->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_Synced);
    } else {
      if (CKWComPtr<IKWData> original = DraftRecordOf(item)) original->SetTime64(ItemKey::u64ServerTime, modifyTime);
      // The time only: the status stays that of the newer edit.
      store->UpdateItemState(dwLocalId, CKWStringW(), modifyTime, ItemStatus_None);
    }
    RefreshItem(dwLocalId, kRefreshStatus);
    RefreshItem(dwLocalId, kRefreshRowPosition);
    static_cast<IKWCollectionLogic*>(this)->DownloadPictures(dwLocalId, kPreviewSize);
    CKWDataReport::GetInstance()->ReportModifyItemResult(kReportOk);
    return;
  }

  if (retcode == kRetcodeItemGone) {
    item->SetString(ItemKey::uuidId, u"");
    item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    // Before the row is written, so that the row names this client as the note's application.
    item->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
    if (!edited) item->Remove(ItemKey::Drafts);
    store->SetItemData(dwLocalId, item);
    if (!edited) SendAdd(item);
    return;
  }

  if (!edited) {
    store->UpdateItemState(dwLocalId, CKWStringW(), 0, ItemStatus_ChangedSinceUpload);
    if (retcode == kRetcodeStorageFull) {
      store->UpdateItemState(dwLocalId, CKWStringW(), 0, ItemStatus_StorageFull);
      result = kReportOk;
    }
    RefreshItem(dwLocalId, kRefreshStatus);
  }
  ReportCollectOpError(kOpModify, kErrTypeServer, static_cast<DWORD>(retcode), CKWStringW(kErrDesc));
  CKWDataReport::GetInstance()->ReportModifyItemResult(result);
}
