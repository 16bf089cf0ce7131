// The base object of every UI task: keeps the task's tree and forwards the item to an inner
// CKWItemQuery. It cannot run: DoTask and CancelTask are the concrete tasks'.
#pragma once

#include "editor/uitasks/KWUITaskForwarder.h"

class CKWUITask : public CKWUITaskForwarder<IKWItemQuery>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWUITask);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUITask)
    KW_INTERFACE_ENTRY(IKWItemQuery)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT SetTaskData(IKWData* pData) override;
  HRESULT GetTaskData(IKWData** ppData) override;
  HRESULT DoTask(IKWCallback* finish) override;
  HRESULT CancelTask() override;

 private:
  CKWComPtr<IKWData> pTaskData_;
};
