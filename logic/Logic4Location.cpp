// Places from the client: building the item, sending it, its reply, the callback.
#include "logic/Logic4Location.h"

#include "client/basalt/KWFileSystem.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/LogicItemSteps.h"
#include "logic/LogicSourceInfo.h"

using namespace LogicSteps;

namespace {

constexpr char kAddReqName[] = "AddLocationCollectionMsgReq_body";
constexpr char kAddRspName[] = "AddLocationCollectionMsgRsp_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kSummary[] = "summary";
constexpr char kLatitude[] = "latitude";
constexpr char kLongitude[] = "longitude";
constexpr char kName[] = "name";
constexpr char kAddress[] = "address";

// The store's Image folder.
constexpr DWORD kStoreImageKind = 2;

// OnAddReply hands this entry to ApplyAddReply, so the shared reply code knows the item type, the
// reply body and the log texts of a place. The success text takes the server id as a string and
// then the local id, the failure text only the local id; the placeholders must keep that order and
// type.
constexpr AddReplyKind kAddLocationReply{
    ItemType_Location,
    kAddRspName,
    u"location",
    true,
    u"保存到服务器成功--地理位置,serverId = %s,localID = %d",
    u"保存到服务器失败--地理位置,localID = %d,pRspMsgBody或者AddLocationCollectionMsgRsp_body 为空"};

}  // namespace

// Only creates the delegate. OnServerCallback is bound to it in ConnectOwnHandlers, so that call
// must come before a result can reach this object.
CLogic4Location::CLogic4Location() { CreateSafeDelegate1x3(callback_, this); }

CLogic4Location::~CLogic4Location() { ReleaseSafeDelegate(callback_); }

void CLogic4Location::ConnectOwnHandlers() { ConnectSafeHandler(callback_, &CLogic4Location::OnServerCallback); }

void CLogic4Location::DisconnectOwnHandlers() { DisconnectSafeHandler(callback_); }

// ---- Items from the client ----

HRESULT CLogic4Location::CollectFromClient(IKWData* pClientData, IKWCallback*) {
  CKWComPtr<IKWData> item;
  // A place that cannot be turned into an item ends here with S_OK: nothing is stored, no one is
  // notified, and the caller cannot tell it from success.
  if (FAILED(HandData(pClientData, &item)) || !item) return S_OK;
  if (SUCCEEDED(GetCollectDataCenter()->AddItemToDc(ItemType_Location, item, TRUE)))
    TROVARY_LOG(kLogProgress, u"Client 收藏成功--类型地理,dwLocalID = %d", item->GetDWord(ItemKey::dwId, 0));
  // Read after AddItemToDc, the point from which the item's dwId is used as its local id. The
  // notification, the capacity read and the failure log below all go by it.
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  NotifyItemAdded(ItemType_Location, lid, item);
  // Without free capacity the item is kept but not sent. The capacity is read with callback_ as
  // receiver, and OnServerCallback then resumes the add by local id through SendWhenCapacityFree.
  if (!HasFreeCapacity()) {
    FetchCapacityFor(*this, callback_, lid);
    return S_OK;
  }
  // A failed send is reported and logged here, yet the result stays S_OK, because the place was
  // collected locally whatever becomes of the upload.
  if (!SendAddRequest(item)) {
    CKWDataReport::GetInstance()->ReportAddItemResult(ItemType_Location, kReportNotSent);
    TROVARY_LOG(kLogProgress, u"保存到服务器失败--类型:地理位置,原因发包失败,dwLocalID = %u", lid);
  }
  return S_OK;
}

HRESULT CLogic4Location::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  return FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
}

