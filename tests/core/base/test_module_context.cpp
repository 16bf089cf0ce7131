#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "client/relay/Relay.h"
#include "core/base/KWModuleContext.h"
#include "testing/client/KWClientFixture.h"

namespace {

std::vector<std::string>& Gone() {
  static std::vector<std::string> gone;
  return gone;
}

struct Ground {
  ~Ground() { Gone().push_back("ground"); }
};

// Stands on Ground, which it makes in its constructor.
struct Roof {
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
    CKWModuleContext::Singleton<Late>();
  }
};

struct IGreeter {
  virtual std::string Greet() = 0;

 protected:
  ~IGreeter() = default;
};

struct Greeter final : IGreeter {
  explicit Greeter(std::string text) : text_(std::move(text)) {}
  std::string Greet() override { return text_; }
  std::string text_;
};

class ModuleContextTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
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
  EXPECT_EQ(1u, Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId));
}

TEST_F(ModuleContextTest, TheDeadQueueDestroysTheNewestFirstAndAFreshContextFollows) {
  CKWModuleContext::Singleton<Roof>();  // makes Ground first
  CKWModuleContext::Singleton<Late>();
  Util::Misc::RunDeadQueue();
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
  CKWModuleContext::Singleton<Late>();
  Util::Misc::RunDeadQueue();
  // Late went before the asker made it again; the second one goes in the same run.
  EXPECT_EQ((std::vector<std::string>{"late", "asker", "late"}), Gone());
  EXPECT_FALSE(CKWModuleContext::Exists());
}

TEST_F(ModuleContextTest, DropDestroysOneNowAndTheNextGetterMakesItAgain) {
  CKWModuleContext::Singleton<Ground>();
  CKWModuleContext::Singleton<Late>();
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
  CKWModuleContext::Withdraw<IGreeter>(&other);
  EXPECT_EQ(&hello, CKWModuleContext::Service<IGreeter>()) << "only the one handed down is withdrawn";
  CKWModuleContext::Provide<IGreeter>(&other);
  EXPECT_EQ(&other, CKWModuleContext::Service<IGreeter>()) << "the later one replaces it";
  CKWModuleContext::Withdraw<IGreeter>(&other);
  EXPECT_EQ(nullptr, CKWModuleContext::Service<IGreeter>());

  CKWModuleContext::Provide<IGreeter>(&hello);
  Util::Misc::RunDeadQueue();
  EXPECT_EQ(nullptr, CKWModuleContext::Service<IGreeter>());
}

TEST_F(ModuleContextTest, TwoThreadsAskingAtOnceGetTheSameSingleton) {
  Ground* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = &CKWModuleContext::Singleton<Ground>(); });
  std::thread b([&] { seen[1] = &CKWModuleContext::Singleton<Ground>(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  Util::Misc::RunDeadQueue();
  EXPECT_EQ((std::vector<std::string>{"ground"}), Gone());
}

}  // namespace
