// The live count of the module's own counted objects (delegates and the like), so that the
// module can tell it is still in use and a test can see that nothing leaked.
#pragma once

#include "client/com/KWUnknown.h"

KWObjectCounter& KWModuleObjects();

struct KWModuleCounterTag {
  static KWObjectCounter& Counter() { return KWModuleObjects(); }
};

// A member that counts its enclosing object as live in the module's counter.
class CKWModuleObjectCount {
 public:
  CKWModuleObjectCount() { KWModuleObjects().live.fetch_add(1, std::memory_order_relaxed); }
  CKWModuleObjectCount(const CKWModuleObjectCount&) : CKWModuleObjectCount() {}
  CKWModuleObjectCount& operator=(const CKWModuleObjectCount&) { return *this; }
  ~CKWModuleObjectCount() { KWModuleObjects().live.fetch_sub(1, std::memory_order_relaxed); }
};
