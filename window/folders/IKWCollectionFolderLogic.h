// The logic of the folder pane: the tree of folders kept in step with the store, and the user's
// folder actions turned into calls on the collection manager. The main window makes it through
// the platform core by this interface id, hands it the panel that holds the tree, and subscribes
// it to the window's event centre.
#pragma once

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "window/folders/IKWQCollectFolderCtrl.h"

struct IKWCollectionFolderLogic : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809463");
  // Builds the tree under the parent; S_OK even when the control cannot be made (nothing shows).
  virtual HRESULT Create(IPWFrame* pParent, IKWData* pParam) = 0;
  // Counted; null before Create.
  virtual HRESULT GetTreeCtrl(IKWQCollectFolderCtrl** ppCtrl) = 0;

 protected:
  ~IKWCollectionFolderLogic() = default;
};
