// A listener of the window-local event centre.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWEventHandler : IUnknown {
  KW_DECLARE_IID("3E7B2C40-6D15-4A8E-9F21-7C4D5E6F7A01");
  // p3 is mostly empty; data may be null. The centre ignores the result.
  virtual HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) = 0;

 protected:
  ~IKWEventHandler() = default;
};
