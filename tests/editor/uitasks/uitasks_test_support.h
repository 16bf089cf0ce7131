// What the UI task tests share: the task classes on the core, a scripted task that stands in for
// the tasks a queue runs (it records what the queue asks and finishes when the test says), and
// the clock and loops of the client fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/KWModuleContext.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/uitasks/IKWUITask.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"

namespace uitasktest {

// What a scripted task heard, kept by the test after the task is gone.
struct TaskLog {
  std::vector<std::string> calls;  // "DoTask:<lid>", "CancelTask:<lid>", "Gone:<lid>"
  CKWComPtr<IKWCallback> finish;   // the finish callback of the running task
};

class CScriptedTask : public IKWUITask, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUITask)
  KW_END_INTERFACE_MAP()

  enum class Finish { Later, InDoTask, InCancel };

  CScriptedTask(std::shared_ptr<TaskLog> log, DWORD lid, Finish how) : log_(std::move(log)), lid_(lid), how_(how) {}
  ~CScriptedTask() override { log_->calls.push_back("Gone:" + std::to_string(lid_)); }

  HRESULT DoTask(IKWCallback* finish) override {
    log_->calls.push_back("DoTask:" + std::to_string(lid_));
    if (how_ == Finish::InDoTask) {
      if (finish) finish->Invoke(-2, nullptr);
      return S_OK;
    }
    log_->finish = finish;
    return S_OK;
  }
  HRESULT CancelTask() override {
    log_->calls.push_back("CancelTask:" + std::to_string(lid_));
    if (how_ == Finish::InCancel) {
      CKWComPtr<IKWCallback> finish = std::move(log_->finish);
      if (finish) finish->Invoke(-3, nullptr);
    }
    return S_OK;
  }
  HRESULT SetTaskData(IKWData*) override { return S_OK; }
  HRESULT GetTaskData(IKWData** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  HRESULT GetItemId(DWORD* lid) override {
    if (lid) *lid = lid_;
    return S_OK;
  }
  HRESULT GetCid(CKWStringW*) override { return S_OK; }
  HRESULT SetItem(DWORD, const char16_t*) override { return S_OK; }
  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  HRESULT GetOuter(IUnknown** out) override { return QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(out)); }

 private:
  std::shared_ptr<TaskLog> log_;
  DWORD lid_;
  Finish how_;
};

inline CKWComPtr<IKWUITask> NewTask(const std::shared_ptr<TaskLog>& log, DWORD lid,
                                    CScriptedTask::Finish how = CScriptedTask::Finish::Later) {
  CKWObject<CScriptedTask>* raw = nullptr;
  CKWObject<CScriptedTask>::Create(&raw, log, lid, how);
  CKWComPtr<IKWUITask> task(static_cast<IKWUITask*>(raw));
  raw->Release();
  return task;
}

class UiTaskFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{EditorUitasksClasses()});
    log_ = std::make_shared<TaskLog>();
  }
  void TearDown() override {
    log_->finish = nullptr;
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    classes_.reset();
    KWUiFixture::TearDown();
  }
  void Advance(uint64_t ms) {
    client().Advance(ms);
    client().RunLoopsUntilIdle();
  }
  // The running task finishes as the test's task would.
  void FinishRunning(int code = -2) {
    CKWComPtr<IKWCallback> finish = std::move(log_->finish);
    ASSERT_TRUE(finish);
    finish->Invoke(code, nullptr);
  }
  std::vector<std::string> Calls() const { return log_->calls; }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::shared_ptr<TaskLog> log_;
};

}  // namespace uitasktest
