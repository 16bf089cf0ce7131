/*
 * Has the collection manager upload an item again, then reports it stored without waiting for an
 * outcome; without a manager the report still goes out.
 */
#include "editor/uitasks/KWReUploadUITask.h"

#include "core/base/KWClassEntries.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/stored/ItemHelpers.h"
#include "public/ITrovaryMgr.h"

HRESULT CKWReUploadUITask::Create(IKWUITask** out) {
  return KWCreateModuleObject<CKWReUploadUITask>(KW_IID(IKWUITask), reinterpret_cast<void**>(out));
}

HRESULT CKWReUploadUITask::DoTask(IKWCallback* finish) {
  // Copied to a local because the last call needs the id when this object may be gone.
  const DWORD lid = ItemId();
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->ReUpload(lid);
  // The finish may free this task: nothing of it is read afterwards.
  if (finish) finish->Invoke(kCallbackStored, nullptr);
  FireUploadFinish(lid);
  return S_OK;
}
