// The manager's operations that dispatch: to the logic of a content type (by code or by the item's
// type), to the first logic for what does not depend on the type, to the local store, to the
// collection window's logic, or to the file logic's downloads.
#include "client/basalt/KWFileSystem.h"
#include "core/records/CodeTables.h"
#include "core/reports/DataReport.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/TrovaryMgr.h"

namespace {

inline constexpr char16_t kFileLogTag[] = u"FileCollect";

// The result of a row that calls a type's logic: S_FALSE when the type has none.
template <class Call>
HRESULT WithType(IKWCollectionLogic* logic, Call call) {
  // A type without a logic is no failure here: S_FALSE passes SUCCEEDED, so a caller that must
  // know whether anything ran has to compare with S_OK.
  if (!logic) return S_FALSE;
  // The call's own result is dropped. S_OK says that a logic was found and called, not that its
  // work succeeded.
  call(logic);
  return S_OK;
}

// The result of a row that calls the first logic and keeps S_OK for itself.
template <class Call>
HRESULT WithFirst(IKWCollectionLogic* logic, Call call) {
  // Stricter than WithType: with no logic at all the caller gets a real failure, which FAILED
  // catches.
  if (!logic) return E_FAIL;
  call(logic);
  return S_OK;
}

}  // namespace

// ---- Type and item dispatch ----

HRESULT CTrovaryMgr::CollectItem(DWORD dwType, IKWData* pClientData, IKWCallback* pCallback) {
  // The welcome panel goes before the type is looked up, so it is hidden even when the type has no
  // logic and the result is S_FALSE.
  if (m_wndLogic) m_wndLogic->ShowWelcome(FALSE);
  return WithType(LogicOfType(dwType),
                  [&](IKWCollectionLogic* l) { l->CollectFromClient(pClientData, pCallback); });
}

// The type comes from the caller and is not checked against the stored item; a type without a
// logic gives S_FALSE and the drafts reach nobody.
HRESULT CTrovaryMgr::OnDraftsHandled(DWORD dwType, IKWData* pDraftsData, IKWCallback* pCallback) {
  return WithType(LogicOfType(dwType),
                  [&](IKWCollectionLogic* l) { l->OnDraftsHandled(pDraftsData, pCallback); });
}

// S_OK means that the type's own logic took the record, S_FALSE that it was handed to the
// ItemType_Unknown logic, E_FAIL that this logic was needed and is absent. A record its own logic
// refuses and a record of a type without a logic both give S_FALSE, but only the second brings up
// the update notice.
HRESULT CTrovaryMgr::AddFromServer(DWORD dwType, IKWData* pServerRecord, DWORD dwParam) {
  // A record already marked ItemType_Unknown skips this block; otherwise a refusal by the unknown
  // logic would hand it the same record twice.
  if (dwType != ItemType_Unknown) {
    if (IKWCollectionLogic* logic = LogicOfType(dwType)) {
      if (SUCCEEDED(logic->AddFromServer(pServerRecord, dwParam))) return S_OK;
      // A record its logic cannot read (a place without its summary, a link without its
      // content) is kept whole as a record of an unknown kind is: the pull's start time moves
      // past it, so a dropped record would never come again.
      TROVARY_LOG(kLogDetail, u"CTrovaryMgr::AddFromServer!record not readable by its logic, kept whole[type=%u]",
                  dwType);
      IKWCollectionLogic* unknown = LogicOfType(ItemType_Unknown);
      if (!unknown) return E_FAIL;
      unknown->AddFromServer(pServerRecord, dwParam);
      // Returning here keeps the update notice away: the type is known, only this record could not
      // be read. The unknown logic's own result is not looked at.
      return S_FALSE;
    }
  }
  // A kind this client does not know: kept whole, and the window tells of a newer version.
  IKWCollectionLogic* unknown = LogicOfType(ItemType_Unknown);
  if (!unknown) return E_FAIL;
  unknown->AddFromServer(pServerRecord, dwParam);
  if (m_wndLogic) m_wndLogic->ShowUpdateNotice(TRUE);
  return S_FALSE;
}

