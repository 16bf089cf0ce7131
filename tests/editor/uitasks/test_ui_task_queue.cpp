// The UI task queue with scripted tasks: its timing, its order, the replacing and cancelling of
// tasks of the same item, and tasks that finish inside their own calls.
#include "editor/uitasks/KWUITaskQue.h"
#include "tests/editor/uitasks/uitasks_test_support.h"

namespace {

using namespace uitasktest;
using Finish = CScriptedTask::Finish;
using Heard = std::vector<std::string>;

class UiTaskQueueTest : public UiTaskFixture {
 protected:
  void TearDown() override {
    queue_.reset();
    UiTaskFixture::TearDown();
  }
  std::unique_ptr<CKWUITaskQue> queue_ = std::make_unique<CKWUITaskQue>();
};

TEST_F(UiTaskQueueTest, TheFirstTaskStartsOneSecondAfterItWasAdded) {
  ASSERT_EQ(S_OK, queue_->AddTask(1, NewTask(log_, 1).get()));
  EXPECT_FALSE(queue_->IsEmpty());
  Advance(999);
  EXPECT_TRUE(Calls().empty());
  Advance(1);
  EXPECT_EQ(Heard{"DoTask:1"}, Calls());
  EXPECT_EQ(1u, queue_->GetCurTaskId());
}

TEST_F(UiTaskQueueTest, TasksRunOneAfterAnotherEachOneSecondAfterThePreviousFinished) {
  for (DWORD lid : {1u, 2u, 3u}) queue_->AddTask(lid, NewTask(log_, lid).get());
  Advance(1000);
  Advance(5000);
  EXPECT_EQ(Heard{"DoTask:1"}, Calls());
  FinishRunning();
  EXPECT_EQ(CKWUITaskQue::kNoTask, queue_->GetCurTaskId());
  Advance(999);
  EXPECT_EQ((Heard{"DoTask:1", "Gone:1"}), Calls());
  Advance(1);
  FinishRunning();
  Advance(1000);
  FinishRunning();
  EXPECT_EQ((Heard{"DoTask:1", "Gone:1", "DoTask:2", "Gone:2", "DoTask:3", "Gone:3"}), Calls());
  EXPECT_TRUE(queue_->IsEmpty());
  // Nothing is armed after the last one: a later add waits its full second again.
  queue_->AddTask(4, NewTask(log_, 4).get());
  Advance(999);
  EXPECT_EQ(6u, Calls().size());
  Advance(1);
  EXPECT_EQ("DoTask:4", Calls().back());
}

TEST_F(UiTaskQueueTest, ATaskForAWaitingItemTakesItsPlaceInTheOrder) {
  auto other = std::make_shared<TaskLog>();
  queue_->AddTask(1, NewTask(log_, 1).get());
  queue_->AddTask(2, NewTask(log_, 2).get());
  queue_->AddTask(1, NewTask(other, 1).get());
  EXPECT_EQ(2u, queue_->GetCount());
  EXPECT_EQ(Heard{"Gone:1"}, Calls());
  Advance(1000);
  EXPECT_EQ(Heard{"DoTask:1"}, other->calls);
  // Also while another task runs.
  queue_->AddTask(2, NewTask(other, 2).get());
  EXPECT_EQ((Heard{"Gone:1", "Gone:2"}), Calls());
  EXPECT_EQ(2u, queue_->GetCount());
  other->finish = nullptr;
}

TEST_F(UiTaskQueueTest, ATaskForTheRunningItemCancelsItAndWaitsBehindTheOthers) {
  queue_->AddTask(1, NewTask(log_, 1).get());
  queue_->AddTask(2, NewTask(log_, 2).get());
  Advance(1000);
  queue_->AddTask(1, NewTask(log_, 11).get());
  EXPECT_EQ((Heard{"DoTask:1", "CancelTask:1"}), Calls());
  // A third one before the cancelled task finished is queued as well, not cancelled again.
  queue_->AddTask(1, NewTask(log_, 12).get());
  EXPECT_EQ(4u, queue_->GetCount());
  EXPECT_EQ((Heard{"DoTask:1", "CancelTask:1"}), Calls());
  FinishRunning(-3);
  for (int i = 0; i < 3; ++i) {
    Advance(1000);
    FinishRunning();
  }
  EXPECT_EQ((Heard{"DoTask:1", "CancelTask:1", "Gone:1", "DoTask:2", "Gone:2", "DoTask:11", "Gone:11", "DoTask:12",
                   "Gone:12"}),
            Calls());
}

TEST_F(UiTaskQueueTest, RemovingAWaitingTaskDropsItWithoutCancellingIt) {
  queue_->AddTask(1, NewTask(log_, 1).get());
  queue_->AddTask(2, NewTask(log_, 2).get());
  EXPECT_EQ(E_FAIL, queue_->RemoveTask(7));
  EXPECT_EQ(S_OK, queue_->RemoveTask(2));
  EXPECT_EQ(Heard{"Gone:2"}, Calls());
  Advance(1000);
  EXPECT_EQ(S_OK, queue_->RemoveTask(1));
  EXPECT_EQ((Heard{"Gone:2", "DoTask:1", "CancelTask:1"}), Calls());
  // The cancelled task keeps its entry until it finishes.
  EXPECT_FALSE(queue_->IsEmpty());
  FinishRunning(-3);
  EXPECT_TRUE(queue_->IsEmpty());
}

TEST_F(UiTaskQueueTest, ATaskThatFinishesInsideItsOwnCallsLeavesTheQueueRunning) {
  queue_->AddTask(1, NewTask(log_, 1, Finish::InDoTask).get());
  queue_->AddTask(2, NewTask(log_, 2, Finish::InCancel).get());
  Advance(1000);
  EXPECT_EQ((Heard{"DoTask:1", "Gone:1"}), Calls());
  EXPECT_EQ(CKWUITaskQue::kNoTask, queue_->GetCurTaskId());
  Advance(999);
  EXPECT_EQ(2u, Calls().size());
  Advance(1);
  // A new task for the running item whose cancel ends it at once still gets its start.
  queue_->AddTask(2, NewTask(log_, 22).get());
  EXPECT_EQ((Heard{"DoTask:1", "Gone:1", "DoTask:2", "CancelTask:2", "Gone:2"}), Calls());
  Advance(1000);
  EXPECT_EQ("DoTask:22", Calls().back());
}

TEST_F(UiTaskQueueTest, ATaskThatFinishesTwiceDropsNoTaskWaitingBehindIt) {
  queue_->AddTask(1, NewTask(log_, 1).get());
  queue_->AddTask(2, NewTask(log_, 2).get());
  Advance(1000);
  CKWComPtr<IKWCallback> finish = log_->finish;
  FinishRunning();
  // The same finish again, while the next task waits for its start.
  ASSERT_TRUE(finish);
  finish->Invoke(-2, nullptr);
  EXPECT_EQ(1u, queue_->GetCount());
  Advance(1000);
  EXPECT_EQ((Heard{"DoTask:1", "Gone:1", "DoTask:2"}), Calls());
  FinishRunning();
  // And once the queue ran dry, a late finish leaves it empty and idle.
  finish->Invoke(-2, nullptr);
  EXPECT_TRUE(queue_->IsEmpty());
  EXPECT_EQ(CKWUITaskQue::kNoTask, queue_->GetCurTaskId());
}

}  // namespace
