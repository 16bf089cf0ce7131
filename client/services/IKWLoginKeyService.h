// The client's login keys of the signed-in user, by name (e.g. "bufGatepass2SKey"). Keys are
// secrets: callers never log them.
#pragma once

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
