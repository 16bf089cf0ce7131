#include "core/DataReport.h"
#include "core/ItemHelpers.h"
#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "core/KWCoreLog.h"
#include "core/KWCoreServices.h"
#include "core/OpErrorReport.h"
#include "core/ServerRecordMap.h"
#include "logic/Logic4Pic.h"
#include "logic/LogicShared.h"
#include "module/public/ITrovaryMgr.h"

using namespace logic4pic;

namespace {

// The request and reply bodies of AddGallery.
constexpr char kAddGalleryReqName[] = "AddGalleryCollectionMsgReq_body";
constexpr char kAddGalleryRspName[] = "AddGalleryCollectionMsgRsp_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kGallerySummary[] = "gallery_summary";
constexpr char kPicList[] = "pic_list";
constexpr char kCollectTime[] = "collect_time";
// The failure tree of a picture upload.
constexpr char kErrCode[] = "dwErrCode";

// Transfer kinds of the callback.
constexpr int kKindPicturesUploaded = 1;
constexpr int kKindPicturesDownloaded = 2;
constexpr int kKindUserInfo = 6;
// RefreshItem kinds.
constexpr DWORD kRefreshStatus = 1;
constexpr DWORD kRefreshContent = 3;
constexpr DWORD kRefreshAccepted = 5;
// AddGallery refused, or the picture upload stopped, because the server storage is full.
constexpr int32_t kRetcodeStorageFull = 215021;
constexpr DWORD kOpAddItem = 1;
constexpr DWORD kErrServer = 0;
// Usage-report results.
constexpr int kResultOk = 0;
constexpr int kResultServer = 1;
constexpr int kResultOther = 2;
constexpr int kResultNotSent = 3;

void SetStatus(DWORD lid, DWORD status) { GetCollectDataCenter()->UpdateItemState(lid, CKWStringW(), 0, status); }

// Without an answer from the manager the capacity counts as used up, so that it is read again.
BOOL HasFreeCapacity() {
  BOOL hasFree = FALSE;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->HasFreeCapacity(&hasFree);
  return hasFree;
}

// The item's pictures for the server: those of the content, else those of the list (an item
// from the server whose full pictures were never fetched).
CKWComPtr<IKWArray> PicturesToSend(IKWData* item) {
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  if (pics && pics->GetCount() > 0) return pics;
  pics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
  return pics && pics->GetCount() > 0 ? pics : nullptr;
}

// Pending downloads whose address may not be followed are taken off the list.
void DropUnfollowableDownloads(IKWArray* toDown) {
  for (size_t i = toDown ? toDown->GetCount() : 0; i > 0; --i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(toDown->GetData(i - 1, &entry)) || !entry) continue;
    if (IsFollowableUrl(entry->GetString(ItemKey::strUrl))) continue;
    TROVARY_LOG(2, u"图片下载地址不可访问,已忽略:%s", entry->GetString(ItemKey::strLocalPathToSave).c_str());
    toDown->RemoveAt(i - 1);
  }
}

CKWStringW UrlOf(IKWData* pic) {
  CKWComPtr<IKWData> custom = SubTree(pic, ItemKey::CustomeData);
  return custom ? custom->GetString(ItemKey::strUrl) : CKWStringW();
}

// Appends the paths that the array does not hold yet.
void AppendNewPaths(IKWArray* related, IKWArray* paths) {
  for (size_t i = 0, n = related && paths ? paths->GetCount() : 0; i < n; ++i) {
    const CKWStringW path = paths->GetString(i);
    bool known = path.IsEmpty();
    for (size_t k = 0, kn = related->GetCount(); k < kn && !known; ++k) known = related->GetString(k) == path;
    if (!known) related->AddString(path);
  }
}

}  // namespace

// ---- Uploading ----

