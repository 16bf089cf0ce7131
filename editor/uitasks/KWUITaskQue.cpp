#include "editor/uitasks/KWUITaskQue.h"

#include <algorithm>

#include "client/basalt/KWTimer.h"
#include "items/base/UiTimerIds.h"

CKWUITaskQue::CKWUITaskQue() {
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWUITaskQue::OnTimer);
  CreateSafeDelegate(finish_, this);
  ConnectSafeHandler(finish_, &CKWUITaskQue::OnTaskFinished);
}

CKWUITaskQue::~CKWUITaskQue() {
  // A running task is neither cancelled nor waited for: its late finish reaches a cleared sink.
  // A pending start would keep the timer's delegate, and with it the module, alive.
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerTaskQueueNext);
  DisconnectHandlers(timer_);
  ReleaseDelegate(timer_);
  DisconnectSafeHandler(finish_);
  ReleaseSafeDelegate(finish_);
  std::deque<Entry> left;
  left.swap(entries_);
}

void CKWUITaskQue::ArmStart() {
  if (timer_) KWTimer::SetTimeout(kTaskQueueStartDelayMs, timer_.get(), kUiTimerTaskQueueNext);
}

HRESULT CKWUITaskQue::ReplaceTask(DWORD dwLocalID, IKWUITask* task) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [dwLocalID](const Entry& e) { return e.lid == dwLocalID; });
  if (it == entries_.end()) return E_FAIL;
  if (it->task.get() != task) it->task = task;
  return S_OK;
}

HRESULT CKWUITaskQue::AddTask(DWORD dwLocalID, IKWUITask* task) {
  if (dwCurTaskId_ != kNoTask && dwLocalID == dwCurTaskId_) {
    if (!setCancelled_.count(dwLocalID)) RemoveTask(dwLocalID);
    // Still running: the new task waits behind the others, also beside another one of the id.
    if (dwCurTaskId_ != kNoTask) {
      entries_.push_back({dwLocalID, task});
      return S_OK;
    }
    // The cancelled task finished inside its CancelTask: the queue is no longer running.
  }
  if (SUCCEEDED(ReplaceTask(dwLocalID, task))) return S_OK;
  entries_.push_back({dwLocalID, task});
  // A running task arms the start of the next one when it finishes.
  if (dwCurTaskId_ == kNoTask) ArmStart();
  return S_OK;
}

HRESULT CKWUITaskQue::RemoveTask(DWORD dwLocalID) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [dwLocalID](const Entry& e) { return e.lid == dwLocalID; });
  if (it == entries_.end()) return E_FAIL;
  if (dwLocalID == dwCurTaskId_) {
    // The entry stays first until the task calls its finish callback; a task that finishes
    // inside CancelTask has taken it out already.
    setCancelled_.insert(dwLocalID);
    CKWComPtr<IKWUITask> task = it->task;
    if (task) task->CancelTask();
    return S_OK;
  }
  CKWComPtr<IKWUITask> dropped = std::move(it->task);
  entries_.erase(it);
  return S_OK;
}

HRESULT CKWUITaskQue::OnTimer(DWORD id) {
  if (id == kUiTimerTaskQueueNext) RunNext();
  return S_OK;
}

void CKWUITaskQue::RunNext() {
  if (entries_.empty()) return;
  dwCurTaskId_ = entries_.front().lid;
  CKWComPtr<IKWUITask> task = entries_.front().task;
  if (task) task->DoTask(finish_.get());
}

HRESULT CKWUITaskQue::OnTaskFinished(int code, IKWData* data) {
  (void)code;
  (void)data;
  // Only the running task's finish takes the first entry: a task calling twice must not take
  // the one waiting behind it, which would then never run.
  if (entries_.empty() || dwCurTaskId_ == kNoTask) return S_OK;
  Entry first = std::move(entries_.front());
  entries_.pop_front();
  setCancelled_.erase(first.lid);
  dwCurTaskId_ = kNoTask;
  if (!entries_.empty()) ArmStart();
  return S_OK;
}
