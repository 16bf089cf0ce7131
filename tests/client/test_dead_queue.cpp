/*
 * Checks the process-wide queue of deferred callbacks: the order in which RunDeadQueue calls them,
 * what happens when a callback adds to the queue, and whether additions from several threads
 * survive. The order tests queue RunEntry with an Entry as context; each run appends the entry's
 * name to the fixture's ran_, which the test then compares with the expected sequence. Entries
 * must outlive the drain, so the fixture owns them.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/relay/Relay.h"

namespace {

// Each entry's context: its name, where it writes, and what it adds to the queue when it runs.
struct Entry {
  std::string name;
  std::vector<std::string>* ran;
  std::vector<std::pair<DWORD, Entry*>> addsWhenRun;
};

void RunEntry(void* context) {
  Entry* e = static_cast<Entry*>(context);
  e->ran->push_back(e->name);
  // Runs while RunDeadQueue is still draining, so adding from inside a callback must neither
  // deadlock nor be lost.
  for (auto& [id, added] : e->addsWhenRun) Util::Misc::AddToDeadQueue(id, &RunEntry, added);
}

class DeadQueueTest : public ::testing::Test {
 protected:
  // The queue is process-wide: start and leave it empty.
  void SetUp() override { Util::Misc::RunDeadQueue(); }
  void TearDown() override { Util::Misc::RunDeadQueue(); }

  Entry* Make(const std::string& name) {
    // The queue holds raw pointers; separate heap objects keep them valid when the vector grows.
    entries_.push_back(std::make_unique<Entry>(Entry{name, &ran_, {}}));
    return entries_.back().get();
  }

  std::vector<std::string> ran_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

TEST_F(DeadQueueTest, RunsLowestIdFirstAndInAdditionOrderWithinAnId) {
  struct Add {
    DWORD id;
    const char* name;
  };
  // The ids sort as 5, 102, 200, 0xFFFFFFFF; compared as signed numbers the last would be -1 and
  // run first.
  const Add adds[] = {{200, "a"}, {102, "b"}, {200, "c"}, {102, "d"}, {5, "e"}, {0xFFFFFFFF, "f"}};
  for (Add a : adds)
    Util::Misc::AddToDeadQueue(a.id, &RunEntry, Make(a.name));
  EXPECT_EQ(2u, Util::Misc::GetDeadQueueSize(102));
  EXPECT_EQ(2u, Util::Misc::GetDeadQueueSize(200));
  EXPECT_EQ(0u, Util::Misc::GetDeadQueueSize(7));

  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"e", "b", "d", "a", "c", "f"}), ran_);
  EXPECT_EQ(0u, Util::Misc::GetDeadQueueSize(102));
  EXPECT_EQ(0u, Util::Misc::GetDeadQueueSize(200));

  Util::Misc::RunDeadQueue();  // forgotten once run
  EXPECT_EQ(6u, ran_.size());
}

TEST_F(DeadQueueTest, EntriesAddedWhileRunningRunInTheSameCall) {
  Entry* first = Make("first");
  Entry* second = Make("second");
  Util::Misc::AddToDeadQueue(102, &RunEntry, first);
  Util::Misc::AddToDeadQueue(102, &RunEntry, second);
  Util::Misc::AddToDeadQueue(300, &RunEntry, Make("high"));
  // Runs from inside a callback: a lower id goes next, the same id after what is queued.
  Entry* lower = Make("lower-id");
  // After first runs, the queue holds 1: lower-id, 102: second and same-id, 300: high, 400:
  // higher-id, and the lowest id is picked afresh each time.
  first->addsWhenRun = {{102, Make("same-id")}, {1, lower}, {400, Make("higher-id")}};
  lower->addsWhenRun = {{1, Make("lower-again")}};

  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"first", "lower-id", "lower-again", "second", "same-id", "high",
                                      "higher-id"}),
            ran_);
}

TEST_F(DeadQueueTest, CallbackMayReadTheQueueAndNullCallbacksAreNotQueued) {
  Util::Misc::AddToDeadQueue(102, nullptr, nullptr);
  EXPECT_EQ(0u, Util::Misc::GetDeadQueueSize(102));

  static size_t seenSize;
  seenSize = 99;
  // An entry leaves the queue before its callback runs, so of the two queued here the first sees
  // one.
  Util::Misc::AddToDeadQueue(102, [](void*) { seenSize = Util::Misc::GetDeadQueueSize(102); }, nullptr);
  Util::Misc::AddToDeadQueue(102, &RunEntry, Make("next"));
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(1u, seenSize);  // the entry still waiting
  EXPECT_EQ((std::vector<std::string>{"next"}), ran_);
}

TEST_F(DeadQueueTest, AddsFromManyThreadsAreAllKept) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 250;
  static std::mutex countMutex;
  static int count;
  // Statics keep their value when the test is repeated in one process.
  count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i)
        Util::Misc::AddToDeadQueue(100 + t % 3, [](void*) {
          std::lock_guard<std::mutex> lock(countMutex);
          ++count;
        }, nullptr);
    });
  for (std::thread& t : threads) t.join();
  // Threads 0, 3 and 6 add under id 100, giving 3 * 250 = 750.
  EXPECT_EQ(size_t{3 * kPerThread}, Util::Misc::GetDeadQueueSize(100));
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(kThreads * kPerThread, count);
}

}  // namespace
