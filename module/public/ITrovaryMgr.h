// The collection manager: the service through which the window, the UI parts and other client
// modules reach the personal collection. Its service id is its interface id.
#pragma once

#include "client/com/KWUnknown.h"

struct ITrovaryMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1010");

 protected:
  ~ITrovaryMgr() = default;
};
