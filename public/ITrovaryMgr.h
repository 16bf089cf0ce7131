// The collection manager: the one interface through which the client, the collection window, the
// editors, the browser plug-in service and the per-type logics reach the personal collection. Its
// service id is its interface id. Every operation runs on the UI thread and returns before any
// server reply; results of server work arrive later as ITrovaryEvents events or logic callbacks.
//
// Local ids and content type codes are 32-bit. String arguments are taken by value; out strings
// are written into the caller's string. Out trees and arrays carry a new reference.
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWCallback.h"
#include "public/IKWLogicCallback.h"

// A point on the screen.
struct KWPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// SyncServerData's query argument: the folder id in the low half, the filter bits in the high half.
constexpr UINT64 MakeSyncQuery(DWORD dwFolderId, DWORD dwBit) {
  return (static_cast<UINT64>(dwBit) << 32) | dwFolderId;
}
constexpr DWORD SyncQueryFolderId(UINT64 query) { return static_cast<DWORD>(query & 0xFFFFFFFFu); }
constexpr DWORD SyncQueryBit(UINT64 query) { return static_cast<DWORD>(query >> 32); }

// The order is part of the interface: every caller binds to it. New operations go at the end.
struct ITrovaryMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1010");

  // Hides the welcome panel, then the type's logic builds, stores and sends the item. S_FALSE
  // when the type has no logic.
  virtual HRESULT CollectItem(DWORD dwType, IKWData* pClientData, IKWCallback* pCallback) = 0;
  virtual HRESULT OnDraftsHandled(DWORD dwType, IKWData* pDraftsData, IKWCallback* pCallback) = 0;
  // S_OK when the type's logic took the record; S_FALSE when the unknown-type logic stored it.
  virtual HRESULT AddFromServer(DWORD dwType, IKWData* pServerRecord, DWORD dwParam) = 0;
  virtual HRESULT DeleteItemOnIndependentWnd(DWORD dwLocalId) = 0;
  // Asks the window first unless bNoPrompt; E_FAIL when refused or without window.
  virtual HRESULT DeleteItem(DWORD dwLocalId, BOOL bNoPrompt) = 0;
  virtual HRESULT DeleteItems(IKWArray* pLocalIds) = 0;
  virtual HRESULT GetAllItems(IKWArray** ppItems) = 0;
  virtual HRESULT LoadDataSync(IKWArray** ppItems, DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) = 0;
  virtual HRESULT LoadMoreSync(IKWArray** ppItems) = 0;
  virtual HRESULT LoadData(DWORD dwFolderId, DWORD dwBit, CKWStringW strKeyword) = 0;
  virtual HRESULT LoadMore() = 0;
  virtual HRESULT FlushAndReset() = 0;
  // S_FALSE when the item's type has no logic.
  virtual HRESULT ReUpload(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadItemPictures(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) = 0;
  virtual HRESULT RefreshItemRow(DWORD dwLocalId) = 0;
  // Tells the window that a stored item changed. Kinds: 1 status, 2 downloaded pictures applied,
  // 3 content fetched, 4 pictures downloaded, 5 server id received.
  virtual HRESULT RefreshItem(DWORD dwLocalId, DWORD dwKind) = 0;
  // u64Query: MakeSyncQuery(folder id, filter bits); strTag: the list's keyword. A page size of
  // all ones leaves it to the logic.
  virtual HRESULT SyncServerData(DWORD bAsc, DWORD dwPageSize, UINT64 u64Query, CKWStringW strTag) = 0;
  virtual HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) = 0;
  virtual HRESULT SaveDraft(DWORD dwLocalId, IKWData* pDraftData, IKWCallback* pCallback) = 0;
  virtual HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) = 0;
  virtual HRESULT GetPlazaDetailUrl(DWORD dwLocalId, CKWStringW* pstrUrl) = 0;
  // The item's record from the local store; E_FAIL and no item for an unknown local id.
  virtual HRESULT GetItem(DWORD dwLocalId, IKWData** ppItem) = 0;
  virtual HRESULT GetItemByCid(CKWStringW strCid, IKWData** ppItem) = 0;
  virtual HRESULT GetReUploadCount(DWORD dwLocalId, DWORD* pdwCount) = 0;
  virtual HRESULT SetReUploadCount(DWORD dwLocalId, DWORD dwCount) = 0;
  virtual HRESULT LidByCid(CKWStringW strCid, DWORD* pdwLocalId) = 0;
  virtual HRESULT GetItemStatus(DWORD dwLocalId, IKWData** ppStatus) = 0;
  virtual HRESULT GetItemDrafts(DWORD dwLocalId, IKWData** ppDrafts) = 0;
  // By the item's server id.
  virtual HRESULT FetchSummary(CKWStringW strCid) = 0;
  virtual HRESULT FetchDetail(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadPreviewPictures(DWORD dwLocalId) = 0;
  // Server ids whose items need their preview pictures; started ten a second.
  virtual HRESULT QueuePreviewDownloads(IKWArray* pCids) = 0;
  virtual HRESULT AddGuideItem() = 0;
  virtual HRESULT GetItemHtmlFile(DWORD dwLocalId, CKWStringW* pstrPath) = 0;
  virtual HRESULT RefreshItemHtmlFile(DWORD dwLocalId, DWORD dwParam) = 0;
  virtual HRESULT GetDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) = 0;
  virtual HRESULT GetItemsToSync(IKWArray** ppLids, BOOL bLoadFromDb) = 0;
  virtual HRESULT GetUnsyncedDraftLids(IKWArray** ppLids, BOOL bLoadFromDb) = 0;
  virtual HRESULT IsRelatedFile(DWORD dwLocalId, CKWStringW strFileName, BOOL* pbRelated) = 0;
  virtual HRESULT AddFileToDelete(CKWStringW strPath) = 0;
  virtual HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) = 0;
  virtual HRESULT FetchFolders() = 0;
  virtual HRESULT Reserved1(DWORD dwParam) = 0;
  virtual HRESULT AddFolder(CKWStringW strName) = 0;
  virtual HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) = 0;
  virtual HRESULT DelFolder(IKWArray* pFolderIds) = 0;
  virtual HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) = 0;
  virtual HRESULT FetchMovements(DWORD dwStartTime) = 0;
  virtual HRESULT GetFolderInfo(DWORD dwFolderId, IKWData** ppInfo) = 0;
  virtual HRESULT GetFolderList(IKWArray** ppFolders) = 0;
  virtual HRESULT GetFolderTotal(DWORD dwFolderId, DWORD* pdwTotal) = 0;
  virtual HRESULT GetFolderLimit(DWORD* pdwLimit) = 0;
  virtual HRESULT SetFolderLimit(DWORD dwLimit) = 0;
  virtual HRESULT IsMainWndShown(BOOL* pbShown) = 0;
  virtual HRESULT ShowMainWnd() = 0;
  virtual HRESULT ShowWelcomePanel(BOOL bShow) = 0;
  virtual HRESULT ShowMainWndForNewItem(BOOL bFromTab) = 0;
  virtual HRESULT OpenEditWnd(IKWData* pParam) = 0;
  virtual HRESULT GetSearchKeyword(CKWStringW* pstrKeyword) = 0;
  virtual HRESULT GetSelectedFolder(DWORD* pdwFolderId) = 0;
  virtual HRESULT GetSelectedCategory(DWORD* pdwCategory) = 0;
  // The centre of the collection window on the screen; E_FAIL while there is none.
  virtual HRESULT GetTipPosition(KWPoint* pPoint) = 0;
  virtual HRESULT NotifyItemAdded(DWORD dwType, DWORD dwLocalId, IKWData* pItem) = 0;
  virtual HRESULT AddItemsToList(IKWArray* pItems) = 0;
  virtual HRESULT NotifyItemDeleted(DWORD dwLocalId) = 0;
  virtual HRESULT Reserved2(DWORD dwParam) = 0;
  virtual HRESULT ReplaceItemRow(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) = 0;
  virtual HRESULT ShowMusicPlayStatus(IKWData* pData) = 0;
  virtual HRESULT StartHttpServer(DWORD* pdwPort) = 0;
  virtual HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) = 0;
  virtual HRESULT CancelFileDownload(DWORD dwLocalId) = 0;
  virtual HRESULT QueryFileDownload(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) = 0;
  virtual HRESULT ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) = 0;
  virtual HRESULT SetLocalTime(DWORD dwLocalId, UINT64 u64Time) = 0;
  virtual HRESULT HasFreeCapacity(BOOL* pbHasFree) = 0;
  virtual HRESULT GetCapacity(UINT64* pu64Used, UINT64* pu64Total) = 0;
  virtual HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                         DWORD* pdwCookie) = 0;
  virtual HRESULT StopFileDownload(DWORD dwCookie) = 0;
  virtual HRESULT ShowCapacityExceedTip() = 0;
  // Whether the collection window exists, minimised or not (IsMainWndShown also asks for "not
  // minimised").
  virtual HRESULT IsMainWndOpen(BOOL* pbOpen) = 0;
  // Hands the stored item and the mode (1 status changed, 5 draft changed) to the window for the
  // row's update; nothing without the item. Not RefreshItem: its kind 5 is "server id received".
  virtual HRESULT UpdateItemRow(DWORD dwLocalId, DWORD dwMode) = 0;
  // The window refreshes its capacity display (not the capacity prompt).
  virtual HRESULT ShowCapacity() = 0;

 protected:
  ~ITrovaryMgr() = default;
};
