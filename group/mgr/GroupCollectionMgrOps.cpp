// The operations of IGroupCollectionMgr: to the logic of a type (or the first logic for what does
// not depend on the type), to the group store, and to the group window when it shows the group.
#include "group/mgr/GroupCollectionMgr.h"

#include "core/base/KWNamedEvents.h"
#include "core/records/ItemRecord.h"
#include "group/store/GroupDataCenter.h"

namespace {

// Null becomes the empty string, so a caller's missing keyword or id reaches the logic and the
// store as empty text.
CKWStringW Text(const char16_t* text) { return text ? CKWStringW(text) : CKWStringW(); }

}  // namespace

// ---- Items ----

HRESULT CGroupCollectionMgr::RepullItemPictures(DWORD dwLocalID) {
  // The first logic serves whatever the item's type is. With an empty logic map nothing starts,
  // and the caller still gets S_OK.
  if (IKWGroupCollectionLogic* logic = FirstLogic()) logic->DownloadItemPictures(dwLocalID);
  return S_OK;
}

// S_FALSE tells the caller that the map has no logic for this type. S_OK means only that the chat
// data was handed over: the logic's own result is dropped.
HRESULT CGroupCollectionMgr::CollectFromClient(DWORD dwItemType, IKWData* pChatData, IUnknown* pExtra) {
  IKWGroupCollectionLogic* logic = LogicOfType(dwItemType);
  if (!logic) return S_FALSE;
  logic->CollectFromClient(pChatData, pExtra);
  return S_OK;
}

HRESULT CGroupCollectionMgr::DeleteItem(DWORD dwLocalID, BOOL bNoPrompt) {
  // The window logic is required even when bNoPrompt is set, so without it nothing is deleted.
  if (!m_wndLogic) return E_FAIL;
  // The prompt is asked only when bNoPrompt is FALSE. A failing ConfirmDelete ends here, before
  // the logic has touched the item.
  if (!bNoPrompt && FAILED(m_wndLogic->ConfirmDelete())) return E_FAIL;
  if (IKWGroupCollectionLogic* logic = FirstLogic()) logic->DeleteItem(dwLocalID);
  return S_OK;
}

HRESULT CGroupCollectionMgr::SyncServerData(DWORD dwGroupID, BOOL bAsc, DWORD dwWantedCount, DWORD dwBit,
                                            const char16_t* pszKeyword) {
  IKWGroupCollectionLogic* logic = FirstLogic();
  if (!logic) return S_OK;
  // The pull's result is not looked at, so the event below fires whether or not a page was
  // requested. It tells the listeners of the request and its direction, not of arrived data.
  logic->PullList(bAsc, dwGroupID, dwWantedCount, dwBit, Text(pszKeyword));
  CKWComPtr<IKWData> param;
  // When the tree cannot be made, the listeners still get the event, with a null param. A listener
  // must check it before reading "bAsc".
  if (SUCCEEDED(Util::Data::CreateKWData(&param)) && param) param->SetDWord("bAsc", bAsc ? 1 : 0);
  FireEvent<IGroupCollectionEvents>(u"OnSyncServerDataEvent(dwGroupID, pParam)", [&](IGroupCollectionEvents* l) {
    l->OnSyncServerDataEvent(dwGroupID, param);
  });
  return S_OK;
}

HRESULT CGroupCollectionMgr::IsGroupEnabled(DWORD, BOOL* pbEnabled) {
  if (pbEnabled) *pbEnabled = TRUE;
  return S_OK;
}

HRESULT CGroupCollectionMgr::AddFromServer(DWORD dwGroupID, DWORD dwItemType, IKWData* pRecord, DWORD dwFlags) {
  // Type 0 skips this lookup so that it takes the keeper path below, with its window flag and
  // S_FALSE. S_OK therefore means that a logic of the record's own non-zero type took it.
  if (dwItemType != 0)
    if (IKWGroupCollectionLogic* logic = LogicOfType(dwItemType)) {
      logic->AddFromServer(dwGroupID, pRecord, dwFlags);
      return S_OK;
    }
  // A type that no class shows is kept whole by the logic of type 0.
  IKWGroupCollectionLogic* keeper = LogicOfType(0);
  // Without a logic for type 0 the record is dropped and the window flag stays untouched; the
  // S_FALSE is the same as for a kept record.
  if (!keeper) return S_FALSE;
  keeper->AddFromServer(dwGroupID, pRecord, dwFlags);
  // No group check here: the flag is set on the window logic even when the window shows a group
  // other than dwGroupID.
  if (m_wndLogic) m_wndLogic->SetHasOtherTypes(1);
  return S_FALSE;
}

