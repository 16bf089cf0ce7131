// The personal collection's profile: the personal command numbers and bodies, the personal
// operation types, the store's start times and the collection manager's window.
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/OpTypes.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "core/server/CollectProfile.h"
#include "core/server/CoreRequests.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "public/ITrovaryMgr.h"

namespace {

// The usage report of a command's outcome, or null for none.
using UsageReport = HRESULT (CKWDataReport::*)(int nResult);

// One row ties what is sent for a command to how its outcome is counted: Command and FindCommand
// hand out `info`, while ReportResult calls the member function that `usage` points to. A null
// `usage` means the outcome is not reported.
struct PersonalCommand {
  CollectCommandInfo info;
  UsageReport usage;
};

// In the order of CollectCommand.
constexpr PersonalCommand kPersonalCommands[] = {
    {{CollectCommand::List, TrovaryCmd::GetCollectionList, ReqBodyName::GetCollectionList, kOpPullList, 0,
      "GetCollectionListMsgRsp_body"},
     &CKWDataReport::ReportPullListResult},
    {{CollectCommand::Content, TrovaryCmd::GetCollectionContent, ReqBodyName::GetCollectionContent, kOpContent, 0},
     &CKWDataReport::ReportGetContentResult},
    {{CollectCommand::Delete, TrovaryCmd::DelCollection, ReqBodyName::DelCollection, kOpDelete, 0},
     &CKWDataReport::ReportDeleteResult},
    {{CollectCommand::FastUpload, TrovaryCmd::FastUploadResource, ReqBodyName::FastUploadResource, kOpPicFastUpload,
      kOpFileUpload},
     &CKWDataReport::ReportPicFastUploadResult},
    {{CollectCommand::Summary, TrovaryCmd::GetCollectionSummary, ReqBodyName::GetCollectionSummary, kOpSummary, 0},
     &CKWDataReport::ReportGetSummaryResult},
    {{CollectCommand::CompatibleInfo, TrovaryCmd::GetCompatibleCollectionInfo, ReqBodyName::GetCompatibleCollectionInfo,
      kOpCompatible, 0},
     nullptr},
    {{CollectCommand::UserInfo, TrovaryCmd::GetCollectorUserInfo, ReqBodyName::GetCollectorUserInfo, kOpUserInfo, 0},
     nullptr},
    {{CollectCommand::Folders, TrovaryCmd::GetCustomGroup, ReqBodyName::GetCustomGroup, kOpGetFolders, 0},
     &CKWDataReport::ReportGetFoldersResult},
    {{CollectCommand::AddFolder, TrovaryCmd::AddCustomGroup, ReqBodyName::AddCustomGroup, kOpAddFolder, 0},
     &CKWDataReport::ReportAddFolderResult},
    {{CollectCommand::ModifyFolder, TrovaryCmd::ModCustomGroup, ReqBodyName::ModCustomGroup, kOpModifyFolder, 0},
     &CKWDataReport::ReportModifyFolderResult},
    {{CollectCommand::DelFolder, TrovaryCmd::DelCustomGroup, ReqBodyName::DelCustomGroup, kOpDeleteFolder, 0},
     &CKWDataReport::ReportDeleteFolderResult},
    {{CollectCommand::MoveToFolder, TrovaryCmd::ModCollectionGroup, ReqBodyName::ModCollectionGroup, kOpMoveToFolder,
      0},
     &CKWDataReport::ReportMoveToFolderResult},
    {{CollectCommand::Movements, TrovaryCmd::GetCollectionGroupList, ReqBodyName::GetCollectionGroupList,
      kOpGetMovements, 0},
     &CKWDataReport::ReportGetMovementsResult},
    {{CollectCommand::PicUpload, 0, nullptr, kOpPicUpload, 0}, &CKWDataReport::ReportPicUploadResult},
    {{CollectCommand::PicDownload, 0, nullptr, kOpPicDownload, 0}, &CKWDataReport::ReportPicDownloadResult},
};
// Rows are found by position, so a command added to the enum without a row here must stop the
// build. Only the count is checked: two swapped rows would still compile, and each command would
// then get the other's number and report.
static_assert(std::size(kPersonalCommands) == static_cast<size_t>(CollectCommand::Count));

// Holds no state of its own: calls go on to the command table, the data center, the reports or the
// manager, so one const object serves all callers. The unnamed DWORD parameters are the scope,
// which is ignored because there is one personal collection.
class CPersonalCollectProfile final : public ICollectProfile {
 public:
  int32_t AppId() const override { return kTrovaryAppId; }
  CKWComPtr<IKWData> HeadExtras(DWORD) const override { return nullptr; }

