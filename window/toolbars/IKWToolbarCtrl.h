// The toolbar controls of the collection windows, made by their class ids
// (`CKWCollectionToolbarCtrl`, `CKWGroupToolbarCtrl`) and created under the window's
// "ToolbarArea": each builds its window's toolbar part, whose search box and buttons the toolbar
// logic drives.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"

struct IKWToolbarCtrl : IPWFrame {
  KW_DECLARE_IID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5170");
  // Puts the control under the parent and builds its skin part inside it; E_FAIL when the part
  // cannot be built.
  virtual HRESULT Create(IPWFrame* pParent, IKWData* pData) = 0;

 protected:
  ~IKWToolbarCtrl() = default;
};
