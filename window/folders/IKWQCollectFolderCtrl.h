// The folder pane's tree control: the framework tree (its operations forwarded one to one), a
// kind and a count text per entry and the hover background of entries.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "client/pw/IPWTreeCtrl.h"
#include "client/pw/PWSkinAttributes.h"

struct IKWQCollectFolderCtrl : IPWFrame {
  KW_DECLARE_IID("0B7D54E2-6C1A-4F38-9E27-5A41C3D8E146");
  // Kept with a reference unless it is the one already held.
  virtual HRESULT SetItemHoverBkg(IPWDrawObject* background) = 0;
  // Counted; nothing written for a null out place.
  virtual HRESULT GetItemHoverBkg(IPWDrawObject** background) = 0;
  virtual HRESULT SetItemCountText(DWORD entry, const char16_t* text) = 0;
  virtual HRESULT GetItemCountText(DWORD entry, CKWStringW* text) = 0;
  // KWFolderEntryKind; an entry never set is a folder entry.
  virtual HRESULT SetItemKind(DWORD entry, DWORD kind) = 0;
  virtual HRESULT GetItemKind(DWORD entry, DWORD* kind) = 0;

 protected:
  ~IKWQCollectFolderCtrl() = default;
};