// The caller gives only the local id, and LogicOfItem finds the logic from it; with none found the
// result is S_FALSE and nothing is uploaded.
HRESULT CTrovaryMgr::ReUpload(DWORD dwLocalId) {
  return WithType(LogicOfItem(dwLocalId), [&](IKWCollectionLogic* l) { l->ReUpload(dwLocalId); });
}

// Task results go to the rich text logic whatever pTaskData holds; no type is read from it.
HRESULT CTrovaryMgr::OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) {
  return WithType(LogicOfType(ItemType_RichText),
                  [&](IKWCollectionLogic* l) { l->OnUITaskComplete(pTaskData, pCallback); });
}

HRESULT CTrovaryMgr::UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) {
  // The logic is chosen by the type in the server's record, not by that of the stored item. The
  // server numbers its types in its own way, so the code is translated before the lookup; a null
  // record counts as server type 0.
  const DWORD serverType = pServerRecord ? pServerRecord->GetDWord(ServerKey::type) : 0;
  return WithType(LogicOfType(ServerTypeToItemType(serverType)),
                  [&](IKWCollectionLogic* l) { l->UpdateFromServer(dwLocalId, pServerRecord); });
}

HRESULT CTrovaryMgr::FetchDetail(DWORD dwLocalId) {
  return WithType(LogicOfItem(dwLocalId), [&](IKWCollectionLogic* l) { l->FetchDetail(dwLocalId); });
}

HRESULT CTrovaryMgr::DownloadPreviewPictures(DWORD dwLocalId) {
  // Unlike FetchDetail, this answers S_OK even when the item has no logic, so the caller cannot
  // learn that no download was asked for.
  if (IKWCollectionLogic* logic = LogicOfItem(dwLocalId)) logic->DownloadPreviewPictures(dwLocalId);
  return S_OK;
}

HRESULT CTrovaryMgr::AddGuideItem() {
  IKWCollectionLogic* logic = LogicOfType(ItemType_RichText);
  // The logic's own result is handed back here, which WithType would have replaced with S_OK.
  return logic ? logic->AddGuideItem() : E_FAIL;
}

// ---- Deletes ----

HRESULT CTrovaryMgr::DeleteItemOnIndependentWnd(DWORD dwLocalId) {
  // The question is put by the window's logic, so without it nothing is deleted.
  if (!m_wndLogic) return E_FAIL;
  // A failed result stands for any outcome but consent, and the item then stays.
  if (FAILED(m_wndLogic->ConfirmDeleteOnIndependentWnd())) return E_FAIL;
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->DeleteItem(dwLocalId); });
}

HRESULT CTrovaryMgr::DeleteItem(DWORD dwLocalId, BOOL bNoPrompt) {
  // The window's logic is required even when bNoPrompt is set and no question will be asked.
  if (!m_wndLogic) return E_FAIL;
  // The order of the test matters: with bNoPrompt set, ConfirmDelete is not called and no prompt
  // appears. With it clear, a failed confirmation ends the delete before any logic is reached.
  if (!bNoPrompt && FAILED(m_wndLogic->ConfirmDelete())) return E_FAIL;
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->DeleteItem(dwLocalId); });
}

// Asks no question and needs no window, unlike the deletes of one item; a caller that wants the
// user's consent must get it first.
HRESULT CTrovaryMgr::DeleteItems(IKWArray* pLocalIds) {
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->DeleteItems(pLocalIds); });
}

// ---- First-logic rows ----

HRESULT CTrovaryMgr::DownloadItemPictures(DWORD dwLocalId) {
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->DownloadItemPictures(dwLocalId); });
}

HRESULT CTrovaryMgr::DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) {
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->DownloadPictures(dwLocalId, dwDownloadSize); });
}