HRESULT CLogic4Pic::BuildAddGalleryRequest(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  // A gallery without pictures would be an empty item on the server.
  CKWComPtr<IKWArray> pics = PicturesToSend(pItem);
  if (!pics) {
    TROVARY_LOG(2, u"图片项封包:图片列表为空,dwLocalID = %d", pItem->GetDWord(ItemKey::dwId, 0));
    return E_FAIL;
  }
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> gallery;
  CKWComPtr<IKWArray> picList;
  if (!request || FAILED(request->GetOrCreateData(kAddGalleryReqName, &body)) || !body ||
      FAILED(ItemDataToCommInfo(pItem, &commInfo)) || !commInfo ||
      FAILED(body->GetOrCreateData(kGallerySummary, &gallery)) || !gallery ||
      FAILED(PicInfosToServerPicList(pics, &picList)) || !picList)
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);
  gallery->SetArray(kPicList, picList);
  return PackRequest(TrovaryCmd::AddGallery, request, ppPacket, kTrovaryAppId) == kServerPack_Ok && *ppPacket
             ? S_OK
             : E_FAIL;
}

BOOL CLogic4Pic::SendAddGallery(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWBuffer> packet;
  PendingRequest* context = new PendingRequest();
  context->dwLocalId = lid;
  if (SUCCEEDED(BuildAddGalleryRequest(pItem, &packet)) && SendCommand(packet, context, nullptr)) return TRUE;
  FreeContext(context);
  SetStatus(lid, ItemStatus_UploadFailed);
  RefreshItem(lid, kRefreshStatus);
  return FALSE;
}

HRESULT CLogic4Pic::ReUpload(DWORD dwLocalId) {
  if (!StoredItem(dwLocalId)) return S_OK;
  SetStatus(dwLocalId, ItemStatus_Uploading);
  RefreshItem(dwLocalId, kRefreshStatus);
  if (!HasFreeCapacity()) {
    // The stored capacity may be old: read it again before the item is given up as too big.
    CKWComPtr<IKWData> custom = NewTree();
    if (custom) custom->SetDWord(ItemKey::dwId, dwLocalId);
    CKWCollectLogicBase::FetchUserInfo(transfer_, custom);
    return S_OK;
  }
  if (FAILED(UploadItemPictures(dwLocalId, transfer_)))
    TROVARY_LOG(2, u"重新上传,保存服务器失败,类型图片,dwLocalID =%d,原因妙传图片失败", dwLocalId);
  return S_OK;
}

void CLogic4Pic::ContinueUpload(DWORD dwLocalId) {
  if (!HasFreeCapacity()) {
    SetStatus(dwLocalId, ItemStatus_StorageFull);
    RefreshItem(dwLocalId, kRefreshStatus);
    return;
  }
  if (FAILED(UploadItemPictures(dwLocalId, transfer_)))
    TROVARY_LOG(2, u"重新上传,保存服务器失败,类型图片,dwLocalID =%d,原因妙传图片失败", dwLocalId);
}

BOOL CLogic4Pic::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                      IKWBuffer* body, IKWData*) {
  if (cmd != TrovaryCmd::AddGallery) return FALSE;
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(2, u"保存服务器成功--类型图片,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddGalleryReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

void CLogic4Pic::OnAddGalleryReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  if (!StoredItem(dwLocalId)) return;
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> added;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(kAddGalleryRspName, &added))) added = nullptr;
  const CKWStringW cid = added ? added->GetString(ServerKey::cid) : CKWStringW();

  int result = retcode >= static_cast<int32_t>(kServerFailureCodes) ? kResultServer : kResultOther;
  // An acceptance without server id is no acceptance: the item could never be found again.
  if (retcode == 0 && added && !cid.IsEmpty()) {
    result = kResultOk;
    GetCollectDataCenter()->UpdateItemState(dwLocalId, cid, added->GetTime64(kCollectTime, 0), ItemStatus_Synced);
    RefreshItem(dwLocalId, kRefreshStatus);
    RefreshItem(dwLocalId, kRefreshAccepted);
    TROVARY_LOG(2, u"保存服务器成功,类型图片serverID = %s,dwLocalID = %d", cid.c_str(), dwLocalId);
    DownloadPictures(dwLocalId, kPreviewSize);
  } else {
    ReportCollectOpError(kOpAddItem, kErrServer, static_cast<DWORD>(retcode), CKWStringW(u"gallery"));
    SetStatus(dwLocalId, retcode == kRetcodeStorageFull ? ItemStatus_StorageFull : ItemStatus_UploadFailed);
    RefreshItem(dwLocalId, kRefreshStatus);
    TROVARY_LOG(2, u"保存服务器失败,类型图片dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空", dwLocalId);
  }
  CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Pic, result);
}

