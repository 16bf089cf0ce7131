/*
 * Checks a getter that makes one shared object on first use and queues its release for shutdown.
 * The object counts its own references from 0 and deletes itself when they run out; the getter
 * holds one reference, and running the dead queue drops it. A later call to the getter starts over
 * with a new object and a new queue entry.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/base/KWStoreSingleton.h"
#include "testing/client/KWClientFixture.h"

namespace {

// A store-kind object: its own count first, destroyed at 0.
class TestStore {
 public:
  // Static, so they can still be read after the object is deleted; SetUp zeroes both for each
  // test.
  static inline int constructed = 0;
  static inline int destroyed = 0;

  TestStore() { ++constructed; }
  ~TestStore() { ++destroyed; }
  ULONG AddRef() { return static_cast<ULONG>(++refs_); }
  ULONG Release() {
    // The count is kept in a local because the member is gone after the delete.
    const long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

 private:
  std::atomic<long> refs_{0};
};

class StoreSingletonTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    TestStore::constructed = TestStore::destroyed = 0;
  }
};

TEST_F(StoreSingletonTest, FirstCallCreatesOnceAndRegistersOneRelease) {
  // Compared as a difference, so entries queued earlier do not matter.
  const size_t queued = Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId);
  TestStore* first = CKWStoreSingleton<TestStore>::Get();
  TestStore* second = CKWStoreSingleton<TestStore>::Get();

  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, TestStore::constructed);
  EXPECT_EQ(queued + 1, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId));
  // The getter's own reference is the only one.
  EXPECT_EQ(2u, first->AddRef());
  EXPECT_EQ(1u, first->Release());
}

TEST_F(StoreSingletonTest, DeadQueueDropsTheGetterReferenceAndDestroysAtZero) {
  CKWStoreSingleton<TestStore>::Get();
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(1, TestStore::destroyed);
  EXPECT_FALSE(CKWStoreSingleton<TestStore>::Exists());

  // After shutdown a getter makes a fresh object, registered again.
  TestStore* again = CKWStoreSingleton<TestStore>::Get();
  EXPECT_NE(nullptr, again);
  EXPECT_EQ(2, TestStore::constructed);
  EXPECT_EQ(1u, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId));
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(2, TestStore::destroyed);
}

TEST_F(StoreSingletonTest, ObjectHeldElsewhereOutlivesTheDeadQueue) {
  TestStore* store = CKWStoreSingleton<TestStore>::Get();
  store->AddRef();  // e.g. a task still holds it
  // This takes the count from 2 to 1, so the store lives until the holder lets go.
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(0, TestStore::destroyed);
  store->Release();
  EXPECT_EQ(1, TestStore::destroyed);
}

}  // namespace
