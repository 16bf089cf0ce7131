// The UI task manager: owns the module's UI task queue, turns drafts and items to upload again
// into tasks, queues every pending item when a sync is asked for or the collection window opens,
// tells the ITrovaryEvents listeners when the queue starts and when it ran dry, and counts the
// automatic retries of each item. One per module context; UI thread only.
#pragma once

#include <memory>

#include "core/async/KWEventDelegates.h"
#include "core/async/KWTimerDelegate.h"
#include "core/ui/IKWAppTaskMgr.h"
#include "editor/uitasks/KWUITaskQue.h"

class CKWAppTaskMgr final : public IKWAppTaskMgr {
 public:
  // Task kinds of AddTask.
  enum TaskKind : DWORD { kReUploadTask = 0, kHtmlTask = 1 };
  // An item that failed this many times is no longer queued on its own.
  static constexpr DWORD kMaxReUploadCount = 10;

  static CKWAppTaskMgr* GetInstance();
  static CKWAppTaskMgr* Find();

  HRESULT AddTask(DWORD nKind, DWORD dwLocalID, const char16_t* cid, IKWData* data);
  HRESULT RemoveTask(DWORD dwLocalID);
  // bLoadFromDb: 0 from the sync button, 1 when the collection window opens.
  HRESULT QueuePendingTasks(BOOL bLoadFromDb) override;
  // The sync button asks for a server fetch once the queue ran dry.
  void SetFetchSrvDat() override { bFetchSrvDat_ = 1; }
  void CheckTaskQueue();

  HRESULT OnUploadDraftsFinish(DWORD dwLocalID);
  HRESULT OnTrovaryWndClosing();
  HRESULT OnTimer(DWORD id);

  // For the owner's checks.
  CKWUITaskQue* Queue() const { return queue_.get(); }
  DWORD GetFetchSrvDat() const { return bFetchSrvDat_; }

 private:
  friend class CKWModuleContext;
  CKWAppTaskMgr();
  ~CKWAppTaskMgr();
  CKWAppTaskMgr(const CKWAppTaskMgr&) = delete;
  CKWAppTaskMgr& operator=(const CKWAppTaskMgr&) = delete;

  HRESULT QueueTask(DWORD dwLocalID, IKWUITask* task);
  void ArmCheck();

  CKWComPtr<CKWDelegate27<CKWAppTaskMgr>> events_;
  CKWComPtr<CKWTimerDelegate<CKWAppTaskMgr>> timer_;
  DWORD bFetchSrvDat_ = 0;
  std::unique_ptr<CKWUITaskQue> queue_;
};
