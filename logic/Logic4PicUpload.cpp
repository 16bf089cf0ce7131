/*
 * Moves the pictures of stored items up and down. On the way up, ReUpload starts the picture
 * upload, OnTransferCallback sends AddGallery once that has succeeded, and the reply is applied
 * with a preview download as its follow-up. On the way down, FetchDetail plans the full pictures
 * and writes them into Content, and the callback later applies the finished files. Between these
 * steps the state lives in the item, found by its local id. An upload that had to wait for the
 * capacity goes on in ContinueUpload.
 */
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/OpErrors.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/reports/OpErrorReport.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4Pic.h"
#include "logic/LogicItemSteps.h"
#include "core/text/FollowableUrl.h"

using namespace logic4pic;

namespace {

// The request and reply bodies of AddGallery.
constexpr char kAddGalleryReqName[] = "AddGalleryCollectionMsgReq_body";
constexpr char kAddGalleryRspName[] = "AddGalleryCollectionMsgRsp_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kGallerySummary[] = "gallery_summary";
constexpr char kPicList[] = "pic_list";
// The failure tree of a picture upload.
constexpr char kErrCode[] = "dwErrCode";

constexpr LogicSteps::AddReplyKind kAddGalleryReply{
    ItemType_Pic,
    kAddGalleryRspName,
    u"gallery",
    true,
    u"保存服务器成功,类型图片serverID = %s,dwLocalID = %d",
    u"保存服务器失败,类型图片dwLocalID = %d,原因pRspMsgBody或pAddPicRspBody 为空"};

using LogicSteps::NewTree;
using LogicSteps::RefreshItem;
using LogicSteps::SetItemStatus;
using LogicSteps::StoredItem;
using LogicSteps::SubArray;
using LogicSteps::SubTree;

// The item's pictures for the server: those of the content, else those of the list (an item
// from the server whose full pictures were never fetched).
CKWComPtr<IKWArray> PicturesToSend(IKWData* item) {
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  // An empty Content list does not win: with 0 pictures there and 2 in Summary, the 2 are sent.
  // Null and not an empty array means nothing to send, and BuildAddGalleryRequest tests only for
  // that.
  if (pics && pics->GetCount() > 0) return pics;
  pics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
  return pics && pics->GetCount() > 0 ? pics : nullptr;
}

// Pending downloads whose address may not be followed are taken off the list.
void DropUnfollowableDownloads(IKWArray* toDown) {
  // Runs from the end so that RemoveAt does not shift entries still to be visited. With three
  // entries the indexes are 2, 1, 0; keeping i one above the index stops the unsigned counter from
  // wrapping below 0.
  for (size_t i = toDown ? toDown->GetCount() : 0; i > 0; --i) {
    CKWComPtr<IKWData> entry;
    // An entry that cannot be read stays on the list, since its address cannot be judged.
    if (FAILED(toDown->GetData(i - 1, &entry)) || !entry) continue;
    if (IsFollowableUrl(entry->GetString(ItemKey::strUrl))) continue;
    TROVARY_LOG(kLogProgress, u"图片下载地址不可访问,已忽略:%s", entry->GetString(ItemKey::strLocalPathToSave).c_str());
    toDown->RemoveAt(i - 1);
  }
}

CKWStringW UrlOf(IKWData* pic) {
  CKWComPtr<IKWData> custom = SubTree(pic, ItemKey::CustomeData);
  // A picture without CustomeData gives an empty string, so FetchDetail can put every picture
  // through the same test.
  return custom ? custom->GetString(ItemKey::strUrl) : CKWStringW();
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
    TROVARY_LOG(kLogProgress, u"图片项封包:图片列表为空,dwLocalID = %d", pItem->GetDWord(ItemKey::dwId, 0));
    return E_FAIL;
  }
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> gallery;
  CKWComPtr<IKWArray> picList;
  // The body holds comm_info, made from the whole item, and gallery_summary with its pic_list.
  // Every part is made before one is attached, so a failure ends before packing.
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
  CKWComPtr<IKWBuffer> packet;
  // A request that could not be built is passed on as a null packet, so SendAddCommand gives the
  // result for this case too.
  if (FAILED(BuildAddGalleryRequest(pItem, &packet))) packet = nullptr;
  return LogicSteps::SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

void CLogic4Pic::UploadPictures(DWORD dwLocalId) {
  // Only starts the transfer. AddGallery must wait until the pictures are uploaded, so it is sent
  // from OnTransferCallback and not from here.
  if (FAILED(UploadItemPictures(dwLocalId, transfer_)))
    TROVARY_LOG(kLogProgress, u"重新上传,保存服务器失败,类型图片,dwLocalID =%d,原因妙传图片失败", dwLocalId);
}

HRESULT CLogic4Pic::ReUpload(DWORD dwLocalId) {
  // The step needs only the local id, which is captured by value. It may therefore run after this
  // call has returned, as long as this object still lives.
  LogicSteps::ReUploadStoredItem(*this, transfer_, dwLocalId,
                                 [this, dwLocalId](IKWData*) { UploadPictures(dwLocalId); });
  return S_OK;
}

void CLogic4Pic::ContinueUpload(DWORD dwLocalId) {
  LogicSteps::ContinueAfterCapacityRead(dwLocalId,
                                        [this, dwLocalId](IKWData*) { UploadPictures(dwLocalId); });
}

BOOL CLogic4Pic::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                      IKWBuffer* body, IKWData*) {
  if (cmd != TrovaryCmd::AddGallery) return FALSE;
  // Taken from the context before FreeContext below; without a context the reply is handled with
  // local id 0.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"保存服务器成功--类型图片,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddGalleryReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

void CLogic4Pic::OnAddGalleryReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  // The preview download is passed as a function, so ApplyAddReply decides whether it runs.
  LogicSteps::ApplyAddReply(kAddGalleryReply, dwLocalId, body, retcode,
                            [this, dwLocalId] { DownloadPictures(dwLocalId, kPreviewSize); });
}

