/*
 * Keeps a list of registered objects and hands them out as an array of entries. Add wraps an
 * object in an entry that forwards GetExtension to it; QueryExtensions returns those entries in
 * registration order and leaves it to the caller to ask them for an interface. Remove finds an
 * object by its IUnknown identity. One mutex guards the list; it is held for work on the list but
 * not while the array is built.
 */
#include "client/basalt/KWExtensionPoint.h"

namespace {

// Wraps one registered object. An object with its own IKWExtension decides what it answers;
// any other object answers through QueryInterface.
class CKWExtensionEntry : public IKWExtension, public IKWExtensionRegistration, public CKWObjectRoot {
 public:
  CKWExtensionEntry(IUnknown* object, DWORD id) : object_(object), id_(id) {}

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWExtensionRegistration)
  KW_END_INTERFACE_MAP()

  DWORD GetRegistrationId() override { return id_; }

  HRESULT GetExtension(REFIID riid, DWORD reserved1, DWORD reserved2, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    CKWComPtr<IKWExtension> own;
    // The object's own answer is final: if its IKWExtension refuses riid, QueryInterface is not
    // tried for it afterwards.
    if (SUCCEEDED(object_->QueryInterface(KW_IID(IKWExtension), reinterpret_cast<void**>(&own))) && own)
      return own->GetExtension(riid, reserved1, reserved2, out);
    return object_->QueryInterface(riid, out);
  }

 private:
  CKWComPtr<IUnknown> object_;
  DWORD id_ = 0;
};

IUnknown* IdentityOf(IUnknown* object) {
  // COM gives one IUnknown pointer per object whichever interface is asked, so two pointers to one
  // object compare equal. If the query fails, the given pointer itself serves as the identity.
  CKWComPtr<IUnknown> unk;
  if (FAILED(object->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&unk))) || !unk) return object;
  // The caller's reference keeps the object, and so its identity, alive.
  return unk.get();
}

}  // namespace

HRESULT CKWExtensionPoint::QueryExtensions(DWORD flags, const char16_t* name, IKWArray** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The copies hold a reference each, so a Remove on another thread during the array build cannot
  // free an entry.
  std::vector<CKWComPtr<IKWExtension>> snapshot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot.reserve(registrations_.size());
    for (const Registration& r : registrations_) snapshot.push_back(r.entry);
  }
  CKWComPtr<IKWArray> array;
  HRESULT hr = Util::Data::CreateKWArray(&array);
  if (FAILED(hr)) return hr;
  for (const CKWComPtr<IKWExtension>& entry : snapshot) {
    hr = array->AddInterface(entry.get());
    if (FAILED(hr)) return hr;
  }
  *out = array.Detach();
  return S_OK;
}

size_t CKWExtensionPoint::GetExtensionCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_.size();
}

HRESULT CKWExtensionPoint::Add(IUnknown* object, DWORD flags) {
  if (!object) return E_INVALIDARG;
  Registration reg;
  reg.identity = IdentityOf(object);
  HRESULT hr = KWCreateObject<CKWExtensionEntry>(&reg.entry, object, flags);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> lock(mutex_);
  registrations_.push_back(std::move(reg));
  return S_OK;
}

HRESULT CKWExtensionPoint::Remove(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IUnknown* identity = IdentityOf(object);
  // Released after the lock: the last reference may run code that calls the core again.
  CKWComPtr<IKWExtension> removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
      // The search stops at the first match, so an object added twice needs two Remove calls.
      if (it->identity != identity) continue;
      removed = std::move(it->entry);
      registrations_.erase(it);
      break;
    }
  }
  return removed ? S_OK : S_FALSE;
}
