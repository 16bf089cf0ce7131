/*
 * Keeps the installed main and logic loops, hands tasks to them from any thread, and counts task
 * starts and ends. A post registers itself under the same mutex that a switch of loops takes, then
 * calls the loop with the mutex released. The switch stores the new loops and waits until the
 * posts counted against the old pair have left. The task log is separate state under its own
 * mutex: a start hands out a cookie and the matching end gives it back.
 */
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "client/relay/Relay.h"

namespace {

std::atomic<Relay::MessageLoop*> g_mainLoop{nullptr};
std::atomic<Relay::MessageLoop*> g_logicLoop{nullptr};

// The posts in flight, counted by the installation they read the loop from (its parity): a switch
// waits only for the posts that may still be inside the loops it replaced.
struct Posts {
  std::mutex mutex;
  std::condition_variable left;
  uint64_t installation = 0;
  size_t inFlight[2] = {0, 0};
  std::function<void()> switchWaitObserver;
};

Posts& PostsInFlight() {
  static Posts posts;
  return posts;
}

// Posts this thread has in flight: a switch made from inside one must not wait for itself.
thread_local size_t t_postsInFlight = 0;

bool PostTo(std::atomic<Relay::MessageLoop*>& installed, Relay::Task* task) {
  if (!task) return false;
  Posts& posts = PostsInFlight();
  Relay::MessageLoop* loop = nullptr;
  size_t parity = 0;
  {
    // Loop and parity are read under one lock, so a switch cannot slip between them and the post
    // is counted against the pair it really uses.
    std::lock_guard<std::mutex> lock(posts.mutex);
    loop = installed.load();
    parity = posts.installation & 1;
    if (loop) ++posts.inFlight[parity];
  }
  if (!loop) {
    task->Clear();
    delete task;
    return false;
  }
  ++t_postsInFlight;
  // Called without the mutex: a loop that refuses the task deletes it here, and its destructor may
  // post again.
  const bool queued = loop->PostTask(task);
  --t_postsInFlight;
  std::lock_guard<std::mutex> lock(posts.mutex);
  if (--posts.inFlight[parity] == 0) posts.left.notify_all();
  return queued;
}

struct TaskLog {
  std::mutex mutex;
  DWORD nextCookie = 1;
  DWORD started = 0;
  DWORD ended = 0;
  std::unordered_set<DWORD> open;
  std::u16string lastName;
};

TaskLog& Log() {
  static TaskLog log;
  return log;
}

}  // namespace

namespace Util {
namespace Misc {

BOOL IsInitAsyncMsgLoop() { return g_mainLoop.load() && g_logicLoop.load() ? TRUE : FALSE; }

Relay::MessageLoop* GetLogicThreadLoop() { return g_logicLoop.load(); }

Relay::MessageLoop* GetMainThreadLoop() { return g_mainLoop.load(); }

void SetAsyncMsgLoops(Relay::MessageLoop* mainLoop, Relay::MessageLoop* logicLoop) {
  Posts& posts = PostsInFlight();
  std::unique_lock<std::mutex> lock(posts.mutex);
  g_mainLoop.store(mainLoop);
  g_logicLoop.store(logicLoop);
  // With installation at 4, the old posts are in slot 0 and new ones, under 5, go to slot 1, so
  // fresh traffic cannot prolong the wait.
  const size_t replaced = posts.installation++ & 1;
  if (t_postsInFlight > 0 || posts.inFlight[replaced] == 0) return;
  if (std::function<void()> observer = posts.switchWaitObserver) {
    // The mutex is not recursive, so the observer runs unlocked and may post or replace itself.
    // The wait below tests the count first, so a post that finishes meanwhile is not missed.
    lock.unlock();
    observer();
    lock.lock();
  }
  posts.left.wait(lock, [&] { return posts.inFlight[replaced] == 0; });
}

bool PostToMainThreadLoop(Relay::Task* task) { return PostTo(g_mainLoop, task); }

bool PostToLogicThreadLoop(Relay::Task* task) { return PostTo(g_logicLoop, task); }

void SetLoopSwitchWaitObserver(std::function<void()> observer) {
  Posts& posts = PostsInFlight();
  std::lock_guard<std::mutex> lock(posts.mutex);
  posts.switchWaitObserver = std::move(observer);
}

DWORD LogTaskStart(const char16_t* name) {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  DWORD cookie = log.nextCookie++;
  // After cookie 4294967295 the counter wraps to 0 and is moved on to 1.
  if (log.nextCookie == 0) log.nextCookie = 1;  // 0 never names a start
  log.open.insert(cookie);
  ++log.started;
  log.lastName = name ? name : u"";
  return cookie;
}

void LogTaskEnd(DWORD cookie) {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  // erase returns 0 for an unknown or already ended cookie, which leaves the count unchanged.
  if (log.open.erase(cookie)) ++log.ended;
}

DWORD GetLoggedTaskCount() {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.ended;
}

DWORD GetLoggedTaskStartCount() {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.started;
}

std::u16string GetLastLoggedTaskName() {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  return log.lastName;
}

}  // namespace Misc
}  // namespace Util
