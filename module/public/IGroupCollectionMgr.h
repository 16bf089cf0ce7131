// The group collections' manager. Its service id is its interface id.
//
// The operations the group store and the group item code call; the manager's other operations
// take their places in this order when the manager is built.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IGroupCollectionMgr : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1020");

  // Downloads the item's pictures again (their files are gone).
  virtual HRESULT RepullItemPictures(DWORD dwLocalID) = 0;
  virtual HRESULT IsDescEnd(DWORD dwGroupID, BOOL* pbDescEnd) = 0;
  virtual HRESULT FlushAndReset() = 0;
  virtual HRESULT GetItem(DWORD dwLocalID, IKWData** ppItem) = 0;
  virtual HRESULT GetItemStatus(DWORD dwLocalID, IKWData** ppStatus) = 0;
  virtual HRESULT LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) = 0;
  virtual HRESULT LoadMore() = 0;
  virtual HRESULT GetItemsToSync(DWORD dwGroupID, IKWArray** ppLids, BOOL bLoadFromDb) = 0;
  // Asks the server for the item's summary again.
  virtual HRESULT FetchItemSummary(const char16_t* pszCid) = 0;
  // dwChangeKind: GROUPCOLLECTION::ItemChangeKind.
  virtual HRESULT NotifyItemChanged(DWORD dwGroupID, DWORD dwLocalID, DWORD dwChangeKind) = 0;
  // The logic of the item type adds the item from a server record (a list or summary entry).
  virtual HRESULT AddFromServer(DWORD dwGroupID, DWORD dwItemType, IKWData* pRecord, DWORD dwFlags) = 0;
  virtual HRESULT RemoveItemFromGroupWindow(DWORD dwGroupID, DWORD dwLocalID) = 0;
  // A server item took the place of a stored one: the window swaps the row.
  virtual HRESULT ForwardToGroupWindow(DWORD dwGroupID, DWORD dwOldLocalID, DWORD dwNewLocalID, IKWData* pItem) = 0;
  virtual HRESULT NotifyItemAdded(DWORD dwGroupID, DWORD dwItemType, DWORD dwLocalID, IKWData* pItem) = 0;
  // The server ids a list pull added or changed, whose preview pictures the manager fetches.
  virtual HRESULT QueuePreviewDownloads(IKWArray* pCids) = 0;
  virtual HRESULT DownloadPreviewPictures(DWORD dwLocalID) = 0;

 protected:
  ~IGroupCollectionMgr() = default;
};
