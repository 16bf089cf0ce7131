// The profile area's header control of the collection windows: a prefix, the item's source (a
// link when it ends with an address, plain text otherwise), the collection time and the panel
// "ProfileExtArea" that the profile logics fill with their buttons. Made by this interface id,
// created with the window's "ProfileArea" as parent.
#pragma once

#include "client/pw/IPWElement.h"

struct IKWCollectionProfileCtrl : IPWFrame {
  KW_DECLARE_IID("7F5C9043-AE6D-4B3B-88F4-3D90BE215C63");
  // Puts the control under the parent and builds its skin part; E_FAIL without the part.
  virtual HRESULT Create(IPWFrame* pParent) = 0;
  // E_FAIL without the plain source static; shows the link or the plain static with the text.
  virtual HRESULT SetSource(const char16_t* pszSource, BOOL bIsUrl) = 0;
  // Seconds; 0xFFFFFFFF empties the time. E_FAIL without the time static.
  virtual HRESULT SetTime(DWORD dwTime) = 0;

 protected:
  ~IKWCollectionProfileCtrl() = default;
};
