// The platform core: the client's object factory, service registry and extension points,
// each keyed by GUID. The registry is safe to use from any thread.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

// One registered extension as the extension point hands it out. Its GetExtension answers the
// interface asked for: an object that implements IKWExtension itself decides; any other object
// is asked with QueryInterface.
struct IKWExtension : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F10");
  virtual HRESULT GetExtension(REFIID riid, DWORD reserved1, DWORD reserved2, void** out) = 0;

 protected:
  ~IKWExtension() = default;
};

// What an entry of an extension point tells of its registration: the id it was registered with
// (the `flags` of IKWCore::RegisterExtension), by which a bar of buttons asks the extension for
// the button of that id.
struct IKWExtensionRegistration : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F13");
  virtual DWORD GetRegistrationId() = 0;

 protected:
  ~IKWExtensionRegistration() = default;
};

struct IKWExtensionPoint : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F11");
  // The entries registered under this point, in registration order (duplicates kept), as an
  // array of IKWExtension interfaces. `flags` and `name` narrow nothing here; callers pass 0
  // and the event name.
  virtual HRESULT QueryExtensions(DWORD flags, const char16_t* name, IKWArray** out) = 0;
  virtual size_t GetExtensionCount() = 0;

 protected:
  ~IKWExtensionPoint() = default;
};

struct IKWCore : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F12");

  // Object factory: class id -> class factory.
  virtual HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out) = 0;
  virtual HRESULT RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) = 0;
  virtual HRESULT UnregisterClassFactory(REFCLSID clsid) = 0;

  // Service registry: service id -> object.
  virtual HRESULT GetService(REFGUID sid, REFIID riid, void** out) = 0;
  virtual HRESULT RegisterService(REFGUID sid, IUnknown* service) = 0;
  virtual HRESULT UnregisterService(REFGUID sid) = 0;

  // Extension points by interface id. GetExtensionPoint fails when nothing was ever
  // registered under the id.
  virtual HRESULT GetExtensionPoint(REFIID point, IKWExtensionPoint** out) = 0;
  virtual HRESULT RegisterExtension(REFIID point, REFGUID kind, DWORD flags, IUnknown* object) = 0;
  // Removes one registration of the object (the earliest).
  virtual HRESULT UnregisterExtension(REFIID point, IUnknown* object) = 0;

 protected:
  ~IKWCore() = default;
};

// A fresh, empty platform core.
HRESULT KWCreatePlatformCore(IKWCore** out);

namespace Util {
namespace Core {
// The process's platform core (counted), or E_FAIL and null when none is installed.
HRESULT GetPlatformCore(IKWCore** out);
// Installs (or, with null, removes) the process's platform core.
void SetPlatformCore(IKWCore* core);
}  // namespace Core
}  // namespace Util
