/*
 * Collects links from the client, stores them and uploads them in asynchronous stages tied
 * together by the local id. CollectFromClient has HandData build the item, puts it into the data
 * center and starts the picture upload, or first asks for the capacity when none is known to be
 * free. Both answers come back through transfer_ to OnTransferStep, which resumes the upload or
 * sends AddLink once the pictures are up. The server's reply then enters at OnCollectionCmdReply
 * and ends in OnAddLinkReply. Calls that an outer object may override go through Self().
 */
#include "logic/Logic4Link.h"

#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "core/text/UrlUtils.h"
#include "core/parts/LinkItemParts.h"
#include "logic/LogicItemSteps.h"
#include "logic/LogicSourceInfo.h"

using namespace LinkKeys;

namespace {

using LogicSteps::NewTree;
using LogicSteps::RefreshItem;
using LogicSteps::SetItemStatus;
using LogicSteps::StoredItem;
using LogicSteps::SubTree;

// The request and reply bodies of AddLink.
constexpr char kAddLinkReqName[] = "AddLinkCollectionMsgReq_body";
constexpr char kAddLinkRspName[] = "AddLinkCollectionMsgRsp_body";
// Not a key of the AddLink bodies: OnTransferStep reads the error code of a failed picture upload
// under it.
constexpr char kErrCode[] = "dwErrCode";

constexpr LogicSteps::AddReplyKind kAddLinkReply{
    ItemType_Link,
    kAddLinkRspName,
    u"link",
    true,
    u"保存服务器成功,类型Link serverID = %s,dwLocalID = %d",
    u"保存服务器失败,类型Link dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空"};

using LogicSteps::NewArray;

void ReportAddResult(int result) { CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Link, result); }

}  // namespace

// Both delegates can report finished picture downloads. The one handed to a download decides
// whether OnPicturesDownloaded or OnPreviewPicturesDownloaded applies the result, so they are not
// interchangeable.
CLogic4Link::CLogic4Link() {
  CreateSafeDelegate1x3(transfer_, this);
  CreateSafeDelegate1x3(preview_, this);
}

CLogic4Link::~CLogic4Link() {
  ReleaseSafeDelegate(preview_);
  ReleaseSafeDelegate(transfer_);
}

void CLogic4Link::ConnectOwnHandlers() {
  ConnectSafeHandler(transfer_, &CLogic4Link::OnTransferStep);
  ConnectSafeHandler(preview_, &CLogic4Link::OnPreviewStep);
}

void CLogic4Link::DisconnectOwnHandlers() {
  DisconnectSafeHandler(transfer_);
  DisconnectSafeHandler(preview_);
}

// Falls back to this object's own interface when there is no outer object or it does not offer
// IKWCollectionLogic. Calling the methods directly would bypass the outer object's overrides.
CKWComPtr<IKWCollectionLogic> CLogic4Link::Self() {
  CKWComPtr<IUnknown> outer;
  if (SUCCEEDED(GetOuter(&outer)) && outer)
    if (CKWComPtr<IKWCollectionLogic> logic = outer.As<IKWCollectionLogic>()) return logic;
  return CKWComPtr<IKWCollectionLogic>(static_cast<IKWCollectionLogic*>(this));
}

// ---- Items from the client and from chat data ----

HRESULT CLogic4Link::CollectFromClient(IKWData* pClientData, IKWCallback*) {
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWCollectionLogic> self = Self();
  if (!self || FAILED(self->HandData(pClientData, &item))) return S_OK;
  if (FAILED(GetCollectDataCenter()->AddItemToDc(ItemType_Link, item, TRUE))) {
    // Without a local id there is nothing to upload or to show.
    TROVARY_LOG(kLogProgress, u"Client 收藏失败--类型Link,原因添加进DC失败");
    return S_OK;
  }
  // The id can be read only after the data center has taken the item, and the upload, the capacity
  // request and the announcement all need it.
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  TROVARY_LOG(kLogProgress, u"Client 收藏成功--类型Link,dwLocalID = %d", lid);
  if (LogicSteps::HasFreeCapacity())
    UploadPictures(lid);
  else
    LogicSteps::FetchCapacityFor(*this, transfer_, lid);
  // The item is announced at once in both cases, without waiting for the upload or the capacity
  // answer.
  LogicSteps::NotifyItemAdded(ItemType_Link, lid, item);
  return S_OK;
}

