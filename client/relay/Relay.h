// The client's message loops, tasks and locks.
//
// Two loop kinds share one interface: ThreadMessageLoop runs its tasks on a thread of its own
// (the host), ManualMessageLoop runs them when a test pumps it. A loop owns every task posted to
// it: it runs it once and deletes it, or deletes it unrun when the loop is stopped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/com/KWTypes.h"

namespace Relay {

class Task {
 public:
  virtual ~Task() = default;
  virtual void Run() = 0;
  // Drops what the task holds without running it (a loop that shuts down calls it before it
  // deletes the task).
  virtual void Clear() {}
};

class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Takes ownership of the task in every case: a loop that no longer accepts work deletes it
  // at once and answers false.
  virtual bool PostTask(Task* task) = 0;
  // True on the thread that runs this loop's tasks.
  virtual bool IsCurrentThread() const = 0;
};

// A loop that a test pumps on its own thread. Its "current thread" is the thread that created
// it until a thread pumps it (RunOne, RunUntilIdle); from then on it is the thread that pumped it
// last, so a test that hands the loop to a worker thread sees the right answer there.
class ManualMessageLoop : public MessageLoop {
 public:
  ManualMessageLoop();
  ~ManualMessageLoop() override;
  bool PostTask(Task* task) override;
  bool IsCurrentThread() const override;
  // Runs the oldest pending task; false when none was pending.
  bool RunOne();
  // Runs tasks, including those posted meanwhile, until none is pending; the number run.
  size_t RunUntilIdle();
  size_t PendingCount() const;
  // Deletes every pending task unrun and refuses new ones.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loop with a thread of its own (or, with RunOnCurrentThread, the caller's thread). Its
// "current thread" is the creator's until Start or RunOnCurrentThread names the thread that runs
// it. Quit ends the run in progress (or the next one, when none runs) after the task at hand;
// what is pending stays queued. Stop is final: later posts are refused. Stop and the destructor
// are meant to be called from outside the loop's own tasks; called from one, they do not wait
// for the thread, which ends by itself once the task returns.
class ThreadMessageLoop : public MessageLoop {
 public:
  ThreadMessageLoop();
  ~ThreadMessageLoop() override;  // stops and joins
  bool PostTask(Task* task) override;
  bool IsCurrentThread() const override;
  void Start();
  // Runs tasks on the calling thread until Quit.
  void RunOnCurrentThread();
  void Quit();
  // Quits, joins the thread and deletes what is still pending unrun.
  void Stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Recursive lock.
class Lock {
 public:
  void Acquire() { m_.lock(); }
  void Release() { m_.unlock(); }
  bool Try() { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

class AutoLock {
 public:
  explicit AutoLock(Lock& l) : l_(l) { l_.Acquire(); }
  ~AutoLock() { l_.Release(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  Lock& l_;
};

}  // namespace Relay

namespace Util {
namespace Misc {
// Non-zero once the client has set up its asynchronous loops.
BOOL IsInitAsyncMsgLoop();
Relay::MessageLoop* GetLogicThreadLoop();
Relay::MessageLoop* GetMainThreadLoop();
// Installs the loops (not owned); both null tears the set-up down again. The set-up counts as
// done while both loops are installed. It returns once no post made through PostToMainThreadLoop
// or PostToLogicThreadLoop is still inside a loop it replaced, so the caller may then destroy
// that loop (a thread that is itself inside such a post does not wait for it).
void SetAsyncMsgLoops(Relay::MessageLoop* mainLoop, Relay::MessageLoop* logicLoop);
// Posts to the installed loop, which owns the task from then on; without one the task is cleared
// and deleted. True when the loop queued it. Threads other than the loop's own post this way: a
// loop read with Get*ThreadLoop may be taken down before its PostTask is reached.
bool PostToMainThreadLoop(Relay::Task* task);
bool PostToLogicThreadLoop(Relay::Task* task);
// Called (on the switching thread) when SetAsyncMsgLoops finds posts still inside a loop it
// replaced, before it waits for them; null: none.
void SetLoopSwitchWaitObserver(std::function<void()> observer);

// Marks the start and end of a posted task for the client's task log; the start answers a
// cookie for the end.
DWORD LogTaskStart(const char16_t* name);
void LogTaskEnd(DWORD cookie);
// How many tasks were started and then ended (the test fixture reads it); an end with a cookie
// that no start answered, or that already ended, does not count.
DWORD GetLoggedTaskCount();
DWORD GetLoggedTaskStartCount();
// The name of the task that started last (empty before the first).
std::u16string GetLastLoggedTaskName();

// The dead queue: release callbacks that the client runs at shutdown, by queue id. Thread-safe;
// callbacks run outside the queue's lock, so they may add entries or read the sizes. A null
// callback is not queued.
typedef void (*PFN_DEAD_CALLBACK)(void* context);
void AddToDeadQueue(DWORD queueId, PFN_DEAD_CALLBACK callback, void* context);
// Runs and forgets every entry, lowest queue id first, in the order added within an id.
// Entries added while it runs are run in the same call.
void RunDeadQueue();
size_t GetDeadQueueSize(DWORD queueId);
}  // namespace Misc
}  // namespace Util
