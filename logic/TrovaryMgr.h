// The collection manager: the one object through which the client, the collection window and the
// rest of the module reach the personal collection. It owns no item data: each call becomes an
// operation of the local store, of the logic of a content type, of the collection window's logic
// or of the local HTTP service. One per process; the host makes it by class id, calls Init once
// and Uninit once before the last release, and offers it as the ITrovaryMgr service.
//
// Where it lives:
//   logic/TrovaryMgr.cpp         life, the logic map, the preview queue
//   logic/TrovaryMgrOps.cpp      the dispatching operations
//   logic/TrovaryMgrPrompts.cpp  the failure tips, drafts, the detail address, the server sync
//
// UI thread only; no lock. Only the reference count is atomic.
#pragma once

#include <map>
#include <memory>

#include "client/basalt/KWData.h"
#include "client/basalt/KWModuleObject.h"
#include "core/async/KWEventDelegates.h"
#include "core/async/KWPreviewQueue.h"
#include "client/com/KWGuid.h"
#include "integration/TrovaryHttpServer.h"
#include "public/IKWCollectMainWndLogic.h"
#include "public/IKWCollectionLogic.h"
#include "public/IKWLogic4File.h"
#include "public/ITrovaryMgr.h"

class CKWCollectDataCenter;

class CTrovaryMgr : public ITrovaryMgr, public IKWModuleObject, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1020");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITrovaryMgr)
    KW_INTERFACE_ENTRY(IKWModuleObject)
  KW_END_INTERFACE_MAP()

  CTrovaryMgr();
  ~CTrovaryMgr() override;
  CTrovaryMgr(const CTrovaryMgr&) = delete;
  CTrovaryMgr& operator=(const CTrovaryMgr&) = delete;

  // ---- IKWModuleObject ----
  HRESULT Init() override;
  HRESULT Uninit() override;

  // ---- ITrovaryMgr ----
  HRESULT CollectItem(DWORD dwType, IKWData* pClientData, IKWCallback* pCallback) override;
  HRESULT OnDraftsHandled(DWORD dwType, IKWData* pDraftsData, IKWCallback* pCallback) override;
  HRESULT AddFromServer(DWORD dwType, IKWData* pServerRecord, DWORD dwParam) override;
  HRESULT DeleteItemOnIndependentWnd(DWORD dwLocalId) override;
  HRESULT DeleteItem(DWORD dwLocalId, BOOL bNoPrompt) override;
  HRESULT DeleteItems(IKWArray* pLocalIds) override;
  HRESULT GetAllItems(IKWArray** ppItems) override;
  HRESULT LoadDataSync(IKWArray** ppItems, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) override;
  HRESULT LoadMoreSync(IKWArray** ppItems) override;
  HRESULT LoadData(DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) override;
  HRESULT LoadMore() override;
  HRESULT FlushAndReset() override;
  HRESULT ReUpload(DWORD dwLocalId) override;
  HRESULT DownloadItemPictures(DWORD dwLocalId) override;
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override;
  HRESULT RefreshItemRow(DWORD dwLocalId) override;
  HRESULT RefreshItem(DWORD dwLocalId, DWORD dwKind) override;
  HRESULT SyncServerData(DWORD bAsc, DWORD dwPageSize, UINT64 u64Query, CKWStringW strTag) override;
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override;
  HRESULT SaveDraft(DWORD dwLocalId, IKWData* pDraftData, IKWCallback* pCallback) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  HRESULT GetPlazaDetailUrl(DWORD dwLocalId, CKWStringW* pstrUrl) override;
  HRESULT GetItem(DWORD dwLocalId, IKWData** ppItem) override;
  HRESULT GetItemByCid(CKWStringW strCid, IKWData** ppItem) override;
  HRESULT GetReUploadCount(DWORD dwLocalId, DWORD* pdwCount) override;
  HRESULT SetReUploadCount(DWORD dwLocalId, DWORD dwCount) override;
  HRESULT LidByCid(CKWStringW strCid, DWORD* pdwLocalId) override;
  HRESULT GetItemStatus(DWORD dwLocalId, IKWData** ppStatus) override;
  HRESULT GetItemDrafts(DWORD dwLocalId, IKWData** ppDrafts) override;
  HRESULT FetchSummary(CKWStringW strCid) override;
  HRESULT FetchDetail(DWORD dwLocalId) override;
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;
  HRESULT QueuePreviewDownloads(IKWArray* pCids) override;
  HRESULT AddGuideItem() override;
  HRESULT GetItemHtmlFile(DWORD dwLocalId, CKWStringW* pstrPath) override;
  HRESULT RefreshItemHtmlFile(DWORD dwLocalId, DWORD dwParam) override;
  HRESULT GetDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) override;
  HRESULT GetItemsToSync(IKWArray** ppLids, BOOL bLoadFromDb) override;
  HRESULT GetUnsyncedDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) override;
  HRESULT IsRelatedFile(DWORD dwLocalId, CKWStringW strFileName, BOOL* pbRelated) override;
  HRESULT AddFileToDelete(CKWStringW strPath) override;
  HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) override;
  HRESULT FetchFolders() override;
  HRESULT Reserved1(DWORD dwParam) override;
  HRESULT AddFolder(CKWStringW strName) override;
  HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) override;
  HRESULT DelFolder(IKWArray* pFolderIds) override;
  HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) override;
  HRESULT FetchMovements(DWORD dwStartTime) override;
  HRESULT GetFolderInfo(DWORD dwFolderId, IKWData** ppInfo) override;
  HRESULT GetFolderList(IKWArray** ppFolders) override;
  HRESULT GetFolderTotal(DWORD dwFolderId, DWORD* pdwTotal) override;
  HRESULT GetFolderLimit(DWORD* pdwLimit) override;
  HRESULT SetFolderLimit(DWORD dwLimit) override;
  HRESULT IsMainWndShown(BOOL* pbShown) override;
  HRESULT ShowMainWnd() override;
  HRESULT ShowWelcomePanel(BOOL bShow) override;
  HRESULT ShowMainWndForNewItem(BOOL bFromTab) override;
  HRESULT OpenEditWnd(IKWData* pParam) override;
  HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) override;
  HRESULT GetSelectedFolder(DWORD* pdwFolderId) override;
  HRESULT GetSelectedCategory(DWORD* pdwCategory) override;
  HRESULT GetTipPosition(KWPoint* pPoint) override;
  HRESULT NotifyItemAdded(DWORD dwType, DWORD dwLocalId, IKWData* pItem) override;
  HRESULT AddItemsToList(IKWArray* pItems) override;
  HRESULT NotifyItemDeleted(DWORD dwLocalId) override;
  HRESULT Reserved2(DWORD dwParam) override;
  HRESULT ReplaceItemRow(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) override;
  HRESULT ShowMusicPlayStatus(IKWData* pData) override;
  HRESULT StartHttpServer(DWORD* pdwPort) override;
  HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) override;
  HRESULT CancelFileDownload(DWORD dwLocalId) override;
  HRESULT QueryFileDownload(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) override;
  HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) override;
  HRESULT SetLocalTime(DWORD dwLocalId, UINT64 u64Time) override;
  HRESULT HasFreeCapacity(BOOL* pbHasFree) override;
  HRESULT GetCapacity(UINT64* pu64Used, UINT64* pu64Total) override;
  HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                 DWORD* pdwCookie) override;
  HRESULT StopFileDownload(DWORD dwCookie) override;
  HRESULT ShowCapacityExceedTip() override;
  HRESULT IsMainWndOpen(BOOL* pbOpen) override;
  HRESULT UpdateItemRow(DWORD dwLocalId, DWORD dwMode) override;
  HRESULT ShowCapacity() override;

  // ---- Handlers (bound in Init) ----
  // The failure tips (TrovaryMgrPrompts.cpp); the custom data is not read.
  HRESULT OnFoldersInfoFailTip(int nResult, IKWArray* pFolders);
  HRESULT OnAddFolderFailTip(int nResult, IKWData* pCustom);
  HRESULT OnModifyFolderFailTip(int nResult, IKWData* pCustom);
  HRESULT OnDelFolderFailTip(int nResult, IKWData* pCustom);
  HRESULT OnDelItemsFailTip(int nResult, IKWData* pCustom);

  // Looks the logic up (null when missing): by type code, by the item's type, the first one.
  IKWCollectionLogic* LogicOfType(DWORD dwType) const;
  IKWCollectionLogic* LogicOfItem(DWORD dwLocalId) const;
  IKWCollectionLogic* FirstLogic() const;

  CTrovaryHttpServer* HttpServer() const { return m_httpServer.get(); }
  size_t PreviewQueueCount() const { return m_previewQueue.Count(); }
  bool IsPreviewTimerSet() const { return m_previewQueue.IsTimerSet(); }

 private:
  using EventSink = CKWDelegate27<CTrovaryMgr>;

  void BuildLogicMap();
  // The file logic's download interface into `out`: E_FAIL without a logic of type 4, and E_FAIL
  // after logging `missingText` when that logic does not answer the download interface.
  HRESULT FileLogic(const char16_t* missingText, CKWComPtr<IKWLogic4File>& out) const;
  // One failure tip at the window's centre. `centreFallback`: without a window (or with a zero
  // coordinate) the screen centre; otherwise no tip without a window. `folderLimit`: the text's
  // NUM field gets the folder limit.
  void ShowFailTip(const char16_t* textKey, bool centreFallback, bool folderLimit = false);

  // A counted reference per content type: the map keeps its logic objects alive.
  std::map<DWORD, CKWComPtr<IKWCollectionLogic>> m_logics;
  CKWCollectDataCenter* m_store = nullptr;
  CKWComPtr<IKWCollectMainWndLogic> m_wndLogic;
  CKWPreviewQueue m_previewQueue;
  CKWComPtr<EventSink> m_eventSink;
  bool m_mapBuilt = false;
  bool m_eventSinkRegistered = false;
  // The browser plug-in's local service; null when it could not be made.
  std::unique_ptr<CTrovaryHttpServer> m_httpServer;
};
