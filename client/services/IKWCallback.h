// The client's general answer callback: one operation with a signed code and a data tree. The
// client and the module hand it to whoever answers later (tasks, services, views), also inside
// data trees as an interface value.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWCallback : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F31");
  virtual HRESULT Invoke(int nCode, IKWData* pData) = 0;

 protected:
  ~IKWCallback() = default;
};
