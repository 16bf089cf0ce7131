// The group window's sub-toolbar: four category entries, the window's group, and the group
// manager's requests to select a category.
#pragma once

#include "window/toolbars/KWCategorySubToolbarLogic.h"

class CKWGroupSubToolbarLogic : public CKWCategorySubToolbarLogic, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5166");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWSubToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWGroupSubToolbarLogic();

  // E_FAIL without the window's data.
  HRESULT Init(IPWFrame* frame, IKWData* data) override;
  HRESULT SetGroupID(DWORD groupId) override;
  HRESULT GetGroupID(DWORD* groupId) override;

 protected:
  DWORD CurrentCategory() override;
  bool OnOwnEvent(DWORD eventId, IKWData* data) override;

 private:
  DWORD groupId_ = 0;
};
