// The profile area's logic: it follows the list's selection through the window's UI events and
// fills the header control with the selected item's source and time. The personal and group
// windows' logics wrap one base logic made by this interface id. The order of operations is part
// of the interface; new ones go at the end.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"

struct IKWProfileLogic : IKWLogic {
  KW_DECLARE_IID("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A41");
  // The header control (the same one again changes nothing); the data is the window's and is
  // read only by the group logic ({dwGroupID}).
  virtual HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) = 0;
  // Counted.
  virtual HRESULT GetCtrl(IPWFrame** ppCtrl) = 0;
  virtual HRESULT SetItemId(DWORD dwId) = 0;
  // A null pointer is ignored.
  virtual HRESULT GetItemId(DWORD* pdwId) = 0;
  virtual HRESULT SetUuid(const char16_t* pszUuid) = 0;
  virtual HRESULT GetUuid(CKWStringW* pstrUuid) = 0;

 protected:
  ~IKWProfileLogic() = default;
};

// The group window's profile logic: it also knows the group whose delete rights it checks.
struct IKWGroupProfileLogic : IKWProfileLogic {
  KW_DECLARE_IID("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A42");
  virtual HRESULT SetGroupID(DWORD dwGroupID) = 0;
  virtual HRESULT GetGroupID(DWORD* pdwGroupID) = 0;

 protected:
  ~IKWGroupProfileLogic() = default;
};
