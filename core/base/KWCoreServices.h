// The platform core and the client's services as the module reaches them. Each call fetches the
// process's core, makes one call and lets the core go again. The answer is true when the core's
// operation did not fail; false when there is no core (out pointer null) or the operation failed
// (out pointer as the core left it). Out pointers come back counted.
#pragma once

#include "client/basalt/KWCore.h"
#include "client/com/KWUnknown.h"

struct ITrovaryMgr;
struct IGroupCollectionMgr;
struct IKWMsgSchemaService;
struct IKWConfigService;
struct IKWLoginKeyService;

bool CoreCreateObject(REFCLSID clsid, REFIID riid, void** out);
bool CoreGetService(REFGUID sid, REFIID riid, void** out);
bool CoreGetExtensionPoint(REFIID point, IKWExtensionPoint** out);
// The module registers every listener with the null kind and flags 0 (the two-argument form).
bool CoreRegisterExtension(REFIID point, REFGUID kind, DWORD flags, IUnknown* object);
bool CoreRegisterExtension(REFIID point, IUnknown* object);
bool CoreUnregisterExtension(REFIID point, IUnknown* object);

template <class I>
bool CoreCreateObject(REFCLSID clsid, I** out) {
  return CoreCreateObject(clsid, KW_IID(I), reinterpret_cast<void**>(out));
}
template <class I>
bool CoreGetService(REFGUID sid, I** out) {
  return CoreGetService(sid, KW_IID(I), reinterpret_cast<void**>(out));
}

// The services the module uses; the collection manager's service id is its interface id.
bool GetTrovaryMgr(ITrovaryMgr** out);
bool GetGroupCollectionMgr(IGroupCollectionMgr** out);
bool GetMsgSchemaService(IKWMsgSchemaService** out);
bool GetConfigService(IKWConfigService** out);
bool GetLoginKeyService(IKWLoginKeyService** out);
