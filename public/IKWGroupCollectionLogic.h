// The group logic interface: what the group manager asks of the logic of one content type, and
// the provider through which it finds each logic class and its content type code.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

struct IKWGroupCollectionLogic : IKWLogic {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1201");

  virtual HRESULT PullList(BOOL bAsc, DWORD dwGroupId, DWORD dwWantedCount, DWORD dwBit, CKWStringW strKeyword) = 0;
  // pExtra: only the rich-text logic reads it.
  virtual HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) = 0;
  virtual HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) = 0;
  virtual HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) = 0;
  virtual HRESULT DeleteItem(DWORD dwLocalId) = 0;
  // Callers use the out item and ignore the result.
  virtual HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) = 0;
  virtual HRESULT HandData(IKWData* pChatData, IKWData** ppItem) = 0;
  virtual HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) = 0;
  virtual HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) = 0;
  virtual HRESULT ReUpload(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadItemPictures(DWORD dwLocalId) = 0;
  virtual HRESULT FetchSummary(CKWStringW strCid) = 0;
  virtual HRESULT FetchDetail(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadPreviewPictures(DWORD dwLocalId) = 0;
  virtual HRESULT DownloadToDownFiles(DWORD dwLocalId) = 0;
  // Queues the cover of the summary at that size in the item's ToDownFiles; downloads nothing.
  virtual HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) = 0;
  virtual HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pFinished) = 0;
  virtual HRESULT Reserved() = 0;

 protected:
  ~IKWGroupCollectionLogic() = default;
};

// Every group logic class is registered with the platform core as an extension of this
// interface; its extension object hands out its provider (IKWExtension::GetExtension with this
// id). Invoke answers the class's content type code and its logic interface with a reference
// that the caller owns, or null.
struct IGroupLogicProvider : IUnknown {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1202");
  virtual HRESULT Invoke(DWORD* pdwType, IKWGroupCollectionLogic** ppLogic) = 0;

 protected:
  ~IGroupLogicProvider() = default;
};
