// The result callback that a logic object hands to the logic base: the outcome of a transfer or a
// request with its kind (1 picture upload or file fast upload, 2 picture download, 4 add-file
// transport failure, 5 apply-download transport failure, 6 user information) and its data.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWLogicCallback : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1030");
  virtual HRESULT Invoke(int nResult, int nKind, IKWData* pData) = 0;

 protected:
  ~IKWLogicCallback() = default;
};
