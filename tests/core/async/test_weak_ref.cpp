/*
 * Checks weak references and the tasks made from them: when a reference reads as gone, how a task
 * holds its owner's count, and what it does once that owner is gone. Two owner types stand in for
 * the two ways of counting, one with AddRef and Release, one with a separate task count. Both
 * write what happens to them into a Trace, which has to outlive the owner because the destructor
 * of StoreOwner still writes to it. The tests make a task, post it or drop it, drive the client's
 * loops by hand, and then compare events and counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/async/KWLoops.h"
#include "core/async/KWWeakRefOwner.h"
#include "testing/client/KWClientFixture.h"

namespace {

ULONG RefsOf(IUnknown* p) {
  // The count can only be read from what Release returns, so one reference is added and dropped
  // again; the result is the number held apart from this probe.
  p->AddRef();
  return p->Release();
}

struct Trace {
  std::vector<std::string> events;
  DWORD a = 0, b = 0, c = 0;
  std::u16string s;
  IUnknown* p = nullptr;
};

// Comes first among the bases of StoreOwner so that the WorkBase part sits at a non-zero offset. A
// task that calls a WorkBase method without adjusting the pointer would then land on the wrong
// address.
class Padding {
 public:
  virtual ~Padding() = default;
  int64_t pad[2] = {};
};

class WorkBase {
 public:
  explicit WorkBase(Trace* t) : trace_(t) {}
  void Work(DWORD a, DWORD b, DWORD c, CKWStringW s, IUnknown* p) {
    // Compares the address of this call with the one stored at construction, so a badly adjusted
    // pointer shows up as a different event text.
    trace_->events.push_back(this == self_ ? "work" : "work on a wrong this");
    trace_->a = a;
    trace_->b = b;
    trace_->c = c;
    trace_->s = s.str();
    trace_->p = p;
  }
  void Note(const char16_t* text) { trace_->events.push_back(CKWStringW(text).ToUtf8()); }

 protected:
  Trace* trace_;
  const WorkBase* self_ = this;
};

// Counted the way the stores are: AddRef / Release on the object's own count, destroyed at 0.
class StoreOwner : public Padding, public WorkBase {
 public:
  explicit StoreOwner(Trace* t) : WorkBase(t) {}
  ~StoreOwner() override {
    // Goes first, so weak references read as gone before the rest of the teardown.
    weak.Invalidate();
    trace_->events.push_back("destroyed");
  }
  ULONG AddRef() { return static_cast<ULONG>(++refs_); }
  ULONG Release() {
    // The new count is kept in a local because the object may be deleted before the return.
    const long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  long Refs() const { return refs_; }

  CKWWeakRefOwner<StoreOwner> weak{this};

 private:
  // Starts at 1 for the creator, who has to call Release once.
  std::atomic<long> refs_{1};
};

// Counted the way the logic base is: a task count of its own, separate from its COM count, with
// one count held for its whole life.
class LogicOwner : public WorkBase {
 public:
  explicit LogicOwner(Trace* t) : WorkBase(t) {}
  ~LogicOwner() { weak.Invalidate(); }
  void AddTaskRef() { ++tasks_; }
  void ReleaseTaskRef() {
    // Reaching 0 is only recorded. This owner is not deleted by its count; its lifetime is that of
    // the variable or of an explicit delete.
    if (--tasks_ == 0) trace_->events.push_back("task count at 0");
  }
  ULONG AddRef() {
    // MakeTask must pick the task count when an owner has one, so a call to AddRef, or to Release
    // through it, fails the test.
    ADD_FAILURE() << "the COM count is not the task count";
    return 1;
  }
  ULONG Release() { return AddRef(); }
  long Tasks() const { return tasks_; }

  CKWWeakRefOwner<LogicOwner> weak{this};

 private:
  std::atomic<long> tasks_{1};
};

class WeakRefTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    Util::Data::CreateKWBuffer(&buf_);
  }
  void TearDown() override {
    buf_.Release();
    KWClientFixture::TearDown();
  }
  CKWComPtr<IKWBuffer> buf_;
};

TEST_F(WeakRefTest, CopyMadeBeforeInvalidateReadsGoneOneMadeAfterReadsAlive) {
  Trace trace;
  LogicOwner owner(&trace);
  CKWWeakRef<LogicOwner> before = owner.weak.GetWeakRef();
  CKWWeakRef<LogicOwner> copy = before;
  EXPECT_EQ(&owner, copy.Get());

  owner.weak.Invalidate();
  EXPECT_FALSE(before.IsAlive());
  EXPECT_FALSE(copy.IsAlive());
  EXPECT_EQ(nullptr, copy.Get());

  // Invalidating cuts off the references handed out so far, not the owner: a new one is alive
  // while the older one stays gone.
  CKWWeakRef<LogicOwner> after = owner.weak.GetWeakRef();
  EXPECT_TRUE(after.IsAlive());
  EXPECT_EQ(&owner, after.Get());
  copy = after;
  EXPECT_TRUE(copy.IsAlive());
  EXPECT_FALSE(before.IsAlive());
}

TEST_F(WeakRefTest, ReferenceOutlivingItsOwnerReadsGone) {
  Trace trace;
  CKWWeakRef<LogicOwner> ref;
  {
    LogicOwner owner(&trace);
    ref = owner.weak.GetWeakRef();
    // Moves out and back again, to show that a moved reference still follows the same owner.
    CKWWeakRef<LogicOwner> moved = std::move(ref);
    ref = std::move(moved);
    EXPECT_TRUE(ref.IsAlive());
  }
  EXPECT_FALSE(ref.IsAlive());
  EXPECT_EQ(nullptr, ref.Get());
}

TEST_F(WeakRefTest, TaskCallsTheBoundMethodWithCopiedArgumentsBetweenTaskLogMarks) {
  Trace trace;
  StoreOwner* owner = new StoreOwner(&trace);
  CKWStringW text(u"keyword \u6536");
  const DWORD logged = Util::Misc::GetLoggedTaskCount();

  PostLogicTask(owner->weak.MakeTask(&StoreOwner::Work, 1u, 2u, 0xFFFFFFFFu, text, buf_.get()));
  // Changed after the post and before the run, so the task passes on the old text only if it took
  // its own copy.
  text = u"changed";
  // One count for the creator and one for the waiting task; the buffer likewise has the fixture's
  // reference and the task's.
  EXPECT_EQ(2, owner->Refs());
  EXPECT_EQ(2u, RefsOf(buf_));
  // The main loop runs first and must find nothing, which proves which loop got the task.
  client().MainLoop().RunUntilIdle();
  EXPECT_TRUE(trace.events.empty()) << "posted to the logic loop only";

  client().LogicLoop().RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"work"}, trace.events);
  EXPECT_EQ(1u, trace.a);
  EXPECT_EQ(2u, trace.b);
  EXPECT_EQ(0xFFFFFFFFu, trace.c);
  EXPECT_EQ(u"keyword \u6536", trace.s);
  EXPECT_EQ(static_cast<IUnknown*>(buf_.get()), trace.p);
  EXPECT_EQ(logged + 1, Util::Misc::GetLoggedTaskCount());
  const std::u16string name = Util::Misc::GetLastLoggedTaskName();
  EXPECT_FALSE(name.empty());
  // The logged name is 1 to 12 characters long, uppercase hexadecimal digits throughout.
  EXPECT_LE(name.size(), 12u);
  EXPECT_EQ(std::u16string::npos, name.find_first_not_of(u"0123456789ABCDEF")) << KWToUtf8(name);

  // The run gave the task's count back and let go of the interface.
  EXPECT_EQ(1, owner->Refs());
  EXPECT_EQ(1u, RefsOf(buf_));
  owner->Release();
}

TEST_F(WeakRefTest, TaskWhoseOwnerIsGoneDoesNothing) {
  Trace trace;
  LogicOwner* owner = new LogicOwner(&trace);
  const DWORD started = Util::Misc::GetLoggedTaskStartCount();
  PostMainTask(owner->weak.MakeTask(&LogicOwner::Work, 1u, 2u, 3u, CKWStringW(u"x"), buf_.get()));
  EXPECT_EQ(2, owner->Tasks());
  // Deleted outright although the waiting task still has a count on it. The task can learn of this
  // only through its weak reference and must not touch the owner again.
  delete owner;

  client().RunLoopsUntilIdle();
  EXPECT_TRUE(trace.events.empty());
  // A skipped task is not logged as started either, yet it still lets go of the buffer.
  EXPECT_EQ(started, Util::Misc::GetLoggedTaskStartCount());
  EXPECT_EQ(1u, RefsOf(buf_));
}

TEST_F(WeakRefTest, LastTaskToFinishDestroysAStoreWhoseOtherHoldersLetGo) {
  Trace trace;
  StoreOwner* owner = new StoreOwner(&trace);
  PostLogicTask(owner->weak.MakeTask(&StoreOwner::Note, u"noted"));
  owner->Release();  // the getter's reference; the task still holds one
  EXPECT_TRUE(trace.events.empty());

  client().RunLoopsUntilIdle();
  // Release above took the count from 2 to 1, and the finished task takes it to 0, so the note is
  // written before the destruction.
  EXPECT_EQ((std::vector<std::string>{"noted", "destroyed"}), trace.events);
}

TEST_F(WeakRefTest, TaskThatNoLoopTakesGivesBackItsCountAndArguments) {
  Trace trace;
  StoreOwner* owner = new StoreOwner(&trace);
  // With no loops set the post cannot be delivered, and the task has to be disposed of on the
  // spot. The loops are put back straight after, so the later run would show a task that had been
  // queued after all.
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  PostLogicTask(owner->weak.MakeTask(&StoreOwner::Work, 1u, 2u, 3u, CKWStringW(u"x"), buf_.get()));
  Util::Misc::SetAsyncMsgLoops(&client().MainLoop(), &client().LogicLoop());

  EXPECT_EQ(1, owner->Refs());
  EXPECT_EQ(1u, RefsOf(buf_));
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(trace.events.empty());
  owner->Release();
}

TEST_F(WeakRefTest, ClearingGivesTheCountBackOnceAndTheTaskThenDoesNothing) {
  Trace trace;
  StoreOwner* owner = new StoreOwner(&trace);
  Relay::Task* task = owner->weak.MakeTask(&StoreOwner::Note, u"noted");
  EXPECT_EQ(2, owner->Refs());
  task->Clear();
  EXPECT_EQ(1, owner->Refs());
  task->Run();
  delete task;
  // Still 1: neither running nor deleting a cleared task gives the count back a second time, which
  // would destroy the owner here.
  EXPECT_EQ(1, owner->Refs());
  EXPECT_TRUE(trace.events.empty());
  owner->Release();
}

TEST_F(WeakRefTest, LogicStyleOwnerIsCountedWithItsTaskCount) {
  Trace trace;
  LogicOwner owner(&trace);
  // The arguments can also be passed as one struct, whose a, s and p arrive as the matching
  // parameters of Work.
  WeakTaskArgs args;
  args.a = 4;
  args.s = u"classic";
  args.p = buf_.get();
  PostMainTask(owner.weak.MakeTask(&LogicOwner::Work, args));
  EXPECT_EQ(2, owner.Tasks());
  client().RunLoopsUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"work"}, trace.events);
  EXPECT_EQ(4u, trace.a);
  EXPECT_EQ(u"classic", trace.s);
  EXPECT_EQ(1, owner.Tasks());
}

// Both loops make and drop tasks and references of one owner: the flag's count and the owner's
// stay exact, so the owner goes with its last reference and the flag with the last weak one.
TEST_F(WeakRefTest, TasksAndReferencesMadeAndDroppedOnTwoThreadsKeepTheCountsExact) {
  Trace trace;
  StoreOwner* owner = new StoreOwner(&trace);
  constexpr int kRounds = 2000;
  // The creator's count is held until both threads are done, so the owner cannot reach 0 in the
  // middle. Each thread makes and deletes 2000 tasks that never run, so each count taken must be
  // given back by the delete.
  auto work = [owner] {
    for (int i = 0; i < kRounds; ++i) {
      Relay::Task* task = owner->weak.MakeTask(&StoreOwner::Note, u"never run");
      CKWWeakRef<StoreOwner> ref = owner->weak.GetWeakRef();
      CKWWeakRef<StoreOwner> copy = ref;
      delete task;
    }
  };
  std::thread other(work);
  work();
  other.join();

  EXPECT_EQ(1, owner->Refs());
  // Outlives the owner on purpose: asking it afterwards reads the shared flag, not the destroyed
  // object.
  CKWWeakRef<StoreOwner> last = owner->weak.GetWeakRef();
  owner->Release();
  EXPECT_EQ(std::vector<std::string>{"destroyed"}, trace.events);
  EXPECT_FALSE(last.IsAlive());
}

}  // namespace
