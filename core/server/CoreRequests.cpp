// The request bodies of the core commands: each builder fills the command's named body and
// frames it with this object's next head.
#include "core/server/CoreRequests.h"

#include "core/server/CollectNetBase.h"
#include "core/protocol/ServerPack.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/protocol/ServerRecordMap.h"

namespace {

// A new request tree holding the command's one empty body, handed out in `outBody`.
CKWComPtr<IKWData> NewRequestBody(const CKWCollectNetBase& net, CollectCommand command,
                                  CKWComPtr<IKWData>& outBody) {
  CKWComPtr<IKWData> request;
  outBody = nullptr;
  const char* bodyName = net.Profile().Command(command).bodyName;
  // The body is created inside the request under the profile's name, so fields set later through
  // outBody land in the tree that gets framed.
  if (FAILED(Util::Data::CreateKWData(&request)) || FAILED(request->GetOrCreateData(bodyName, &outBody)))
    return nullptr;
  return request;
}

CKWComPtr<IKWArray> OneStringArray(const CKWStringW& value) {
  CKWComPtr<IKWArray> array;
  // The result is null when the array cannot be created; an empty value is still added as an
  // element.
  if (SUCCEEDED(Util::Data::CreateKWArray(&array))) array->AddString(value);
  return array;
}

// The store's server id of an item; empty when it has none.
CKWStringW ServerIdOf(DWORD dwLocalId) {
  CKWStringW cid;
  // Clearing on failure makes the empty string the one sign of "no server id" that the builders
  // test.
  if (FAILED(GetCollectDataCenter()->GetCidByLid(dwLocalId, cid))) cid.Empty();
  return cid;
}

// The request is framed only when every step worked; the out packet stays empty otherwise.
HRESULT Frame(CKWCollectNetBase& net, CollectCommand command, IKWData* request, IKWBuffer** outPacket,
              DWORD scope = 0) {
  // Builders that do not touch outPacket themselves rely on this check.
  if (!outPacket) return E_POINTER;
  // A null request is how a failed NewRequestBody arrives here. Builders therefore only skip
  // filling a null body and leave the error to this line.
  if (!request) return E_FAIL;
  const DWORD cmd = net.Profile().Command(command).cmd;
  // Success needs both the packer's OK code and a packet. The number comes from the same profile
  // entry as the body name, so the two always match.
  return net.PackRequest(cmd, request, outPacket, net.Profile().AppId(), scope) == kServerPack_Ok && *outPacket
             ? S_OK
             : E_FAIL;
}

}  // namespace

HRESULT CKWCollectNetBase::BuildGetListRequest(DWORD kind, DWORD order, UINT64 startTime, IKWBuffer** outPacket,
                                                 DWORD scope) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::List, body);
  if (body) {
    // These three filters are fixed at 0; the caller chooses only the start time, the order and
    // the policy.
    body->SetDWord("type", 0);
    body->SetDWord("bid", 0);
    body->SetDWord("category", 0);
    body->SetTime64("start_time", startTime);
    // order and kind are separate fields with different values for descending: a call with kind 1
    // and order 2 sends sync_policy 1 and order_type 2. Swapping the arguments compiles without
    // complaint.
    body->SetDWord("order_type", order);
    // The position stays 0, so startTime is the only means a caller has to move on to the next
    // page of kServerPageSize items.
    body->SetTime64("start_pos", 0);
    body->SetDWord("page_size", kServerPageSize);
    body->SetDWord("sync_policy", kind);
  }
  return Frame(*this, CollectCommand::List, request, outPacket, scope);
}

