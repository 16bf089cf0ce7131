// The module's only exports (see exports.map).
#include "module/ClassMap.h"
#include "module/ClassRegistration.h"
#include "module/TrovaryModule.h"

// Unmangled C entry points over one class map: lookup, registration and removal all read it, so
// they cover the same classes.
#define TROVARY_EXPORT extern "C" __attribute__((visibility("default")))

TROVARY_EXPORT HRESULT DllCanUnloadNow() { return TrovaryCanUnloadNow(); }

TROVARY_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  size_t count = 0;
  const KWClassEntry* map = TrovaryClassMap(&count);
  // Passes the same counter that TrovaryCanUnloadNow reads for its answer.
  return KWGetClassObjectFromMap(map, count, KWModuleObjects(), clsid, riid, ppv);
}

TROVARY_EXPORT HRESULT DllRegisterServer() {
  size_t count = 0;
  const KWClassEntry* map = TrovaryClassMap(&count);
  // Registers the path of the library running this code, so moving the file afterwards calls for
  // registering again.
  return RegisterClassMap(map, count, TrovaryModulePath());
}

TROVARY_EXPORT HRESULT DllUnregisterServer() {
  size_t count = 0;
  const KWClassEntry* map = TrovaryClassMap(&count);
  return UnregisterClassMap(map, count);
}
