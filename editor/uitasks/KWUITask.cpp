/*
 * Holds the task tree as a counted reference and hands it out with one more, which the caller must
 * release.
 */
#include "editor/uitasks/KWUITask.h"

HRESULT CKWUITask::SetTaskData(IKWData* pData) {
  if (pData != pTaskData_.get()) pTaskData_ = pData;
  return S_OK;
}

HRESULT CKWUITask::GetTaskData(IKWData** ppData) {
  if (!ppData) return E_POINTER;
  *ppData = pTaskData_.get();
  if (*ppData) (*ppData)->AddRef();
  return S_OK;
}

HRESULT CKWUITask::DoTask(IKWCallback* finish) {
  (void)finish;
  return E_NOTIMPL;
}

HRESULT CKWUITask::CancelTask() { return E_NOTIMPL; }
