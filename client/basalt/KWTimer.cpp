#include "client/basalt/KWTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimerQueue.h"
#include "client/relay/Relay.h"

namespace {

// Pointers compare as integers so the order of keys is well defined.
using TimerKey = std::pair<uintptr_t, DWORD>;

struct TimerEntry {
  IKWTimerCallback* callback = nullptr;  // one reference, held while the timer is set
  DWORD id = 0;
  uint64_t deadline = 0;  // tick count of the clock in use
  uint32_t interval = 0;  // 0 for a one-shot timer
  uint64_t seq = 0;
};

// While the main loop has no loop to post to, the timer thread looks again this often.
constexpr std::chrono::milliseconds kNoLoopRetry{100};

struct TimerService {
  std::mutex mutex;
  std::condition_variable wake;
  std::map<TimerKey, TimerEntry> timers;
  // The firing order: by deadline, and among equal deadlines by `seq`, the order in which the
  // timers were set. Setting a timer again takes a new place; an interval timer that re-arms keeps
  // the place it was set with.
  std::set<std::tuple<uint64_t, uint64_t, TimerKey>> queue;
  uint64_t nextSeq = 1;
  bool threadStarted = false;
  bool firePosted = false;  // a firing task waits on the main loop

  void Unqueue(const TimerEntry& e, const TimerKey& key) { queue.erase({e.deadline, e.seq, key}); }
  void Enqueue(TimerEntry& e, const TimerKey& key) {
    e.seq = nextSeq++;
    Requeue(e, key);
  }
  void Requeue(const TimerEntry& e, const TimerKey& key) { queue.insert({e.deadline, e.seq, key}); }
  void ThreadMain();
  void StartThreadLocked();
};

// Never destroyed: the timer thread and late tasks on the main loop may still reach it while the
// process exits.
TimerService& Service() {
  static TimerService* service = new TimerService;
  return *service;
}

TimerKey KeyOf(IKWTimerCallback* callback, DWORD id) {
  return {reinterpret_cast<uintptr_t>(callback), id};
}

// Takes the timer that is due first by `limitTick` (among those set up to `maxSeq`, when given)
// out of the queue, re-arming an interval timer. The reference returned is the caller's.
IKWTimerCallback* TakeDueLocked(TimerService& s, uint64_t limitTick, uint64_t maxSeq, bool realClock,
                                DWORD* id) {
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    auto [deadline, seq, key] = *it;
    if (deadline > limitTick) return nullptr;
    if (maxSeq && seq > maxSeq) continue;
    s.queue.erase(it);
    auto found = s.timers.find(key);
    TimerEntry& e = found->second;
    IKWTimerCallback* callback = e.callback;
    *id = e.id;
    if (!realClock) KWClockInternal::MoveVirtualTickTo(deadline);
    if (e.interval) {
      // Re-armed from the deadline, so virtual time sees every period. A real UI thread that was
      // held up does not catch up with a burst of calls.
      e.deadline = deadline + e.interval;
      if (realClock && e.deadline <= limitTick) e.deadline = limitTick + e.interval;
      s.Requeue(e, key);
      callback->AddRef();
    } else {
      s.timers.erase(found);
    }
    return callback;
  }
  return nullptr;
}

void Fire(IKWTimerCallback* callback, DWORD id) {
  CKWComPtr<IKWTimerCallback> hold;
  hold.Attach(callback);
  hold->OnTimer(id);
}

// Fires, on the main loop, what is due on the real clock. Timers set by the callbacks of this
// round wait for the next one, so the UI thread gets its turn.
void FireDueReal() {
  if (KWClock::IsVirtual()) return;
  TimerService& s = Service();
  uint64_t now = KWClock::TickCount64();
  uint64_t maxSeq;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    maxSeq = s.nextSeq - 1;
  }
  if (!maxSeq) return;
  for (;;) {
    DWORD id = 0;
    IKWTimerCallback* callback = nullptr;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      callback = TakeDueLocked(s, now, maxSeq, true, &id);
    }
    if (!callback) return;
    Fire(callback, id);
  }
}

class CFireTimersTask : public Relay::Task {
 public:
  ~CFireTimersTask() override {
    TimerService& s = Service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.firePosted = false;
    s.wake.notify_all();
  }
  void Run() override { FireDueReal(); }
};

