// The collection manager: the service through which the window, the UI parts and other client
// modules reach the personal collection. Its service id is its interface id.
//
// The operations below are those the core calls so far; the manager implements them later, and
// further operations join them in their place as their callers are written.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct ITrovaryMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1010");

  // The item's record from the local store, as a new reference; E_FAIL and no item for an
  // unknown local id.
  virtual HRESULT GetItem(DWORD dwLocalId, IKWData** ppItem) = 0;
  // Hands (kind, local id, item) to the window when the store holds the item: 1 status changed,
  // 2 note updated from the server, 3 map picture arrived, 4 content or pictures changed, 5 the
  // server accepted the item. Always S_OK.
  virtual HRESULT NotifyItemStatus(DWORD dwLocalId, DWORD dwKind) = 0;

 protected:
  ~ITrovaryMgr() = default;
};
