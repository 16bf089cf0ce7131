// The class map: the module's creatable classes, what DllGetClassObject serves and
// DllRegisterServer registers. It gathers the class tables of the folders (each folder lists its
// classes with KW_CLASS_ENTRY, core/base/KWClassEntries.h).
#pragma once

#include <cstddef>

#include "client/com/KWClassFactory.h"
#include "core/base/KWClassEntries.h"
#include "module/TrovaryModule.h"

// The map's entries and their number.
const KWClassEntry* TrovaryClassMap(size_t* count);
