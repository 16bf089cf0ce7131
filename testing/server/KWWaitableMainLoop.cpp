#include "testing/server/KWWaitableMainLoop.h"

KWWaitableMainLoop::KWWaitableMainLoop(Relay::ManualMessageLoop& mainLoop, Pump pump)
    : main_(mainLoop), pump_(std::move(pump)) {
  if (!pump_) pump_ = [this] { return main_.RunUntilIdle(); };
  Util::Misc::SetAsyncMsgLoops(this, Util::Misc::GetLogicThreadLoop());
}

KWWaitableMainLoop::~KWWaitableMainLoop() {
  if (Util::Misc::GetMainThreadLoop() == this)
    Util::Misc::SetAsyncMsgLoops(&main_, Util::Misc::GetLogicThreadLoop());
  // A poster still inside PostTask finishes before the loop goes.
  std::lock_guard<std::mutex> lock(mutex_);
}

bool KWWaitableMainLoop::PostTask(Relay::Task* task) {
  // The task is handed on under the lock: the test may run it, finish and destroy this loop as
  // soon as it is queued, and must not do so while the poster is still in here.
  std::lock_guard<std::mutex> lock(mutex_);
  bool taken = main_.PostTask(task);
  ++posts_;
  posted_.notify_all();
  return taken;
}

bool KWWaitableMainLoop::IsCurrentThread() const { return main_.IsCurrentThread(); }

bool KWWaitableMainLoop::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = posts_;
    }
    pump_();
    if (done()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [&] { return posts_ != seen; })) {
      lock.unlock();
      pump_();
      return done();
    }
  }
}
