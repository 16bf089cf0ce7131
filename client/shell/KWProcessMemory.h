// What the client does to give memory back to the system after a big window goes: the heap's
// free blocks released and the working set trimmed. Headless, nothing is trimmed: every call is
// recorded, in order, for a test to read. Thread-safe.
#pragma once

#include <vector>

#include "client/com/KWTypes.h"

enum KWMemoryTrimKind : DWORD {
  kMemoryTrimReleaseFree = 1,
  kMemoryTrimWorkingSet = 2,
};

struct KWMemoryTrimCall {
  DWORD kind = 0;
  DWORD value = 0;  // the working-set call's argument
};

namespace Util {
namespace Misc {
void ReleaseFreeMemory();
void MinimizeWorkingSet(DWORD value);
}  // namespace Misc

namespace Shell {
std::vector<KWMemoryTrimCall> GetMemoryTrimLog();
void ResetMemoryTrimLog();
}  // namespace Shell
}  // namespace Util