HRESULT CKWCollectNetBase::BuildGetContentRequest(DWORD dwLocalId, IKWBuffer** outPacket) {
  // Checked before the store lookup, so a missing out pointer gives E_POINTER and not the E_FAIL
  // of an unknown item.
  if (!outPacket) return E_POINTER;
  const CKWStringW cid = ServerIdOf(dwLocalId);
  // An item without a server id has nothing the server could look up, so no request is built.
  if (cid.IsEmpty()) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::Content, body);
  // The command takes a list even for one item, so the single id is wrapped in an array.
  if (body) body->SetArray("cid_list", OneStringArray(cid));
  return Frame(*this, CollectCommand::Content, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildDelCollectionRequest(IKWArray* cids, IKWBuffer** outPacket) {
  // Only a null list is refused; an empty one is framed as it is.
  if (!cids) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::Delete, body);
  if (body) body->SetArray("cid_list", cids);
  return Frame(*this, CollectCommand::Delete, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildPicFastUploadRequest(IKWArray* picInfos, IKWBuffer** outPacket, DWORD scope) {
  CKWComPtr<IKWArray> records;
  // The picture infos are converted to server records before the body is made, and a failed
  // conversion builds nothing. The list is not cut here, so a batch limit such as
  // PicJob::kFastUploadBatch has to be applied by the caller.
  if (!picInfos || FAILED(PicInfosToFastUploadList(picInfos, &records)) || !records) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::FastUpload, body);
  if (body) body->SetArray("pic_info_list", records);
  return Frame(*this, CollectCommand::FastUpload, request, outPacket, scope);
}

HRESULT CKWCollectNetBase::BuildFileFastUploadRequest(IKWData* fileRecord, IKWBuffer** outPacket) {
  CKWComPtr<IKWArray> records;
  // Unlike the picture infos, the file record goes in unconverted, so the caller must supply it in
  // the server's form.
  if (!fileRecord || FAILED(Util::Data::CreateKWArray(&records)) || FAILED(records->AddData(fileRecord)))
    return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::FastUpload, body);
  // Files and pictures share the FastUpload command and its body; only the field, file_info_list
  // or pic_info_list, tells them apart.
  if (body) body->SetArray("file_info_list", records);
  return Frame(*this, CollectCommand::FastUpload, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildGetSummaryRequest(const CKWStringW& cid, IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::Summary, body);
  // The caller gives the server id itself, so no store lookup is made and the id is sent as given.
  if (body) body->SetArray("cid_list", OneStringArray(cid));
  return Frame(*this, CollectCommand::Summary, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildGetCompatibleInfoRequest(DWORD dwLocalId, IKWBuffer** outPacket) {
  if (!outPacket) return E_POINTER;
  const CKWStringW cid = ServerIdOf(dwLocalId);
  // As with the content request, an item that has no server id yet yields E_FAIL and no packet.
  if (cid.IsEmpty()) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::CompatibleInfo, body);
  if (body) {
    // This command takes one id as a plain string under "cid", not the "cid_list" array of the
    // content and summary requests.
    body->SetString("cid", cid);
    body->SetBool("need_resource_list", true);
    body->SetBool("need_summary", true);
    body->SetDWord("clean_level", 0);
  }
  return Frame(*this, CollectCommand::CompatibleInfo, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildGetUserInfoRequest(IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::UserInfo, body);
  // The command has no fields, but its named body is still created, empty, and framed.
  return Frame(*this, CollectCommand::UserInfo, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildGetCustomGroupRequest(IKWBuffer** outPacket) {
  // Both times start at 0, which is what is sent if the store leaves them unset.
  DWORD movements = 0;
  DWORD foldersChange = 0;
  GetCollectDataCenter()->GetChangeTimeStamps(&movements, &foldersChange);
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::Folders, body);
  if (body) {
    // The two keys differ by two letters: modi_groupid_time takes the time of the movements,
    // modi_group_time that of the folders themselves.
    body->SetDWord("modi_groupid_time", movements);
    body->SetDWord("modi_group_time", foldersChange);
  }
  return Frame(*this, CollectCommand::Folders, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildAddCustomGroupRequest(const CKWStringW& name, IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::AddFolder, body);
  // The name is sent as given; any trimming or length check has to happen before this call.
  if (body) body->SetString("name", name);
  return Frame(*this, CollectCommand::AddFolder, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildModCustomGroupRequest(DWORD folderId, const CKWStringW& name,
                                                        IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::ModifyFolder, body);
  if (body) {
    // The id selects the folder and the name is its new one; neither is checked against the store
    // here.
    body->SetDWord("custom_group_id", folderId);
    body->SetString("name", name);
  }
  return Frame(*this, CollectCommand::ModifyFolder, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildDelCustomGroupRequest(IKWArray* folderIds, IKWBuffer** outPacket) {
  if (!folderIds) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::DelFolder, body);
  // Deletion takes a list of folder ids, so several folders can go in one request.
  if (body) body->SetArray("custom_group_id_list", folderIds);
  return Frame(*this, CollectCommand::DelFolder, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildModCollectionGroupRequest(IKWArray* cids, DWORD folderId,
                                                            IKWBuffer** outPacket) {
  if (!cids) return E_FAIL;
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::MoveToFolder, body);
  if (body) {
    // One request moves all the listed items to the same folder; items bound for different folders
    // need separate requests.
    body->SetArray("cid_list", cids);
    body->SetDWord("custom_group_id", folderId);
  }
  return Frame(*this, CollectCommand::MoveToFolder, request, outPacket);
}

HRESULT CKWCollectNetBase::BuildGetCollectionGroupListRequest(DWORD startTime, IKWBuffer** outPacket) {
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> request = NewRequestBody(*this, CollectCommand::Movements, body);
  if (body) {
    // The start time is a 32-bit field here, while the list request sends its own with SetTime64,
    // so the two values are not interchangeable.
    body->SetDWord("start_time", startTime);
    // The order is fixed for this command, and as no position is sent, startTime is all that a
    // caller can vary between pages.
    body->SetDWord("order_type", 0);
    body->SetDWord("page_size", kServerPageSize);
  }
  return Frame(*this, CollectCommand::Movements, request, outPacket);
}
