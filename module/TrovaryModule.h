// The module's unload check and its own path. Every object of the module is a
// CKWObject<T, KWModuleCounterTag> (core/base/KWModuleObjects.h), so DllCanUnloadNow can see whether
// anything of the module is in use.
#pragma once

#include <string>

#include "client/com/KWUnknown.h"
#include "core/base/KWModuleObjects.h"

// S_OK when no object of the module and no server lock is alive, else S_FALSE.
HRESULT TrovaryCanUnloadNow();

// The absolute path of the shared library this code runs in (libtrovary.so in the product, the
// test program when the module is linked in statically); empty when it cannot be found.
std::string TrovaryModulePath();

// What the module makes with the collection manager: the tips manager, which hands itself down
// to the core (again after the client's dead queue has emptied the module context), and the
// editors' temporary-file clean-up, which deletes what the previous run left.
void TrovaryModuleStart();
