/*
 * Records memory-trim requests in one process-wide list instead of carrying them out; writers, the
 * reader and the reset all take the same mutex.
 */
#include "client/shell/KWProcessMemory.h"

#include <mutex>

namespace {
struct TrimRecord {
  std::mutex mutex;
  std::vector<KWMemoryTrimCall> calls;
};
TrimRecord& Record() {
  static TrimRecord r;
  return r;
}
void Add(DWORD kind, DWORD value) {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().calls.push_back({kind, value});
}
}  // namespace

namespace Util {
namespace Misc {
// This kind has no argument, so its value is logged as 0.
void ReleaseFreeMemory() { Add(kMemoryTrimReleaseFree, 0); }
void MinimizeWorkingSet(DWORD value) { Add(kMemoryTrimWorkingSet, value); }
}  // namespace Misc

namespace Shell {
// Returns a copy, which later calls do not change.
std::vector<KWMemoryTrimCall> GetMemoryTrimLog() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  return Record().calls;
}
void ResetMemoryTrimLog() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().calls.clear();
}
}  // namespace Shell
}  // namespace Util
