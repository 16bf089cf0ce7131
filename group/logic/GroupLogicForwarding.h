// The wrapping half of every group logic class: each operation of the group logic interface goes
// to the inner default group logic (CGroupLogicBase, made by the platform core under the
// interface's id), E_FAIL without one. A per-type class overrides what its type needs.
#pragma once

#include <utility>

#include "core/base/KWForwardingLogic.h"
#include "public/IKWGroupCollectionLogic.h"

// The parameter is the interface that the finished class exposes, while calls are forwarded
// through the group logic interface. The default argument lets a per-type class name this base
// briefly, as CGroupLogic4Link does to reach the default FillSourceInfo. Forwarding goes one way:
// what the inner object calls on itself does not come back to the outer overrides.
template <class I = IKWGroupCollectionLogic>
class CKWGroupLogicForwarding : public CKWForwardingLogic<I, IKWGroupCollectionLogic> {
  using L = IKWGroupCollectionLogic;

 public:
  HRESULT PullList(BOOL bAsc, DWORD dwGroupId, DWORD dwWantedCount, DWORD dwBit, CKWStringW strKeyword) override {
    // The string came by value, so it is moved on instead of copied again.
    return this->Forward(&L::PullList, bAsc, dwGroupId, dwWantedCount, dwBit, std::move(strKeyword));
  }
  HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) override {
    // A type that does not override this gets the default logic's E_NOTIMPL.
    return this->Forward(&L::CollectFromClient, pChatData, pExtra);
  }
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override {
    return this->Forward(&L::AddFromServer, dwGroupId, pRecord, dwParam);
  }
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override {
    return this->Forward(&L::UpdateFromServer, dwLocalId, pRecord);
  }
  HRESULT DeleteItem(DWORD dwLocalId) override { return this->Forward(&L::DeleteItem, dwLocalId); }
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override {
    // The default logic fills the item and still returns E_NOTIMPL; both pass through unchanged.
    return this->Forward(&L::FillSourceInfo, dwItemType, pChatData, ppItem);
  }
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override {
    // The default logic does not touch the out pointer, so it keeps whatever the caller put there.
    return this->Forward(&L::HandData, pChatData, ppItem);
  }
  HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) override {
    return this->Forward(&L::DecodeServerHead, dwGroupId, pRecord, ppItem);
  }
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
  HRESULT DownloadToDownFiles(DWORD dwLocalId) override {
    // Completion goes to the inner object's own callback, not to one of the per-type class.
    return this->Forward(&L::DownloadToDownFiles, dwLocalId);
  }
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override {
    return this->Forward(&L::DownloadPictures, dwLocalId, dwDownloadSize);
  }
  HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pFinished) override {
    return this->Forward(&L::CollectToDownFiles, pItem, pFinished);
  }
  HRESULT Reserved() override { return this->Forward(&L::Reserved); }
};
