/*
 * Provides the default behaviour that per-type group logic falls back on. Requests go to the
 * network base, and their outcome comes back later as events or callbacks. Picture downloads take
 * two steps: DownloadPictures queues the cover, and DownloadToDownFiles starts the transfer. Each
 * of the two delegates leads to its own handler, which applies the finished files to the summary's
 * pictures and then notifies the window.
 */
#include "group/logic/GroupLogicBase.h"

#include "core/codes/CallbackKinds.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/CoverPicture.h"
#include "core/records/ItemRecord.h"
#include "group/GroupCodes.h"
#include "group/logic/GroupLogicSteps.h"
#include "group/records/GroupItemRecords.h"
#include "group/stored/GroupItemData.h"
#include "logic/LogicBase.h"
#include "logic/LogicItemSteps.h"

namespace {

// The local paths of finished downloads applied to the pictures, added to the item's related
// files (the store deletes them with the item).
void ApplyToPictures(IKWData* item, IKWArray* pictures, IKWArray* finished) {
  CKWComPtr<IKWArray> saved;
  ApplyDownloadedPics(pictures, finished, &saved);
  // Related files are touched just when the helper hands back an array of saved files.
  if (saved) LogicSteps::AddRelatedFiles(item, saved);
}

}  // namespace

CGroupLogicBase::CGroupLogicBase() {
  // The object's own count: its posted tasks never delete it; COM references do.
  AddTaskRef();
  // Two delegates keep the two kinds of request apart: the handlers get the same arguments but
  // announce different changes, Downloaded for the first and SummaryPics for the second.
  CreateSafeDelegate1x3(m_picturesDownloaded, this);
  CreateSafeDelegate1x3(m_toDownFilesDownloaded, this);
  ConnectSafeHandler(m_picturesDownloaded, &CGroupLogicBase::OnItemPicturesDownloaded);
  ConnectSafeHandler(m_toDownFilesDownloaded, &CGroupLogicBase::OnToDownFilesDownloaded);
}

CGroupLogicBase::~CGroupLogicBase() {
  // Both handlers are disconnected before the delegates are released, since a running transfer may
  // still hold a delegate after this object is gone.
  DisconnectSafeHandler(m_picturesDownloaded);
  DisconnectSafeHandler(m_toDownFilesDownloaded);
  // A completion arriving later finds no owner and does nothing.
  ReleaseSafeDelegate(m_toDownFilesDownloaded);
  ReleaseSafeDelegate(m_picturesDownloaded);
}

// The delete is handed on rather than done here, so code must not count on the object being gone
// when its last reference is dropped.
void CGroupLogicBase::KWFinalRelease(CKWObjectRoot* self) { KWDeleteOnMainLoop(self); }

// ---- Content-specific operations: the per-type classes implement them ----

HRESULT CGroupLogicBase::CollectFromClient(IKWData*, IUnknown*) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::AddFromServer(DWORD, IKWData*, DWORD) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::UpdateFromServer(DWORD, IKWData*) { return E_NOTIMPL; }
// This and the next two leave the out pointer as it came, so a caller must set it to null
// beforehand.
HRESULT CGroupLogicBase::HandData(IKWData*, IKWData**) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::DecodeServerHead(DWORD, IKWData*, IKWData**) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::DecodeServerContent(IKWData*, IKWData**, IKWData*) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::ReUpload(DWORD) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::FetchDetail(DWORD) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::DownloadPreviewPictures(DWORD) { return E_NOTIMPL; }
HRESULT CGroupLogicBase::Reserved() { return E_NOTIMPL; }

HRESULT CGroupLogicBase::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  // The item is filled although the result is a failure code, so callers have to judge by the
  // pointer and not by FAILED().
  NewGroupItemDataFromChat(dwItemType, pChatData, ppItem);
  return E_NOTIMPL;
}

BOOL CGroupLogicBase::OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) {
  // The context is not freed here; it stays with the caller.
  return FALSE;
}

// ---- The network base's requests: their outcome arrives as events or through the callbacks ----

HRESULT CGroupLogicBase::PullList(BOOL bAsc, DWORD dwGroupId, DWORD dwWantedCount, DWORD dwBit,
                                  CKWStringW strKeyword) {
  // The qualification is needed: an unqualified call would come back to this method. S_OK says no
  // more than that the request was handed over.
  CGroupCollectionNet::PullList(bAsc, dwGroupId, dwWantedCount, dwBit, strKeyword);
  return S_OK;
}

