// How the collection manager finds the logic of a content type: every logic class is registered
// with the platform core as an extension of this interface, and its extension object hands out
// its provider (IKWExtension::GetExtension with this id). Invoke answers the class's content type
// code and its logic interface, without a reference: the logic object belongs to the host.
#pragma once

#include "client/com/KWUnknown.h"
#include "public/IKWCollectionLogic.h"

struct ITrovaryLogicProvider : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1051");
  virtual HRESULT Invoke(DWORD* pdwType, IKWCollectionLogic** ppLogic) = 0;

 protected:
  ~ITrovaryLogicProvider() = default;
};