HRESULT CLogic4Link::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  const HRESULT hr = FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
  if (FAILED(hr) || !*ppItem || !pChatData) return hr;
  // Without a chat to name, the link is shown as the author's.
  if ((*ppItem)->GetString(ItemKey::strSrc).IsEmpty()) {
    CKWStringW name;
    GetChatName(name, 1, pChatData->GetDWord(ItemKey::dwAuthorUin, 0));
    (*ppItem)->SetString(ItemKey::strSrc, name);
  }
  return S_OK;
}

// The caller's pointer is cleared first and set only on success, so after a failure it holds null
// and the half-built item is released here.
HRESULT CLogic4Link::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"Link项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWCollectionLogic> self = Self();
  // The result code is not looked at, because the check for a null item below covers a failure.
  if (self) self->FillSourceInfo(ItemType_Link, pChatData, &item);
  CKWComPtr<IKWArray> related = NewArray();
  if (!item || !related) return E_FAIL;
  const int chatType = pChatData->GetInt(ItemKey::nChatType, -1);
  const DWORD chatFrameId = pChatData->GetDWord(ItemKey::dwChatFrameId, 0);

  CKWComPtr<IKWData> clientContent = SubTree(pChatData, ItemKey::Content);
  if (!clientContent) {
    TROVARY_LOG(kLogProgress, u"Link项添加--HandDatd:内容为空");
    // Missing content is no failure: the item goes out with an empty list of related files, and
    // CollectFromClient stores and uploads it like any other.
    item->SetArray(ItemKey::RelatedFiles, related);
    *ppItem = item.Detach();
    return S_OK;
  }
  // The chat type and frame id are captured by value for copying each entry's picture. The related
  // files are hung on the item only after the build has succeeded.
  const HRESULT built = LinkParts::BuildFromClientContent(
      item, clientContent, related, [chatType, chatFrameId](IKWData* entry, IKWData** pic, CKWStringW& stored) {
        return HandEntryPic2UIPicData(chatType, chatFrameId, entry, pic, stored, FALSE);
      });
  if (FAILED(built)) return built;
  item->SetArray(ItemKey::RelatedFiles, related);
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Uploading ----

HRESULT CLogic4Link::BuildAddLinkRequest(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  if (!pItem) return E_FAIL;
  // A link collected without content still goes out, with an empty link summary.
  if (!SubTree(pItem, ItemKey::Content))
    TROVARY_LOG(kLogProgress, u"Link项封包:链接内容为空,dwLocalID = %d", pItem->GetDWord(ItemKey::dwId, 0));
  CKWComPtr<IKWData> request;
  const HRESULT built = LinkParts::NewAddRequest(pItem, kAddLinkReqName, &request);
  if (FAILED(built)) return built;
  // Success needs both the packer's own code and a packet, so an Ok without a buffer still counts
  // as E_FAIL.
  return PackRequest(TrovaryCmd::AddLink, request, ppPacket, kTrovaryAppId) == kServerPack_Ok && *ppPacket
             ? S_OK
             : E_FAIL;
}