HRESULT CTrovaryMgr::FetchSummary(CKWStringW strCid) {
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->FetchSummary(strCid); });
}

// S_OK tells only that the request was passed on; the logic's result is dropped, so a failure
// inside it does not show here.
HRESULT CTrovaryMgr::FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) {
  return WithFirst(FirstLogic(), [&](IKWCollectionLogic* l) { l->FetchUserInfo(pCallback, pCustomData); });
}

HRESULT CTrovaryMgr::FetchFolders() {
  IKWCollectionLogic* logic = FirstLogic();
  // The folder operations return the logic's own result, so their callers can see a request that
  // failed at once, which WithFirst would hide.
  return logic ? logic->FetchFolders() : E_FAIL;
}

// Takes its argument, does nothing and reports success.
HRESULT CTrovaryMgr::Reserved1(DWORD) { return S_OK; }

HRESULT CTrovaryMgr::AddFolder(CKWStringW strName) {
  IKWCollectionLogic* logic = FirstLogic();
  return logic ? logic->AddFolder(strName) : E_FAIL;
}

HRESULT CTrovaryMgr::ModifyFolder(DWORD dwFolderId, CKWStringW strName) {
  IKWCollectionLogic* logic = FirstLogic();
  return logic ? logic->ModifyFolder(dwFolderId, strName) : E_FAIL;
}

HRESULT CTrovaryMgr::DelFolder(IKWArray* pFolderIds) {
  IKWCollectionLogic* logic = FirstLogic();
  return logic ? logic->DelFolder(pFolderIds) : E_FAIL;
}

HRESULT CTrovaryMgr::MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) {
  IKWCollectionLogic* logic = FirstLogic();
  return logic ? logic->MoveToFolder(pLocalIds, dwFolderId) : E_FAIL;
}

HRESULT CTrovaryMgr::FetchMovements(DWORD dwStartTime) {
  IKWCollectionLogic* logic = FirstLogic();
  return logic ? logic->FetchMovements(dwStartTime) : E_FAIL;
}

// ---- Store rows ----

HRESULT CTrovaryMgr::GetAllItems(IKWArray** ppItems) {
  // Without a store *ppItems is not written and the result is still S_OK, so the caller must set
  // its pointer to null beforehand. The other store rows that return S_OK regardless ask the same
  // of their callers.
  if (m_store) m_store->GetAllItems(ppItems);
  return S_OK;
}

HRESULT CTrovaryMgr::LoadDataSync(IKWArray** ppItems, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) {
  if (m_store) m_store->LoadDataSync(ppItems, dwFolderId, dwBit, strKeyword);
  return S_OK;
}

HRESULT CTrovaryMgr::LoadMoreSync(IKWArray** ppItems) {
  if (m_store) m_store->LoadMoreSync(ppItems);
  return S_OK;
}

HRESULT CTrovaryMgr::LoadData(DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) {
  if (m_store) m_store->LoadData(dwFolderId, dwBit, strKeyword);
  return S_OK;
}

HRESULT CTrovaryMgr::LoadMore() {
  // A load already running refuses; the caller waits for its OnLoadDataEvent either way.
  if (m_store) m_store->LoadMore();
  return S_OK;
}

HRESULT CTrovaryMgr::FlushAndReset() {
  // A store that could not write what it holds reports it (the host tells its user).
  return m_store ? m_store->FlushAndReset() : S_OK;
}

HRESULT CTrovaryMgr::GetItem(DWORD dwLocalId, IKWData** ppItem) {
  // Here a missing store is a failure, and the store's own result is passed on. The callers in
  // this class test both the result and the pointer, and a change here should keep both tests
  // meaningful.
  if (!m_store) return E_FAIL;
  return m_store->GetItemData(dwLocalId, ppItem);
}

