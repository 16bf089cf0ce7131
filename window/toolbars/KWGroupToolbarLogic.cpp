/*
 * Uploads the drafts of one group and keeps the sync button and the list in step with it. The
 * group id is the state everything shares: it goes into the manager calls, and refresh and server
 * events for other groups are dropped by comparing with it. The window's opening and a group
 * change ask for user information and continue in OnUserInfo, while a sync click checks the
 * capacity and queues the drafts directly.
 */
#include "window/toolbars/KWGroupToolbarLogic.h"

#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/LogLevels.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionMgr.h"

namespace {
constexpr size_t kSyncServerDataSlot = 3;
constexpr size_t kUpdateListSlot = 4;
}  // namespace

CKWGroupToolbarLogic::CKWGroupToolbarLogic() {
  if (SUCCEEDED(CreateDelegate7(groupEvents_, this))) {
    ConnectHandlerSlot<kSyncServerDataSlot>(groupEvents_, &CKWGroupToolbarLogic::OnSyncServerDataEvent);
    ConnectHandlerSlot<kUpdateListSlot>(groupEvents_, &CKWGroupToolbarLogic::OnUpdateListEvent);
    // Registered once both slots have their handlers, so an early event is not lost.
    CoreRegisterExtension(KW_IID(IGroupCollectionEvents), groupEvents_.get());
  }
  if (SUCCEEDED(KWCreateDelegate(userInfo_, this))) userInfo_->Connect(&CKWGroupToolbarLogic::OnUserInfo);
}

CKWGroupToolbarLogic::~CKWGroupToolbarLogic() {
  // New events are stopped first; only then are the handlers disconnected and the delegate
  // released.
  if (groupEvents_) CoreUnregisterExtension(KW_IID(IGroupCollectionEvents), groupEvents_.get());
  DisconnectHandlers(groupEvents_);
  ReleaseDelegate(groupEvents_);
  // A late answer of the manager finds no owner.
  if (userInfo_) userInfo_->Disconnect();
  ReleaseDelegate(userInfo_);
}

HRESULT CKWGroupToolbarLogic::Init(IPWFrame* ctrl, IKWData* data) {
  if (!data) return E_FAIL;
  HRESULT hr = InitShared(ctrl, data);
  SetGroupID(data->GetDWord("dwGroupID"));
  return hr;
}

HRESULT CKWGroupToolbarLogic::SetGroupID(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupToolbarLogic::GetGroupID(DWORD* groupId) {
  if (!groupId) return E_POINTER;
  *groupId = groupId_;
  return S_OK;
}

void CKWGroupToolbarLogic::QueueDrafts(BOOL loadFromDb) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr) || !mgr) return;
  CKWComPtr<IKWArray> ids;
  if (FAILED(mgr->GetItemsToSync(groupId_, &ids, loadFromDb)) || !ids) return;
  // Each draft is handed to the manager by its own id; an empty list queues nothing.
  for (size_t i = 0; i < ids->GetCount(); ++i) mgr->ReUploadItem(groupId_, ids->GetDWord(i));
}

namespace {

BOOL HasFreeCapacity(IGroupCollectionMgr* mgr, DWORD groupId) {
  // Stays TRUE without a manager or an answer, so that only a clear no counts as full storage.
  BOOL free = TRUE;
  if (mgr) mgr->HasFreeCapacity(groupId, &free);
  return free;
}

}  // namespace

void CKWGroupToolbarLogic::SyncAllDrafts() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  GetGroupCollectionMgr(&mgr);
  // Sent without a callback, so OnUserInfo does not run and queue the same drafts again.
  if (mgr) mgr->FetchUserInfo(groupId_, nullptr, nullptr);
  if (HasFreeCapacity(mgr, groupId_)) {
    QueueDrafts(FALSE);
    // This toolbar connects no task-queue handler, so it asks for the list reload itself right
    // after queueing.
    Fire(kUiReloadList, nullptr);
    TROVARY_LOG(kLogProgress, u"group %u: all drafts are synchronised now", groupId_);
    return;
  }
  CKWComPtr<IKWArray> ids;
  // Full storage is mentioned only when the group really has drafts waiting.
  if (mgr && SUCCEEDED(mgr->GetItemsToSync(groupId_, &ids, FALSE)) && ids && ids->GetCount() > 0)
    mgr->ShowCapacityExceedTip();
}

void CKWGroupToolbarLogic::FetchUserInfo() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->FetchUserInfo(groupId_, userInfo_.get(), nullptr);
}

// The answer to the window's opening or a group change: the drafts go when there is room, and
// the list is reloaded in either case.
HRESULT CKWGroupToolbarLogic::OnUserInfo(int, int, IKWData*) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  GetGroupCollectionMgr(&mgr);
  if (HasFreeCapacity(mgr, groupId_)) {
    QueueDrafts(TRUE);
  } else {
    FireStorageFull(true);
  }
  Fire(kUiReloadList, nullptr);
  return S_OK;
}

bool CKWGroupToolbarLogic::OnOwnEvent(DWORD eventId, IKWData* data) {
  switch (eventId) {
    case kUiSyncClicked: SyncAllDrafts(); return true;
    case kUiMainWndCreated: FetchUserInfo(); return true;
    case kUiGroupChanged:
      // The same group again changes nothing: the search text stays and no user information is
      // fetched.
      if (data && data->GetDWord("dwNewGroupID") != groupId_) {
        // The id must be stored before FetchUserInfo, which asks for the group in groupId_: on a
        // change from 5 to 7 it has to ask for 7.
        SetGroupID(data->GetDWord("dwNewGroupID"));
        // The list shows the new group without a keyword.
        ClearSearch();
        FetchUserInfo();
      }
      return true;
    default: return false;
  }
}

HRESULT CKWGroupToolbarLogic::OnSyncServerDataEvent(DWORD groupId, IKWData* data) {
  // Events of the manager carry a group id, and those for other groups must not move this window's
  // sync button.
  if (groupId == groupId_) OnServerSync(data);
  return S_OK;
}

HRESULT CKWGroupToolbarLogic::OnUpdateListEvent(DWORD groupId, int eUpdate, IKWData*) {
  if (groupId == groupId_) OnListRefreshed(eUpdate);
  return S_OK;
}
