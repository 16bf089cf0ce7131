// The group collections' manager: what the client, the group window and the group code ask of a
// group's collection. Its service id is its interface id. The operations keep this order: the
// client calls them by place.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "public/IKWLogicCallback.h"

struct IGroupCollectionMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1200");

  // Downloads the item's pictures again (their files are gone).
  virtual HRESULT RepullItemPictures(DWORD dwLocalID) = 0;
  // The logic of the item type collects the chat data; 1 when no logic handles the type.
  virtual HRESULT CollectFromClient(DWORD dwItemType, IKWData* pChatData, IUnknown* pExtra) = 0;
  // Without bNoPrompt the window asks first; E_FAIL without a window or when the user declines.
  virtual HRESULT DeleteItem(DWORD dwLocalID, BOOL bNoPrompt) = 0;
  virtual HRESULT IsDescEnd(DWORD dwGroupID, BOOL* pbDescEnd) = 0;
  virtual HRESULT FlushAndReset() = 0;
  virtual HRESULT GetItem(DWORD dwLocalID, IKWData** ppItem) = 0;
  virtual HRESULT GetItemStatus(DWORD dwLocalID, IKWData** ppStatus) = 0;
  // Pulls the group's list from the server, then raises OnSyncServerDataEvent {bAsc}.
  virtual HRESULT SyncServerData(DWORD dwGroupID, BOOL bAsc, DWORD dwWantedCount, DWORD dwBit,
                                 const char16_t* pszKeyword) = 0;
  virtual HRESULT LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) = 0;
  virtual HRESULT LoadMore() = 0;
  // Every group may re-upload and synchronise.
  virtual HRESULT IsGroupEnabled(DWORD dwGroupID, BOOL* pbEnabled) = 0;
  virtual HRESULT GetItemsToSync(DWORD dwGroupID, IKWArray** ppLids, BOOL bLoadFromDb) = 0;
  // The logic of the item type adds the item from a server record (a list or summary entry); a
  // type without logic goes to the logic of type 0 and answers 1.
  virtual HRESULT AddFromServer(DWORD dwGroupID, DWORD dwItemType, IKWData* pRecord, DWORD dwFlags) = 0;
  // 1 when no logic handles the stored item's type.
  virtual HRESULT ReUploadItem(DWORD dwParam, DWORD dwLocalID) = 0;
  virtual HRESULT FetchItemDetail(DWORD dwParam, DWORD dwLocalID) = 0;
  // The server ids a list pull added or changed, whose preview pictures the manager fetches.
  virtual HRESULT QueuePreviewDownloads(IKWArray* pCids) = 0;
  // 2000 ms later, on the UI thread, pTarget->Invoke(0, 6, pData); both are held until then.
  virtual HRESULT PostDelayedNotify(DWORD dwParam, IKWLogicCallback* pTarget, IKWData* pData) = 0;
  // Asks the server for the item's summary again.
  virtual HRESULT FetchItemSummary(const char16_t* pszCid) = 0;
  virtual HRESULT DownloadPreviewPictures(DWORD dwLocalID) = 0;

  // ---- The group window, when it shows the group (nothing otherwise) ----
  // A server item took the place of a stored one: the window swaps the row.
  virtual HRESULT ForwardToGroupWindow(DWORD dwGroupID, DWORD dwOldLocalID, DWORD dwNewLocalID, IKWData* pItem) = 0;
  virtual HRESULT RemoveItemFromGroupWindow(DWORD dwGroupID, DWORD dwLocalID) = 0;
  virtual HRESULT ForwardListNotice(DWORD dwGroupID, DWORD dwValue) = 0;
  virtual HRESULT NotifyItemAdded(DWORD dwGroupID, DWORD dwItemType, DWORD dwLocalID, IKWData* pItem) = 0;
  // Reaches the window only while it shows another group.
  virtual HRESULT NotifyOtherGroupWindow(DWORD dwGroupID, DWORD dwValue) = 0;
  virtual HRESULT ForwardGroupValue(DWORD dwGroupID, DWORD dwValue) = 0;
  // dwChangeKind: GROUPCOLLECTION::ItemChangeKind.
  virtual HRESULT NotifyItemChanged(DWORD dwGroupID, DWORD dwLocalID, DWORD dwChangeKind) = 0;
  // Nothing is written without a window.
  virtual HRESULT GetWindowGroupId(DWORD* pdwGroupID) = 0;
  virtual HRESULT ForwardWindowValue(DWORD dwValue) = 0;
  // The category the window shows, written by the window; nothing without a window.
  virtual HRESULT NotifyCategoryChange(DWORD* pdwCategory) = 0;
  // Whether an open of the group waits; a waiting open is taken (answers 1 once). E_FAIL for a
  // null out-pointer.
  virtual HRESULT TakePendingOpen(DWORD dwGroupID, BOOL* pbPending) = 0;
  // The window switches to the group; an open it cannot do yet waits. E_FAIL without a window.
  virtual HRESULT OpenGroupCollection(DWORD dwGroupID) = 0;
  virtual HRESULT ShowWelcomeState(DWORD dwValue) = 0;
  virtual HRESULT OnGroupNotEnabled() = 0;

  // ---- The group's storage ----
  // Asks for the group's user information; 2000 ms later the callback, when given, hears
  // (0, 6, pCustomData).
  virtual HRESULT FetchUserInfo(DWORD dwGroupID, IKWLogicCallback* pCallback, IKWData* pCustomData) = 0;
  // A group's storage never runs full: always writes 1.
  virtual HRESULT HasFreeCapacity(DWORD dwGroupID, BOOL* pbHasFree) = 0;
  // Nothing to show for a group.
  virtual HRESULT ShowCapacityExceedTip() = 0;

 protected:
  ~IGroupCollectionMgr() = default;
};
