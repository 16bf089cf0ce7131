// The platform core's extension point and its entries (private to the core).
#pragma once

#include <mutex>
#include <vector>

#include "client/basalt/KWCore.h"

// One point: the registrations under one interface id, in registration order.
class CKWExtensionPoint : public IKWExtensionPoint, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtensionPoint)
  KW_END_INTERFACE_MAP()

  HRESULT QueryExtensions(DWORD flags, const char16_t* name, IKWArray** out) override;
  size_t GetExtensionCount() override;

  // The kind of a registration narrows nothing, so it is not kept; its flags are the entry's
  // registration id (IKWExtensionRegistration).
  HRESULT Add(IUnknown* object, DWORD flags = 0);
  // Removes the earliest registration of the object; S_FALSE when it has none here.
  HRESULT Remove(IUnknown* object);

 private:
  struct Registration {
    CKWComPtr<IKWExtension> entry;
    // The object's IUnknown identity, so any of its interfaces unregisters it. Kept alive by
    // the entry's reference to the object.
    IUnknown* identity = nullptr;
  };

  std::mutex mutex_;
  std::vector<Registration> registrations_;
};