HRESULT CTrovaryMgr::GetItemByCid(CKWStringW strCid, IKWData** ppItem) {
  if (!m_store) return E_FAIL;
  return m_store->GetItemDataByCid(strCid, ppItem);
}

HRESULT CTrovaryMgr::GetReUploadCount(DWORD dwLocalId, DWORD* pdwCount) {
  // A null pdwCount is skipped without an error, and the store's result is dropped: a caller
  // should give the count a starting value.
  if (m_store && pdwCount) m_store->GetAutoReUploadCount(dwLocalId, pdwCount);
  return S_OK;
}

HRESULT CTrovaryMgr::SetReUploadCount(DWORD dwLocalId, DWORD dwCount) {
  if (m_store) m_store->SetAutoReUploadCount(dwLocalId, dwCount);
  return S_OK;
}

HRESULT CTrovaryMgr::LidByCid(CKWStringW strCid, DWORD* pdwLocalId) {
  if (!m_store) return E_FAIL;
  return m_store->GetLidByCid(strCid, pdwLocalId);
}

HRESULT CTrovaryMgr::GetItemStatus(DWORD dwLocalId, IKWData** ppStatus) {
  if (!m_store) return E_FAIL;
  return m_store->GetItemStatus(dwLocalId, ppStatus);
}

HRESULT CTrovaryMgr::GetItemDrafts(DWORD dwLocalId, IKWData** ppDrafts) {
  if (m_store && ppDrafts) m_store->GetItemDrafts(dwLocalId, ppDrafts);
  return S_OK;
}

HRESULT CTrovaryMgr::GetItemHtmlFile(DWORD dwLocalId, CKWStringW* pstrPath) {
  if (!m_store) return E_FAIL;
  if (!pstrPath) return E_POINTER;
  // The store fills a local string, which is then copied out. Its result is dropped, so S_OK does
  // not prove that the item has a page file; the caller should look at the path itself.
  CKWStringW path;
  m_store->GetItemHtmlFile(dwLocalId, path);
  *pstrPath = path;
  return S_OK;
}

HRESULT CTrovaryMgr::RefreshItemHtmlFile(DWORD dwLocalId, DWORD dwParam) {
  if (m_store) m_store->RefreshItemHtmlFile(dwLocalId, dwParam);
  return S_OK;
}

HRESULT CTrovaryMgr::GetDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) {
  if (m_store) m_store->GetDraftLids(ppLids, bLoadFromDb);
  return S_OK;
}

HRESULT CTrovaryMgr::GetItemsToSync(IKWArray** ppLids, BOOL bLoadFromDb) {
  if (m_store) m_store->GetItemsToSync(ppLids, bLoadFromDb);
  return S_OK;
}

HRESULT CTrovaryMgr::GetUnsyncedDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) {
  if (m_store) m_store->GetUnsyncedDraftLids(ppLids, bLoadFromDb);
  return S_OK;
}

HRESULT CTrovaryMgr::IsRelatedFile(DWORD dwLocalId, CKWStringW strFileName, BOOL* pbRelated) {
  if (!pbRelated) return E_POINTER;
  *pbRelated = FALSE;
  CKWComPtr<IKWData> item;
  // An item that cannot be read has no related files: the answer is FALSE with S_OK, not an error.
  if (FAILED(GetItem(dwLocalId, &item)) || !item) return S_OK;
  // While a draft is open the item's files are those of the record as it was before it.
  CKWComPtr<IKWArray> files;
  // The presence of Drafts alone decides which list is read. With a draft but no stored original,
  // files stays null and the answer is FALSE; the item's current list is not used in its place.
  CKWComPtr<IKWData> drafts;
  if (SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts) {
    CKWComPtr<IKWData> original;
    if (SUCCEEDED(drafts->GetData(ItemKey::originalUIAndTransData, &original)) && original)
      original->GetArray(ItemKey::RelatedFiles, &files);
  } else {
    item->GetArray(ItemKey::RelatedFiles, &files);
  }
  if (!files) return S_OK;
  const size_t count = files->GetCount();
  for (size_t i = 0; i < count; ++i) {
    // Only the listed entry is cut down to its file name, so strFileName must come as a bare name:
    // "a.png" can match an entry that ends in "\a.png", while a full path would not.
    if (FS::ConvertToPureFile(files->GetString(i)) == strFileName) {
      *pbRelated = TRUE;
      break;
    }
  }
  return S_OK;
}

