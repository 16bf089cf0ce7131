/*
 * Checks the module context, which makes singletons on first use, destroys them in reverse order
 * when the dead queue runs, and hands down services it does not own. Small helper types write
 * their name into a shared list when destroyed, so the order can be compared as text. The threaded
 * tests use promises to hold a constructor open at a known point, which makes the overlap certain
 * without relying on timing. The context and the list live as long as the process, so the fixture
 * empties both before each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "client/relay/Relay.h"
#include "core/base/KWModuleContext.h"
#include "testing/client/KWClientFixture.h"

namespace {

// The order in which the helpers were destroyed, oldest first. There is no lock, so tests read it
// after their threads are joined.
std::vector<std::string>& Gone() {
  static std::vector<std::string> gone;
  return gone;
}

struct Ground {
  ~Ground() { Gone().push_back("ground"); }
};

// Stands on Ground, which it makes in its constructor.
struct Roof {
  // Ground is complete before Roof is, so it counts as the older one and is destroyed after it.
  Roof() { CKWModuleContext::Singleton<Ground>(); }
  ~Roof() { Gone().push_back("roof"); }
};

struct Late {
  ~Late() { Gone().push_back("late"); }
};

// Asks for a singleton that is already gone while the context empties.
struct AsksOnTheWayOut {
  ~AsksOnTheWayOut() {
    Gone().push_back("asker");
    // Late is made again if it has already gone, which puts a new singleton into a context that is
    // being emptied.
    CKWModuleContext::Singleton<Late>();
  }
};

// Its constructor waits for another thread that asks for a different singleton meanwhile.
struct WaitsForAnotherThread {
  WaitsForAnotherThread() : helper([this] {
    ground = &CKWModuleContext::Singleton<Ground>();
    done.set_value();
  }) {
    // Bounded so that a context that makes under its lock fails here instead of hanging.
    otherGotItsOwn = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }
  std::promise<void> done;
  Ground* ground = nullptr;
  bool otherGotItsOwn = false;
  // Declared last because members are set up in this order: the thread starts at once and uses the
  // promise and the pointer, which have to exist by then.
  std::thread helper;
};

// Its constructor takes a lock that another path holds while it asks for a singleton.
Relay::Lock& SharedLock() {
  static Relay::Lock lock;
  return lock;
}
struct TakesTheSharedLock {
  TakesTheSharedLock() { Relay::AutoLock lock(SharedLock()); }
};

// Slow to make: the second thread asks while the first one is still inside the constructor.
struct MadeWhileAsked {
  MadeWhileAsked() {
    ++made;
    // Tells the test that the constructor is running, then blocks until the test sets the promise
    // behind release.
    entered.set_value();
    release.wait();
  }
  ~MadeWhileAsked() { Gone().push_back("made-while-asked"); }
  // Static because the context makes the object itself and the test has no other way in. Tests
  // must reset these before use, since a promise can be set only once.
  static inline int made = 0;
  static inline std::promise<void> entered;
  static inline std::shared_future<void> release;
};

// Lets the one being made finish while the context empties.
struct ReleasesOnTheWayOut {
  ~ReleasesOnTheWayOut() {
    Gone().push_back("releaser");
    release->set_value();
  }
  // Points at a promise in the test, which has to live until the emptying is over.
  static inline std::promise<void>* release = nullptr;
};

struct IGreeter {
  virtual std::string Greet() = 0;

 protected:
  ~IGreeter() = default;
};

// The interface has a protected destructor, so whoever gets the service cannot delete it; the
// object belongs to the one who provided it.
struct Greeter final : IGreeter {
  explicit Greeter(std::string text) : text_(std::move(text)) {}
  std::string Greet() override { return text_; }
  std::string text_;
};

class ModuleContextTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Destroys what an earlier test left in the context. The list is cleared after this, because
    // the run itself adds entries to it.
    Util::Misc::RunDeadQueue();
    Gone().clear();
  }
};

TEST_F(ModuleContextTest, ASingletonIsMadeOnceAndFindNeverMakesOne) {
  EXPECT_FALSE(CKWModuleContext::Exists());
  EXPECT_EQ(nullptr, CKWModuleContext::Find<Ground>());
  EXPECT_FALSE(CKWModuleContext::Exists()) << "a look makes no context";

  Ground& first = CKWModuleContext::Singleton<Ground>();
  EXPECT_TRUE(CKWModuleContext::Exists());
  EXPECT_EQ(&first, &CKWModuleContext::Singleton<Ground>());
  EXPECT_EQ(&first, CKWModuleContext::Find<Ground>());
  EXPECT_EQ(1u, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId)) << "one entry for the whole context";
  CKWModuleContext::Singleton<Late>();
  // Still 1 after a second singleton: the context is queued when it is made, not once for each
  // object in it.
  EXPECT_EQ(1u, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId));
}

TEST_F(ModuleContextTest, TheDeadQueueDestroysTheNewestFirstAndAFreshContextFollows) {
  CKWModuleContext::Singleton<Roof>();  // makes Ground first
  CKWModuleContext::Singleton<Late>();
  Util::Misc::RunDeadQueue();
  // Made in the order ground, roof, late, as Roof makes Ground inside its constructor; the run
  // goes backwards through that.
  EXPECT_EQ((std::vector<std::string>{"late", "roof", "ground"}), Gone());
  EXPECT_FALSE(CKWModuleContext::Exists());
  EXPECT_EQ(nullptr, CKWModuleContext::Find<Roof>());

  Gone().clear();
  CKWModuleContext::Singleton<Ground>();
  EXPECT_EQ(1u, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId)) << "the fresh context is queued again";
  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"ground"}), Gone());
}

TEST_F(ModuleContextTest, WhatADestructorMakesOnTheWayOutGoesInTheSameRun) {
  CKWModuleContext::Singleton<AsksOnTheWayOut>();
  // Made after the asker and therefore destroyed before it, so the asker's destructor finds Late
  // gone.
  CKWModuleContext::Singleton<Late>();
  Util::Misc::RunDeadQueue();
  // Late went before the asker made it again; the second one goes in the same run.
  EXPECT_EQ((std::vector<std::string>{"late", "asker", "late"}), Gone());
  EXPECT_FALSE(CKWModuleContext::Exists());
}

TEST_F(ModuleContextTest, DropDestroysOneNowAndTheNextGetterMakesItAgain) {
  CKWModuleContext::Singleton<Ground>();
  CKWModuleContext::Singleton<Late>();
  // Takes out the one type and leaves the rest; Late is still found below.
  CKWModuleContext::Drop<Ground>();
  EXPECT_EQ((std::vector<std::string>{"ground"}), Gone());
  EXPECT_EQ(nullptr, CKWModuleContext::Find<Ground>());
  EXPECT_NE(nullptr, CKWModuleContext::Find<Late>());
  CKWModuleContext::Drop<Ground>();  // nothing to drop
  EXPECT_EQ(1u, Gone().size());
  CKWModuleContext::Singleton<Ground>();
  EXPECT_NE(nullptr, CKWModuleContext::Find<Ground>());
}

TEST_F(ModuleContextTest, AServiceIsHandedDownWithdrawnByItsOwnerAndForgottenAtShutdown) {
  Greeter hello("hello"), other("other");
  EXPECT_EQ(nullptr, CKWModuleContext::Service<IGreeter>());
  CKWModuleContext::Withdraw<IGreeter>(&hello);
  EXPECT_FALSE(CKWModuleContext::Exists()) << "neither a look nor a withdrawal makes a context";

  CKWModuleContext::Provide<IGreeter>(&hello);
  ASSERT_NE(nullptr, CKWModuleContext::Service<IGreeter>());
  EXPECT_EQ("hello", CKWModuleContext::Service<IGreeter>()->Greet());
  // The pointer has to match the one provided, so an owner that leaves late cannot remove the
  // service of its successor.
  CKWModuleContext::Withdraw<IGreeter>(&other);
  EXPECT_EQ(&hello, CKWModuleContext::Service<IGreeter>()) << "only the one handed down is withdrawn";
  CKWModuleContext::Provide<IGreeter>(&other);
  EXPECT_EQ(&other, CKWModuleContext::Service<IGreeter>()) << "the later one replaces it";
  CKWModuleContext::Withdraw<IGreeter>(&other);
  EXPECT_EQ(nullptr, CKWModuleContext::Service<IGreeter>());

  CKWModuleContext::Provide<IGreeter>(&hello);
  // Hello is a local variable, so the context may only forget the pointer and must not destroy the
  // object.
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(nullptr, CKWModuleContext::Service<IGreeter>());
}

TEST_F(ModuleContextTest, TwoThreadsAskingAtOnceGetTheSameSingleton) {
  Ground* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = &CKWModuleContext::Singleton<Ground>(); });
  std::thread b([&] { seen[1] = &CKWModuleContext::Singleton<Ground>(); });
  a.join();
  b.join();
  // Whichever thread comes first makes it, and the single "ground" entry below shows that no
  // second one was made and thrown away.
  EXPECT_EQ(seen[0], seen[1]);
  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"ground"}), Gone());
}

TEST_F(ModuleContextTest, AThreadAskingForAnotherSingletonIsNotHeldUpByOneBeingMade) {
  WaitsForAnotherThread& waiting = CKWModuleContext::Singleton<WaitsForAnotherThread>();
  // The thread has to be joined before the singleton is destroyed, because destroying a joinable
  // std::thread ends the process. The join also makes the pointer it wrote readable here.
  waiting.helper.join();
  EXPECT_TRUE(waiting.otherGotItsOwn) << "the context stays free while a constructor runs";
  EXPECT_EQ(waiting.ground, CKWModuleContext::Find<Ground>());
}

TEST_F(ModuleContextTest, AConstructorTakesItsLocksOutsideTheContextsLock) {
  // Under the thread checker: the context's lock is not held while the constructor takes the
  // shared lock, so asking for a singleton under the shared lock orders nothing against it.
  CKWModuleContext::Singleton<TakesTheSharedLock>();
  {
    // The opposite nesting to the line above: here the shared lock is held first and the context
    // is asked second. If constructors ran under the context's lock, the two orders could
    // deadlock.
    Relay::AutoLock lock(SharedLock());
    CKWModuleContext::Singleton<Ground>();
  }
  EXPECT_NE(nullptr, CKWModuleContext::Find<TakesTheSharedLock>());
}

TEST_F(ModuleContextTest, AThreadAskingForOneBeingMadeWaitsForItAndItIsMadeOnce) {
  MadeWhileAsked::made = 0;
  MadeWhileAsked::entered = std::promise<void>();
  std::promise<void> release;
  MadeWhileAsked::release = release.get_future().share();
  MadeWhileAsked* seen[2] = {nullptr, nullptr};
  std::thread first([&] { seen[0] = &CKWModuleContext::Singleton<MadeWhileAsked>(); });
  // From here on the first thread is known to be inside the constructor, so the second one cannot
  // be the maker.
  MadeWhileAsked::entered.get_future().wait();
  std::promise<void> asking;
  std::thread second([&] {
    // Only says that the second thread has started; it may not have reached the context yet, and
    // the results below hold in either case.
    asking.set_value();
    seen[1] = &CKWModuleContext::Singleton<MadeWhileAsked>();
  });
  asking.get_future().wait();
  // Find returns at once with null and does not wait, otherwise it would block here, as release is
  // set only on the next line.
  EXPECT_EQ(nullptr, CKWModuleContext::Find<MadeWhileAsked>()) << "not published before it is made";
  release.set_value();
  first.join();
  second.join();
  EXPECT_EQ(1, MadeWhileAsked::made);
  EXPECT_EQ(seen[0], seen[1]);
  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"made-while-asked"}), Gone());
}

TEST_F(ModuleContextTest, EmptyingWaitsForOneAnotherThreadIsMakingAndDestroysItToo) {
  MadeWhileAsked::made = 0;
  MadeWhileAsked::entered = std::promise<void>();
  std::promise<void> release;
  MadeWhileAsked::release = release.get_future().share();
  ReleasesOnTheWayOut::release = &release;
  // Made before the maker thread starts, so that the emptying has an object whose destructor lets
  // the blocked constructor go on.
  CKWModuleContext::Singleton<ReleasesOnTheWayOut>();
  std::thread maker([] { CKWModuleContext::Singleton<MadeWhileAsked>(); });
  MadeWhileAsked::entered.get_future().wait();
  // Destroys the releaser first, which unblocks the maker, then waits for the new singleton and
  // destroys that as well. Waiting before destroying anything would hang, since nothing else sets
  // the promise.
  CKWModuleContext::Get().Empty();
  maker.join();
  EXPECT_EQ((std::vector<std::string>{"releaser", "made-while-asked"}), Gone());
  EXPECT_EQ(nullptr, CKWModuleContext::Find<MadeWhileAsked>()) << "nothing is left behind the emptying";
}

}  // namespace
