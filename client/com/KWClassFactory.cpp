#include "client/com/KWClassFactory.h"

namespace {

// Class objects count in the counter of the module that serves them, not in the client's own
// counter, so CKWObject gets a tag whose counter nobody watches.
struct KWUncountedTag {
  static KWObjectCounter& Counter() {
    static KWObjectCounter unwatched;
    return unwatched;
  }
};

class CKWClassFactory : public IClassFactory, public CKWObjectRoot {
 public:
  CKWClassFactory(const KWClassEntry& entry, KWObjectCounter& counter) : entry_(entry), counter_(counter) {
    counter_.live.fetch_add(1, std::memory_order_relaxed);
  }
  ~CKWClassFactory() override { counter_.live.fetch_sub(1, std::memory_order_relaxed); }

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IClassFactory)
  KW_END_INTERFACE_MAP()

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return entry_.create(riid, ppv);
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      counter_.locks.fetch_add(1, std::memory_order_relaxed);
      return S_OK;
    }
    // An unbalanced unlock must not push the count below zero and let the module unload
    // under a later lock.
    long n = counter_.locks.load(std::memory_order_relaxed);
    while (n > 0)
      if (counter_.locks.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return S_OK;
    return E_UNEXPECTED;
  }

 private:
  const KWClassEntry entry_;
  KWObjectCounter& counter_;
};

}  // namespace

HRESULT KWCreateClassFactory(const KWClassEntry& entry, KWObjectCounter& counter, IClassFactory** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!entry.create || !entry.clsid) return E_INVALIDARG;
  return CKWObject<CKWClassFactory, KWUncountedTag>::CreateInstance(
      KW_IID(IClassFactory), reinterpret_cast<void**>(out), entry, counter);
}

HRESULT KWGetClassObjectFromMap(const KWClassEntry* map, size_t count, KWObjectCounter& counter,
                                REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (size_t i = 0; map && i < count; ++i) {
    if (!map[i].clsid || *map[i].clsid != clsid) continue;
    CKWComPtr<IClassFactory> factory;
    HRESULT hr = KWCreateClassFactory(map[i], counter, &factory);
    if (FAILED(hr)) return hr;
    return factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
