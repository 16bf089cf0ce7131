// The logic of a window's sub-toolbar, whose category combo restricts the list to one category.
#pragma once

#include "client/basalt/KWLogic.h"
#include "client/pw/IPWElement.h"

struct IKWSubToolbarLogic : IKWLogic {
  KW_DECLARE_IID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5164");
  // The sub-toolbar's frame (its "CategoryCombo" is the combo) and the window's data: none for
  // the personal window, the window's data with "dwGroupID" for the group window.
  virtual HRESULT Init(IPWFrame* frame, IKWData* data) = 0;
  virtual HRESULT GetCtrl(IPWFrame** frame) = 0;
  // The group window's only; E_NOTIMPL elsewhere.
  virtual HRESULT SetGroupID(DWORD groupId) = 0;
  virtual HRESULT GetGroupID(DWORD* groupId) = 0;

 protected:
  ~IKWSubToolbarLogic() = default;
};