HRESULT CTrovaryMgr::AddFileToDelete(CKWStringW strPath) {
  if (m_store) m_store->AddFileToDelete(strPath);
  return S_OK;
}

HRESULT CTrovaryMgr::GetFolderInfo(DWORD dwFolderId, IKWData** ppInfo) {
  if (m_store) m_store->GetFolderInfo(dwFolderId, ppInfo);
  return S_OK;
}

HRESULT CTrovaryMgr::GetFolderList(IKWArray** ppFolders) {
  if (m_store) m_store->GetFolderList(ppFolders);
  return S_OK;
}

HRESULT CTrovaryMgr::GetFolderTotal(DWORD dwFolderId, DWORD* pdwTotal) {
  if (m_store) m_store->GetFolderTotal(dwFolderId, pdwTotal);
  return S_OK;
}

HRESULT CTrovaryMgr::GetFolderLimit(DWORD* pdwLimit) {
  // The limit is not written when there is no store, which is why ShowFailTip sets its variable to
  // 0 before calling.
  if (m_store) m_store->GetFolderLimit(pdwLimit);
  return S_OK;
}

HRESULT CTrovaryMgr::SetFolderLimit(DWORD dwLimit) {
  if (m_store) m_store->SetFolderLimit(dwLimit);
  return S_OK;
}

HRESULT CTrovaryMgr::SetLocalTime(DWORD dwLocalId, UINT64 u64Time) {
  if (m_store) m_store->SetItemLocalTime(dwLocalId, u64Time);
  return S_OK;
}

HRESULT CTrovaryMgr::HasFreeCapacity(BOOL* pbHasFree) {
  if (m_store) m_store->HasFreeCapacity(pbHasFree);
  return S_OK;
}

HRESULT CTrovaryMgr::GetCapacity(UINT64* pu64Used, UINT64* pu64Total) {
  if (m_store) m_store->GetCapacity(pu64Used, pu64Total);
  return S_OK;
}

// ---- Window rows ----

HRESULT CTrovaryMgr::RefreshItemRow(DWORD dwLocalId) {
  if (m_wndLogic) m_wndLogic->RefreshRow(dwLocalId);
  return S_OK;
}

HRESULT CTrovaryMgr::RefreshItem(DWORD dwLocalId, DWORD dwKind) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetItem(dwLocalId, &item)) || !item) return S_OK;
  // The window's logic takes the kind before the id, the reverse of this method's own order. Both
  // are DWORD, so swapped arguments would still compile.
  if (m_wndLogic) m_wndLogic->OnItemUpdated(dwKind, dwLocalId, item);
  return S_OK;
}

HRESULT CTrovaryMgr::IsMainWndShown(BOOL* pbShown) {
  if (m_wndLogic) m_wndLogic->IsShown(pbShown);
  return S_OK;
}

HRESULT CTrovaryMgr::IsMainWndOpen(BOOL* pbOpen) {
  if (m_wndLogic) m_wndLogic->IsOpen(pbOpen);
  return S_OK;
}

HRESULT CTrovaryMgr::UpdateItemRow(DWORD dwLocalId, DWORD dwMode) {
  CKWComPtr<IKWData> item;
  // The row is redrawn from the stored item; when that is gone there is nothing to draw, and this
  // counts as success.
  if (FAILED(GetItem(dwLocalId, &item)) || !item) return S_OK;
  if (m_wndLogic) m_wndLogic->UpdateRow(dwLocalId, item, dwMode);
  return S_OK;
}

