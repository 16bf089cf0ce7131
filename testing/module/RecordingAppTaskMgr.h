// A UI task manager that records the toolbar's calls, handed down through the module context for
// as long as it lives.
#pragma once

#include <string>
#include <vector>

#include "core/base/KWModuleContext.h"
#include "core/ui/IKWAppTaskMgr.h"

class RecordingAppTaskMgr final : public IKWAppTaskMgr {
 public:
  RecordingAppTaskMgr() { CKWModuleContext::Provide<IKWAppTaskMgr>(this); }
  ~RecordingAppTaskMgr() { CKWModuleContext::Withdraw<IKWAppTaskMgr>(this); }
  RecordingAppTaskMgr(const RecordingAppTaskMgr&) = delete;
  RecordingAppTaskMgr& operator=(const RecordingAppTaskMgr&) = delete;

  void SetFetchSrvDat() override { calls.push_back("SetFetchSrvDat"); }
  HRESULT QueuePendingTasks(BOOL bLoadFromDb) override {
    calls.push_back("QueuePendingTasks " + std::to_string(bLoadFromDb));
    return S_OK;
  }

  std::vector<std::string> calls;
};
