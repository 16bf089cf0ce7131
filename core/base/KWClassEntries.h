// How a folder lists the classes it makes creatable: one KW_CLASS_ENTRY(Class) line a class in
// the folder's class table, which the module's class map gathers and a test registers alone.
//
// A module class declares its class id in its class body with KW_DECLARE_CLSID("...")
// (client/com/KWGuid.h).
#pragma once

#include <cstddef>

#include "client/com/KWClassFactory.h"
#include "core/base/KWModuleObjects.h"

// The ProgID "Name.Name.1" must stay within 39 characters with at least one character of the
// second copy, so class names are at most 35 characters long.
inline constexpr size_t kMaxClassNameLength = 35;

template <class T>
HRESULT KWCreateModuleObject(REFIID riid, void** ppv) {
  return CKWObject<T, KWModuleCounterTag>::CreateInstance(riid, ppv);
}

// Evaluated at compile time in a table, so a name that is too long does not build.
template <class T, size_t N>
constexpr KWClassEntry KWMakeClassEntry(const char (&name)[N]) {
  if (N - 1 == 0 || N - 1 > kMaxClassNameLength) throw "class name empty or too long for a ProgID";
  return KWClassEntry{&KW_CLSID(T), name, &KWCreateModuleObject<T>};
}

#define KW_CLASS_ENTRY(T) KWMakeClassEntry<T>(#T)

// The creatable classes of one folder.
struct KWClassTable {
  const KWClassEntry* entries = nullptr;
  size_t count = 0;
};

template <size_t N>
constexpr KWClassTable KWMakeClassTable(const KWClassEntry (&entries)[N]) {
  return KWClassTable{entries, N};
}