HRESULT CTrovaryMgr::ShowCapacity() {
  if (m_wndLogic) m_wndLogic->RefreshCapacity();
  return S_OK;
}

HRESULT CTrovaryMgr::ShowMainWnd() {
  BOOL created = FALSE;
  if (m_wndLogic) m_wndLogic->ShowWnd(nullptr, &created);
  // Downloads are scheduled only when ShowWnd reports that it made the window. Showing a window
  // that already exists leaves created FALSE, as does a missing window logic, so the store is not
  // asked again.
  if (created && m_store) m_store->ScheduleDownloads();
  CKWDataReport::GetInstance()->ReportScheduleDownloads();
  return S_OK;
}

HRESULT CTrovaryMgr::ShowWelcomePanel(BOOL bShow) {
  if (m_wndLogic) m_wndLogic->ShowWelcome(bShow);
  return S_OK;
}

HRESULT CTrovaryMgr::ShowMainWndForNewItem(BOOL bFromTab) {
  if (m_wndLogic) m_wndLogic->ShowForNewItem(bFromTab);
  return S_OK;
}

HRESULT CTrovaryMgr::OpenEditWnd(IKWData* pParam) {
  if (m_wndLogic) m_wndLogic->OpenEditWnd(pParam);
  return S_OK;
}

HRESULT CTrovaryMgr::GetSearchKeyword(CKWStringW* pstrKeyword) {
  if (m_wndLogic) m_wndLogic->GetSearchKeyword(pstrKeyword);
  return S_OK;
}

HRESULT CTrovaryMgr::GetSelectedFolder(DWORD* pdwFolderId) {
  if (m_wndLogic) m_wndLogic->GetSelectedFolder(pdwFolderId);
  return S_OK;
}

HRESULT CTrovaryMgr::GetSelectedCategory(DWORD* pdwCategory) {
  if (m_wndLogic) m_wndLogic->GetSelectedCategory(pdwCategory);
  return S_OK;
}

HRESULT CTrovaryMgr::GetTipPosition(KWPoint* pPoint) {
  // A failure leaves *pPoint as it was. ShowFailTip depends on this result to decide whether it
  // has a place for its tip.
  if (!m_wndLogic) return E_FAIL;
  return m_wndLogic->GetWndCenter(pPoint);
}

HRESULT CTrovaryMgr::NotifyItemAdded(DWORD, DWORD dwLocalId, IKWData* pItem) {
  if (!m_wndLogic) return S_OK;
  // The first parameter is ignored: the row is built from the id and the data alone.
  m_wndLogic->AddItem(dwLocalId, pItem, 0);
  // The list now holds at least this item, so the welcome panel can go without asking the store
  // for a count.
  m_wndLogic->ShowWelcome(FALSE);
  return S_OK;
}

HRESULT CTrovaryMgr::AddItemsToList(IKWArray* pItems) {
  if (!m_wndLogic) return S_OK;
  m_wndLogic->AddItems(pItems);
  // The panel depends on the store's total, not on pItems: an empty batch while the store holds 5
  // items keeps it hidden. Without a store the count stays 0 and the panel is shown.
  DWORD count = 0;
  if (m_store) m_store->GetItemCount(&count);
  m_wndLogic->ShowWelcome(count == 0 ? TRUE : FALSE);
  return S_OK;
}

HRESULT CTrovaryMgr::NotifyItemDeleted(DWORD dwLocalId) {
  if (m_wndLogic) m_wndLogic->NotifyItemDel(dwLocalId);
  return S_OK;
}

HRESULT CTrovaryMgr::Reserved2(DWORD) { return S_OK; }

HRESULT CTrovaryMgr::ReplaceItemRow(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) {
  // The id being replaced comes first, then the new one; both are DWORD, so the compiler would not
  // notice a swap.
  if (m_wndLogic) m_wndLogic->ReplaceItem(dwOldLocalId, dwLocalId, pItem);
  return S_OK;
}

