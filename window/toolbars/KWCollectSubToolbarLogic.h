// The personal window's sub-toolbar: nine category entries (locations have none), and a new note
// of a category (UI event 24) or another client module's request (SelectCollectionCategory)
// selecting that category.
#pragma once

#include "window/toolbars/KWCategorySubToolbarLogic.h"

class CKWCollectSubToolbarLogic : public CKWCategorySubToolbarLogic, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5165");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWSubToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWCollectSubToolbarLogic();

 protected:
  DWORD CurrentCategory() override;
  bool OnOwnEvent(DWORD eventId, IKWData* data) override;
};
