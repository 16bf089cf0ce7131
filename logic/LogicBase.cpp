/*
 * Answers the type-independent operations by handing them to CKWCollectLogicBase and the
 * content-specific ones with E_NOTIMPL. Most forwarded requests return S_OK whatever the base
 * answers, so a caller cannot read their outcome from the result. Picture downloads come back
 * through two delegates made in the constructor: one only redraws the item, the other passes the
 * finished files to CollectToDownFiles, which records them in the item before redrawing. The root
 * object made in the constructor holds the outer pointer, so it has to exist before AttachOuter or
 * GetOuter can work.
 */
#include "logic/LogicBase.h"

#include "core/codes/CallbackKinds.h"
#include "core/codes/RefreshKinds.h"
#include "core/records/CoverPicture.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "public/ITrovaryMgr.h"

namespace {

// Without a manager the redraw is dropped silently; data already written to the item stays
// written.
void RefreshItem(DWORD lid, DWORD kind) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->RefreshItem(lid, kind);
}

}  // namespace

CLogicBase::CLogicBase() {
  // The object's own count: its posted tasks never delete it; COM references do.
  AddTaskRef();
  // Comes before AttachOuter, which works on root_. The result is not checked here: a failed
  // creation leaves root_ null, and the outer calls test for that.
  CoreCreateObject(KW_IID(IKWLogic), &root_);
  // The null outer registers this object itself with the root until a wrapper attaches its own.
  // The qualified name states that this class's version runs, as it would in a constructor anyway.
  CLogicBase::AttachOuter(nullptr);
  // Both delegates have to exist before handlers can be connected to them.
  CreateSafeDelegate1x3(itemPicturesDone_, this);
  CreateSafeDelegate1x3(coverPictureDone_, this);
  ConnectSafeHandler(itemPicturesDone_, &CLogicBase::OnItemPicturesDone);
  ConnectSafeHandler(coverPictureDone_, &CLogicBase::OnCoverPictureDone);
}

CLogicBase::~CLogicBase() {
  // Handlers are disconnected before the delegates are released, so a delegate that something else
  // still references has no method of this object left to call.
  DisconnectSafeHandler(itemPicturesDone_);
  DisconnectSafeHandler(coverPictureDone_);
  ReleaseSafeDelegate(coverPictureDone_);
  ReleaseSafeDelegate(itemPicturesDone_);
  // The root keeps its outer without a reference; it must not keep a pointer to this object.
  if (root_) root_->AttachOuter(nullptr);
}

HRESULT CLogicBase::AttachOuter(IUnknown* outer) {
  if (!root_) return E_FAIL;
  // A null outer is replaced by this object's IKWCollectionLogic base, so the root is never given
  // null from here. Only the destructor does that, by calling the root directly.
  return root_->AttachOuter(outer ? outer : static_cast<IKWCollectionLogic*>(this));
}

HRESULT CLogicBase::GetOuter(IUnknown** out) {
  if (!root_) return E_FAIL;
  return root_->GetOuter(out);
}

HRESULT CLogicBase::DownloadItemPictures(DWORD dwLocalId) {
  // Failures reach the callback, not the caller.
  CKWCollectLogicBase::DownloadItemPictures(dwLocalId, itemPicturesDone_, TRUE);
  // The end of the transfer arrives in OnItemPicturesDone, which redraws the row and its content.
  return S_OK;
}

// ---- Content-specific operations: the per-type classes implement them ----

HRESULT CLogicBase::OnUITaskComplete(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::CollectFromClient(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::OnDraftsHandled(IKWData*, IKWCallback*) { return E_NOTIMPL; }
HRESULT CLogicBase::AddFromServer(IKWData*, DWORD) { return E_NOTIMPL; }
HRESULT CLogicBase::UpdateFromServer(DWORD, IKWData*) { return E_NOTIMPL; }
HRESULT CLogicBase::HandData(IKWData*, IKWData**) { return E_NOTIMPL; }
// LogicSteps::StoreServerRecord takes this failure as "nothing decoded" and stores nothing.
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

// ---- The logic base's requests: their outcome arrives as events or through the callbacks ----

HRESULT CLogicBase::PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) {
  // The class name in front is needed: a plain PullList call would resolve to this override and
  // recurse without end. The same holds for the forwarding methods below.
  CKWCollectLogicBase::PullList(bAsc, dwWantedCount, dwFolderId, dwBit, strKeyword);
  return S_OK;
}

HRESULT CLogicBase::FetchSummary(CKWStringW strCid) {
  CKWCollectLogicBase::FetchSummary(strCid);
  return S_OK;
}

HRESULT CLogicBase::FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) {
  CKWCollectLogicBase::FetchUserInfo(pCallback, pCustomData);
  return S_OK;
}