HRESULT CLogic4Location::HandData(IKWData* pClientData, IKWData** ppItem) {
  // The out pointer is cleared before the other checks, so a later failure leaves the caller with
  // null and not with an old value.
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pClientData) {
    TROVARY_LOG(kLogProgress, u"地理项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // The result is not looked at; a null item is caught below together with a missing Content.
  FillSourceInfo(ItemType_Location, pClientData, &item);
  CKWComPtr<IKWData> clientContent = SubTree(pClientData, ItemKey::Content);
  if (!item || !clientContent) return E_FAIL;

  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> summary;
  // The work is done on a clone because strImage is overwritten further down; the client's own
  // tree keeps its original picture path.
  if (FAILED(clientContent->Clone(&content)) || !content || FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) ||
      !summary)
    return E_OUTOFMEMORY;
  // Name and address stay in Content and are doubled into Summary as title and abstract.
  // DecodeServerHead fills the same pairs, so both kinds of item read alike.
  summary->SetString(ItemKey::strTitle, content->GetString(ItemKey::strPathAbs));
  summary->SetString(ItemKey::strAbstract, content->GetString(ItemKey::strPathDetail));
  summary->SetString(ItemKey::strPublisher, Publisher());

  // The chat's picture of the place is shown until the map replaces it in the same file. Without
  // one the map still needs a home in the store, or it would never be fetched.
  const CKWStringW image = content->GetString(ItemKey::strImage);
  CKWStringW picture;
  // An empty image skips the copy altogether. On success AddFileIntoDc leaves the stored path in
  // picture; an empty image and a failed copy both end in the branch that makes a new path.
  if (image.IsEmpty() ||
      FAILED(GetCollectDataCenter()->AddFileIntoDc(kStoreImageKind, FS::ConvertToPureFile(image), picture))) {
    picture = NewMapPicturePath();
    TROVARY_LOG(kLogProgress, u"CLogic4Location::HandData!no picture copied, the map goes to [%s]", picture.c_str());
  }
  // The same path goes into strImage, RelatedFiles and the map's strLocalPathToSave. If one of
  // them differed, the item would refer to a file that the download does not fill.
  content->SetString(ItemKey::strImage, picture);

  CKWComPtr<IKWArray> related = PathArray(picture);
  CKWComPtr<IKWArray> toDownFiles;
  // Missing coordinates count as 0.0, so the map address is then made for latitude 0 and longitude
  // 0. Without an address template the list is empty but the call succeeds, and the item is still
  // built.
  if (!related || FAILED(MapDownloadList(content->GetDouble(ItemKey::ddLatitude, 0.0),
                                         content->GetDouble(ItemKey::ddLongitude, 0.0), picture, &toDownFiles)))
    return E_OUTOFMEMORY;
  item->SetArray(ItemKey::ToDownFiles, toDownFiles);
  item->SetArray(ItemKey::RelatedFiles, related);
  item->SetData(ItemKey::Content, content);
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Uploading ----

HRESULT CLogic4Location::BuildAddBody(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  if (!pItem) {
    TROVARY_LOG(kLogProgress, u"地理位置项封包错误,传入参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> content = SubTree(pItem, ItemKey::Content);
  if (!content) return E_FAIL;
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> summary;
  // The request holds one body with two parts: comm_info, made from the whole item, and summary,
  // made from its Content. All parts must exist before anything is filled in.
  if (!request || FAILED(request->GetOrCreateData(kAddReqName, &body)) || !body ||
      FAILED(ItemDataToCommInfo(pItem, &commInfo)) || !commInfo || FAILED(body->GetOrCreateData(kSummary, &summary)) ||
      !summary)
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);
  // Fields are sent only when Content has them. A missing latitude is left out of the request;
  // sent as 0.0 it would look like a real position on the equator.
  if (content->HasField(ItemKey::ddLatitude)) summary->SetDouble(kLatitude, content->GetDouble(ItemKey::ddLatitude));
  if (content->HasField(ItemKey::ddLongitude))
    summary->SetDouble(kLongitude, content->GetDouble(ItemKey::ddLongitude));
  if (content->HasField(ItemKey::strPathAbs)) summary->SetString(kName, content->GetString(ItemKey::strPathAbs));
  if (content->HasField(ItemKey::strPathDetail))
    summary->SetString(kAddress, content->GetString(ItemKey::strPathDetail));
  // Success needs both the pack code and a packet. Everything else becomes E_FAIL, which
  // SendAddRequest turns into a null packet.
  return PackRequest(TrovaryCmd::AddLocation, request, ppPacket, kTrovaryAppId) == kServerPack_Ok && *ppPacket
             ? S_OK
             : E_FAIL;
}

BOOL CLogic4Location::SendAddRequest(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A request that could not be built still goes to SendAddCommand, as a null packet, so build
  // failures and send failures take one path and give one result.
  if (FAILED(BuildAddBody(pItem, &packet))) packet = nullptr;
  return SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

HRESULT CLogic4Location::ReUpload(DWORD dwLocalId) {
  // The send is passed as a function, so the shared step decides whether and when it runs. Its
  // outcome does not reach the caller, who gets S_OK either way.
  ReUploadStoredItem(*this, callback_, dwLocalId, [this](IKWData* item) { SendAddRequest(item); });
  return S_OK;
}

void CLogic4Location::SendWhenCapacityFree(DWORD dwLocalId) {
  // Only the local id survives the wait for the capacity, so the shared step supplies the item
  // again before the add is sent.
  ContinueAfterCapacityRead(dwLocalId, [this](IKWData* item) { SendAddRequest(item); });
}

// ---- Replies and callbacks ----

BOOL CLogic4Location::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                           IKWBuffer* body, IKWData*) {
  if (cmd != TrovaryCmd::AddLocation) return FALSE;
  // A reply without context is still handled, with 0 as its local id.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"保存到服务器,服务器回报--类型:地理位置,dwLocalId =%u,rspcode = %d", lid, retcode);
  OnAddReply(lid, body, retcode);
  // Freed last, after the local id was read from it. A reply to another command leaves above with
  // FALSE and its context untouched.
  FreeContext(context);
  return TRUE;
}

void CLogic4Location::OnAddReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  // Passes no follow-up step, where CLogic4Pic::OnAddGalleryReply passes one that downloads the
  // previews.
  ApplyAddReply(kAddLocationReply, dwLocalId, body, retcode);
}

void CLogic4Location::OnMapPictureSaved(IKWData* pItem, IKWArray* pToDownFiles) {
  CKWComPtr<IKWData> first;
  // Only the first entry counts, as MapDownloadList makes at most one. An empty list is the normal
  // case without an address template, and the item then keeps the picture it has.
  if (!pItem || !pToDownFiles || pToDownFiles->GetCount() == 0 || FAILED(pToDownFiles->GetData(0, &first)) || !first)
    return;
  const CKWStringW picture = first->GetString(ItemKey::strLocalPathToSave);
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWArray> related = PathArray(picture);
  // The path is tested before GetOrCreateData runs, so an empty path does not leave a new, empty
  // Content in the item.
  if (picture.IsEmpty() || !related || FAILED(pItem->GetOrCreateData(ItemKey::Content, &content)) || !content)
    return;
  content->SetString(ItemKey::strImage, picture);
  // The array is replaced, not extended: afterwards the map is the only file listed there.
  pItem->SetArray(ItemKey::RelatedFiles, related);
  RefreshItem(pItem->GetDWord(ItemKey::dwId, 0), kRefreshContent);
}

HRESULT CLogic4Location::OnServerCallback(int nResult, int nKind, IKWData* pData) {
  if (!pData) return E_FAIL;
  // nResult is not looked at for the user information; whether the add may go out is left to
  // SendWhenCapacityFree. Pictures, in contrast, are applied only with result 0.
  if (nKind == kCallbackUserInfoFetched) {
    SendWhenCapacityFree(pData->GetDWord(ItemKey::dwId, 0));
  } else if (nKind == kCallbackPicturesDownloaded && nResult == 0) {
    CKWComPtr<IKWArray> files;
    // A list that cannot be read becomes null, which OnMapPictureSaved takes as nothing to do.
    if (FAILED(pData->GetArray(ItemKey::ToDownFiles, &files))) files = nullptr;
    OnMapPictureSaved(pData, files);
  }
  return S_OK;
}

HRESULT CLogic4Location::DecodeServerContent(IKWData*, IKWData** ppOut, IKWData*) {
  // The caller gets S_OK together with a null tree, so the pointer has to be tested and not only
  // the result.
  if (ppOut) *ppOut = nullptr;
  return S_OK;
}

HRESULT CLogic4Location::FetchDetail(DWORD) { return S_OK; }
