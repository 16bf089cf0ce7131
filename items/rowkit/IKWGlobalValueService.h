// The client's service of named global values, through which a row hands a picture to the
// client's image viewer. Its service id is its interface id.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWGlobalValueService : IUnknown {
  KW_DECLARE_IID("5590009F-07E3-41C4-91C8-E505FE3A6EA1");
  // Opens the picture file in the viewer; `options` carries the viewer's loading settings.
  virtual HRESULT OpenPicture(const char16_t* path, DWORD index, DWORD flags, IKWData* options) = 0;

 protected:
  ~IKWGlobalValueService() = default;
};
