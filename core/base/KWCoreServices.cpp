/*
 * Reaches the platform core for object creation, service lookup and extension registration. Every
 * operation goes through WithCore, which holds a counted core pointer just for the one call and
 * turns the HRESULT into a bool. The named getters at the end only supply the service id and leave
 * the rest to CoreGetService.
 */
#include "core/base/KWCoreServices.h"

#include "client/services/IKWConfigService.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"

namespace {

// Runs one operation on the process's core; false without a core or when the operation fails.
template <class Op>
bool WithCore(Op op) {
  CKWComPtr<IKWCore> core;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core) return false;
  // Any success code gives true, S_FALSE included, so a caller that needs the object should test
  // its out pointer too.
  return SUCCEEDED(op(core.get()));
}

// Runs before WithCore because the operation is skipped when there is no core, and the out pointer
// would otherwise keep its old value.
template <class P>
void ClearOut(P** out) {
  if (out) *out = nullptr;
}

}  // namespace

bool CoreCreateObject(REFCLSID clsid, REFIID riid, void** out) {
  ClearOut(out);
  return WithCore([&](IKWCore* core) { return core->CreateObject(clsid, riid, out); });
}

bool CoreGetService(REFGUID sid, REFIID riid, void** out) {
  ClearOut(out);
  return WithCore([&](IKWCore* core) { return core->GetService(sid, riid, out); });
}

bool CoreGetExtensionPoint(REFIID point, IKWExtensionPoint** out) {
  ClearOut(out);
  return WithCore([&](IKWCore* core) { return core->GetExtensionPoint(point, out); });
}

bool CoreRegisterExtension(REFIID point, REFGUID kind, DWORD flags, IUnknown* object) {
  return WithCore([&](IKWCore* core) { return core->RegisterExtension(point, kind, flags, object); });
}

bool CoreRegisterExtension(REFIID point, IUnknown* object) {
  return CoreRegisterExtension(point, GUID_NULL, 0, object);
}

bool CoreUnregisterExtension(REFIID point, IUnknown* object) {
  return WithCore([&](IKWCore* core) { return core->UnregisterExtension(point, object); });
}

// The interface id serves twice here, as the service id and, through the template overload, as the
// requested interface.
bool GetTrovaryMgr(ITrovaryMgr** out) { return CoreGetService(KW_IID(ITrovaryMgr), out); }

bool GetGroupCollectionMgr(IGroupCollectionMgr** out) {
  return CoreGetService(KW_IID(IGroupCollectionMgr), out);
}

bool GetMsgSchemaService(IKWMsgSchemaService** out) { return CoreGetService(SID_KWMsgSchemaService, out); }

bool GetConfigService(IKWConfigService** out) { return CoreGetService(SID_KWConfigService, out); }

bool GetLoginKeyService(IKWLoginKeyService** out) { return CoreGetService(SID_KWLoginKeyService, out); }
