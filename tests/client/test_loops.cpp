/*
 * Tests the task loops and the process-wide pair of main and logic loops that posts are routed
 * through. A posted task belongs to the loop: it is run and deleted, or on shutdown cleared and
 * deleted without running. RecordingTask writes these steps to an EventLog, and the tests compare
 * the whole sequence, so a leak, a double run or a wrong order changes the list. ManualMessageLoop
 * runs tasks when a test pumps it, while ThreadMessageLoop runs them on its own thread or on a
 * caller's thread until Quit. The last test covers the counters of logged tasks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/relay/Relay.h"

namespace {

// What happened to the tasks of a test, in order: "run:a", "clear:a", "del:a".
class EventLog {
 public:
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(m_);
    events_.push_back(std::move(e));
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(m_);
    return events_;
  }

 private:
  // Mutable so that the const reader can lock; tasks may log from a loop's thread while the test
  // thread reads.
  mutable std::mutex m_;
  std::vector<std::string> events_;
};

// Logs its own run, clearing and deletion under a name, then runs an optional action. The log is
// held by reference and is written from the destructor too, so it must outlive the task.
class RecordingTask : public Relay::Task {
 public:
  RecordingTask(EventLog& log, std::string name, std::function<void()> action = nullptr)
      : log_(log), name_(std::move(name)), action_(std::move(action)) {}
  ~RecordingTask() override { log_.Add("del:" + name_); }
  void Run() override {
    // Logged before the action, so the entry is there even when the action throws.
    log_.Add("run:" + name_);
    if (action_) action_();
  }
  void Clear() override { log_.Add("clear:" + name_); }

 private:
  EventLog& log_;
  std::string name_;
  std::function<void()> action_;
};

using Events = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------

TEST(ManualMessageLoopTest, RunsTasksOnceInPostingOrderAndDeletesEach) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  EXPECT_FALSE(loop.RunOne());
  for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(loop.PostTask(new RecordingTask(log, n)));
  EXPECT_EQ(3u, loop.PendingCount());

  EXPECT_TRUE(loop.RunOne());
  EXPECT_EQ((Events{"run:a", "del:a"}), log.Events());
  // One task has already run, so the count covers b and c only.
  EXPECT_EQ(2u, loop.RunUntilIdle());
  EXPECT_EQ((Events{"run:a", "del:a", "run:b", "del:b", "run:c", "del:c"}), log.Events());
  EXPECT_EQ(0u, loop.PendingCount());
  EXPECT_EQ(0u, loop.RunUntilIdle());
}

TEST(ManualMessageLoopTest, RunUntilIdleRunsTasksPostedByTasks) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  // "second" is posted while "first" runs, after "queued" is already waiting, so it goes behind
  // it. RunUntilIdle must look at the queue again after each task; a count taken at the start
  // would stop at 2 instead of 4.
  loop.PostTask(new RecordingTask(log, "first", [&] {
    loop.PostTask(new RecordingTask(log, "second", [&] { loop.PostTask(new RecordingTask(log, "third")); }));
  }));
  loop.PostTask(new RecordingTask(log, "queued"));
  EXPECT_EQ(4u, loop.RunUntilIdle());
  EXPECT_EQ((Events{"run:first", "del:first", "run:queued", "del:queued", "run:second", "del:second",
                    "run:third", "del:third"}),
            log.Events());
}

TEST(ManualMessageLoopTest, TasksPostedFromOtherThreadsRunInTheirOrderWhenPumped) {
  Relay::ManualMessageLoop loop;
  std::vector<int> seen;
  struct Push : Relay::Task {
    std::vector<int>& out;
    int value;
    Push(std::vector<int>& o, int v) : out(o), value(v) {}
    void Run() override { out.push_back(value); }
  };
  bool workerSawCurrent = true;
  std::thread worker([&] {
    workerSawCurrent = loop.IsCurrentThread();
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(loop.PostTask(new Push(seen, i)));
  });
  // The join makes the 200 posts complete and visible here. The tasks write to seen without a
  // lock, which works because they run only when this thread pumps.
  worker.join();
  EXPECT_FALSE(workerSawCurrent);
  EXPECT_TRUE(loop.IsCurrentThread());
  EXPECT_TRUE(seen.empty());

  EXPECT_EQ(200u, loop.RunUntilIdle());
  ASSERT_EQ(200u, seen.size());
  for (int i = 0; i < 200; ++i) EXPECT_EQ(i, seen[i]);
}

TEST(ManualMessageLoopTest, CurrentThreadIsTheThreadThatPumpedLast) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  bool insideTask = false;
  std::thread pumper([&] {
    loop.PostTask(new RecordingTask(log, "x", [&] { insideTask = loop.IsCurrentThread(); }));
    loop.RunUntilIdle();
  });
  pumper.join();
  EXPECT_TRUE(insideTask);
  EXPECT_FALSE(loop.IsCurrentThread());
  // The queue is empty, yet pumping still makes this thread the current one.
  loop.RunOne();
  EXPECT_TRUE(loop.IsCurrentThread());
}

TEST(ManualMessageLoopTest, ThrowingTaskIsDeletedAndTheLoopGoesOn) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  loop.PostTask(new RecordingTask(log, "bad", [] { throw std::runtime_error("boom"); }));
  loop.PostTask(new RecordingTask(log, "good"));
  // The throwing task counts as run, and the exception does not reach the caller.
  EXPECT_EQ(2u, loop.RunUntilIdle());
  EXPECT_EQ((Events{"run:bad", "del:bad", "run:good", "del:good"}), log.Events());
}

TEST(ManualMessageLoopTest, ShutdownClearsAndDeletesPendingTasksUnrunAndRefusesLaterOnes) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  loop.PostTask(new RecordingTask(log, "a"));
  loop.PostTask(new RecordingTask(log, "b"));
  loop.Shutdown();
  EXPECT_EQ((Events{"clear:a", "del:a", "clear:b", "del:b"}), log.Events());
  EXPECT_EQ(0u, loop.PendingCount());

  // PostTask takes ownership even when it refuses, so the late task is deleted by the loop and the
  // caller must not delete it again.
  EXPECT_FALSE(loop.PostTask(new RecordingTask(log, "late")));
  EXPECT_EQ("del:late", log.Events().back());
  EXPECT_EQ(0u, loop.RunUntilIdle());
  EXPECT_FALSE(loop.PostTask(nullptr));
}

TEST(ManualMessageLoopTest, TaskThatPostsFromItsClearDuringShutdownIsRefused) {
  EventLog log;
  Relay::ManualMessageLoop loop;
  struct Reposting : RecordingTask {
    Relay::ManualMessageLoop& loop;
    EventLog& log;
    Reposting(EventLog& l, Relay::ManualMessageLoop& lp) : RecordingTask(l, "a"), loop(lp), log(l) {}
    void Clear() override {
      RecordingTask::Clear();
      // The loop must already refuse posts while it clears its tasks; otherwise a task that posts
      // from Clear could refill the queue. The refused task is deleted inside PostTask, so
      // "del:from-clear" comes before "refused", and it gets no Clear of its own.
      log.Add(loop.PostTask(new RecordingTask(log, "from-clear")) ? "accepted" : "refused");
    }
  };
  loop.PostTask(new Reposting(log, loop));
  loop.Shutdown();
  EXPECT_EQ((Events{"clear:a", "del:from-clear", "refused", "del:a"}), log.Events());
}

TEST(ManualMessageLoopTest, DestructorDeletesPendingTasksUnrun) {
  EventLog log;
  {
    Relay::ManualMessageLoop loop;
    loop.PostTask(new RecordingTask(log, "a"));
  }
  EXPECT_EQ((Events{"clear:a", "del:a"}), log.Events());
}

// ---------------------------------------------------------------------------------------------

TEST(ThreadMessageLoopTest, RunsTasksInOrderOnItsOwnThread) {
  EventLog log;
  Relay::ThreadMessageLoop loop;
  loop.Start();
  EXPECT_FALSE(loop.IsCurrentThread());

  std::promise<std::pair<std::thread::id, bool>> where;
  for (const char* n : {"a", "b"}) loop.PostTask(new RecordingTask(log, n));
  loop.PostTask(new RecordingTask(log, "c", [&] {
    where.set_value({std::this_thread::get_id(), loop.IsCurrentThread()});
  }));
  // Blocks until the third task has run, which means a and b ran before it.
  auto [id, current] = where.get_future().get();
  EXPECT_NE(std::this_thread::get_id(), id);
  EXPECT_TRUE(current);
  // The promise is set inside the task, before "del:c" is logged. Stop waits for the thread, so
  // the log is complete when it is compared.
  loop.Stop();
  EXPECT_EQ((Events{"run:a", "del:a", "run:b", "del:b", "run:c", "del:c"}), log.Events());
}

TEST(ThreadMessageLoopTest, StopDeletesPendingTasksUnrunAndRefusesLaterOnes) {
  EventLog log;
  Relay::ThreadMessageLoop loop;
  loop.Start();
  std::promise<void> started;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  // Holds the loop's thread inside a task, so that p1 and p2 are sure to be still queued when Quit
  // is called.
  loop.PostTask(new RecordingTask(log, "busy", [&] {
    started.set_value();
    open.wait();
  }));
  // Without this wait Quit could come before the thread took "busy", and the task would be cleared
  // instead of run.
  started.get_future().wait();
  loop.PostTask(new RecordingTask(log, "p1"));
  loop.PostTask(new RecordingTask(log, "p2"));
  loop.Quit();  // the run ends after the busy task, leaving p1 and p2 queued
  // Opened only after Quit; if it came earlier, the thread might go on to p1.
  gate.set_value();
  loop.Stop();
  EXPECT_EQ((Events{"run:busy", "del:busy", "clear:p1", "del:p1", "clear:p2", "del:p2"}), log.Events());

  EXPECT_FALSE(loop.PostTask(new RecordingTask(log, "late")));
  EXPECT_EQ("del:late", log.Events().back());
}

TEST(ThreadMessageLoopTest, ThrowingTaskDoesNotEndTheThread) {
  Relay::ThreadMessageLoop loop;
  loop.Start();
  EventLog log;
  std::promise<void> done;
  loop.PostTask(new RecordingTask(log, "bad", [] { throw std::runtime_error("boom"); }));
  loop.PostTask(new RecordingTask(log, "good", [&] { done.set_value(); }));
  // Gets here only if the thread survived the exception and went on to the next task.
  done.get_future().wait();
  loop.Stop();
  EXPECT_EQ((Events{"run:bad", "del:bad", "run:good", "del:good"}), log.Events());
}

TEST(ThreadMessageLoopTest, RunOnCurrentThreadRunsUntilQuitAndKeepsTheRest) {
  EventLog log;
  Relay::ThreadMessageLoop loop;
  bool current = false;
  loop.PostTask(new RecordingTask(log, "a", [&] { current = loop.IsCurrentThread(); }));
  loop.PostTask(new RecordingTask(log, "quit", [&] { loop.Quit(); }));
  loop.PostTask(new RecordingTask(log, "after"));
  // Returns after "quit" and leaves "after" in the queue, so ending a run does not discard tasks.
  loop.RunOnCurrentThread();
  EXPECT_TRUE(current);
  EXPECT_EQ((Events{"run:a", "del:a", "run:quit", "del:quit"}), log.Events());

  // Posts from another thread reach the caller's run.
  std::thread poster([&] { loop.PostTask(new RecordingTask(log, "from-thread", [&] { loop.Quit(); })); });
  // The earlier Quit ended one run only, so the loop can be run again. "after" is already queued
  // and goes first, whether the other thread posts before or during this run.
  loop.RunOnCurrentThread();
  poster.join();
  EXPECT_EQ((Events{"run:a", "del:a", "run:quit", "del:quit", "run:after", "del:after", "run:from-thread",
                    "del:from-thread"}),
            log.Events());
}

TEST(ThreadMessageLoopTest, DestructorStopsTheThreadAndDeletesPendingTasks) {
  EventLog log;
  {
    Relay::ThreadMessageLoop loop;
    loop.Quit();  // the thread's run returns before it takes any task
    // The Quit made before Start must be remembered; a Start that reset it would let "pending"
    // run.
    loop.Start();
    loop.PostTask(new RecordingTask(log, "pending"));
  }
  EXPECT_EQ((Events{"clear:pending", "del:pending"}), log.Events());
}

// ---------------------------------------------------------------------------------------------

class AsyncMsgLoopsTest : public ::testing::Test {
 protected:
  // The installed loops are shared by the whole process. They are saved and replaced by none, so a
  // test starts from a known state, and TearDown puts them back.
  void SetUp() override {
    savedMain_ = Util::Misc::GetMainThreadLoop();
    savedLogic_ = Util::Misc::GetLogicThreadLoop();
    Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  }
  void TearDown() override { Util::Misc::SetAsyncMsgLoops(savedMain_, savedLogic_); }

 private:
  Relay::MessageLoop* savedMain_ = nullptr;
  Relay::MessageLoop* savedLogic_ = nullptr;
};

TEST_F(AsyncMsgLoopsTest, NotInitialisedUntilBothLoopsAreSet) {
  Relay::ManualMessageLoop mainLoop, logicLoop;
  EXPECT_FALSE(Util::Misc::IsInitAsyncMsgLoop());
  EXPECT_EQ(nullptr, Util::Misc::GetMainThreadLoop());
  EXPECT_EQ(nullptr, Util::Misc::GetLogicThreadLoop());

  // One loop alone does not count as installed, since posts to the other would have nowhere to go.
  Util::Misc::SetAsyncMsgLoops(&mainLoop, nullptr);
  EXPECT_FALSE(Util::Misc::IsInitAsyncMsgLoop());

  Util::Misc::SetAsyncMsgLoops(&mainLoop, &logicLoop);
  EXPECT_TRUE(Util::Misc::IsInitAsyncMsgLoop());
  EXPECT_EQ(&mainLoop, Util::Misc::GetMainThreadLoop());
  EXPECT_EQ(&logicLoop, Util::Misc::GetLogicThreadLoop());

  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  EXPECT_FALSE(Util::Misc::IsInitAsyncMsgLoop());
  EXPECT_EQ(nullptr, Util::Misc::GetMainThreadLoop());
}

// A loop whose PostTask switches the installed loops before it queues the task.
class SwitchingLoop : public Relay::MessageLoop {
 public:
  bool PostTask(Relay::Task* task) override {
    Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
    return inner.PostTask(task);
  }
  // A fixed answer is enough here, as the test uses only one thread.
  bool IsCurrentThread() const override { return true; }
  Relay::ManualMessageLoop inner;
};

TEST_F(AsyncMsgLoopsTest, PostsThroughTheInstallationReachTheInstalledLoopOrAreDropped) {
  EventLog log;
  Relay::ManualMessageLoop mainLoop, logicLoop;
  // Without a loop the task never runs: it is cleared and deleted at once.
  EXPECT_FALSE(Util::Misc::PostToMainThreadLoop(new RecordingTask(log, "none")));
  EXPECT_FALSE(Util::Misc::PostToMainThreadLoop(nullptr));

  Util::Misc::SetAsyncMsgLoops(&mainLoop, &logicLoop);
  // Each task must reach its own loop: pumping one loop runs exactly one task.
  EXPECT_TRUE(Util::Misc::PostToMainThreadLoop(new RecordingTask(log, "main")));
  EXPECT_TRUE(Util::Misc::PostToLogicThreadLoop(new RecordingTask(log, "logic")));
  EXPECT_EQ(1u, mainLoop.RunUntilIdle());
  EXPECT_EQ(1u, logicLoop.RunUntilIdle());
  // A loop that refuses the task deletes it; the post says it was not queued.
  mainLoop.Shutdown();
  EXPECT_FALSE(Util::Misc::PostToMainThreadLoop(new RecordingTask(log, "refused")));
  // "none" had no loop and was cleared before deletion, while "refused" was deleted by the loop it
  // reached, without a Clear.
  EXPECT_EQ((Events{"clear:none", "del:none", "run:main", "del:main", "run:logic", "del:logic", "del:refused"}),
            log.Events());
}

TEST_F(AsyncMsgLoopsTest, ASwitchMadeInsideAPostDoesNotWaitForThatPost) {
  EventLog log;
  SwitchingLoop mainLoop;
  Relay::ManualMessageLoop logicLoop;
  Util::Misc::SetAsyncMsgLoops(&mainLoop, &logicLoop);
  // The post calls SwitchingLoop::PostTask, which replaces the installed loops before the post has
  // returned. If the switch waited for running posts to end, this thread would wait for itself.
  EXPECT_TRUE(Util::Misc::PostToMainThreadLoop(new RecordingTask(log, "a")));
  EXPECT_EQ(nullptr, Util::Misc::GetMainThreadLoop());
  // The installation is already empty, but the task went to the loop chosen when the post began
  // and still runs there.
  EXPECT_EQ(1u, mainLoop.inner.RunUntilIdle());
  EXPECT_EQ((Events{"run:a", "del:a"}), log.Events());
}

TEST(TaskLogTest, CountsEachStartAndItsEndOnce) {
  // The counters cover the whole process and may already be above zero, so the test compares
  // differences.
  DWORD started = Util::Misc::GetLoggedTaskStartCount();
  DWORD ended = Util::Misc::GetLoggedTaskCount();

  DWORD a = Util::Misc::LogTaskStart(u"0x1234");
  DWORD b = Util::Misc::LogTaskStart(u"0x5678");
  EXPECT_NE(0u, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(u"0x5678", Util::Misc::GetLastLoggedTaskName());
  EXPECT_EQ(started + 2, Util::Misc::GetLoggedTaskStartCount());
  EXPECT_EQ(ended, Util::Misc::GetLoggedTaskCount());

  // The later task ends first, so ends are matched by id and not by order. Ending b twice and
  // ending id 0 add one to the count in total.
  Util::Misc::LogTaskEnd(b);
  Util::Misc::LogTaskEnd(b);  // already ended
  Util::Misc::LogTaskEnd(0);  // never started
  EXPECT_EQ(ended + 1, Util::Misc::GetLoggedTaskCount());
  Util::Misc::LogTaskEnd(a);
  EXPECT_EQ(ended + 2, Util::Misc::GetLoggedTaskCount());
}

}  // namespace
