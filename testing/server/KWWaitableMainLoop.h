// The client's UI loop for tests whose work arrives from other threads (HTTP notices): it hands
// every task to a manual loop that the test pumps, and wakes a test that waits for work, so the
// test never sleeps or spins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "client/relay/Relay.h"

class KWWaitableMainLoop : public Relay::MessageLoop {
 public:
  using Pump = std::function<size_t()>;

  // Installs itself as the UI loop in front of `mainLoop`, keeping the installed logic loop.
  // `pump` runs what is due (by default mainLoop.RunUntilIdle; a fixture passes its own, which
  // pumps the logic loop too).
  explicit KWWaitableMainLoop(Relay::ManualMessageLoop& mainLoop, Pump pump = Pump());
  // Puts `mainLoop` back as the UI loop, unless the loops were torn down or replaced meanwhile.
  ~KWWaitableMainLoop() override;
  KWWaitableMainLoop(const KWWaitableMainLoop&) = delete;
  KWWaitableMainLoop& operator=(const KWWaitableMainLoop&) = delete;

  bool PostTask(Relay::Task* task) override;
  bool IsCurrentThread() const override;

  // Pumps until `done` answers true, waiting for new tasks in between; false when `bound` ran
  // out first (the bound only ends a broken test).
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::milliseconds(20000));

 private:
  Relay::ManualMessageLoop& main_;
  Pump pump_;
  std::mutex mutex_;
  std::condition_variable posted_;
  uint64_t posts_ = 0;
};
