#include "core/base/KWModuleContext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "client/relay/Relay.h"

namespace {

std::atomic<CKWModuleContext*> g_context{nullptr};

std::mutex& CreationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

CKWModuleContext& CKWModuleContext::Get() {
  if (CKWModuleContext* context = g_context.load()) return *context;
  std::lock_guard<std::mutex> lock(CreationLock());
  if (CKWModuleContext* context = g_context.load()) return *context;
  auto* context = new CKWModuleContext();
  g_context.store(context);
  Util::Misc::AddToDeadQueue(kTrovaryDeadQueueId, &CKWModuleContext::EmptyFromDeadQueue, nullptr);
  return *context;
}

bool CKWModuleContext::Exists() { return g_context.load() != nullptr; }

void* CKWModuleContext::Make(Key key, void* (*make)(), void (*destroy)(void*)) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (const Part& part : parts_)
      if (part.key == key) return part.object;
    auto making = std::find_if(making_.begin(), making_.end(), [&](const auto& m) { return m.first == key; });
    if (making == making_.end()) break;
    // A constructor asking for its own type would wait for itself.
    if (making->second == std::this_thread::get_id()) std::abort();
    made_.wait(lock);
  }
  making_.emplace_back(key, std::this_thread::get_id());
  lock.unlock();
  // Made outside the lock: a constructor takes other locks and asks for the singletons it stands
  // on, and a thread holding one of those locks may be asking for another singleton meanwhile.
  void* object = make();
  lock.lock();
  making_.erase(std::find_if(making_.begin(), making_.end(), [&](const auto& m) { return m.first == key; }));
  parts_.push_back(Part{key, object, destroy});
  made_.notify_all();
  return object;
}

void CKWModuleContext::SetService(Key key, void* impl) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(services_.begin(), services_.end(), [&](const auto& s) { return s.first == key; });
  if (it != services_.end()) services_.erase(it);
  if (impl) services_.emplace_back(key, impl);
}

void* CKWModuleContext::FindPart(Key key) {
  CKWModuleContext* context = g_context.load();
  if (!context) return nullptr;
  std::lock_guard<std::mutex> lock(context->mutex_);
  for (const Part& part : context->parts_)
    if (part.key == key) return part.object;
  return nullptr;
}

void CKWModuleContext::DropPart(Key key) {
  CKWModuleContext* context = g_context.load();
  if (!context) return;
  Part gone{};
  {
    std::lock_guard<std::mutex> lock(context->mutex_);
    auto it = std::find_if(context->parts_.begin(), context->parts_.end(),
                           [&](const Part& part) { return part.key == key; });
    if (it == context->parts_.end()) return;
    gone = *it;
    context->parts_.erase(it);
  }
  // Outside the lock: a destructor may reach the context again.
  gone.destroy(gone.object);
}

void* CKWModuleContext::FindService(Key key) {
  CKWModuleContext* context = g_context.load();
  if (!context) return nullptr;
  std::lock_guard<std::mutex> lock(context->mutex_);
  for (const auto& service : context->services_)
    if (service.first == key) return service.second;
  return nullptr;
}

void CKWModuleContext::WithdrawService(Key key, void* impl) {
  CKWModuleContext* context = g_context.load();
  if (!context) return;
  std::lock_guard<std::mutex> lock(context->mutex_);
  auto it = std::find_if(context->services_.begin(), context->services_.end(),
                         [&](const auto& s) { return s.first == key && s.second == impl; });
  if (it != context->services_.end()) context->services_.erase(it);
}

void CKWModuleContext::Empty() {
  for (;;) {
    Part gone{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // One another thread is making still goes, once it is made.
      made_.wait(lock, [this] { return !parts_.empty() || making_.empty(); });
      if (parts_.empty()) {
        services_.clear();
        return;
      }
      gone = parts_.back();
      parts_.pop_back();
    }
    // A destructor may still ask for a singleton; what it makes goes in a later turn.
    gone.destroy(gone.object);
  }
}

void CKWModuleContext::EmptyFromDeadQueue(void*) {
  CKWModuleContext* context = g_context.load();
  if (!context) return;
  context->Empty();
  {
    std::lock_guard<std::mutex> lock(CreationLock());
    g_context.store(nullptr);
  }
  delete context;
}
