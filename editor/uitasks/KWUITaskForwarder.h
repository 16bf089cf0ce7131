// What every UI task forwards to the object it wraps: the logic and item operations, and for a
// concrete task the task data too. DoTask and CancelTask stay the wrapping class's.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "editor/uitasks/IKWUITask.h"

template <class InnerI>
class CKWUITaskForwarder : public CKWForwardingLogic<IKWUITask, InnerI> {
 public:
  HRESULT GetItemId(DWORD* pdwLocalID) override { return this->Forward(&IKWItemQuery::GetItemId, pdwLocalID); }
  HRESULT GetCid(CKWStringW* pstrCid) override { return this->Forward(&IKWItemQuery::GetCid, pstrCid); }
  HRESULT SetItem(DWORD dwLocalID, const char16_t* cid) override {
    return this->Forward(&IKWItemQuery::SetItem, dwLocalID, cid);
  }
};

// A concrete task over an inner CKWUITask: its tree lives there.
class CKWUITaskOver : public CKWUITaskForwarder<IKWUITask> {
 public:
  HRESULT SetTaskData(IKWData* pData) override { return Forward(&IKWUITask::SetTaskData, pData); }
  HRESULT GetTaskData(IKWData** ppData) override { return Forward(&IKWUITask::GetTaskData, ppData); }

 protected:
  DWORD ItemId() {
    DWORD lid = 0;
    GetItemId(&lid);
    return lid;
  }
  CKWStringW Cid() {
    CKWStringW cid;
    GetCid(&cid);
    return cid;
  }
};
