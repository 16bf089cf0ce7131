#include <deque>
#include <map>
#include <mutex>

#include "client/relay/Relay.h"

namespace {

struct DeadEntry {
  Util::Misc::PFN_DEAD_CALLBACK callback;
  void* context;
};

struct DeadQueue {
  std::mutex mutex;
  // Ordered by queue id, so the front is always the lowest id with work left.
  std::map<DWORD, std::deque<DeadEntry>> queues;
};

DeadQueue& Queue() {
  static DeadQueue queue;
  return queue;
}

}  // namespace

namespace Util {
namespace Misc {

void AddToDeadQueue(DWORD queueId, PFN_DEAD_CALLBACK callback, void* context) {
  if (!callback) return;
  DeadQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.queues[queueId].push_back({callback, context});
}

void RunDeadQueue() {
  DeadQueue& q = Queue();
  for (;;) {
    DeadEntry entry;
    {
      // One entry at a time, picked afresh: an entry that a callback adds with a lower id than
      // the one running still goes first.
      std::lock_guard<std::mutex> lock(q.mutex);
      auto it = q.queues.begin();
      if (it == q.queues.end()) return;
      entry = it->second.front();
      it->second.pop_front();
      if (it->second.empty()) q.queues.erase(it);
    }
    entry.callback(entry.context);
  }
}

size_t GetDeadQueueSize(DWORD queueId) {
  DeadQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.mutex);
  auto it = q.queues.find(queueId);
  return it == q.queues.end() ? 0 : it->second.size();
}

}  // namespace Misc
}  // namespace Util