HRESULT CTrovaryMgr::ShowMusicPlayStatus(IKWData* pData) {
  if (!m_wndLogic || !pData) return S_OK;
  // The status bar keeps what it is given: a copy, so the caller's tree stays the caller's.
  CKWComPtr<IKWData> copy;
  // If the copy cannot be made, the status bar is not called at all, rather than being given the
  // caller's own tree or a half-filled one.
  if (FAILED(Util::Data::CreateKWData(&copy)) || !copy || FAILED(copy->CopyFrom(pData))) return S_OK;
  m_wndLogic->ShowMusicPlayStatus(copy);
  return S_OK;
}

HRESULT CTrovaryMgr::ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) {
  if (m_wndLogic) m_wndLogic->ShowFileDownloadStatus(dwLocalId, strFileName);
  return S_OK;
}

HRESULT CTrovaryMgr::ShowCapacityExceedTip() {
  if (m_wndLogic) m_wndLogic->ShowCapacityExceedTip();
  return S_OK;
}

// ---- File rows ----

HRESULT CTrovaryMgr::FileLogic(const char16_t* missingText, CKWComPtr<IKWLogic4File>& out) const {
  // Clears whatever the caller's pointer held, so that out is null on each path that returns
  // E_FAIL.
  out.Release();
  // The lookup uses find because it adds no entry for a missing type, which a const method could
  // not do anyway.
  auto it = m_logics.find(ItemType_File);
  // A file type that was never entered fails silently; only an entry that is null or does not
  // offer IKWLogic4File reaches the log line below.
  if (it == m_logics.end()) return E_FAIL;
  if (it->second) out = it->second.As<IKWLogic4File>();
  if (!out) {
    // The text is passed as an argument to %s and not as the format, so a percent sign in it would
    // be printed as it stands.
    TROVARY_LOG_TAG(kFileLogTag, kLogDetail, u"%s", missingText);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CTrovaryMgr::InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) {
  CKWComPtr<IKWLogic4File> file;
  if (FAILED(FileLogic(u"申请下载找不到文件逻辑", file))) return E_FAIL;
  // The logic's result is dropped: E_FAIL from this method means that there is no file logic, not
  // that the download could not start.
  file->InitDownLoadFile(dwLocalId, bThumbnail);
  return S_OK;
}

HRESULT CTrovaryMgr::CancelFileDownload(DWORD dwLocalId) {
  CKWComPtr<IKWLogic4File> file;
  if (FAILED(FileLogic(u"申请下载找不到文件逻辑", file))) return E_FAIL;
  // Cancels by the item's local id and returns the logic's answer; StopFileDownload is the
  // counterpart that works by cookie.
  return file->CancelDownload(dwLocalId);
}

HRESULT CTrovaryMgr::QueryFileDownload(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) {
  CKWComPtr<IKWLogic4File> file;
  if (FAILED(FileLogic(u"申请下载找不到文件逻辑", file))) return E_FAIL;
  // S_OK says that the file logic was asked, not that the item has a download; the caller should
  // preset the three values.
  file->QueryDownloadState(dwLocalId, pdwState, pdwPercent, pdwSpeed);
  return S_OK;
}

HRESULT CTrovaryMgr::DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                            DWORD* pdwCookie) {
  CKWComPtr<IKWLogic4File> file;
  if (FAILED(FileLogic(u"下载找不到文件逻辑", file))) return E_FAIL;
  return file->DownloadCollectionFile(pFileRecord, strDestination, pCallback, pdwCookie);
}

HRESULT CTrovaryMgr::StopFileDownload(DWORD dwCookie) {
  CKWComPtr<IKWLogic4File> file;
  if (FAILED(FileLogic(u"取消下载找不到文件逻辑", file))) return E_FAIL;
  return file->StopDownloader(dwCookie);
}
