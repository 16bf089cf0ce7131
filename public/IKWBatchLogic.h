// Deleting and moving many items at once: the logics that hand the ids to the collection manager
// in chunks and show the work in a modal progress window. The list logic and the folder pane
// make them through the platform core by these interface ids (class id and interface id alike)
// and release them once Start has returned.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/pw/IPWElement.h"

struct IKWBatchDeleteLogic : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809460");
  // Runs the batch over the parent's window until the progress window closes. E_FAIL for a
  // missing or empty id array; title {strTitle} or null.
  virtual HRESULT Start(IPWFrame* pParent, IKWArray* pIds, IKWData* pTitle) = 0;

 protected:
  ~IKWBatchDeleteLogic() = default;
};

struct IKWBatchMoveLogic : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809461");
  // The same, moving the items into the folder (TROVARY::FOLDERID_UNFOLDED or a server folder).
  virtual HRESULT Start(IPWFrame* pParent, DWORD dwFolderId, IKWArray* pIds, IKWData* pTitle) = 0;

 protected:
  ~IKWBatchMoveLogic() = default;
};
