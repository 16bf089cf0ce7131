/*
 * Keeps three GUID-keyed maps, of class factories, services and extension points, and one
 * process-wide slot for the core in use. Registering stores a counted reference, and a lookup
 * passes the request on to whatever was registered under the id. A new core is built with the root
 * logic factory already in it, but GetPlatformCore answers it only after SetPlatformCore has
 * installed it. Each core guards its maps with its own mutex, while the slot has a separate one.
 */
#include "client/basalt/KWCore.h"

#include <map>
#include <mutex>

#include "client/basalt/KWExtensionPoint.h"
#include "client/basalt/KWLogic.h"
#include "client/com/KWClassFactory.h"

namespace {

// Every call looks up under the lock, copies the counted reference and calls out after the
// lock is gone, so a factory, service or extension may call the core again (or go away)
// without a deadlock. Replaced or removed references are released after the lock too.
class CKWPlatformCore : public IKWCore, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCore)
  KW_END_INTERFACE_MAP()

  HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    CKWComPtr<IClassFactory> factory;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = factories_.find(clsid);
      if (it != factories_.end()) factory = it->second;
    }
    // An unknown class has its own error code, so a caller can tell it from a factory that failed.
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(nullptr, riid, out);
  }

  HRESULT RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) override {
    if (!factory) return E_INVALIDARG;
    // The reference is taken before the lock. After the swap below, keep holds the factory
    // formerly registered under this id, or null, and releases it on return.
    CKWComPtr<IClassFactory> keep(factory);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::swap(factories_[clsid], keep);
    }
    return S_OK;
  }

  HRESULT UnregisterClassFactory(REFCLSID clsid) override { return Erase(factories_, clsid); }

  HRESULT GetService(REFGUID sid, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    CKWComPtr<IUnknown> service;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = services_.find(sid);
      if (it != services_.end()) service = it->second;
    }
    if (!service) return E_FAIL;
    // A service that lacks the interface gives QueryInterface's own error, whereas E_FAIL above
    // means that nothing is registered under the id.
    return service->QueryInterface(riid, out);
  }

  HRESULT RegisterService(REFGUID sid, IUnknown* service) override {
    if (!service) return E_INVALIDARG;
    CKWComPtr<IUnknown> keep(service);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::swap(services_[sid], keep);
    }
    return S_OK;
  }

  HRESULT UnregisterService(REFGUID sid) override { return Erase(services_, sid); }

  HRESULT GetExtensionPoint(REFIID point, IKWExtensionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = points_.find(point);
    if (it == points_.end()) return E_FAIL;
    // The caller's reference is added while the lock still guards the map. No registered object is
    // called here, so holding the lock to the end cannot deadlock.
    it->second->AddRef();
    *out = it->second.get();
    return S_OK;
  }

  HRESULT RegisterExtension(REFIID point, REFGUID kind, DWORD flags, IUnknown* object) override {
    if (!object) return E_INVALIDARG;
    CKWComPtr<CKWExtensionPoint> target;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Indexing makes an empty slot for a new id, so the first registration creates the point.
      // Two threads racing on one id still share one point, because the lock covers both the test
      // and the creation.
      CKWComPtr<CKWExtensionPoint>& slot = points_[point];
      if (!slot) {
        CKWObject<CKWExtensionPoint>* created = nullptr;
        HRESULT hr = CKWObject<CKWExtensionPoint>::Create(&created);
        if (FAILED(hr)) {
          // The empty slot must go again, since GetExtensionPoint calls through every entry it
          // finds without a null test.
          points_.erase(point);
          return hr;
        }
        slot.Attach(created);
      }
      target = slot;
    }
    return target->Add(object, flags);
  }

  HRESULT UnregisterExtension(REFIID point, IUnknown* object) override {
    if (!object) return E_INVALIDARG;
    CKWComPtr<CKWExtensionPoint> target;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = points_.find(point);
      if (it != points_.end()) target = it->second;
    }
    // Uses find rather than indexing, so removing from an unknown id creates no point and answers
    // S_FALSE.
    return target ? target->Remove(object) : S_FALSE;
  }

 private:
  template <class Map>
  HRESULT Erase(Map& map, REFGUID key) {
    // Declared outside the locked block so that the last reference may drop after the mutex is
    // free. An id that is not in the map gives S_FALSE, which still passes SUCCEEDED.
    typename Map::mapped_type removed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = map.find(key);
      if (it == map.end()) return S_FALSE;
      removed = std::move(it->second);
      map.erase(it);
    }
    return S_OK;
  }

  std::mutex mutex_;
  std::map<CLSID, CKWComPtr<IClassFactory>> factories_;
  std::map<GUID, CKWComPtr<IUnknown>> services_;
  // A point, once made, stays for the core's life (GetExtensionPoint keeps answering it).
  std::map<IID, CKWComPtr<CKWExtensionPoint>> points_;
};

const KWClassEntry kRootLogicClass = {&KW_IID(IKWLogic), "CKWRootLogic", &KWCreateRootLogic};

// Never destroyed, like the holder it guards, so calls during exit can still lock it.
std::mutex& HolderMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Deliberately never destroyed: late callers at exit still find a valid (empty) holder.
CKWComPtr<IKWCore>& Holder() {
  static CKWComPtr<IKWCore>* core = new CKWComPtr<IKWCore>;
  return *core;
}

}  // namespace

HRESULT KWCreatePlatformCore(IKWCore** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CKWComPtr<IKWCore> core;
  HRESULT hr = KWCreateObject<CKWPlatformCore>(&core);
  if (FAILED(hr)) return hr;
  CKWComPtr<IClassFactory> rootLogic;
  hr = KWCreateClassFactory(kRootLogicClass, KWClientObjects(), &rootLogic);
  // The interface id of IKWLogic doubles as the class id, so CreateObject must be given that id to
  // get the root logic.
  if (SUCCEEDED(hr)) hr = core->RegisterClassFactory(KW_IID(IKWLogic), rootLogic);
  if (FAILED(hr)) return hr;
  *out = core.Detach();
  return S_OK;
}

namespace Util {
namespace Core {

HRESULT GetPlatformCore(IKWCore** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> lock(HolderMutex());
  *out = nullptr;
  if (!Holder()) return E_FAIL;
  // The copy is made under the lock; otherwise SetPlatformCore could release the last reference
  // between the test and the copy.
  return Holder().CopyTo(out);
}

void SetPlatformCore(IKWCore* core) {
  CKWComPtr<IKWCore> previous(core);
  {
    std::lock_guard<std::mutex> lock(HolderMutex());
    std::swap(Holder(), previous);
  }
  // The old core goes here, outside the lock, in case its teardown asks for the core.
}

}  // namespace Core
}  // namespace Util
