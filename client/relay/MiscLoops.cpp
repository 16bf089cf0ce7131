#include <atomic>
#include <mutex>
#include <unordered_set>

#include "client/relay/Relay.h"

namespace {

std::atomic<Relay::MessageLoop*> g_mainLoop{nullptr};
std::atomic<Relay::MessageLoop*> g_logicLoop{nullptr};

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
  g_mainLoop.store(mainLoop);
  g_logicLoop.store(logicLoop);
}

DWORD LogTaskStart(const char16_t* name) {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
  DWORD cookie = log.nextCookie++;
  if (log.nextCookie == 0) log.nextCookie = 1;  // 0 never names a start
  log.open.insert(cookie);
  ++log.started;
  log.lastName = name ? name : u"";
  return cookie;
}

void LogTaskEnd(DWORD cookie) {
  TaskLog& log = Log();
  std::lock_guard<std::mutex> lock(log.mutex);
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