HRESULT CGroupCollectionMgr::ReUploadItem(DWORD, DWORD dwLocalID) {
  // ItemType yields 0 when the store is absent or cannot name the type, so an unknown local id
  // goes to the logic of type 0 if the map has one, and gives S_FALSE otherwise.
  IKWGroupCollectionLogic* logic = LogicOfType(ItemType(dwLocalID));
  if (!logic) return S_FALSE;
  logic->ReUpload(dwLocalID);
  return S_OK;
}

HRESULT CGroupCollectionMgr::FetchItemDetail(DWORD, DWORD dwLocalID) {
  IKWGroupCollectionLogic* logic = LogicOfType(ItemType(dwLocalID));
  if (!logic) return S_FALSE;
  logic->FetchDetail(dwLocalID);
  return S_OK;
}

HRESULT CGroupCollectionMgr::QueuePreviewDownloads(IKWArray* pCids) {
  // The queue works on server ids. Its callback, set in the constructor, looks up the local id of
  // each and calls DownloadPreviewPictures; an id the store does not know is skipped.
  m_previewQueue.Queue(pCids);
  return S_OK;
}

HRESULT CGroupCollectionMgr::FetchItemSummary(const char16_t* pszCid) {
  if (IKWGroupCollectionLogic* logic = FirstLogic()) logic->FetchSummary(Text(pszCid));
  return S_OK;
}

HRESULT CGroupCollectionMgr::DownloadPreviewPictures(DWORD dwLocalID) {
  if (IKWGroupCollectionLogic* logic = LogicOfType(ItemType(dwLocalID))) logic->DownloadPreviewPictures(dwLocalID);
  return S_OK;
}

// ---- The group store ----

HRESULT CGroupCollectionMgr::IsDescEnd(DWORD dwGroupID, BOOL* pbDescEnd) {
  // Without a store *pbDescEnd is left as it was although S_OK is returned, so the caller should
  // set it beforehand.
  if (m_store) m_store->IsDescEnd(dwGroupID, pbDescEnd);
  return S_OK;
}

HRESULT CGroupCollectionMgr::FlushAndReset() {
  if (m_store) m_store->FlushAndReset();
  return S_OK;
}

HRESULT CGroupCollectionMgr::GetItem(DWORD dwLocalID, IKWData** ppItem) {
  // Here the store's own result is passed on, unlike in the notices and loads around it, so a
  // caller can tell a failed read.
  return m_store ? m_store->GetItemData(dwLocalID, ppItem) : E_FAIL;
}

HRESULT CGroupCollectionMgr::GetItemStatus(DWORD dwLocalID, IKWData** ppStatus) {
  return m_store ? m_store->GetItemStatus(dwLocalID, ppStatus) : E_FAIL;
}

HRESULT CGroupCollectionMgr::LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) {
  if (m_store) m_store->LoadData(dwGroupID, dwBit, Text(pszKeyword));
  return S_OK;
}

HRESULT CGroupCollectionMgr::LoadMore() {
  if (m_store) m_store->LoadMore();
  return S_OK;
}

HRESULT CGroupCollectionMgr::GetItemsToSync(DWORD dwGroupID, IKWArray** ppLids, BOOL bLoadFromDb) {
  if (m_store) m_store->GetItemsToSync(dwGroupID, ppLids, bLoadFromDb);
  return S_OK;
}

// ---- The group window ----

HRESULT CGroupCollectionMgr::ForwardToGroupWindow(DWORD dwGroupID, DWORD dwOldLocalID, DWORD dwNewLocalID,
                                                  IKWData* pItem) {
  // WindowOfGroup gives null when the window shows another group; the notice is then dropped, not
  // kept for later.
  if (IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID)) wnd->OnGroupNotice(dwOldLocalID, dwNewLocalID, pItem);
  return S_OK;
}

HRESULT CGroupCollectionMgr::RemoveItemFromGroupWindow(DWORD dwGroupID, DWORD dwLocalID) {
  if (IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID)) wnd->RemoveItem(dwLocalID);
  return S_OK;
}

HRESULT CGroupCollectionMgr::ForwardListNotice(DWORD dwGroupID, DWORD dwValue) {
  if (IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID)) wnd->OnListNotice(dwValue);
  return S_OK;
}

HRESULT CGroupCollectionMgr::NotifyItemAdded(DWORD dwGroupID, DWORD, DWORD dwLocalID, IKWData* pItem) {
  if (IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID)) wnd->AddItem(dwLocalID, pItem, 0);
  return S_OK;
}

