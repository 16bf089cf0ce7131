/*
 * Builds and sends the two upload requests of a rich-text note: one adds it as new, the other
 * modifies the note the server already has. Each send packs the item, attaches a context with the
 * local id and custom data with the local time, and hands the packet to SendCommand. The reply
 * handlers use that id to find the note and that time to see whether it was edited while the
 * request was out.
 */
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/RefreshKinds.h"
#include "core/server/CollectLogicBase.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4RichText.h"

using namespace logic4richtext;

namespace {

// The request bodies and the server's rich-media fields.
constexpr char kAddReqName[] = "AddRichMediaCollectionMsgReq_body";
constexpr char kModReqName[] = "ModCollectionMsgReq_body";
constexpr char kCollection[] = "collection";
constexpr char kContent[] = "content";

CKWComPtr<IKWData> CustomDataOf(IKWData* item) {
  CKWComPtr<IKWData> custom = NewTree();
  if (!custom) return nullptr;
  custom->SetBool(kHasDraft, ItemRecord::HasDrafts(item));
  // The reply compares this with the note's local time at that moment. If 100 is sent and the note
  // stands at 120 when the reply comes, it was edited meanwhile and its draft is kept.
  custom->SetTime64(RequestKey::uBaseLocalTime, item->GetTime64(ItemKey::u64LocalTime, 0));
  return custom;
}

// A note without an application id counts as this client's own.
DWORD AppIdOf(IKWData* item) { return item->GetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId); }

}  // namespace

HRESULT CLogic4RichText::BuildRichMediaBody(IKWData* pItem, IKWData** ppSummary, IKWData** ppContent) {
  return RichTextParts::BuildRichMediaBody(pItem, ppSummary, ppContent);
}

HRESULT CLogic4RichText::PackAddRichMediaReq(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> request;
  if (FAILED(RichTextParts::BuildAddRichMediaRequest(pItem, kAddReqName, &request))) return E_FAIL;
  const int32_t appid = static_cast<int32_t>(AppIdOf(pItem));
  // Success needs both an accepted pack and a packet, so callers get S_OK only together with a
  // buffer to send.
  return PackRequest(TrovaryCmd::AddRichMedia, request, ppPacket, appid) == kServerPack_Ok && *ppPacket ? S_OK : E_FAIL;
}

HRESULT CLogic4RichText::PackModCollectionReq(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  *ppPacket = nullptr;
  if (!pItem) return E_FAIL;
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> key;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  // `body` is created inside `request`, so what is set on it later is part of the packet. `key` is
  // a separate tree that names the server's item and has to be attached below.
  if (!request || FAILED(request->GetOrCreateData(kModReqName, &body)) || !body ||
      FAILED(ItemDataToCollectionKey(pItem, &key)) || !key || FAILED(BuildRichMediaBody(pItem, &summary, &content)))
    return E_FAIL;
  CKWComPtr<IKWData> keySummary;
  CKWComPtr<IKWData> general;
  if (FAILED(key->GetOrCreateData(kSummary, &keySummary)) || !keySummary ||
      FAILED(body->GetOrCreateData(kContent, &general)) || !general)
    return E_OUTOFMEMORY;
  // The two halves go to different places: the summary under the key's own summary, the content
  // under the body's general content. The key joins the body once its summary is in place.
  keySummary->SetData(kRichMediaSummary, summary);
  general->SetData(kRichMediaContent, content);
  body->SetData(kCollection, key);
  const int32_t appid = static_cast<int32_t>(AppIdOf(pItem));
  return PackRequest(TrovaryCmd::ModCollection, request, ppPacket, appid) == kServerPack_Ok && *ppPacket ? S_OK
                                                                                                         : E_FAIL;
}

// TRUE means the request is on its way, not that the server took the note; OnAddReply settles
// that. Unlike SendModify, a failure here sets no item status itself.
BOOL CLogic4RichText::SendAdd(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  CKWComPtr<IKWBuffer> packet;
  if (FAILED(PackAddRichMediaReq(pItem, &packet)) || !packet) {
    TROVARY_LOG(kLogProgress, u"RichText项添加封包失败,dwLocalId = %u", lid);
    // No request went out, so no reply will end this upload; it is ended here with the local time
    // of the version that failed to pack.
    UploadFinish(lid, pItem->GetTime64(ItemKey::u64LocalTime, 0));
    return FALSE;
  }
  RequestContext context = NewRequestContext(lid);
  // A send that fails ends the upload itself; the context goes with this scope.
  if (SendCommand(packet, context, CustomDataOf(pItem))) return TRUE;
  TROVARY_LOG(kLogProgress, u"RichText项添加发包失败,dwLocalId = %u", lid);
  return FALSE;
}

BOOL CLogic4RichText::SendModify(IKWData* pItem) {
  if (!pItem) return FALSE;
  const DWORD lid = pItem->GetDWord(ItemKey::dwId, 0);
  // A picture without a guid cannot be named to the server yet, so nothing is packed. The note is
  // marked as changed since its upload, which keeps the edit visible as not yet sent.
  if (!AllPicsHaveGuid(SubArray(SubTree(pItem, ItemKey::Content), ItemKey::PicInfos))) {
    SetItemStatus(lid, ItemStatus_ChangedSinceUpload);
    RefreshItem(lid, kRefreshStatus);
    return FALSE;
  }
  CKWComPtr<IKWBuffer> packet;
  if (SUCCEEDED(PackModCollectionReq(pItem, &packet)) && packet) {
    RequestContext context = NewRequestContext(lid);
    if (SendCommand(packet, context, CustomDataOf(pItem))) return TRUE;
    TROVARY_LOG(kLogProgress, u"ModifRichText项发包失败,dwLocalId = %u", lid);
  } else {
    // As a send that fails: whoever waits for the upload hears of its end.
    TROVARY_LOG(kLogProgress, u"ModifRichText项封包失败,dwLocalId = %u", lid);
    UploadFinish(lid, pItem->GetTime64(ItemKey::u64LocalTime, 0));
  }
  // Reached by a failed pack and a failed send alike. The server still has the older version, so
  // the note goes back to changed since upload, the same status OnModifyReply gives an unedited
  // note after a refusal.
  SetItemStatus(lid, ItemStatus_ChangedSinceUpload);
  RefreshItem(lid, kRefreshStatus);
  return FALSE;
}
