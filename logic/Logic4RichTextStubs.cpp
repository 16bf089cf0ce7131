// Collecting notes from the client, storing and applying drafts, and the steps of an upload
// (pictures uploaded and downloaded, content and capacity answered) are not built yet. Each
// operation answers E_NOTIMPL and does nothing, as the default object would; the files that
// build them replace this one.
#include "logic/Logic4RichText.h"

HRESULT CLogic4RichText::OnUITaskComplete(IKWData*, IKWCallback*) { return E_NOTIMPL; }

HRESULT CLogic4RichText::CollectFromClient(IKWData*, IKWCallback*) { return E_NOTIMPL; }

HRESULT CLogic4RichText::OnDraftsHandled(IKWData*, IKWCallback*) { return E_NOTIMPL; }

HRESULT CLogic4RichText::HandData(IKWData*, IKWData** ppItem) {
  if (ppItem) *ppItem = nullptr;
  return E_NOTIMPL;
}

HRESULT CLogic4RichText::ReUpload(DWORD) { return E_NOTIMPL; }

HRESULT CLogic4RichText::OnTransferStep(int, int, IKWData*) { return E_NOTIMPL; }
