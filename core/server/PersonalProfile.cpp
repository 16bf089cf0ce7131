// The personal collection's profile: the personal command numbers and bodies, the personal
// operation types, the store's start times and the collection manager's window.
#include "core/codes/OpTypes.h"
#include "core/reports/OpErrorReport.h"
#include "core/server/CollectProfile.h"
#include "core/server/CoreRequests.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "module/public/ITrovaryMgr.h"

namespace {

constexpr CollectCommandSpec kPersonalCommands[] = {
    {CollectCommand::List, TrovaryCmd::GetCollectionList, ReqBodyName::GetCollectionList, kOpPullList, 0},
    {CollectCommand::Content, TrovaryCmd::GetCollectionContent, ReqBodyName::GetCollectionContent, kOpContent, 0},
    {CollectCommand::Delete, TrovaryCmd::DelCollection, ReqBodyName::DelCollection, kOpDelete, 0},
    {CollectCommand::FastUpload, TrovaryCmd::FastUploadResource, ReqBodyName::FastUploadResource, kOpPicFastUpload,
     kOpFileUpload},
    {CollectCommand::Summary, TrovaryCmd::GetCollectionSummary, ReqBodyName::GetCollectionSummary, kOpSummary, 0},
    {CollectCommand::CompatibleInfo, TrovaryCmd::GetCompatibleCollectionInfo,
     ReqBodyName::GetCompatibleCollectionInfo, kOpCompatible, 0},
    {CollectCommand::UserInfo, TrovaryCmd::GetCollectorUserInfo, ReqBodyName::GetCollectorUserInfo, kOpUserInfo, 0},
    {CollectCommand::Folders, TrovaryCmd::GetCustomGroup, ReqBodyName::GetCustomGroup, kOpGetFolders, 0},
    {CollectCommand::AddFolder, TrovaryCmd::AddCustomGroup, ReqBodyName::AddCustomGroup, kOpAddFolder, 0},
    {CollectCommand::ModifyFolder, TrovaryCmd::ModCustomGroup, ReqBodyName::ModCustomGroup, kOpModifyFolder, 0},
    {CollectCommand::DelFolder, TrovaryCmd::DelCustomGroup, ReqBodyName::DelCustomGroup, kOpDeleteFolder, 0},
    {CollectCommand::MoveToFolder, TrovaryCmd::ModCollectionGroup, ReqBodyName::ModCollectionGroup,
     kOpMoveToFolder, 0},
    {CollectCommand::Movements, TrovaryCmd::GetCollectionGroupList, ReqBodyName::GetCollectionGroupList,
     kOpGetMovements, 0},
};
static_assert(std::size(kPersonalCommands) == static_cast<size_t>(CollectCommand::Count));

class CPersonalCollectProfile final : public ICollectProfile {
 public:
  int32_t AppId() const override { return kTrovaryAppId; }
  CKWComPtr<IKWData> HeadExtras(DWORD) const override { return nullptr; }

  const CollectCommandSpec& Command(CollectCommand command) const override {
    return kPersonalCommands[static_cast<size_t>(command)];
  }
  const CollectCommandSpec* FindCommand(DWORD cmd) const override {
    for (const CollectCommandSpec& spec : kPersonalCommands)
      if (spec.cmd == cmd) return &spec;
    return nullptr;
  }
  DWORD OpTypeNoRequest() const override { return kOpNone; }
  void ReportOpError(DWORD opType, DWORD errType, DWORD code, const CKWStringW& desc) const override {
    ReportCollectOpError(opType, errType, code, desc);
  }

  void GetStartTimes(DWORD, UINT64* ascending, UINT64* descending) const override {
    GetCollectDataCenter()->GetStartTimes(ascending, descending);
  }
  void SetStartTimes(DWORD, UINT64 ascending, UINT64 descending) const override {
    GetCollectDataCenter()->SetStartTimes(ascending, descending);
  }
  void SetAscStartTime(DWORD, UINT64 ascending) const override {
    GetCollectDataCenter()->SetAscStartTime(ascending);
  }
  void SetDescStartTime(DWORD, UINT64 descending) const override {
    GetCollectDataCenter()->SetDescStartTime(descending);
  }

  void UploadFinish(DWORD dwLocalId, UINT64 baseLocalTime) const override {
    ::UploadFinish(dwLocalId, baseLocalTime);
  }
  void RaiseUpdateList(DWORD, int eUpdate, IKWData* data) const override {
    FireTrovaryEvent(u"OnUpdateListEvent(eUpdate, pData)",
                     [&](ITrovaryEvents* listener) { listener->OnUpdateListEvent(eUpdate, data); });
  }
  void QueuePreviews(DWORD, IKWArray* cids) const override {
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->QueuePreviewDownloads(cids);
  }
};

}  // namespace

const ICollectProfile& PersonalCollectProfile() {
  static const CPersonalCollectProfile profile;
  return profile;
}
