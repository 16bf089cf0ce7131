// The module's own object counter. Every object of the module is a CKWObject<T,
// CTrovaryCounterTag>, so DllCanUnloadNow can see whether anything of the module is in use.
#pragma once

#include <string>

#include "client/com/KWUnknown.h"

// Inline, so every library of the module (core, logic, ...) shares the one counter without a
// link-order dependency on this folder.
inline KWObjectCounter& TrovaryModuleObjects() {
  static KWObjectCounter counter;
  return counter;
}

struct CTrovaryCounterTag {
  static KWObjectCounter& Counter() { return TrovaryModuleObjects(); }
};

// S_OK when no object of the module and no server lock is alive, else S_FALSE.
HRESULT TrovaryCanUnloadNow();

// The absolute path of the shared library this code runs in (libtrovary.so in the product, the
// test program when the module is linked in statically); empty when it cannot be found.
std::string TrovaryModulePath();