HRESULT CGroupLogicBase::DeleteItem(DWORD dwLocalId) {
  CGroupCollectionNet::DeleteItem(dwLocalId);
  return S_OK;
}

HRESULT CGroupLogicBase::FetchSummary(CKWStringW strCid) {
  CGroupCollectionNet::FetchSummary(strCid);
  return S_OK;
}

HRESULT CGroupLogicBase::DownloadItemPictures(DWORD dwLocalId) {
  // Failures reach the callback, not the caller.
  CGroupCollectionNet::DownloadItemPictures(dwLocalId, m_picturesDownloaded, TRUE);
  return S_OK;
}

HRESULT CGroupLogicBase::DownloadToDownFiles(DWORD dwLocalId) {
  // Unlike DownloadItemPictures, this reports an unknown local id, and also a transfer that could
  // not start, to the caller.
  if (!GroupLogicSteps::StoredItem(dwLocalId)) return E_FAIL;
  return CGroupCollectionNet::DownloadItemPictures(dwLocalId, m_toDownFilesDownloaded, TRUE);
}

// ---- Pictures ----

HRESULT CGroupLogicBase::DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) {
  // E_FAIL means that the item is not stored. S_OK does not promise that a download was queued.
  CKWComPtr<IKWData> item = GroupLogicSteps::StoredItem(dwLocalId);
  if (!item) return E_FAIL;
  // An item without summary, cover or download address queues nothing; that is no failure.
  QueueCoverDownload(item, dwDownloadSize, [](const CKWStringW& name, CKWStringW& path) {
    NewGroupStoreImagePath(name, path);
  });
  return S_OK;
}

HRESULT CGroupLogicBase::CollectToDownFiles(IKWData* pItem, IKWArray* pFinished) {
  if (!pItem || !pFinished) return E_FAIL;
  CKWComPtr<IKWData> summary;
  // Without a summary there are no pictures to update, so the method ends before the notification.
  if (FAILED(pItem->GetData(ItemKey::Summary, &summary)) || !summary) return E_FAIL;
  CKWComPtr<IKWArray> pictures;
  summary->GetArray(ItemKey::PicInfos, &pictures);
  ApplyToPictures(pItem, pictures, pFinished);
  GroupLogicSteps::NotifyItemChanged(pItem->GetDWord(ItemKey::dwGroupId), pItem->GetDWord(ItemKey::dwId),
                                     GROUPCOLLECTION::eItemChange_SummaryPics);
  return S_OK;
}

HRESULT CGroupLogicBase::OnToDownFilesDownloaded(int nResult, int nKind, IKWData* pItem) {
  if (!pItem) return E_FAIL;
  // A failed transfer or another kind is ignored with S_OK; just a missing item counts as an
  // error.
  if (nResult != 0 || nKind != kCallbackPicturesDownloaded) return S_OK;
  CKWComPtr<IKWArray> finished;
  pItem->GetArray(ItemKey::ToDownFiles, &finished);
  // This runs on the inner object itself, so an override in an outer logic class is not reached. A
  // null finished list is refused there, and that result is dropped.
  CollectToDownFiles(pItem, finished);
  return S_OK;
}

HRESULT CGroupLogicBase::OnItemPicturesDownloaded(int nResult, int nKind, IKWData* pItem) {
  if (nResult != 0 || nKind != kCallbackPicturesDownloaded || !pItem) return S_OK;
  CKWComPtr<IKWData> summary;
  // An item without summary skips the picture update but still gets the Downloaded notification
  // below.
  if (SUCCEEDED(pItem->GetData(ItemKey::Summary, &summary)) && summary) {
    CKWComPtr<IKWArray> pictures;
    CKWComPtr<IKWArray> finished;
    summary->GetArray(ItemKey::PicInfos, &pictures);
    pItem->GetArray(ItemKey::ToDownFiles, &finished);
    ApplyToPictures(pItem, pictures, finished);
  }
  GroupLogicSteps::NotifyItemChanged(pItem->GetDWord(ItemKey::dwGroupId), pItem->GetDWord(ItemKey::dwId),
                                     GROUPCOLLECTION::eItemChange_Downloaded);
  return S_OK;
}
