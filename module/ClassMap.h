// The class map: the module's creatable classes, what DllGetClassObject serves and
// DllRegisterServer registers.
//
// A module class declares its class id in its class body with KW_DECLARE_CLSID("...")
// (client/com/KWGuid.h) and gets one KW_CLASS_ENTRY(Class) line in ClassMap.cpp.
#pragma once

#include <cstddef>

#include "client/com/KWClassFactory.h"
#include "module/TrovaryModule.h"

// The ProgID "Name.Name.1" must stay within 39 characters with at least one character of the
// second copy, so class names are at most 35 characters long.
inline constexpr size_t kMaxClassNameLength = 35;

template <class T>
HRESULT KWCreateModuleObject(REFIID riid, void** ppv) {
  return CKWObject<T, KWModuleCounterTag>::CreateInstance(riid, ppv);
}

// Evaluated at compile time in the map, so a name that is too long does not build.
template <class T, size_t N>
constexpr KWClassEntry KWMakeClassEntry(const char (&name)[N]) {
  if (N - 1 == 0 || N - 1 > kMaxClassNameLength) throw "class name empty or too long for a ProgID";
  return KWClassEntry{&KW_CLSID(T), name, &KWCreateModuleObject<T>};
}

#define KW_CLASS_ENTRY(T) KWMakeClassEntry<T>(#T)

// The map's entries and their number.
const KWClassEntry* TrovaryClassMap(size_t* count);
