// The group collections' manager. Its service id is its interface id.
#pragma once

#include "client/com/KWUnknown.h"

struct IGroupCollectionMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1020");

 protected:
  ~IGroupCollectionMgr() = default;
};
