/*
 * Answers the shared collection code's questions for groups through one object without data of its
 * own. A caller names an action by CollectCommand, and the table turns it into a command number,
 * body names and an operation type, while ReportResult picks the matching counter. List times are
 * read from and written to the group data center under `scope`, so methods that are const here
 * still change stored state. Window updates leave as events, and preview downloads go to the group
 * manager.
 */
#include "group/net/GroupProfile.h"

#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/OpTypes.h"
#include "core/reports/DataReport.h"
#include "core/reports/OpErrorReport.h"
#include "core/server/CoreRequests.h"
#include "group/GroupCodes.h"
#include "group/store/GroupDataCenter.h"
#include "group/stored/GroupItemData.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IGroupCollectionMgr.h"

namespace {

// The group collections have no folders, movements or user information: those entries name no
// command and the shared code never sends them for a group.
constexpr CollectCommandInfo kGroupCommands[] = {
    {CollectCommand::List, GroupCmd::GetCollectionList, GroupBodyName::ListReq, kOpGroupPullList, 0,
     GroupBodyName::ListRsp},
    {CollectCommand::Content, GroupCmd::GetCollectionContent, GroupBodyName::ContentReq, kOpGroupContent, 0},
    {CollectCommand::Delete, GroupCmd::DelCollection, GroupBodyName::DeleteReq, kOpGroupDelete, 0},
    {CollectCommand::FastUpload, TrovaryCmd::FastUploadResource, ReqBodyName::FastUploadResource,
     kOpGroupPicFastUpload, 0},
    {CollectCommand::Summary, GroupCmd::GetCollectionSummary, GroupBodyName::SummaryReq, kOpGroupSummary, 0},
    {CollectCommand::CompatibleInfo, TrovaryCmd::GetCompatibleCollectionInfo,
     ReqBodyName::GetCompatibleCollectionInfo, kOpNone, 0},
    {CollectCommand::UserInfo, 0, nullptr, kOpNone, 0},
    {CollectCommand::Folders, 0, nullptr, kOpNone, 0},
    {CollectCommand::AddFolder, 0, nullptr, kOpNone, 0},
    {CollectCommand::ModifyFolder, 0, nullptr, kOpNone, 0},
    {CollectCommand::DelFolder, 0, nullptr, kOpNone, 0},
    {CollectCommand::MoveToFolder, 0, nullptr, kOpNone, 0},
    {CollectCommand::Movements, 0, nullptr, kOpNone, 0},
    {CollectCommand::PicUpload, 0, nullptr, kOpGroupPicUpload, 0},
    {CollectCommand::PicDownload, 0, nullptr, kOpGroupPicDownload, 0},
};
// The assertion checks the number of entries, not their order. Command() uses the enum value as
// the index, so the entries must stand in enum order: two swapped rows would still compile and
// send one action under the other's number.
static_assert(std::size(kGroupCommands) == static_cast<size_t>(CollectCommand::Count));

class CGroupCollectProfile final : public ICollectProfile {
 public:
  int32_t AppId() const override { return kTrovaryAppId; }
  // The head carries the group's code first, as a 64-bit value with the upper half 0.
  CKWComPtr<IKWData> HeadExtras(DWORD scope) const override {
    // A tree that cannot be created gives null, not an empty head.
    CKWComPtr<IKWData> extras;
    if (FAILED(Util::Data::CreateKWData(&extras))) return nullptr;
    // The 64-bit setter is used for its width, not for a time, and the reply side reads the field
    // back with GetTime64. The unsigned code is zero-extended: 0xFFFFFFFF becomes
    // 0x00000000FFFFFFFF.
    extras->SetTime64("group_code", scope);
    return extras;
  }

