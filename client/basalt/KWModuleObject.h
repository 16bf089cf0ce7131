// The life of an object that a client host makes from a module: Init once after creation,
// Uninit once before the last release.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWModuleObject : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F60");
  virtual HRESULT Init() = 0;
  virtual HRESULT Uninit() = 0;

 protected:
  ~IKWModuleObject() = default;
};
