// The logic of a window's toolbar: the search box, the sync button with its syncing state and
// its animation, the web-assistant button and, in the personal window, the new-note button.
#pragma once

#include "client/basalt/KWLogic.h"
#include "client/pw/IPWElement.h"

struct IKWToolbarLogic : IKWLogic {
  KW_DECLARE_IID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5163");
  // The toolbar control and the window's data: none for the personal window, the window's data
  // with "dwGroupID" for the group window.
  virtual HRESULT Init(IPWFrame* ctrl, IKWData* data) = 0;
  virtual HRESULT GetCtrl(IPWFrame** ctrl) = 0;
  virtual HRESULT SetSyncing(BOOL syncing) = 0;
  virtual HRESULT IsSyncing(BOOL* syncing) = 0;
  // Clears the syncing state; the animation runs on to its first frame.
  virtual HRESULT StopSync() = 0;
  virtual HRESULT StartSync() = 0;
  // The group window's only; E_NOTIMPL elsewhere.
  virtual HRESULT SetGroupID(DWORD groupId) = 0;
  virtual HRESULT GetGroupID(DWORD* groupId) = 0;

 protected:
  ~IKWToolbarLogic() = default;
};
