// The client's full-screen web dialog, handed down to the module by the host (through the module
// context). Not a COM interface: its owner withdraws it before it goes.
#pragma once

#include "client/basalt/KWData.h"

struct IKWWebDialogService {
  // Opens the address in a full-screen web dialog; params {nWebPageWidth, nWebPageHeight}.
  virtual HRESULT OpenWebDialog(DWORD kind, DWORD flags, const char16_t* url, IKWData* params) = 0;

 protected:
  ~IKWWebDialogService() = default;
};
