// The re-upload task: has the collection manager upload an item again and finishes at once.
#pragma once

#include "editor/uitasks/KWUITaskForwarder.h"

class CKWReUploadUITask : public CKWUITaskOver, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("5C1E7A30-2B64-4D19-9E83-7F0A4C6D2B21");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUITask)
    KW_INTERFACE_ENTRY(IKWItemQuery)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  static HRESULT Create(IKWUITask** out);

  HRESULT DoTask(IKWCallback* finish) override;
  // The base's: a re-upload cannot be stopped.
  HRESULT CancelTask() override { return Forward(&IKWUITask::CancelTask); }
};
