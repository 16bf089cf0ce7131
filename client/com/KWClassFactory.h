// Class objects and class maps: what DllGetClassObject hands out.
#pragma once

#include <cstddef>

#include "client/com/KWUnknown.h"

// One creatable class of a module.
struct KWClassEntry {
  const CLSID* clsid;
  const char* className;
  // Creates the object and queries it for riid.
  HRESULT (*create)(REFIID riid, void** ppv);
};

// A class object for one entry. LockServer counts in `counter.locks`; the class object itself
// counts in `counter.live`, so a module with a class object out cannot unload.
HRESULT KWCreateClassFactory(const KWClassEntry& entry, KWObjectCounter& counter, IClassFactory** out);

// Looks the class up in a map and hands out its class object queried for riid.
HRESULT KWGetClassObjectFromMap(const KWClassEntry* map, size_t count, KWObjectCounter& counter,
                                REFCLSID clsid, REFIID riid, void** ppv);
