// The group window's list logic: the list logic of IKWListViewLogic for one group's collection,
// with the group it shows. The order of operations is part of the interface.
#pragma once

#include "public/IKWListViewLogic.h"

struct IKWGroupListViewLogic : IKWListViewLogic {
  KW_DECLARE_IID("6E4B8F32-9D5C-4A2A-B7E3-2C8FAD104B52");
  virtual HRESULT SetGroupId(DWORD dwGroupId) = 0;
  virtual HRESULT GetGroupId(DWORD* pdwGroupId) = 0;

 protected:
  ~IKWGroupListViewLogic() = default;
};
