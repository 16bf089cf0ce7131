/*
 * Registers an ITrovaryMgr with the platform core whose methods first record their call and then
 * give a scripted answer, run a hook of the test, pass the call to the data store, or just return
 * S_OK. The outer recorder and the COM object share one State through a shared_ptr: the setters
 * write it, the object's methods read it, and Calls, Named and Count read the record back. The
 * state's mutex guards both sides, so the code under test may call from other threads. It is not
 * recursive, so no method may record or run a hook while holding it.
 */
#include "testing/module/RecordingTrovaryMgr.h"

#include <algorithm>
#include <utility>

#include "client/basalt/KWCore.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWStoreSingleton.h"

namespace {

// The COM object handed to the code under test. It co-owns the state, so a caller that still holds
// a reference after the recorder is gone can go on calling it. Methods that only record leave
// their out parameters untouched and still return S_OK, so callers see whatever they initialised
// them with.
class CKWRecordingTrovaryMgr : public ITrovaryMgr, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryMgr)
  KW_END_INTERFACE_MAP()

  explicit CKWRecordingTrovaryMgr(std::shared_ptr<RecordingTrovaryMgr::State> state)
      : state_(std::move(state)) {}

  // Looks in three steps: an item set by the test wins, then the store if reading it is allowed
  // and it has been built, else E_FAIL. The call is recorded even when ppItem is null and
  // E_POINTER comes back. On failure after that check *ppItem is null, unless the store call
  // itself writes something else.
  HRESULT GetItem(DWORD dwLocalId, IKWData** ppItem) override {
    Record("GetItem", dwLocalId, 0, u"", nullptr);
    if (!ppItem) return E_POINTER;
    *ppItem = nullptr;
    // Read together with the item lookup under one lock, then used after the lock is gone, so the
    // store call below runs without the mutex and may come back into this object.
    bool readStore = true;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      auto it = state_->items.find(dwLocalId);
      // An entry found here ends the search whatever it holds, so setting a null item for an id
      // also keeps the store from being asked about it.
      if (it != state_->items.end()) return it->second.CopyTo(ppItem);
      readStore = state_->readStore;
    }
    // Never builds the store: a test without one sees unknown items.
    if (!readStore || !CKWStoreSingleton<CKWCollectDataCenter>::Exists()) return E_FAIL;
    // The result of the store is returned as it is, unlike the folder reads further down, which
    // drop it.
    return GetCollectDataCenter()->GetItemData(dwLocalId, ppItem);
  }

  // Takes the lock for the read only. Callers must not hold the mutex, and they reach the store
  // after it has been released.
  bool ForwardsLoads() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->forwardLoads;
  }

  HRESULT RefreshItem(DWORD dwLocalId, DWORD dwKind) override {
    Record("RefreshItem", dwLocalId, dwKind, u"", nullptr);
    return S_OK;
  }
  // The type goes into the slot that other calls use for a local id. Without a hook the answer is
  // S_OK and pCallback is never called, so a test that needs the callback to fire must do it from
  // its hook.
  HRESULT CollectItem(DWORD dwType, IKWData* pClientData, IKWCallback* pCallback) override {
    Record("CollectItem", dwType, 0, u"", pClientData);
    // The hook is copied under the lock and run outside it. A hook that calls the recorder or this
    // manager again would otherwise lock the same mutex twice on one thread. The copy also stays
    // valid if another thread replaces the hook meanwhile. The other hooked methods follow the
    // same pattern.
    RecordingTrovaryMgr::CollectItemHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->collectItem;
    }
    return hook ? hook(dwType, pClientData, pCallback) : S_OK;
  }
  // Works as CollectItem does, with a hook of its own of the same type, so a test can script the
  // two separately.
  HRESULT OnDraftsHandled(DWORD dwType, IKWData* pDraftsData, IKWCallback* pCallback) override {
    Record("OnDraftsHandled", dwType, 0, u"", pDraftsData);
    RecordingTrovaryMgr::CollectItemHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->draftsHandled;
    }
    return hook ? hook(dwType, pDraftsData, pCallback) : S_OK;
  }
  // The record tree is kept with the call, the type in the first number slot and dwParam in the
  // second; the hook then gets the same three values in the same order.
  HRESULT AddFromServer(DWORD dwType, IKWData* pServerRecord, DWORD dwParam) override {
    Record("AddFromServer", dwType, dwParam, u"", pServerRecord);
    RecordingTrovaryMgr::AddFromServerHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->addFromServer;
    }
    return hook ? hook(dwType, pServerRecord, dwParam) : S_OK;
  }
  // Gives the same scripted result as DeleteItem; only the recorded name tells the two apart.
  HRESULT DeleteItemOnIndependentWnd(DWORD dwLocalId) override {
    Record("DeleteItemOnIndependentWnd", dwLocalId, 0, u"", nullptr);
    return DeleteItemResult();
  }
  // bNoPrompt lands in the second number slot, so a test can check whether the caller asked to
  // skip the prompt. Nothing is removed from the scripted items.
  HRESULT DeleteItem(DWORD dwLocalId, BOOL bNoPrompt) override {
    Record("DeleteItem", dwLocalId, bNoPrompt, u"", nullptr);
    return DeleteItemResult();
  }
  HRESULT DeleteItems(IKWArray* pLocalIds) override {
    Record("DeleteItems", 0, 0, u"", pLocalIds);
    RecordingTrovaryMgr::ItemsHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->deleteItems;
    }
    // The hook type is shared with MoveToFolder, whose second argument is the folder. Deleting has
    // none, so 0 is passed.
    return hook ? hook(pLocalIds, 0) : S_OK;
  }
  HRESULT GetAllItems(IKWArray** ppItems) override {
    (void)ppItems;
    Record("GetAllItems", 0, 0, u"", nullptr);
    return S_OK;
  }
  // The folder goes in the first slot, dwBit in the second and the keyword in the text. Unlike
  // LoadData this one is not forwarded, whatever SetForwardLoads says.
  HRESULT LoadDataSync(IKWArray** ppItems, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) override {
    (void)ppItems;
    Record("LoadDataSync", dwFolderId, dwBit, strKeyword.c_str(), nullptr);
    return S_OK;
  }
  HRESULT LoadMoreSync(IKWArray** ppItems) override {
    (void)ppItems;
    Record("LoadMoreSync", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT LoadData(DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) override {
    Record("LoadData", dwFolderId, dwBit, strKeyword.c_str(), nullptr);
    // Forwarding goes straight to the data centre without the Exists check that GetItem makes, so
    // a test should turn it on only when it means to use the store.
    if (ForwardsLoads()) return GetCollectDataCenter()->LoadData(dwFolderId, dwBit, strKeyword);
    return S_OK;
  }
  HRESULT LoadMore() override {
    Record("LoadMore", 0, 0, u"", nullptr);
    if (ForwardsLoads()) return GetCollectDataCenter()->LoadMore();
    return S_OK;
  }
  HRESULT FlushAndReset() override {
    Record("FlushAndReset", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT ReUpload(DWORD dwLocalId) override {
    Record("ReUpload", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT DownloadItemPictures(DWORD dwLocalId) override {
    Record("DownloadItemPictures", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override {
    Record("DownloadPictures", dwLocalId, dwDownloadSize, u"", nullptr);
    return S_OK;
  }
  HRESULT RefreshItemRow(DWORD dwLocalId) override {
    Record("RefreshItemRow", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  // u64Query is not recorded, so a test cannot see it from the call; the order flag, page size and
  // tag are.
  HRESULT SyncServerData(DWORD bAsc, DWORD dwPageSize, UINT64 u64Query, CKWStringW strTag) override {
    (void)u64Query;
    Record("SyncServerData", bAsc, dwPageSize, strTag.c_str(), nullptr);
    return S_OK;
  }
  // There is no id to record, so both number slots are 0 and the task tree is the only thing that
  // tells one call from another.
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override {
    Record("OnUITaskComplete", 0, 0, u"", pTaskData);
    RecordingTrovaryMgr::TaskCompleteHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->taskComplete;
    }
    return hook ? hook(pTaskData, pCallback) : S_OK;
  }
  // The draft tree is recorded before the hook runs, so the call is on record even if the hook
  // fails it.
  HRESULT SaveDraft(DWORD dwLocalId, IKWData* pDraftData, IKWCallback* pCallback) override {
    Record("SaveDraft", dwLocalId, 0, u"", pDraftData);
    RecordingTrovaryMgr::SaveDraftHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->saveDraft;
    }
    return hook ? hook(dwLocalId, pDraftData, pCallback) : S_OK;
  }
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override {
    Record("UpdateFromServer", dwLocalId, 0, u"", pServerRecord);
    return S_OK;
  }
  // Answers from the same htmlFile value as GetItemHtmlFile, so one setter scripts both. An empty
  // value means no answer: *pstrUrl keeps what the caller had there.
  HRESULT GetPlazaDetailUrl(DWORD dwLocalId, CKWStringW* pstrUrl) override {
    Record("GetPlazaDetailUrl", dwLocalId, 0, u"", nullptr);
    // Record has already taken and released the mutex by now. Taking this lock any earlier would
    // lock it twice on one thread.
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (pstrUrl && !state_->htmlFile.empty()) *pstrUrl = CKWStringW(state_->htmlFile);
    return S_OK;
  }
  HRESULT GetItemByCid(CKWStringW strCid, IKWData** ppItem) override {
    (void)ppItem;
    Record("GetItemByCid", 0, 0, strCid.c_str(), nullptr);
    return S_OK;
  }
  // An id that was never set counts as 0, and the lookup uses find so that asking does not add an
  // entry.
  HRESULT GetReUploadCount(DWORD dwLocalId, DWORD* pdwCount) override {
    Record("GetReUploadCount", dwLocalId, 0, u"", nullptr);
    if (pdwCount) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      auto it = state_->reUploadCounts.find(dwLocalId);
      *pdwCount = it == state_->reUploadCounts.end() ? 0 : it->second;
    }
    return S_OK;
  }
  // Really stores the count, in the map that SetReUploadCountAnswer fills. If the code under test
  // sets 3 for id 7, then GetReUploadCount(7) and ReUploadCountOf(7) both give 3.
  HRESULT SetReUploadCount(DWORD dwLocalId, DWORD dwCount) override {
    Record("SetReUploadCount", dwLocalId, dwCount, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->reUploadCounts[dwLocalId] = dwCount;
    return S_OK;
  }
  HRESULT LidByCid(CKWStringW strCid, DWORD* pdwLocalId) override {
    (void)pdwLocalId;
    Record("LidByCid", 0, 0, strCid.c_str(), nullptr);
    return S_OK;
  }
  HRESULT GetItemStatus(DWORD dwLocalId, IKWData** ppStatus) override {
    (void)ppStatus;
    Record("GetItemStatus", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT GetItemDrafts(DWORD dwLocalId, IKWData** ppDrafts) override {
    (void)ppDrafts;
    Record("GetItemDrafts", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT FetchSummary(CKWStringW strCid) override {
    Record("FetchSummary", 0, 0, strCid.c_str(), nullptr);
    return S_OK;
  }
  HRESULT FetchDetail(DWORD dwLocalId) override {
    Record("FetchDetail", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override {
    Record("DownloadPreviewPictures", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT QueuePreviewDownloads(IKWArray* pCids) override {
    Record("QueuePreviewDownloads", 0, 0, u"", pCids);
    return S_OK;
  }
  HRESULT AddGuideItem() override {
    Record("AddGuideItem", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT GetItemHtmlFile(DWORD dwLocalId, CKWStringW* pstrPath) override {
    Record("GetItemHtmlFile", dwLocalId, 0, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (pstrPath && !state_->htmlFile.empty()) *pstrPath = CKWStringW(state_->htmlFile);
    return S_OK;
  }
  HRESULT RefreshItemHtmlFile(DWORD dwLocalId, DWORD dwParam) override {
    Record("RefreshItemHtmlFile", dwLocalId, dwParam, u"", nullptr);
    return S_OK;
  }
  // Shares the forwarding switch with LoadData and LoadMore. With it off, ppLids is left untouched
  // and S_OK returned.
  HRESULT GetDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) override {
    Record("GetDraftLids", bLoadFromDb, 0, u"", nullptr);
    if (ForwardsLoads()) return GetCollectDataCenter()->GetDraftLids(ppLids, bLoadFromDb);
    return S_OK;
  }
  // The list is the same whatever bLoadFromDb says; the flag is only recorded. The lock is held
  // while the array is built, which works because AnswerLids does not lock.
  HRESULT GetItemsToSync(IKWArray** ppLids, BOOL bLoadFromDb) override {
    Record("GetItemsToSync", bLoadFromDb, 0, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    return AnswerLids(state_->itemsToSync, ppLids);
  }
  HRESULT GetUnsyncedDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) override {
    Record("GetUnsyncedDraftLids", bLoadFromDb, 0, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    return AnswerLids(state_->unsyncedDrafts, ppLids);
  }
  // Compares the name exactly, case included, and ignores the local id: after adding a.png, a.png
  // is related to every item and A.png to none. Only TRUE is ever written, so the caller must
  // start *pbRelated at FALSE.
  HRESULT IsRelatedFile(DWORD dwLocalId, CKWStringW strFileName, BOOL* pbRelated) override {
    Record("IsRelatedFile", dwLocalId, 0, strFileName.c_str(), nullptr);
    if (pbRelated) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      const auto& related = state_->relatedFiles;
      if (std::find(related.begin(), related.end(), strFileName.str()) != related.end()) *pbRelated = TRUE;
    }
    return S_OK;
  }
  HRESULT AddFileToDelete(CKWStringW strPath) override {
    Record("AddFileToDelete", 0, 0, strPath.c_str(), nullptr);
    return S_OK;
  }
  // The callback is neither recorded nor called, so a caller that waits for user info through it
  // hears nothing.
  HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) override {
    (void)pCallback;
    Record("FetchUserInfo", 0, 0, u"", pCustomData);
    return S_OK;
  }
  HRESULT FetchFolders() override {
    Record("FetchFolders", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT Reserved1(DWORD dwParam) override {
    Record("Reserved1", dwParam, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT AddFolder(CKWStringW strName) override {
    Record("AddFolder", 0, 0, strName.c_str(), nullptr);
    return S_OK;
  }
  HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) override {
    Record("ModifyFolder", dwFolderId, 0, strName.c_str(), nullptr);
    return S_OK;
  }
  HRESULT DelFolder(IKWArray* pFolderIds) override {
    Record("DelFolder", 0, 0, u"", pFolderIds);
    return S_OK;
  }
  // The folder id is recorded in the first slot and the id array as the object, while the hook
  // gets the array first and the folder second.
  HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) override {
    Record("MoveToFolder", dwFolderId, 0, u"", pLocalIds);
    RecordingTrovaryMgr::ItemsHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->moveToFolder;
    }
    return hook ? hook(pLocalIds, dwFolderId) : S_OK;
  }
  HRESULT FetchMovements(DWORD dwStartTime) override {
    Record("FetchMovements", dwStartTime, 0, u"", nullptr);
    return S_OK;
  }
  // The folder reads go to the store once it has been built, as the real manager's do.
  HRESULT GetFolderInfo(DWORD dwFolderId, IKWData** ppInfo) override {
    Record("GetFolderInfo", dwFolderId, 0, u"", nullptr);
    // The store's result is dropped and S_OK returned, so a caller learns of an unknown folder
    // only from ppInfo. SetReadStore has no effect here; only the existence of the store counts.
    if (CKWStoreSingleton<CKWCollectDataCenter>::Exists()) GetCollectDataCenter()->GetFolderInfo(dwFolderId, ppInfo);
    return S_OK;
  }
  HRESULT GetFolderList(IKWArray** ppFolders) override {
    Record("GetFolderList", 0, 0, u"", nullptr);
    if (CKWStoreSingleton<CKWCollectDataCenter>::Exists()) GetCollectDataCenter()->GetFolderList(ppFolders);
    return S_OK;
  }
  HRESULT GetFolderTotal(DWORD dwFolderId, DWORD* pdwTotal) override {
    Record("GetFolderTotal", dwFolderId, 0, u"", nullptr);
    if (CKWStoreSingleton<CKWCollectDataCenter>::Exists()) GetCollectDataCenter()->GetFolderTotal(dwFolderId, pdwTotal);
    return S_OK;
  }
  HRESULT GetFolderLimit(DWORD* pdwLimit) override {
    (void)pdwLimit;
    Record("GetFolderLimit", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT SetFolderLimit(DWORD dwLimit) override {
    Record("SetFolderLimit", dwLimit, 0, u"", nullptr);
    return S_OK;
  }
  // Answers from a flag separate from the one IsMainWndOpen reads, so a test can script a window
  // that is open but not shown. ShowMainWnd does not change either flag.
  HRESULT IsMainWndShown(BOOL* pbShown) override {
    Record("IsMainWndShown", 0, 0, u"", nullptr);
    if (pbShown) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      *pbShown = state_->mainWndShown ? TRUE : FALSE;
    }
    return S_OK;
  }
  HRESULT ShowMainWnd() override {
    Record("ShowMainWnd", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT ShowWelcomePanel(BOOL bShow) override {
    Record("ShowWelcomePanel", bShow, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT ShowMainWndForNewItem(BOOL bFromTab) override {
    Record("ShowMainWndForNewItem", bFromTab, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT OpenEditWnd(IKWData* pParam) override {
    Record("OpenEditWnd", 0, 0, u"", pParam);
    return S_OK;
  }
  HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) override {
    (void)pstrKeyword;
    Record("GetSearchKeyword", 0, 0, u"", nullptr);
    return S_OK;
  }
  // Writes only after SetSelectedFolder has been called. The separate flag lets a test answer
  // folder 0, which could not otherwise be told from no answer.
  HRESULT GetSelectedFolder(DWORD* pdwFolderId) override {
    Record("GetSelectedFolder", 0, 0, u"", nullptr);
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->hasSelectedFolder && pdwFolderId) *pdwFolderId = state_->selectedFolder;
    }
    return S_OK;
  }
  HRESULT GetSelectedCategory(DWORD* pdwCategory) override {
    Record("GetSelectedCategory", 0, 0, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (pdwCategory && state_->answerCategory) *pdwCategory = state_->selectedCategory;
    return S_OK;
  }
  HRESULT GetTipPosition(KWPoint* pPoint) override {
    (void)pPoint;
    Record("GetTipPosition", 0, 0, u"", nullptr);
    return S_OK;
  }
  // Here the type takes the first slot and the local id the second, so a test looking for the id
  // must read the second.
  HRESULT NotifyItemAdded(DWORD dwType, DWORD dwLocalId, IKWData* pItem) override {
    Record("NotifyItemAdded", dwType, dwLocalId, u"", pItem);
    return S_OK;
  }
  HRESULT AddItemsToList(IKWArray* pItems) override {
    Record("AddItemsToList", 0, 0, u"", pItems);
    return S_OK;
  }
  HRESULT NotifyItemDeleted(DWORD dwLocalId) override {
    Record("NotifyItemDeleted", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT Reserved2(DWORD dwParam) override {
    Record("Reserved2", dwParam, 0, u"", nullptr);
    return S_OK;
  }
  // The old id is recorded first and the new one second.
  HRESULT ReplaceItemRow(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) override {
    Record("ReplaceItemRow", dwOldLocalId, dwLocalId, u"", pItem);
    return S_OK;
  }
  HRESULT ShowMusicPlayStatus(IKWData* pData) override {
    Record("ShowMusicPlayStatus", 0, 0, u"", pData);
    return S_OK;
  }
  // The port is written only when the scripted result succeeds and the port is not 0. With E_FAIL
  // and 8080 the caller gets E_FAIL and its port variable is unchanged; with S_OK and 8080 it gets
  // 8080.
  HRESULT StartHttpServer(DWORD* pdwPort) override {
    Record("StartHttpServer", 0, 0, u"", nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (SUCCEEDED(state_->httpServerResult) && pdwPort && state_->httpServerPort) *pdwPort = state_->httpServerPort;
    return state_->httpServerResult;
  }
  HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) override {
    Record("InitDownLoadFile", dwLocalId, bThumbnail, u"", nullptr);
    return S_OK;
  }
  HRESULT CancelFileDownload(DWORD dwLocalId) override {
    Record("CancelFileDownload", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT QueryFileDownload(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) override {
    (void)pdwState;
    (void)pdwPercent;
    (void)pdwSpeed;
    Record("QueryFileDownload", dwLocalId, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) override {
    Record("ShowFileDownloadStatus", dwLocalId, 0, strFileName.c_str(), nullptr);
    return S_OK;
  }
  // Only the low 32 bits of the time are recorded: 0x100000005 shows up as 5. Compare against a
  // value cut in the same way.
  HRESULT SetLocalTime(DWORD dwLocalId, UINT64 u64Time) override {
    Record("SetLocalTime", dwLocalId, static_cast<DWORD>(u64Time), u"", nullptr);
    return S_OK;
  }
  // Without a hook *pbHasFree is not written although S_OK is returned, so a test that depends on
  // the capacity has to supply one.
  HRESULT HasFreeCapacity(BOOL* pbHasFree) override {
    Record("HasFreeCapacity", 0, 0, u"", nullptr);
    RecordingTrovaryMgr::HasFreeCapacityHook hook;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      hook = state_->hasFreeCapacity;
    }
    return hook ? hook(pbHasFree) : S_OK;
  }
  HRESULT GetCapacity(UINT64* pu64Used, UINT64* pu64Total) override {
    (void)pu64Used;
    (void)pu64Total;
    Record("GetCapacity", 0, 0, u"", nullptr);
    return S_OK;
  }
  // Records the destination and the file record only. The callback is never called and no cookie
  // is written, so the download never reports an end.
  HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback, DWORD* pdwCookie) override {
    (void)pCallback;
    (void)pdwCookie;
    Record("DownloadCollectionFile", 0, 0, strDestination.c_str(), pFileRecord);
    return S_OK;
  }
  HRESULT StopFileDownload(DWORD dwCookie) override {
    Record("StopFileDownload", dwCookie, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT ShowCapacityExceedTip() override {
    Record("ShowCapacityExceedTip", 0, 0, u"", nullptr);
    return S_OK;
  }
  HRESULT IsMainWndOpen(BOOL* pbOpen) override {
    Record("IsMainWndOpen", 0, 0, u"", nullptr);
    if (pbOpen) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      *pbOpen = state_->mainWndOpen ? TRUE : FALSE;
    }
    return S_OK;
  }
  HRESULT UpdateItemRow(DWORD dwLocalId, DWORD dwMode) override {
    Record("UpdateItemRow", dwLocalId, dwMode, u"", nullptr);
    return S_OK;
  }
  HRESULT ShowCapacity() override {
    Record("ShowCapacity", 0, 0, u"", nullptr);
    return S_OK;
  }

 private:
  // Turns a scripted list into an array for the caller. An unset list leaves *ppLids alone,
  // whereas a list set to empty gives an array with no elements. Callers hold the mutex, so this
  // must not lock it or call Record.
  static HRESULT AnswerLids(const std::optional<std::vector<DWORD>>& lids, IKWArray** ppLids) {
    if (!lids || !ppLids) return S_OK;
    CKWComPtr<IKWArray> array;
    Util::Data::CreateKWArray(&array);
    if (!array) return E_OUTOFMEMORY;
    for (DWORD lid : *lids) array->AddDWord(lid);
    *ppLids = array.Detach();
    return S_OK;
  }

  // Appends one call in the order the calls take the lock. The names lid and kind fit only some
  // callers: the two numbers are simply the first and second values worth recording. Null text is
  // stored as empty.
  void Record(const char* op, DWORD lid, DWORD kind, const char16_t* text, IUnknown* object) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.push_back({op, lid, kind, text ? text : u"", object});
  }
  // Copies the result under the lock; the caller must not hold it.
  HRESULT DeleteItemResult() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->deleteItemResult;
  }

  std::shared_ptr<RecordingTrovaryMgr::State> state_;
};

}  // namespace

// The state is made first because the object takes a share of it. Registration is tried only if
// both the object and the core are there; if not, the recorder still works but nobody finds it
// through the core.
RecordingTrovaryMgr::RecordingTrovaryMgr() : state_(std::make_shared<State>()) {
  KWCreateObject<CKWRecordingTrovaryMgr>(&mgr_, state_);
  CKWComPtr<IKWCore> core;
  if (mgr_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    registered_ = SUCCEEDED(core->RegisterService(KW_IID(ITrovaryMgr), mgr_));
}

// Leaves the core first, so that new lookups no longer find the object, and empties the state
// afterwards. Emptying is needed because the object may outlive the recorder and would keep the
// state, with its item trees and recorded calls, alive.
RecordingTrovaryMgr::~RecordingTrovaryMgr() {
  CKWComPtr<IKWCore> core;
  if (registered_ && SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->UnregisterService(KW_IID(ITrovaryMgr));
  ForgetItems();
  Clear();
}

// Lets a test take the service away and put it back while keeping the record and the answers.
// Asking for the current state does nothing.
void RecordingTrovaryMgr::SetRegistered(bool registered) {
  CKWComPtr<IKWCore> core;
  if (registered == registered_ || !mgr_ || FAILED(Util::Core::GetPlatformCore(&core)) || !core) return;
  if (registered)
    registered_ = SUCCEEDED(core->RegisterService(KW_IID(ITrovaryMgr), mgr_));
  else
    registered_ = FAILED(core->UnregisterService(KW_IID(ITrovaryMgr)));
}

// Returns a copy made under the lock, so the test can walk it while other threads go on recording.
std::vector<RecordingTrovaryMgr::Call> RecordingTrovaryMgr::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calls;
}

std::vector<RecordingTrovaryMgr::Call> RecordingTrovaryMgr::Named(const std::string& op) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<Call> out;
  for (const Call& c : state_->calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// Named takes the lock itself, so this must not take it as well.
size_t RecordingTrovaryMgr::Count(const std::string& op) const { return Named(op).size(); }

void RecordingTrovaryMgr::Clear() {
  // Declared before the lock so that it is destroyed after it: the old calls, and the objects they
  // hold, are let go once the mutex is free. Releasing an object may run code that calls back in
  // here.
  std::vector<Call> calls;
  std::lock_guard<std::mutex> lock(state_->mutex);
  calls.swap(state_->calls);
}

// A second call for the same id replaces the item. Entries stay until ForgetItems or the
// destructor drops them.
void RecordingTrovaryMgr::SetItem(DWORD lid, IKWData* item) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->items[lid] = item;
}

// Swaps the items out under the lock and releases them when the local map goes, after the inner
// block has unlocked. After this GetItem turns to the store again.
void RecordingTrovaryMgr::ForgetItems() {
  std::map<DWORD, CKWComPtr<IKWData>> items;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    items.swap(state_->items);
  }
}

void RecordingTrovaryMgr::SetForwardLoads(bool forward) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->forwardLoads = forward;
}

void RecordingTrovaryMgr::SetReadStore(bool read) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->readStore = read;
}

// As with the other hook setters, an empty hook brings back the plain S_OK answer. A call that has
// already copied the old hook still runs that one.
void RecordingTrovaryMgr::SetAddFromServerHook(AddFromServerHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->addFromServer = std::move(hook);
}

void RecordingTrovaryMgr::SetCollectItemHook(CollectItemHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->collectItem = std::move(hook);
}

void RecordingTrovaryMgr::SetDraftsHandledHook(CollectItemHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->draftsHandled = std::move(hook);
}

void RecordingTrovaryMgr::SetDeleteItemsHook(ItemsHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->deleteItems = std::move(hook);
}

void RecordingTrovaryMgr::SetMoveToFolderHook(ItemsHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->moveToFolder = std::move(hook);
}

void RecordingTrovaryMgr::SetSelectedFolder(DWORD folderId) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hasSelectedFolder = true;
  state_->selectedFolder = folderId;
}

void RecordingTrovaryMgr::SetHttpServerAnswer(HRESULT result, DWORD port) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->httpServerResult = result;
  state_->httpServerPort = port;
}

// An empty path turns the answer off again for both GetItemHtmlFile and GetPlazaDetailUrl.
void RecordingTrovaryMgr::SetHtmlFileAnswer(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->htmlFile = path;
}

// Adds to the list, so several names can be related at once.
void RecordingTrovaryMgr::AddRelatedFile(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->relatedFiles.push_back(name);
}

// Applies to DeleteItem and DeleteItemOnIndependentWnd; DeleteItems is scripted by its hook
// instead.
void RecordingTrovaryMgr::SetDeleteItemAnswer(HRESULT result) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->deleteItemResult = result;
}

void RecordingTrovaryMgr::SetSelectedCategory(DWORD category) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->answerCategory = true;
  state_->selectedCategory = category;
}

void RecordingTrovaryMgr::SetHasFreeCapacityHook(HasFreeCapacityHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hasFreeCapacity = std::move(hook);
}

void RecordingTrovaryMgr::SetMainWndShown(bool shown) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->mainWndShown = shown;
}

void RecordingTrovaryMgr::SetTaskCompleteHook(TaskCompleteHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->taskComplete = std::move(hook);
}

void RecordingTrovaryMgr::SetSaveDraftHook(SaveDraftHook hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->saveDraft = std::move(hook);
}

void RecordingTrovaryMgr::SetReUploadCountAnswer(DWORD lid, DWORD count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->reUploadCounts[lid] = count;
}

// Reads the count without recording a call, so a test's own check does not show up in Calls.
DWORD RecordingTrovaryMgr::ReUploadCountOf(DWORD lid) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->reUploadCounts.find(lid);
  return it == state_->reUploadCounts.end() ? 0 : it->second;
}

// Setting an empty list is an answer too: the caller then gets an empty array instead of an
// untouched pointer.
void RecordingTrovaryMgr::SetItemsToSync(std::vector<DWORD> lids) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->itemsToSync = std::move(lids);
}

void RecordingTrovaryMgr::SetUnsyncedDraftLids(std::vector<DWORD> lids) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->unsyncedDrafts = std::move(lids);
}

void RecordingTrovaryMgr::SetMainWndOpen(bool open) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->mainWndOpen = open;
}