BOOL CLogic4Link::SendAddLink(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A failed build does not return here. The null packet goes on to SendAddCommand, so that a
  // request that could not be built ends the same way as one that could not be sent.
  if (FAILED(BuildAddLinkRequest(pItem, &packet))) packet = nullptr;
  return LogicSteps::SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

void CLogic4Link::UploadPictures(DWORD dwLocalId) {
  if (FAILED(UploadItemPictures(dwLocalId, transfer_)))
    TROVARY_LOG(kLogProgress, u"重新上传,保存服务器失败,类型Link,dwLocalID =%d,原因妙传图片失败", dwLocalId);
}

// Only the local id is kept for the upload step; the item handed to the closure is ignored, and
// UploadPictures works from the id.
HRESULT CLogic4Link::ReUpload(DWORD dwLocalId) {
  LogicSteps::ReUploadStoredItem(*this, transfer_, dwLocalId,
                                 [this, dwLocalId](IKWData*) { UploadPictures(dwLocalId); });
  return S_OK;
}

void CLogic4Link::ContinueUpload(DWORD dwLocalId) {
  LogicSteps::ContinueAfterCapacityRead(dwLocalId,
                                        [this, dwLocalId](IKWData*) { UploadPictures(dwLocalId); });
}

// Without a context the reply is still taken, with local id 0. The context is freed last, and only
// for AddLink, since for other commands it still belongs to whoever handles them.
BOOL CLogic4Link::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                       IKWBuffer* body, IKWData*) {
  if (cmd != TrovaryCmd::AddLink) return FALSE;
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"保存到服务器,服务器回报成功--类型:Link,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddLinkReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

// The closure fetches the cover in size 140. Going through Self() reaches an outer override of
// DownloadPictures first.
void CLogic4Link::OnAddLinkReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  LogicSteps::ApplyAddReply(kAddLinkReply, dwLocalId, body, retcode, [this, dwLocalId] {
    if (CKWComPtr<IKWCollectionLogic> self = Self()) self->DownloadPictures(dwLocalId, kPreviewSize);
  });
}

// ---- The transfer callback ----

HRESULT CLogic4Link::OnTransferStep(int nResult, int nStep, IKWData* pData) {
  if (!pData) return E_FAIL;
  const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
  // Tested before nResult, so a held upload is taken up again even when the user information
  // request failed; ContinueUpload then decides by the capacity.
  if (nStep == kCallbackUserInfoFetched) {
    ContinueUpload(lid);
    return S_OK;
  }
  // From here on only results 0 and -1 count. A result of 5, for example, matches no branch and
  // returns S_OK with nothing changed.
  if (nResult == 0 && nStep == kCallbackUploaded) {
    // An item deleted while its pictures went up is not sent any more.
    if (!StoredItem(lid)) {
      TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:Link,原因本地已删除,dwLocalID = %d", lid);
      return S_OK;
    }
    PrepareItemPicDownloads(pData);
    if (!SendAddLink(pData)) {
      TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:Link,原因发包失败");
      ReportAddResult(kReportNotSent);
    }
  } else if (nResult == 0 && nStep == kCallbackPicturesDownloaded) {
    // If the data has no download list, this stays null and OnPicturesDownloaded only logs,
    // without refreshing the item.
    CKWComPtr<IKWArray> finished;
    pData->GetArray(ItemKey::ToDownFiles, &finished);
    OnPicturesDownloaded(pData, finished);
    CKWDataReport::GetInstance()->ReportGetContentResult(kReportOk);
  } else if (nResult == -1 && nStep == kCallbackUploaded) {
    if (StoredItem(lid)) {
      SetItemStatus(lid, ItemStatus_UploadFailed);
      ReportAddResult(kReportTransferFailure);
      // A full store overwrites the general failure status set just before, and the refresh comes
      // after both, so the view shows the final one. A missing error code reads as 0.
      if (pData->GetDWord(kErrCode, 0) == kOpErrStorageFull) SetItemStatus(lid, ItemStatus_StorageFull);
      RefreshItem(lid, kRefreshStatus);
    }
  } else if (nResult == -1 && nStep == kCallbackPicturesDownloaded) {
    // A failed download is only reported; the item keeps its status and is not refreshed.
    CKWDataReport::GetInstance()->ReportGetContentResult(kReportTransferFailure);
  }
  return S_OK;
}
