// The wrapping half of every per-type logic class: each operation of the personal logic
// interface goes to the inner default object (CLogicBase, made by the platform core), E_FAIL
// without one. A per-type class derives from it, overrides what its type needs and leaves
// IUnknown to its most derived class. I is IKWCollectionLogic or an interface derived from it; the
// inner object is always a default object of IKWCollectionLogic, made under that id.
#pragma once

#include <type_traits>
#include <utility>

#include "core/base/KWForwardingLogic.h"
#include "public/IKWCollectionLogic.h"

template <class I = IKWCollectionLogic>
class CKWCollectionLogicForwarding : public CKWForwardingLogic<I, IKWCollectionLogic> {
  static_assert(std::is_base_of_v<IKWCollectionLogic, I>, "a personal logic interface");
  using L = IKWCollectionLogic;

 public:
  // Four DWORDs in a row convert silently into each other, so a swapped pair would still compile;
  // keep the order the same in the signature and the call.
  HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit,
                   CKWStringW strKeyword) override {
    // Forward lives in a base that depends on I, so it is found only through this->. The keyword
    // arrives by value and is moved on; do not read it after this call.
    return this->Forward(&L::PullList, bAsc, dwWantedCount, dwFolderId, dwBit, std::move(strKeyword));
  }
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override {
    return this->Forward(&L::OnUITaskComplete, pTaskData, pCallback);
  }
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override {
    return this->Forward(&L::CollectFromClient, pClientData, pCallback);
  }
  HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) override {
    return this->Forward(&L::OnDraftsHandled, pDraftsData, pCallback);
  }
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override {
    return this->Forward(&L::AddFromServer, pServerRecord, dwParam);
  }
  // The id comes first here, while AddFromServer takes the record first.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override {
    return this->Forward(&L::UpdateFromServer, dwLocalId, pServerRecord);
  }
  HRESULT DeleteItem(DWORD dwLocalId) override { return this->Forward(&L::DeleteItem, dwLocalId); }
  // Goes to the inner object as one call and does not loop over DeleteItem, so a type that
  // overrides only DeleteItem does not change what happens here.
  HRESULT DeleteItems(IKWArray* pLocalIds) override { return this->Forward(&L::DeleteItems, pLocalIds); }
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override {
    return this->Forward(&L::FillSourceInfo, dwItemType, pChatData, ppItem);
  }
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override {
    return this->Forward(&L::HandData, pChatData, ppItem);
  }
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override {
    return this->Forward(&L::DecodeServerHead, pServerRecord, ppItem);
  }
  // The output sits between two IKWData inputs of the same type; exchanging pContent and
  // pStoredItem would compile unnoticed.
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override {
    return this->Forward(&L::DecodeServerContent, pContent, ppOut, pStoredItem);
  }
  HRESULT ReUpload(DWORD dwLocalId) override { return this->Forward(&L::ReUpload, dwLocalId); }
  HRESULT DownloadItemPictures(DWORD dwLocalId) override {
    return this->Forward(&L::DownloadItemPictures, dwLocalId);
  }
  HRESULT FetchSummary(CKWStringW strCid) override { return this->Forward(&L::FetchSummary, std::move(strCid)); }
  HRESULT FetchDetail(DWORD dwLocalId) override { return this->Forward(&L::FetchDetail, dwLocalId); }
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override {
    return this->Forward(&L::DownloadPreviewPictures, dwLocalId);
  }
  // Both arguments are DWORDs: the item's local id first, then the size. Overriding this leaves
  // DownloadItemPictures and DownloadPreviewPictures as they are, since each has its own forward.
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override {
    return this->Forward(&L::DownloadPictures, dwLocalId, dwDownloadSize);
  }
  HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pToDownFiles) override {
    return this->Forward(&L::CollectToDownFiles, pItem, pToDownFiles);
  }
  HRESULT AddGuideItem() override { return this->Forward(&L::AddGuideItem); }
  HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) override {
    return this->Forward(&L::FetchUserInfo, pCallback, pCustomData);
  }
  HRESULT FetchFolders() override { return this->Forward(&L::FetchFolders); }
  // An override that still needs the name after calling this version must keep its own copy, as
  // the string is moved onward.
  HRESULT AddFolder(CKWStringW strName) override { return this->Forward(&L::AddFolder, std::move(strName)); }
  HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) override {
    return this->Forward(&L::ModifyFolder, dwFolderId, std::move(strName));
  }
  HRESULT DelFolder(IKWArray* pFolderIds) override { return this->Forward(&L::DelFolder, pFolderIds); }
  HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) override {
    return this->Forward(&L::MoveToFolder, pLocalIds, dwFolderId);
  }
  HRESULT FetchMovements(DWORD dwStartTime) override { return this->Forward(&L::FetchMovements, dwStartTime); }
};
