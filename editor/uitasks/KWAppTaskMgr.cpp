/*
 * Chooses what the UI task queue works on and reports when it has run dry. Pending items become
 * html tasks when they carry drafts and re-upload tasks otherwise, and a task added to an empty
 * queue announces the start first. The queue is checked after an upload finishes and, by timer,
 * after a removal or the window's closing; an empty one is reported by one of two events,
 * depending on whether the main window is open. The retry counts live in the ITrovaryMgr, not
 * here.
 */
#include "editor/uitasks/KWAppTaskMgr.h"

#include "client/basalt/KWTimer.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/LogLevels.h"
#include "core/records/ItemRecord.h"
#include "core/stored/ItemHelpers.h"
#include "editor/uitasks/KWHtmlUITask.h"
#include "editor/uitasks/KWReUploadUITask.h"
#include "items/base/UiTimerIds.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr size_t kUploadFinishSlot = 1;
// The window's close is the client's "window closing" event.
constexpr size_t kCloseTrovaryWndSlot = 8;

void FireQueEvent(int value, IKWData* param) {
  FireTrovaryEvent(u"OnUITaskQueEvent(eUITaskQue, pParam)",
                   [value, param](ITrovaryEvents* l) { l->OnUITaskQueEvent(value, param); });
}

// Starts at 0, so an item for which the manager writes no count is treated as never retried.
DWORD ReUploadCount(ITrovaryMgr* mgr, DWORD lid) {
  DWORD count = 0;
  mgr->GetReUploadCount(lid, &count);
  return count;
}

}  // namespace

CKWAppTaskMgr* CKWAppTaskMgr::GetInstance() { return &CKWModuleContext::Singleton<CKWAppTaskMgr>(); }

CKWAppTaskMgr* CKWAppTaskMgr::Find() { return CKWModuleContext::Find<CKWAppTaskMgr>(); }

CKWAppTaskMgr::CKWAppTaskMgr() : queue_(std::make_unique<CKWUITaskQue>()) {
  CreateDelegate27(events_, this);
  ConnectHandlerSlot<kUploadFinishSlot>(events_, &CKWAppTaskMgr::OnUploadDraftsFinish);
  ConnectHandlerSlot<kCloseTrovaryWndSlot>(events_, &CKWAppTaskMgr::OnTrovaryWndClosing);
  if (events_) CoreRegisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(events_.get()));
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWAppTaskMgr::OnTimer);
  // Handed down for whoever asks next (the toolbar's sync and the window's opening).
  CKWModuleContext::Provide<IKWAppTaskMgr>(this);
}

CKWAppTaskMgr::~CKWAppTaskMgr() {
  CKWModuleContext::Withdraw<IKWAppTaskMgr>(this);
  // A pending check would keep the timer's delegate, and with it the module, alive.
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerTaskMgrCheck);
  // Handlers are disconnected before the delegates are released: someone else may still hold a
  // delegate, and it must not call into a destroyed manager.
  DisconnectHandlers(timer_);
  ReleaseDelegate(timer_);
  DisconnectHandlers(events_);
  if (events_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(events_.get()));
  ReleaseDelegate(events_);
  queue_.reset();
}

// An unknown kind, a failed creation and a refused queuing also give S_OK, so the result does not
// tell whether a task was queued.
HRESULT CKWAppTaskMgr::AddTask(DWORD nKind, DWORD dwLocalID, const char16_t* cid, IKWData* data) {
  CKWComPtr<IKWUITask> task;
  if (nKind == kReUploadTask)
    CKWReUploadUITask::Create(&task);
  else if (nKind == kHtmlTask)
    CKWHtmlUITask::Create(&task);
  else
    return S_OK;
  if (!task) return S_OK;
  // Data and ids are set before queuing because the html task reads both when it starts and fails
  // without data.
  task->SetTaskData(data);
  task->SetItem(dwLocalID, cid);
  QueueTask(dwLocalID, task.get());
  return S_OK;
}

HRESULT CKWAppTaskMgr::QueueTask(DWORD dwLocalID, IKWUITask* task) {
  if (!queue_) return E_FAIL;
  // Fired before the add, while an empty queue still shows that this is the first task; later
  // additions to a busy queue stay silent.
  if (queue_->IsEmpty()) FireQueEvent(eUITaskQue_StartTask, nullptr);
  return queue_->AddTask(dwLocalID, task);
}

void CKWAppTaskMgr::ArmCheck() {
  if (timer_) KWTimer::SetTimeout(kTaskMgrCheckDelayMs, timer_.get(), kUiTimerTaskMgrCheck);
}