  // The enum value is the index, so `command` must be below CollectCommand::Count. The reference
  // points into the constant table and stays valid for the whole run.
  const CollectCommandInfo& Command(CollectCommand command) const override {
    return kPersonalCommands[static_cast<size_t>(command)].info;
  }
  const CollectCommandInfo* FindCommand(DWORD cmd) const override {
    // Walked by reference because the address of `info` is returned and must point into the table,
    // not at a loop copy. PicUpload and PicDownload carry number 0, so the test for 0 keeps a
    // lookup of 0 from returning PicUpload.
    for (const PersonalCommand& entry : kPersonalCommands)
      if (entry.info.cmd != 0 && entry.info.cmd == cmd) return &entry.info;
    return nullptr;
  }
  DWORD OpTypeNoRequest() const override { return kOpNone; }
  void ReportOpError(DWORD opType, DWORD errType, DWORD code, const CKWStringW& desc,
                     DWORD statCode = 0) const override {
    ReportCollectOpError(opType, errType, code, desc, 0, 0, statCode, 0);
  }
  void ReportResult(CollectCommand command, int nResult) const override {
    const UsageReport report = kPersonalCommands[static_cast<size_t>(command)].usage;
    // CompatibleInfo and UserInfo have no report and end here silently. The parentheses around
    // `->*` are required, since a call binds tighter.
    if (report) (CKWDataReport::GetInstance()->*report)(nResult);
  }
  void ReportFastUploadHit() const override { CKWDataReport::GetInstance()->ReportPicFastUploadHit(); }

  void GetStartTimes(DWORD, UINT64* ascending, UINT64* descending) const override {
    GetCollectDataCenter()->GetStartTimes(ascending, descending);
  }
  // The list pull passes 0 as the ascending time when the server orders a reset; Start turns a
  // pull asked for with bAsc 1 into a descending one when it reads back 0.
  void SetStartTimes(DWORD, UINT64 ascending, UINT64 descending) const override {
    GetCollectDataCenter()->SetStartTimes(ascending, descending);
  }
  // After a page the pull calls this only to move forward: with 500 stored and a page spanning 400
  // to 700, it passes 700.
  void SetAscStartTime(DWORD, UINT64 ascending) const override { GetCollectDataCenter()->SetAscStartTime(ascending); }
  void SetDescStartTime(DWORD, UINT64 descending) const override {
    GetCollectDataCenter()->SetDescStartTime(descending);
  }

  // The leading `::` is needed: without it the name would find this method, which would call
  // itself without end.
  void UploadFinish(DWORD dwLocalId, UINT64 baseLocalTime) const override { ::UploadFinish(dwLocalId, baseLocalTime); }
  // `data` can be null when the pull could not create it. The lambda refers to this call's
  // parameters, so it must run before the method returns.
  void RaiseUpdateList(DWORD, int eUpdate, IKWData* data) const override {
    FireTrovaryEvent(u"OnUpdateListEvent(eUpdate, pData)",
                     [&](ITrovaryEvents* listener) { listener->OnUpdateListEvent(eUpdate, data); });
  }
  // Without a manager the ids are dropped, as the pull lets go of its array right after this call.
  // `cids` may be null when the other direction's end has already handed the array over.
  void QueuePreviews(DWORD, IKWArray* cids) const override {
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->QueuePreviewDownloads(cids);
  }
  const ICollectStore& Store() const override { return PersonalCollectStore(); }
};

}  // namespace

// Built on the first call and shared from then on, so callers may keep the reference.
const ICollectProfile& PersonalCollectProfile() {
  static const CPersonalCollectProfile profile;
  return profile;
}
