// The group requests: the envelope with the group's code in the head, the bodies the network
// base builds itself, and the three fetches of one item each.
#include "core/base/KWCoreLog.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/ReportResults.h"
#include "core/protocol/ServerPack.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "group/GroupCodes.h"
#include "group/net/GroupCollectionNet.h"
#include "group/net/GroupProfile.h"
#include "group/store/GroupDataCenter.h"

namespace {

// A new wrapper {bodyName: body}, the body handed out in `outBody`.
CKWComPtr<IKWData> NewWrapper(const char* bodyName, CKWComPtr<IKWData>& outBody) {
  // `outBody` is the inner tree of the wrapper, so fields set on it afterwards are part of what
  // gets packed. It is emptied first, which lets the builders test the body alone to learn of a
  // failure.
  CKWComPtr<IKWData> wrapper;
  outBody = nullptr;
  if (FAILED(Util::Data::CreateKWData(&wrapper)) || FAILED(wrapper->GetOrCreateData(bodyName, &outBody)))
    return nullptr;
  return wrapper;
}

// Number and body name come from the same table entry, so they cannot drift apart. Entries of
// commands that groups lack hold a null name and number 0 and must not be asked for here.
const char* BodyName(CollectCommand command) { return GroupCollectProfile().Command(command).bodyName; }
DWORD Cmd(CollectCommand command) { return GroupCollectProfile().Command(command).cmd; }

// PackRequest returns nothing, so success is read from the filled pointer. Callers must therefore
// pass in a null `*outPacket`; a filled one would be left as it is and count as success.
HRESULT Packed(IKWBuffer** outPacket) { return outPacket && *outPacket ? S_OK : E_FAIL; }

// {"cid_list": [cid]} under the command's body name.
CKWComPtr<IKWData> CidListWrapper(CollectCommand command, IKWArray* cids, CKWComPtr<IKWData>& body) {
  CKWComPtr<IKWData> wrapper = NewWrapper(BodyName(command), body);
  // The array goes into the body within this call, while the temporary that OneCid returned to the
  // caller is still alive.
  if (body) body->SetArray("cid_list", cids);
  return wrapper;
}

CKWComPtr<IKWArray> OneCid(const CKWStringW& cid) {
  CKWComPtr<IKWArray> cids;
  if (SUCCEEDED(Util::Data::CreateKWArray(&cids))) cids->AddString(cid.c_str());
  return cids;
}

// A failed lookup and an item without a cid both come back as an empty string, the one thing the
// builders test before they ask the server about an item.
CKWStringW StoredCid(DWORD lid) {
  CKWStringW cid;
  if (FAILED(GetGroupDataCenter()->GetCidByLid(lid, cid))) cid.Empty();
  return cid;
}

}  // namespace

// The profile is complete before this object is and is destroyed after it, being a function-local
// static, so the reference given to the base stays valid.
CGroupCollectionNet::CGroupCollectionNet() : CKWCollectNetBase(GroupCollectProfile()) {}

CGroupCollectionNet::~CGroupCollectionNet() {
  // Tasks still queued for this object find it gone; the request table's teardown then cancels
  // the transfers still running.
  m_weakOwner.Invalidate();
}

// The base packs the wrapper with the group's code as its last argument. The packet is held
// locally and detached to the caller only on kServerPack_Ok, so a failure leaves `*outPacket`
// null.
void CGroupCollectionNet::PackRequest(DWORD cmd, DWORD groupCode, IKWData* wrapper, IKWBuffer** outPacket,
                                      int32_t appid) {
  if (!outPacket || *outPacket || !wrapper) return;
  CKWComPtr<IKWBuffer> packet;
  if (CKWCollectNetBase::PackRequest(cmd, wrapper, &packet, appid, groupCode) == kServerPack_Ok && packet)
    *outPacket = packet.Detach();
}

HRESULT CGroupCollectionNet::BuildSummaryRequest(DWORD groupCode, const CKWStringW& cid, IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> wrapper = CidListWrapper(CollectCommand::Summary, OneCid(cid), body);
  if (!body) return E_FAIL;
  // Only the summary body repeats the group's code; the content, compatible and delete bodies
  // leave it to the head.
  body->SetDWord("group_code", groupCode);
  PackRequest(Cmd(CollectCommand::Summary), groupCode, wrapper, outPacket);
  return Packed(outPacket);
}

