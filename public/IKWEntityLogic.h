// The logic of a detail view: it knows the view it serves (the entity) and the item shown (local
// id and server id). The per-type view logics build on it over the host's logic-base object.
#pragma once

#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"

struct IKWEntityLogic : IKWLogic {
  KW_DECLARE_IID("AA1D0259-DA97-436B-8D80-08F7BD0396AB");
  virtual HRESULT SetEntity(IUnknown* entity) = 0;
  // Counted; E_FAIL for a null out-pointer.
  virtual HRESULT GetEntity(IUnknown** entity) = 0;
  virtual HRESULT SetItem(DWORD dwLocalId, const char16_t* cid) = 0;
  virtual HRESULT GetItemId(DWORD* dwLocalId) = 0;
  virtual HRESULT GetItemCid(CKWStringW* cid) = 0;

 protected:
  ~IKWEntityLogic() = default;
};
