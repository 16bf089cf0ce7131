// What the toolbar needs of the UI task manager, which runs the drafts' upload tasks. The manager
// hands itself down through the module context (CKWModuleContext::Provide<IKWAppTaskMgr>) when it
// is made; the toolbar makes it when it asks first.
#pragma once

#include "client/com/KWTypes.h"

struct IKWAppTaskMgr {
  // The next finished task queue also fetches the server's list.
  virtual void SetFetchSrvDat() = 0;
  // Queues every draft that waits for its upload, read from the store first when asked.
  virtual HRESULT QueuePendingTasks(BOOL bLoadFromDb) = 0;

 protected:
  ~IKWAppTaskMgr() = default;
};