// ---- The full pictures ----

HRESULT CLogic4Pic::FetchDetail(DWORD dwLocalId) {
  CKWComPtr<IKWData> item = StoredItem(dwLocalId);
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
  // Covers a missing item, Summary or list at once. A list can only come from an existing item,
  // which is why item is used below without a test of its own.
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
    // Only the download is limited, not the Content. With four pictures of which one may not be
    // followed, three are planned, while fresh still lists all four.
    if (SUCCEEDED(fresh->GetData(i, &entry)) && entry && IsFollowableUrl(UrlOf(entry))) planned->AddData(entry);
  }
  BuildPicDownloadList(planned, related, toDown, kFullSize);
  DropUnfollowableDownloads(toDown);
  // Must be in place before the download starts, because OnPicturesDownloaded looks for its
  // pictures in Content.PicInfos.
  content->SetArray(ItemKey::PicInfos, fresh);
  item->SetModified(true);
  if (FAILED(CKWCollectLogicBase::DownloadItemPictures(dwLocalId, transfer_, TRUE)))
    TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:图片 dwLocalID = %d,原因发包失败", dwLocalId);
  return S_OK;
}

void CLogic4Pic::OnPicturesDownloaded(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem) {
    TROVARY_LOG(kLogProgress, u"图片项下载完成:参数为空");
    return;
  }
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWData> content;
  if (FAILED(pItem->GetOrCreateData(ItemKey::Content, &content)) || !content) return;
  CKWComPtr<IKWArray> pics = SubArray(content, ItemKey::PicInfos);
  CKWComPtr<IKWArray> paths;
  // The paths of the finished files are added to RelatedFiles only when applying them succeeded.
  if (SUCCEEDED(ApplyDownloadedPics(pics, pFinished, &paths))) LogicSteps::AddRelatedFiles(pItem, paths);
  // Built after the downloads were applied, so the pack is made from the updated records. When no
  // pack can be made, the item keeps the iMsgPack it had.
  CKWComPtr<IKWMsgPack> pack = PackOfPictures(pics, u"图片项下载完成:PackMsgImagePack失败");
  if (pack) content->SetInterface(ItemKey::iMsgPack, pack);
  pItem->SetModified(true);
  RefreshItem(lid, kRefreshContent);
}

// ---- The transfer callback ----

HRESULT CLogic4Pic::OnTransferCallback(int nCode, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  // nCode is not looked at here; ContinueUpload settles whether the upload goes on.
  if (nKind == kCallbackUserInfoFetched) {
    ContinueUpload(pData->GetDWord(ItemKey::dwId, 0));
    return S_OK;
  }
  if (nCode == 0 && nKind == kCallbackUploaded) {
    // The download list is prepared first and filtered second; the other way round, entries added
    // by the preparation would escape the filter. The add is sent only after both.
    PrepareItemPicDownloads(pData);
    DropUnfollowableDownloads(SubArray(pData, ItemKey::ToDownFiles));
    if (!SendAddGallery(pData)) {
      TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:图片,原因发包失败");
      CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Pic, kReportNotSent);
    }
  } else if (nCode == 0 && nKind == kCallbackPicturesDownloaded) {
    OnPicturesDownloaded(pData, SubArray(pData, ItemKey::ToDownFiles));
    CKWDataReport::GetInstance()->ReportGetContentResult(kReportOk);
  } else if (nCode == -1 && nKind == kCallbackUploaded) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    // The item may have been removed while the upload ran. Then there is no status to set, and
    // nothing is reported or refreshed.
    if (StoredItem(lid)) {
      SetItemStatus(lid, ItemStatus_UploadFailed);
      CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Pic, kReportTransferFailure);
      // The general failure is set first and replaced when the error code says that the storage is
      // full, so the more exact status is the one that stays. One refresh serves both.
      if (pData->GetDWord(kErrCode, 0) == kOpErrStorageFull) SetItemStatus(lid, ItemStatus_StorageFull);
      RefreshItem(lid, kRefreshStatus);
    }
  } else if (nCode == -1 && nKind == kCallbackPicturesDownloaded) {
    // A failed download is only reported; the item's status and its Content are left as they are.
    CKWDataReport::GetInstance()->ReportGetContentResult(kReportTransferFailure);
  }
  // Also reached by codes and kinds without a branch, such as an upload with code 1: they change
  // nothing and still get S_OK.
  return S_OK;
}
