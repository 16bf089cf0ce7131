/*
 * Posts tasks through two free functions and watches where they end up. Each task writes to a
 * trace that outlives it, so a test can still see after deletion whether the task ran, was cleared
 * or was destroyed. Loops are pumped by hand, so a queued task waits until the test runs its loop.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/async/KWLoops.h"
#include "testing/client/KWClientFixture.h"

namespace {

struct TaskTrace {
  int runs = 0;
  int clears = 0;
  bool destroyed = false;
};

class TracedTask : public Relay::Task {
 public:
  explicit TracedTask(TaskTrace& t) : t_(t) {}
  ~TracedTask() override { t_.destroyed = true; }
  void Run() override { ++t_.runs; }
  void Clear() override { ++t_.clears; }

 private:
  // The trace must outlive the task, so tests declare it before posting.
  TaskTrace& t_;
};

class CoreLoopsTest : public KWClientFixture {};

TEST_F(CoreLoopsTest, EachPostGoesToItsOwnLoop) {
  TaskTrace logic, main;
  PostLogicTask(new TracedTask(logic));
  PostMainTask(new TracedTask(main));
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  EXPECT_EQ(1u, client().MainLoop().PendingCount());

  client().LogicLoop().RunUntilIdle();
  EXPECT_EQ(1, logic.runs);
  EXPECT_EQ(0, main.runs);
  client().MainLoop().RunUntilIdle();
  EXPECT_EQ(1, main.runs);
  EXPECT_TRUE(logic.destroyed && main.destroyed);
}

// Without both loops installed the client's loops count as not set up: nothing is posted, the
// task is cleared and deleted at once and never runs.
TEST_F(CoreLoopsTest, TaskPostedWithoutLoopsNeverRunsAndIsReleased) {
  struct Case {
    const char* name;
    bool mainLoop;
    bool logicLoop;
  };
  for (const Case& c :
       {Case{"none", false, false}, Case{"main only", true, false}, Case{"logic only", false, true}}) {
    // One loop is not enough: with only the main loop installed, even a main task is released
    // unrun.
    Util::Misc::SetAsyncMsgLoops(c.mainLoop ? &client().MainLoop() : nullptr,
                                 c.logicLoop ? &client().LogicLoop() : nullptr);
    TaskTrace logic, main;
    PostLogicTask(new TracedTask(logic));
    PostMainTask(new TracedTask(main));
    for (const TaskTrace* t : {&logic, &main}) {
      EXPECT_TRUE(t->destroyed) << c.name;
      EXPECT_EQ(1, t->clears) << c.name;
    }
    EXPECT_EQ(0u, client().LogicLoop().PendingCount() + client().MainLoop().PendingCount()) << c.name;
    client().RunLoopsUntilIdle();
    EXPECT_EQ(0, logic.runs + main.runs) << c.name;
  }
  // Reinstalls both loops, since the last case left the main loop null.
  Util::Misc::SetAsyncMsgLoops(&client().MainLoop(), &client().LogicLoop());
}

TEST_F(CoreLoopsTest, LoopThatRefusesWorkDeletesTheTask) {
  // Both loops stay installed, so it is the shut-down loop, not missing setup, that turns the task
  // away.
  client().LogicLoop().Shutdown();
  TaskTrace t;
  PostLogicTask(new TracedTask(t));
  EXPECT_TRUE(t.destroyed);
  EXPECT_EQ(0, t.runs);
}

TEST_F(CoreLoopsTest, NullTaskIsIgnored) {
  PostLogicTask(nullptr);
  PostMainTask(nullptr);
  EXPECT_EQ(0u, client().RunLoopsUntilIdle());
}

}  // namespace