HRESULT CGroupCollectionMgr::NotifyOtherGroupWindow(DWORD dwGroupID, DWORD dwValue) {
  DWORD shown = 0;
  // The reverse of WindowOfGroup: with group 7 shown, a notice for group 9 goes through and one
  // for group 7 does not. When the shown group cannot be read, nothing is sent.
  if (m_wndLogic && SUCCEEDED(m_wndLogic->GetGroupId(&shown)) && shown != dwGroupID)
    m_wndLogic->OnOtherGroupNotice(dwValue);
  return S_OK;
}

HRESULT CGroupCollectionMgr::ForwardGroupValue(DWORD dwGroupID, DWORD dwValue) {
  if (IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID)) wnd->OnGroupValue(dwValue);
  return S_OK;
}

HRESULT CGroupCollectionMgr::NotifyItemChanged(DWORD dwGroupID, DWORD dwLocalID, DWORD dwChangeKind) {
  IKWGroupMainWndLogic* wnd = WindowOfGroup(dwGroupID);
  if (!wnd) return S_OK;
  CKWComPtr<IKWData> item;
  // An item that cannot be read does not stop the refresh: the window is still told the local id
  // and kind, with a null item.
  if (!m_store || FAILED(m_store->GetItemData(dwLocalID, &item))) item = nullptr;
  const DWORD kind = dwChangeKind;
  wnd->RefreshItem(&kind, dwLocalID, item);
  return S_OK;
}

HRESULT CGroupCollectionMgr::GetWindowGroupId(DWORD* pdwGroupID) {
  DWORD shown = 0;
  if (m_wndLogic && pdwGroupID && SUCCEEDED(m_wndLogic->GetGroupId(&shown))) *pdwGroupID = shown;
  return S_OK;
}

HRESULT CGroupCollectionMgr::ForwardWindowValue(DWORD dwValue) {
  if (m_wndLogic) m_wndLogic->OnValueNotice(dwValue);
  return S_OK;
}

HRESULT CGroupCollectionMgr::NotifyCategoryChange(DWORD* pdwCategory) {
  if (m_wndLogic) m_wndLogic->OnCategoryNotice(pdwCategory);
  return S_OK;
}

HRESULT CGroupCollectionMgr::TakePendingOpen(DWORD dwGroupID, BOOL* pbPending) {
  if (!pbPending) return E_FAIL;
  // The look-up also consumes the entry: a second call for the same group gives FALSE until the
  // group is remembered again.
  const auto it = m_pendingOpens.find(static_cast<UINT64>(dwGroupID));
  *pbPending = it != m_pendingOpens.end();
  // Erase only when found, since erasing end() is undefined.
  if (*pbPending) m_pendingOpens.erase(it);
  return S_OK;
}

HRESULT CGroupCollectionMgr::OpenGroupCollection(DWORD dwGroupID) {
  if (!m_wndLogic) return E_FAIL;
  CKWComPtr<IKWData> param;
  if (FAILED(Util::Data::CreateKWData(&param)) || !param) return E_OUTOFMEMORY;
  param->SetDWord("dwGroupID", dwGroupID);
  BOOL remember = FALSE;
  m_wndLogic->SwitchGroup(param, &remember);
  // The window logic decides through `remember` whether the opening must wait. The code then stays
  // until TakePendingOpen takes it or the window's close event clears the set; repeated opens keep
  // one entry.
  if (remember) m_pendingOpens.insert(static_cast<UINT64>(dwGroupID));
  return S_OK;
}

HRESULT CGroupCollectionMgr::ShowWelcomeState(DWORD dwValue) {
  if (m_wndLogic) m_wndLogic->ShowWelcome(dwValue);
  return S_OK;
}

HRESULT CGroupCollectionMgr::OnGroupNotEnabled() { return S_OK; }

// The user information of a group holds nothing the module waits for: the caller hears later,
// as after a reply.
HRESULT CGroupCollectionMgr::FetchUserInfo(DWORD dwGroupID, IKWLogicCallback* pCallback, IKWData* pCustomData) {
  // The callback gets Invoke(0, 6, pCustomData) after kDelayedNotifyMs (2000 ms), or before this
  // call returns when there is no main loop or timer sink.
  return PostDelayedNotify(dwGroupID, pCallback, pCustomData);
}

HRESULT CGroupCollectionMgr::HasFreeCapacity(DWORD, BOOL* pbHasFree) {
  if (!pbHasFree) return E_POINTER;
  *pbHasFree = TRUE;
  return S_OK;
}

HRESULT CGroupCollectionMgr::ShowCapacityExceedTip() { return S_OK; }