void TimerService::StartThreadLocked() {
  if (threadStarted) return;
  threadStarted = true;
  std::thread([this] { ThreadMain(); }).detach();
}

// Real clock only: waits for the next deadline and hands the firing to the UI thread. Without a
// main loop the timers do not fire; they are due again once a loop is installed.
void TimerService::ThreadMain() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    if (KWClock::IsVirtual() || queue.empty() || firePosted) {
      wake.wait(lock);
      continue;
    }
    uint64_t next = std::get<0>(*queue.begin());
    uint64_t now = KWClock::TickCount64();
    if (next > now) {
      wake.wait_for(lock, std::chrono::milliseconds(next - now));
      continue;
    }
    if (!Util::Misc::GetMainThreadLoop()) {
      wake.wait_for(lock, kNoLoopRetry);
      continue;
    }
    firePosted = true;
    lock.unlock();
    // Posted through the installation: the host may take its loop down at any moment.
    bool posted = Util::Misc::PostToMainThreadLoop(new CFireTimersTask);
    lock.lock();
    if (!posted) wake.wait_for(lock, kNoLoopRetry);
  }
}

HRESULT SetTimer(DWORD ms, IKWTimerCallback* callback, DWORD timerId, uint32_t interval) {
  if (!callback) return E_FAIL;
  TimerService& s = Service();
  TimerKey key = KeyOf(callback, timerId);
  uint64_t deadline = KWClock::TickCount64() + ms;
  // Taken before the lock: the service calls no callback method while it holds it.
  callback->AddRef();
  bool replaced = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.timers.find(key);
    if (it != s.timers.end()) {
      s.Unqueue(it->second, key);
      replaced = true;
    } else {
      it = s.timers.emplace(key, TimerEntry{callback, timerId, 0, 0, 0}).first;
    }
    it->second.deadline = deadline;
    it->second.interval = interval;
    s.Enqueue(it->second, key);
    if (!KWClock::IsVirtual()) s.StartThreadLocked();
    s.wake.notify_all();
  }
  if (replaced) callback->Release();  // the timer keeps the reference it already had
  return S_OK;
}

}  // namespace

namespace KWTimerQueue {

bool FireNextVirtual(uint64_t limitTick) {
  TimerService& s = Service();
  DWORD id = 0;
  IKWTimerCallback* callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    callback = TakeDueLocked(s, limitTick, 0, false, &id);
  }
  if (!callback) return false;
  Fire(callback, id);
  return true;
}

void ClockChanged() {
  TimerService& s = Service();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.wake.notify_all();
}

}  // namespace KWTimerQueue

namespace KWTimer {

HRESULT SetTimeout(DWORD ms, IKWTimerCallback* callback, DWORD timerId) {
  return SetTimer(ms, callback, timerId, 0);
}

// A period of 0 would fire without end within one Advance; it counts as 1 ms.
HRESULT SetInterval(DWORD ms, IKWTimerCallback* callback, DWORD timerId) {
  DWORD period = ms ? ms : 1;
  return SetTimer(period, callback, timerId, period);
}

// S_FALSE when the timer was not set.
HRESULT EraseTimerCallback(IKWTimerCallback* callback, DWORD timerId) {
  if (!callback) return E_FAIL;
  TimerService& s = Service();
  IKWTimerCallback* released = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.timers.find(KeyOf(callback, timerId));
    if (it == s.timers.end()) return S_FALSE;
    s.Unqueue(it->second, it->first);
    released = it->second.callback;
    s.timers.erase(it);
    s.wake.notify_all();
  }
  released->Release();
  return S_OK;
}

bool IsTimerSet(IKWTimerCallback* callback, DWORD timerId) {
  TimerService& s = Service();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.timers.count(KeyOf(callback, timerId)) != 0;
}

size_t GetTimerCount() {
  TimerService& s = Service();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.timers.size();
}

void EraseAll() {
  TimerService& s = Service();
  std::vector<IKWTimerCallback*> released;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& [key, e] : s.timers) released.push_back(e.callback);
    s.timers.clear();
    s.queue.clear();
    s.wake.notify_all();
  }
  // Outside the lock: a last release may run a destructor that erases its own timers.
  for (IKWTimerCallback* callback : released) callback->Release();
}

}  // namespace KWTimer
