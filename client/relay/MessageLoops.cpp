#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "client/relay/Relay.h"

namespace Relay {
namespace {

// A task that throws must not take the loop with it; the loop deletes it like any other.
void RunAndDelete(Task* task) {
  try {
    task->Run();
  } catch (...) {
  }
  delete task;
}

void ClearAndDelete(std::deque<Task*>& tasks) {
  for (Task* task : tasks) {
    try {
      task->Clear();
    } catch (...) {
    }
    delete task;
  }
  tasks.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ManualMessageLoop

struct ManualMessageLoop::Impl {
  mutable std::mutex mutex;
  std::deque<Task*> pending;
  bool shutDown = false;
  std::atomic<std::thread::id> owner{std::this_thread::get_id()};
};

ManualMessageLoop::ManualMessageLoop() : impl_(std::make_unique<Impl>()) {}

ManualMessageLoop::~ManualMessageLoop() { Shutdown(); }

bool ManualMessageLoop::PostTask(Task* task) {
  if (!task) return false;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->shutDown) {
      impl_->pending.push_back(task);
      return true;
    }
  }
  delete task;
  return false;
}

bool ManualMessageLoop::IsCurrentThread() const { return impl_->owner.load() == std::this_thread::get_id(); }

bool ManualMessageLoop::RunOne() {
  impl_->owner.store(std::this_thread::get_id());
  Task* task = nullptr;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->pending.empty()) return false;
    task = impl_->pending.front();
    impl_->pending.pop_front();
  }
  RunAndDelete(task);
  return true;
}

size_t ManualMessageLoop::RunUntilIdle() {
  size_t n = 0;
  while (RunOne()) ++n;
  return n;
}

size_t ManualMessageLoop::PendingCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->pending.size();
}

void ManualMessageLoop::Shutdown() {
  std::deque<Task*> dropped;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->shutDown = true;
    dropped.swap(impl_->pending);
  }
  // Outside the lock: a task's Clear or destructor may post again (and be refused).
  ClearAndDelete(dropped);
}

// ---------------------------------------------------------------------------------------------
// ThreadMessageLoop

struct ThreadMessageLoop::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task*> pending;
  bool quit = false;
  bool stopped = false;
  std::thread thread;
  std::atomic<std::thread::id> runner{std::this_thread::get_id()};

  void Run() {
    runner.store(std::this_thread::get_id());
    for (;;) {
      Task* task = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return quit || stopped || !pending.empty(); });
        if (stopped) return;
        if (quit) {
          quit = false;
          return;
        }
        task = pending.front();
        pending.pop_front();
      }
      RunAndDelete(task);
    }
  }
};

ThreadMessageLoop::ThreadMessageLoop() : impl_(std::make_shared<Impl>()) {}

ThreadMessageLoop::~ThreadMessageLoop() {
  Stop();
  // Destroyed from one of its own tasks: the thread holds its share of the state and ends by
  // itself once the task returns.
  if (impl_->thread.joinable()) impl_->thread.detach();
}

bool ThreadMessageLoop::PostTask(Task* task) {
  if (!task) return false;
  // The runner is woken after the unlock, so that it does not wake only to block on this lock;
  // the share of the state keeps it valid for the wake should the loop be stopped meanwhile.
  std::shared_ptr<Impl> impl = impl_;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->stopped) {
      impl->pending.push_back(task);
      queued = true;
    }
  }
  if (!queued) {
    delete task;
    return false;
  }
  impl->wake.notify_one();
  return true;
}

bool ThreadMessageLoop::IsCurrentThread() const {
  return impl_->runner.load() == std::this_thread::get_id();
}

void ThreadMessageLoop::Start() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->stopped || impl_->thread.joinable()) return;
  // The thread shares the state, so that a loop destroyed from one of its own tasks leaves the
  // thread something valid to finish on.
  std::shared_ptr<Impl> impl = impl_;
  impl_->thread = std::thread([impl] { impl->Run(); });
  impl_->runner.store(impl_->thread.get_id());
}

void ThreadMessageLoop::RunOnCurrentThread() { impl_->Run(); }

void ThreadMessageLoop::Quit() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->quit = true;
  impl_->wake.notify_all();
}

void ThreadMessageLoop::Stop() {
  std::deque<Task*> dropped;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopped = true;
    impl_->wake.notify_all();
    if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
      thread = std::move(impl_->thread);
    dropped.swap(impl_->pending);
  }
  if (thread.joinable()) thread.join();
  ClearAndDelete(dropped);
}

}  // namespace Relay
