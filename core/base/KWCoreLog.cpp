/*
 * Fills one log record with the call site, thread and times, then passes it with the unformatted
 * text and arguments to the client's log. WriteLog only wraps its variable arguments for
 * WriteLogV, which does the work.
 */
#include "core/base/KWCoreLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWLog.h"

namespace {

// The kernel's thread id, not the opaque pthread handle.
DWORD CurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

int64_t PerformanceStamp() {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  return now != 0 ? now : 1;  // 0 means "no stamp"
}

}  // namespace

// The caller keeps ownership of args: it starts the list before the call and ends it afterwards,
// as WriteLog does.
void WriteLogV(const char16_t* file, int line, const char16_t* function, DWORD level,
               const char16_t* moduleTag, const char16_t* format, va_list args) {
  KWLogRecord record;
  record.file = file;
  record.line = static_cast<DWORD>(line);
  record.function = function;
  record.level = level;
  record.threadId = CurrentThreadId();
  record.tickCount = KWClock::TickCount();
  record.wallTime = KWClock::WallClockSec();
  // Reading the high-resolution counter costs; only the verbose levels want it.
  record.perfStamp = level >= 4 ? PerformanceStamp() : 0;
  KWLog_DoKWLogVW(&record, moduleTag, format, args);
}

void WriteLog(const char16_t* file, int line, const char16_t* function, DWORD level,
              const char16_t* moduleTag, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogV(file, line, function, level, moduleTag, format, args);
  va_end(args);
}
