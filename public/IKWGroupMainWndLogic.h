// The group collection window's logic: the group manager's way to the window. The manager makes
// it once through the platform core under this interface id (class id and interface id alike);
// what it does with each notice is the window's.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWGroupMainWndLogic : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1203");

  // The group the window shows.
  virtual HRESULT GetGroupId(DWORD* pdwGroupId) = 0;
  // pParam {dwGroupID}; *pbRemember set: the window cannot show the group yet.
  virtual HRESULT SwitchGroup(IKWData* pParam, BOOL* pbRemember) = 0;
  // A failure refuses the delete.
  virtual HRESULT ConfirmDelete() = 0;
  // A failure: no place for a tip.
  virtual HRESULT GetTipPosition(int* pX, int* pY) = 0;
  // Items of types without logic are in the list.
  virtual HRESULT SetHasOtherTypes(DWORD dwValue) = 0;
  // The pictures of an empty list.
  virtual HRESULT ShowWelcome(DWORD dwValue) = 0;
  virtual HRESULT OnGroupNotice(DWORD dwValue1, DWORD dwValue2, IKWData* pItem) = 0;
  virtual HRESULT RemoveItem(DWORD dwLocalId) = 0;
  virtual HRESULT OnListNotice(DWORD dwValue) = 0;
  virtual HRESULT OnGroupValue(DWORD dwValue) = 0;
  virtual HRESULT OnOtherGroupNotice(DWORD dwValue) = 0;
  virtual HRESULT OnValueNotice(DWORD dwValue) = 0;
  // Writes the category the window shows.
  virtual HRESULT OnCategoryNotice(DWORD* pdwCategory) = 0;
  virtual HRESULT AddItem(DWORD dwLocalId, IKWData* pItem, DWORD dwParam) = 0;
  // pdwKind points at the change kind (GROUPCOLLECTION::ItemChangeKind); pItem may be null.
  virtual HRESULT RefreshItem(const DWORD* pdwKind, DWORD dwLocalId, IKWData* pItem) = 0;

 protected:
  ~IKWGroupMainWndLogic() = default;
};