HRESULT CKWAppTaskMgr::RemoveTask(DWORD dwLocalID) {
  if (!queue_) return S_OK;
  CKWComPtr<ITrovaryMgr> mgr;
  // A cancelled task gives back the retry its queuing counted.
  if (SUCCEEDED(queue_->RemoveTask(dwLocalID)) && GetTrovaryMgr(&mgr) && mgr) {
    DWORD count = ReUploadCount(mgr.get(), dwLocalID);
    // The test keeps the unsigned count from wrapping below 0.
    if (count > 0) mgr->SetReUploadCount(dwLocalID, count - 1);
  }
  // Armed even when nothing was removed; the timer then finds out whether the queue is empty.
  ArmCheck();
  return S_OK;
}

HRESULT CKWAppTaskMgr::QueuePendingTasks(BOOL bLoadFromDb) {
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWArray> lids;
  if (GetTrovaryMgr(&mgr) && mgr && SUCCEEDED(mgr->GetItemsToSync(&lids, bLoadFromDb ? TRUE : FALSE)) && lids) {
    for (size_t i = 0; i < lids->GetCount(); ++i) {
      const DWORD lid = lids->GetDWord(i);
      if (IsDraftEmpty(lid)) continue;
      CKWComPtr<IKWData> item;
      if (FAILED(mgr->GetItem(lid, &item)) || !item) continue;
      // With the limit at 10, an item counted 9 times is still queued and one counted 10 times is
      // skipped.
      if (ReUploadCount(mgr.get(), lid) >= kMaxReUploadCount) continue;
      const CKWStringW cid = item->GetString(ItemKey::uuidId);
      if (!item->HasField(ItemKey::Drafts)) {
        AddTask(kReUploadTask, lid, cid.c_str(), nullptr);
      } else {
        // Status and row are updated before the clone below, so the task's copy already says
        // uploading.
        CKWComPtr<IKWData> status;
        if (SUCCEEDED(item->GetOrCreateData(ItemKey::Status, &status)) && status)
          status->SetDWord(ItemKey::dwStatus, ItemStatus_Uploading);
        mgr->UpdateItemRow(lid, 1);
        // The html task rewrites the html and picture lists of its data, so it gets a clone
        // instead of this record.
        CKWComPtr<IKWData> copy;
        item->Clone(&copy);
        AddTask(kHtmlTask, lid, cid.c_str(), copy.get());
      }
      // Read after the branch above: a draft was just set to ItemStatus_Uploading and matches none
      // of the three statuses, so in effect the re-upload tasks are the ones counted.
      CKWComPtr<IKWData> status;
      DWORD now = 0;
      if (SUCCEEDED(item->GetData(ItemKey::Status, &status)) && status) now = status->GetDWord(ItemKey::dwStatus);
      // Only items queued to upload again use up a retry.
      if (now == ItemStatus_UploadFailed || now == ItemStatus_ChangedSinceUpload || now == ItemStatus_StorageFull)
        mgr->SetReUploadCount(lid, ReUploadCount(mgr.get(), lid) + 1);
    }
  }
  // Also reached without a manager or a list, so listeners hear that there is nothing to wait for.
  if (!queue_ || queue_->IsEmpty()) FireQueEvent(eUITaskQue_HasNoTask, nullptr);
  return S_OK;
}

void CKWAppTaskMgr::CheckTaskQueue() {
  // Leaves bFetchSrvDat_ untouched, so the request survives until a check finds the queue empty.
  if (queue_ && !queue_->IsEmpty()) return;
  CKWComPtr<ITrovaryMgr> mgr;
  // Stays FALSE when there is no manager, which leads to the closed-window event.
  BOOL open = FALSE;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->IsMainWndOpen(&open);
  if (open) {
    CKWComPtr<IKWData> param;
    Util::Data::CreateKWData(&param);
    if (param) param->SetDWord("bFetchSrvDat", bFetchSrvDat_);
    FireQueEvent(eUITaskQue_FinishTask, param.get());
    TROVARY_LOG(kLogProgress, u"CKWAppTaskMgr::CheckTaskQueue!打开窗口时没有任务...");
  } else {
    FireTrovaryEvent(u"NoDraftsTaskWhenCloseWnd()", [](ITrovaryEvents* l) { l->NoDraftsTaskWhenCloseWnd(); });
    TROVARY_LOG(kLogProgress, u"CKWAppTaskMgr::CheckTaskQueue!窗口关闭时没有任务...");
  }
  // A fetch request lasts for one report. It is dropped with the window closed too, although that
  // event does not carry it.
  bFetchSrvDat_ = 0;
}

HRESULT CKWAppTaskMgr::OnUploadDraftsFinish(DWORD dwLocalID) {
  CheckTaskQueue();
  TROVARY_LOG(kLogProgress, u"CKWAppTaskMgr::OnUploadDraftsFinish！草稿任务完成[dwLocalID=%d].", dwLocalID);
  return S_OK;
}

HRESULT CKWAppTaskMgr::OnTrovaryWndClosing() {
  ArmCheck();
  return S_OK;
}

HRESULT CKWAppTaskMgr::OnTimer(DWORD id) {
  if (id == kUiTimerTaskMgrCheck) CheckTaskQueue();
  return S_OK;
}