  // There is no range check, so `command` must be below CollectCommand::Count. The entry may have
  // command number 0 and a null body name.
  const CollectCommandInfo& Command(CollectCommand command) const override {
    return kGroupCommands[static_cast<size_t>(command)];
  }
  // Goes the other way, from a number to its entry. Number 0 is skipped because several entries
  // share it: without the test, FindCommand(0) would return the UserInfo entry. Numbers outside
  // the table, such as GetCompatibleCollectionInfoReply, give null.
  const CollectCommandInfo* FindCommand(DWORD cmd) const override {
    for (const CollectCommandInfo& info : kGroupCommands)
      if (info.cmd != 0 && info.cmd == cmd) return &info;
    return nullptr;
  }
  DWORD OpTypeNoRequest() const override { return kOpGroupNoRequest; }
  // The group reporter counts no fast-upload hits.
  void ReportFastUploadHit() const override {}
  void ReportOpError(DWORD opType, DWORD errType, DWORD code, const CKWStringW& desc,
                     DWORD statCode = 0) const override {
    // The group reporter takes three values the shared code does not supply; they go in as 0
    // around statCode.
    ReportGroupOpError(opType, errType, code, desc, 0, 0, statCode, 0);
  }
  void ReportResult(CollectCommand command, int nResult) const override {
    CKWDataReport* reporter = CKWDataReport::GetGroupInstance();
    switch (command) {
      case CollectCommand::List:
        reporter->ReportGroupPullListResult(nResult);
        break;
      case CollectCommand::Content:
      // Both ways of fetching an item's content share one counter, so its figures cannot tell the
      // two apart.
      case CollectCommand::CompatibleInfo:
        reporter->ReportGroupGetContentResult(nResult);
        break;
      case CollectCommand::Delete:
        reporter->ReportGroupDeleteResult(nResult);
        break;
      case CollectCommand::FastUpload:
        reporter->ReportGroupPicFastUploadResult(nResult);
        break;
      case CollectCommand::Summary:
        reporter->ReportGroupGetSummaryResult(nResult);
        break;
      case CollectCommand::PicUpload:
        reporter->ReportGroupPicUploadResult(nResult);
        break;
      case CollectCommand::PicDownload:
        reporter->ReportGroupPicDownloadResult(nResult);
        break;
      // The folder, movement and user information commands have no group counter and are dropped
      // without a trace.
      default:
        break;
    }
  }

  void GetStartTimes(DWORD scope, UINT64* ascending, UINT64* descending) const override {
    // The stored times have to be in memory before they are read, and this getter may be the first
    // to need them, so it asks for the load on each call.
    GetGroupDataCenter()->LoadListTimesOnce();
    GetGroupDataCenter()->GetListTimes(scope, ascending, descending);
  }
  void SetStartTimes(DWORD scope, UINT64 ascending, UINT64 descending) const override {
    GetGroupDataCenter()->SetListTimes(scope, ascending, descending);
  }
  // One direction is set by itself, here and in the next method, so that a pull need not know the
  // other direction's time to record its own.
  void SetAscStartTime(DWORD scope, UINT64 ascending) const override {
    GetGroupDataCenter()->SetAscTime(scope, ascending);
  }
  void SetDescStartTime(DWORD scope, UINT64 descending) const override {
    GetGroupDataCenter()->SetDescTime(scope, descending);
  }

  void UploadFinish(DWORD dwLocalId, UINT64 baseLocalTime) const override {
    GroupUploadFinish(dwLocalId, baseLocalTime);
  }
  // The lambda refers to this call's parameters and is valid only while the call runs; it must not
  // be kept for later.
  void RaiseUpdateList(DWORD scope, int eUpdate, IKWData* data) const override {
    FireEvent<IGroupCollectionEvents>(u"OnUpdateListEvent(dwGroupID,eUpdate, pData)",
                                      [&](IGroupCollectionEvents* l) { l->OnUpdateListEvent(scope, eUpdate, data); });
  }
  // The scope is ignored, as the cids alone name the items. Without a manager nothing is queued
  // and the caller is not told.
  void QueuePreviews(DWORD, IKWArray* cids) const override {
    CKWComPtr<IGroupCollectionMgr> mgr;
    if (GetGroupCollectionMgr(&mgr) && mgr) mgr->QueuePreviewDownloads(cids);
  }
  const ICollectStore& Store() const override { return GroupCollectStore(); }
};

}  // namespace

const ICollectProfile& GroupCollectProfile() {
  // Built on the first call, under the language's thread-safe initialisation, so it does not
  // depend on the order in which other static objects start.
  static const CGroupCollectProfile profile;
  return profile;
}