HRESULT CGroupCollectionNet::BuildContentRequest(DWORD groupCode, DWORD lid, IKWBuffer** outPacket) {
  const CKWStringW cid = StoredCid(lid);
  // Without a cid nothing can be asked for; FetchDetail turns this E_FAIL into its "not sent"
  // reports.
  if (cid.IsEmpty()) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> wrapper = CidListWrapper(CollectCommand::Content, OneCid(cid), body);
  if (!body) return E_FAIL;
  PackRequest(Cmd(CollectCommand::Content), groupCode, wrapper, outPacket);
  return Packed(outPacket);
}

HRESULT CGroupCollectionNet::BuildCompatibleInfoRequest(DWORD groupCode, DWORD lid, IKWBuffer** outPacket) {
  const CKWStringW cid = StoredCid(lid);
  if (cid.IsEmpty()) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> wrapper = NewWrapper(BodyName(CollectCommand::CompatibleInfo), body);
  if (!body) return E_FAIL;
  // One plain cid stands here, not the cid_list of the content and summary bodies, hence
  // NewWrapper and not CidListWrapper.
  body->SetString("cid", cid.c_str());
  body->SetBool("need_resource_list", true);
  body->SetBool("need_summary", true);
  body->SetDWord("clean_level", 0);
  PackRequest(Cmd(CollectCommand::CompatibleInfo), groupCode, wrapper, outPacket);
  return Packed(outPacket);
}

HRESULT CGroupCollectionNet::BuildDeleteRequest(DWORD groupCode, IKWArray* cids, IKWBuffer** outPacket) {
  // A missing list is refused before anything is built; how many cids a list holds is not looked
  // at here.
  if (!cids) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> wrapper = CidListWrapper(CollectCommand::Delete, cids, body);
  if (!body) return E_FAIL;
  PackRequest(Cmd(CollectCommand::Delete), groupCode, wrapper, outPacket);
  return Packed(outPacket);
}

void CGroupCollectionNet::FetchSummary(const CKWStringW& cid) {
  DWORD groupCode = 0;
  // An item whose group is unknown ends the fetch quietly: no head could be made for it, and
  // nothing is reported.
  if (FAILED(GetGroupDataCenter()->GetGroupIdByCid(cid, &groupCode))) return;
  CKWComPtr<IKWBuffer> packet;
  // The summary needs no context: its reply is handled from the head's group code and the body
  // alone.
  RequestContext none;
  // A build failure skips the send, and both failures run on into the same two reports: the result
  // counter and the operation error.
  if (SUCCEEDED(BuildSummaryRequest(groupCode, cid, &packet)) && SendCommand(packet, none, nullptr)) return;
  Profile().ReportResult(CollectCommand::Summary, kReportNotSent);
  ReportGroupOpError(kOpGroupSummary, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
}

void CGroupCollectionNet::FetchDetail(DWORD lid, IKWLogicCallback* callback) {
  DWORD groupCode = 0;
  if (FAILED(GetGroupDataCenter()->GetGroupIdByLid(lid, &groupCode))) return;
  CKWComPtr<IKWBuffer> packet;
  // The context carries the local id and the callback to the reply, where OnContentReply gets them
  // back; the content body itself is asked for by cid only.
  RequestContext context = NewRequestContext(lid, callback);
  if (SUCCEEDED(BuildContentRequest(groupCode, lid, &packet)) && SendCommand(packet, context, nullptr)) return;
  Profile().ReportResult(CollectCommand::Content, kReportNotSent);
  ReportGroupOpError(kOpGroupContent, kErrTypeNotMade, kOpErrNotSent, CKWStringW());
}

void CGroupCollectionNet::FetchCompatibleInfo(DWORD lid, IKWLogicCallback* callback) {
  DWORD groupCode = 0;
  if (FAILED(GetGroupDataCenter()->GetGroupIdByLid(lid, &groupCode))) return;
  CKWComPtr<IKWBuffer> packet;
  RequestContext context = NewRequestContext(lid, callback);
  // A request that cannot be built or sent ends here without a report, in line with the command
  // table, which gives this command kOpNone.
  if (SUCCEEDED(BuildCompatibleInfoRequest(groupCode, lid, &packet))) SendCommand(packet, context, nullptr);
}
