// The UI task queue: runs its tasks one at a time in the order they came, each 1000 ms after it
// became first. A task added for a local id that already waits takes that entry's place; one for
// the running task's id cancels the running task and waits behind the others, so an id never has
// two tasks running. UI thread only.
#pragma once

#include <deque>
#include <set>

#include "core/async/KWSafeDelegate.h"
#include "core/async/KWTimerDelegate.h"
#include "editor/uitasks/IKWUITask.h"

class CKWUITaskQue {
 public:
  // The running id while no task runs.
  static constexpr DWORD kNoTask = 0x7FFFFFFF;

  CKWUITaskQue();
  ~CKWUITaskQue();
  CKWUITaskQue(const CKWUITaskQue&) = delete;
  CKWUITaskQue& operator=(const CKWUITaskQue&) = delete;

  HRESULT AddTask(DWORD dwLocalID, IKWUITask* task);
  // Cancels the running task of the id (its entry stays until it finishes) or drops a waiting
  // one; E_FAIL when no entry has the id.
  HRESULT RemoveTask(DWORD dwLocalID);
  // The running task counts as an entry.
  bool IsEmpty() const { return entries_.empty(); }
  DWORD GetCurTaskId() const { return dwCurTaskId_; }
  size_t GetCount() const { return entries_.size(); }

  HRESULT OnTimer(DWORD id);
  HRESULT OnTaskFinished(int code, IKWData* data);

 private:
  struct Entry {
    DWORD lid;
    CKWComPtr<IKWUITask> task;
  };

  HRESULT ReplaceTask(DWORD dwLocalID, IKWUITask* task);
  void RunNext();
  void ArmStart();

  DWORD dwCurTaskId_ = kNoTask;
  std::deque<Entry> entries_;
  std::set<DWORD> setCancelled_;
  CKWComPtr<CKWTimerDelegate<CKWUITaskQue>> timer_;
  CKWComPtr<CKWSafeDelegate<CKWUITaskQue>> finish_;
};