// ---- The full pictures ----

HRESULT CLogic4Pic::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
  if (!pics) return S_OK;
  CKWComPtr<IKWArray> fresh;
  CKWComPtr<IKWArray> planned;
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> toDown;
  CKWComPtr<IKWData> content;
  if (FAILED(AssignStorePathsToPics(pics, &fresh)) || !fresh || FAILED(Util::Data::CreateKWArray(&planned)) ||
      FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)) ||
      FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content)
    return S_OK;
  // Only pictures with an address that may be followed are asked for.
  for (size_t i = 0, n = fresh->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry;
    if (SUCCEEDED(fresh->GetData(i, &entry)) && entry && IsFollowableUrl(UrlOf(entry))) planned->AddData(entry);
  }
  BuildPicDownloadList(planned, related, toDown, kFullSize);
  DropUnfollowableDownloads(toDown);
  content->SetArray(ItemKey::PicInfos, fresh);
  item->SetModified(true);
  if (FAILED(CKWCollectLogicBase::DownloadItemPictures(dwLocalId, transfer_, TRUE)))
    TROVARY_LOG(2, u"向服务器获取详情失败--类型:图片 dwLocalID = %d,原因发包失败", dwLocalId);
  return S_OK;
}

void CLogic4Pic::OnPicturesDownloaded(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem) {
    TROVARY_LOG(2, u"图片项下载完成:参数为空");
    return;
  }
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> content;
  if (FAILED(pItem->GetOrCreateData(ItemKey::Content, &content)) || !content) return;
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  CKWComPtr<IKWArray> paths;
  CKWComPtr<IKWArray> related;
  if (SUCCEEDED(ApplyDownloadedPics(pics, pFinished, &paths)) && paths &&
      SUCCEEDED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)))
    AppendNewPaths(related, paths);
  CKWComPtr<IKWMsgPack> pack = PackOfPictures(pics, u"图片项下载完成:PackMsgImagePack失败");
  if (pack) content->SetInterface(ItemKey::iMsgPack, pack);
  pItem->SetModified(true);
  RefreshItem(lid, kRefreshContent);
}

// ---- The transfer callback ----

HRESULT CLogic4Pic::OnTransferCallback(int nCode, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  if (nKind == kKindUserInfo) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    if (StoredItem(lid)) ContinueUpload(lid);
    return S_OK;
  }
  if (nCode == 0 && nKind == kKindPicturesUploaded) {
    PrepareItemPicDownloads(pData);
    DropUnfollowableDownloads(SubArray(pData, ItemKey::ToDownFiles));
    if (!SendAddGallery(pData)) {
      TROVARY_LOG(2, u"保存到服务器失败--类型:图片,原因发包失败");
      CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Pic, kResultNotSent);
    }
  } else if (nCode == 0 && nKind == kKindPicturesDownloaded) {
    OnPicturesDownloaded(pData, SubArray(pData, ItemKey::ToDownFiles));
    CKWDataReport::GetInstance()->ReportGetContentResult(kResultOk);
  } else if (nCode == -1 && nKind == kKindPicturesUploaded) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    if (StoredItem(lid)) {
      SetStatus(lid, ItemStatus_UploadFailed);
      CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Pic, kResultOther);
      if (pData->GetDWord(kErrCode, 0) == kOpErrStorageFull) SetStatus(lid, ItemStatus_StorageFull);
      RefreshItem(lid, kRefreshStatus);
    }
  } else if (nCode == -1 && nKind == kKindPicturesDownloaded) {
    CKWDataReport::GetInstance()->ReportGetContentResult(kResultOther);
  }
  return S_OK;
}
