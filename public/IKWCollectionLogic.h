// The personal logic interface: everything that differs between content types. The collection
// manager keeps one object of it per content type. Each per-type class wraps an inner default
// object of this interface (CLogicBase), which the platform core makes under this interface id
// used as class id; the class overrides what its type needs and forwards the rest. Operations
// the default object does not implement answer E_NOTIMPL; a forwarded operation without an inner
// object answers E_FAIL.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"
#include "client/services/IKWCallback.h"
#include "public/IKWLogicCallback.h"

// The slot order is part of the interface: keep new operations at the end.
struct IKWCollectionLogic : IKWLogic {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1040");

  // A server list pull; dwWantedCount all ones asks for the default page of 50.
  virtual HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit,
                           CKWStringW strKeyword) = 0;
  virtual HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) = 0;
  virtual HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) = 0;
  virtual HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) = 0;
  virtual HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) = 0;
  virtual HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) = 0;
  virtual HRESULT DeleteItem(DWORD dwLocalId) = 0;
  virtual HRESULT DeleteItems(IKWArray* pLocalIds) = 0;
  // A new item record of the type carrying the chat source of pChatData.
  virtual HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) = 0;
  virtual HRESULT HandData(IKWData* pChatData, IKWData** ppItem) = 0;
  virtual HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) = 0;
  virtual HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) = 0;
  virtual HRESULT ReUpload(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadItemPictures(DWORD dwLocalId) = 0;
  virtual HRESULT FetchSummary(CKWStringW strCid) = 0;
  virtual HRESULT FetchDetail(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadPreviewPictures(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) = 0;
  virtual HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pToDownFiles) = 0;
  virtual HRESULT AddGuideItem() = 0;
  virtual HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) = 0;
  virtual HRESULT FetchFolders() = 0;
  virtual HRESULT AddFolder(CKWStringW strName) = 0;
  virtual HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) = 0;
  virtual HRESULT DelFolder(IKWArray* pFolderIds) = 0;
  virtual HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) = 0;
  // dwStartTime all ones: the stored time stamp.
  virtual HRESULT FetchMovements(DWORD dwStartTime) = 0;

 protected:
  ~IKWCollectionLogic() = default;
};
