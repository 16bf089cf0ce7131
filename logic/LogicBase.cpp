#include "logic/LogicBase.h"

#include "core/ItemHelpers.h"
#include "core/KWCoreServices.h"

CLogicBase::CLogicBase() {
  CoreCreateObject(KW_IID(IKWLogic), &root_);
  CLogicBase::AttachOuter(nullptr);
}

CLogicBase::~CLogicBase() {
  // The root keeps its outer without a reference; it must not keep a pointer to this object.
  if (root_) root_->AttachOuter(nullptr);
}

HRESULT CLogicBase::AttachOuter(IUnknown* outer) {
  if (!root_) return E_FAIL;
  return root_->AttachOuter(outer ? outer : static_cast<IKWCollectionLogic*>(this));
}

HRESULT CLogicBase::GetOuter(IUnknown** out) {
  if (!root_) return E_FAIL;
  return root_->GetOuter(out);
}

// ---- Operations that wait for the logic base's senders: E_NOTIMPL until those exist ----

HRESULT CLogicBase::PullList(DWORD, DWORD, DWORD, DWORD, CKWStringW) { return E_NOTIMPL; }
HRESULT CLogicBase::DeleteItem(DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::DeleteItems(IKWArray*) { return E_NOTIMPL; }
HRESULT CLogicBase::DownloadItemPictures(DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::FetchSummary(CKWStringW) { return E_NOTIMPL; }
HRESULT CLogicBase::DownloadPictures(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::CollectToDownFiles(IKWData*, IKWArray*) { return E_NOTIMPL; }
HRESULT CLogicBase::FetchUserInfo(IKWLogicCallback*, IKWData*) { return E_NOTIMPL; }
HRESULT CLogicBase::FetchFolders() { return E_NOTIMPL; }
HRESULT CLogicBase::AddFolder(CKWStringW) { return E_NOTIMPL; }
HRESULT CLogicBase::ModifyFolder(DWORD, CKWStringW) { return E_NOTIMPL; }
HRESULT CLogicBase::DelFolder(IKWArray*) { return E_NOTIMPL; }
HRESULT CLogicBase::MoveToFolder(IKWArray*, DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::FetchMovements(DWORD) { return E_NOTIMPL; }

// ---- Content-specific operations: the per-type classes implement them ----

HRESULT CLogicBase::OnUITaskComplete(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::CollectFromClient(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::OnDraftsHandled(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::AddFromServer(IKWData*, DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::UpdateFromServer(DWORD, IKWData*) { return E_NOTIMPL; }
HRESULT CLogicBase::HandData(IKWData*, IKWData**) { return E_NOTIMPL; }
HRESULT CLogicBase::DecodeServerHead(IKWData*, IKWData**) { return E_NOTIMPL; }
HRESULT CLogicBase::DecodeServerContent(IKWData*, IKWData**, IKWData*) { return E_NOTIMPL; }
HRESULT CLogicBase::ReUpload(DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::FetchDetail(DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::DownloadPreviewPictures(DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::AddGuideItem() { return E_NOTIMPL; }

HRESULT CLogicBase::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  // The caller learns of a missing context from the null item, not from the result.
  NewItemDataFromChat(dwItemType, pChatData, ppItem);
  return S_OK;
}

BOOL CLogicBase::OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) {
  return FALSE;
}
