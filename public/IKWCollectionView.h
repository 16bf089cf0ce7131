// The detail view of the collection window: the logic object that serves it and whether a view
// cache keeps it (a kept view is hidden when the content pane lets go of it, any other one is
// destroyed).
#pragma once

#include "client/pw/IPWElement.h"

struct IKWCollectionView : IPWFrame {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809110");
  // E_FAIL without a logic; the logic already held changes nothing.
  virtual HRESULT SetLogic(IUnknown* logic) = 0;
  // The held logic with a new reference, or none; E_FAIL for a missing out-pointer.
  virtual HRESULT GetLogic(IUnknown** logic) = 0;
  virtual HRESULT SetKeepAlive(DWORD keepAlive) = 0;
  virtual HRESULT IsKeepAlive(DWORD* keepAlive) = 0;

 protected:
  ~IKWCollectionView() = default;
};
