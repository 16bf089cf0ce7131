// The client's login keys of the signed-in user, by name (e.g. "bufGatepass2SKey"). Keys are
// secrets: callers never log them, and the service itself logs neither keys nor their sizes.
//
// The client receives its keys at sign-in; here the host or a test sets them through
// IKWLoginKeyStore, which the same object answers. Thread-safe.
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWLoginKeyService : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F42");
  // The key's bytes (counted); E_FAIL and null when the user has no such key.
  virtual HRESULT GetKey(const char* name, IKWBuffer** out) = 0;

 protected:
  ~IKWLoginKeyService() = default;
};

inline constexpr GUID SID_KWLoginKeyService = KW_IID(IKWLoginKeyService);

struct IKWLoginKeyStore : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F43");
  // Sets (or replaces) a key's bytes; an empty key is a key too. E_INVALIDARG for an empty name
  // or null bytes with a size.
  virtual HRESULT SetKey(const char* name, const void* data, size_t size) = 0;
  // Forgets one key; S_FALSE when there was none.
  virtual HRESULT RemoveKey(const char* name) = 0;
  // Forgets every key (sign-out).
  virtual void ClearKeys() = 0;

 protected:
  ~IKWLoginKeyStore() = default;
};

// A new, empty login-key service (not registered; the host or the fixture registers it under
// SID_KWLoginKeyService).
HRESULT KWCreateLoginKeyService(IKWLoginKeyService** out);