HRESULT CLogicBase::DeleteItem(DWORD dwLocalId) {
  CKWCollectLogicBase::DeleteItem(dwLocalId);
  return S_OK;
}

HRESULT CLogicBase::DeleteItems(IKWArray* pLocalIds) {
  CKWCollectLogicBase::DeleteItems(pLocalIds);
  return S_OK;
}

HRESULT CLogicBase::FetchFolders() {
  CKWCollectLogicBase::FetchFolders();
  return S_OK;
}

HRESULT CLogicBase::AddFolder(CKWStringW strName) {
  CKWCollectLogicBase::AddFolder(strName);
  return S_OK;
}

HRESULT CLogicBase::ModifyFolder(DWORD dwFolderId, CKWStringW strName) {
  CKWCollectLogicBase::ModifyFolder(dwFolderId, strName);
  return S_OK;
}

HRESULT CLogicBase::DelFolder(IKWArray* pFolderIds) {
  CKWCollectLogicBase::DelFolder(pFolderIds);
  return S_OK;
}

HRESULT CLogicBase::MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) {
  CKWCollectLogicBase::MoveToFolder(pLocalIds, dwFolderId);
  return S_OK;
}

HRESULT CLogicBase::FetchMovements(DWORD dwStartTime) {
  CKWCollectLogicBase::FetchMovements(dwStartTime);
  return S_OK;
}

// ---- Pictures ----

HRESULT CLogicBase::DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) {
  // Works in two stages: the cover is first queued on the item, then the base downloads what is
  // queued. The lambda gives QueueCoverDownload the local path for a picture name.
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(dwLocalId, &item)) || !item) return E_FAIL;
  const HRESULT queued = QueueCoverDownload(item, dwDownloadSize, [](const CKWStringW& name, CKWStringW& path) {
    NewStoreImagePath(name, path);
  });
  // S_FALSE is a success code, so FAILED would let it through. It needs its own test to end here
  // with S_OK and without starting a transfer.
  if (queued == S_FALSE) return S_OK;
  if (FAILED(queued)) return E_FAIL;
  // Uses coverPictureDone_ rather than itemPicturesDone_, so the finished files are applied to the
  // item and not just redrawn. Unlike in DownloadItemPictures, the caller receives the base's
  // result.
  return CKWCollectLogicBase::DownloadItemPictures(dwLocalId, coverPictureDone_, TRUE);
}

// Gives the summary's PicInfos and the downloads to ApplyDownloadedPics, then adds the paths it
// returns to the item's RelatedFiles. An item without a summary fails before anything is changed
// or redrawn.
HRESULT CLogicBase::CollectToDownFiles(IKWData* pItem, IKWArray* pToDownFiles) {
  if (!pItem || !pToDownFiles) return E_FAIL;
  CKWComPtr<IKWData> summary;
  if (FAILED(pItem->GetData(ItemKey::Summary, &summary)) || !summary) return E_FAIL;
  CKWComPtr<IKWArray> pictures;
  summary->GetArray(ItemKey::PicInfos, &pictures);
  CKWComPtr<IKWArray> saved;
  ApplyDownloadedPics(pictures, pToDownFiles, &saved);
  if (saved) {
    // The store deletes an item's related files with it.
    CKWComPtr<IKWArray> related;
    if (SUCCEEDED(pItem->GetOrCreateArray(ItemKey::RelatedFiles, &related)) && related) {
      for (size_t i = 0, n = saved->GetCount(); i < n; ++i) related->AddString(saved->GetString(i));
    }
  }
  // Runs even when no path was saved, so the row is redrawn after every call that gets past the
  // checks above.
  RefreshItem(pItem->GetDWord(ItemKey::dwId), kRefreshRow);
  return S_OK;
}

HRESULT CLogicBase::OnItemPicturesDone(int nResult, int nStep, IKWData* pData) {
  // The result is tested before the data: a failed transfer without a record is S_OK, and only a
  // successful one without a record is E_FAIL. OnCoverPictureDone tests in the opposite order.
  if (nResult != 0) return S_OK;
  if (!pData) return E_FAIL;
  if (nStep != kCallbackPicturesDownloaded) return S_OK;
  RefreshItem(pData->GetDWord(ItemKey::dwId), kRefreshRowAndContent);
  return S_OK;
}

HRESULT CLogicBase::OnCoverPictureDone(int nResult, int nStep, IKWData* pData) {
  if (!pData) return E_FAIL;
  if (nResult != 0 || nStep != kCallbackPicturesDownloaded) return S_OK;
  CKWComPtr<IKWArray> downloads;
  pData->GetArray(ItemKey::ToDownFiles, &downloads);
  CollectToDownFiles(pData, downloads);
  return S_OK;
}
