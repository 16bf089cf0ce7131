// The UI task interfaces: the item a task works on (IKWItemQuery) and the task itself (IKWUITask).
// The platform core makes CKWItemQuery for KW_IID(IKWItemQuery) and CKWUITask for KW_IID(IKWUITask);
// a concrete task wraps a CKWUITask, which wraps a CKWItemQuery, and forwards down what it keeps.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"
#include "client/services/IKWCallback.h"

struct IKWItemQuery : IKWLogic {
  KW_DECLARE_IID("5C1E7A30-2B64-4D19-9E83-7F0A4C6D2B11");
  // The stored local id; nothing is written through a null pointer.
  virtual HRESULT GetItemId(DWORD* pdwLocalID) = 0;
  // A copy of the stored server id; nothing is written through a null pointer.
  virtual HRESULT GetCid(CKWStringW* pstrCid) = 0;
  virtual HRESULT SetItem(DWORD dwLocalID, const char16_t* cid) = 0;

 protected:
  ~IKWItemQuery() = default;
};

struct IKWUITask : IKWItemQuery {
  KW_DECLARE_IID("5C1E7A30-2B64-4D19-9E83-7F0A4C6D2B12");
  // Keeps the tree with one reference.
  virtual HRESULT SetTaskData(IKWData* pData) = 0;
  // The kept tree, counted, or null.
  virtual HRESULT GetTaskData(IKWData** ppData) = 0;
  // Starts the task; it calls `finish` once, as its last action, when it is done (the call may
  // free the task).
  virtual HRESULT DoTask(IKWCallback* finish) = 0;
  // Asks a running task to stop; it still calls its finish callback.
  virtual HRESULT CancelTask() = 0;

 protected:
  ~IKWUITask() = default;
};
