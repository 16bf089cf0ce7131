// Reuse by forwarding for the list logics: CKWListLogicForwarder forwards every base list
// operation (IKWBaseListViewLogic) to the inner object, CKWListViewLogicForwarder also the list
// operations of IKWListViewLogic. A list logic derives from one, overrides what it does itself
// and leaves IUnknown to the most derived class, as CKWForwardingLogic does.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWListViewLogic.h"

template <class I, class InnerI>
class CKWListLogicForwarder : public CKWForwardingLogic<I, InnerI> {
  using B = IKWBaseListViewLogic;

 public:
  // The this-> is needed here and below: Forward lives in a base class that depends on the
  // template parameters, where an unqualified name is not looked up.
  HRESULT Attach(IPWFrame* pList, IKWData* pInit) override { return this->Forward(&B::Attach, pList, pInit); }
  HRESULT GetEntity(IPWFrame** ppList) override { return this->Forward(&B::GetEntity, ppList); }
  HRESULT GetFirstId(DWORD* pdwId, BOOL* pbHas) override { return this->Forward(&B::GetFirstId, pdwId, pbHas); }
  HRESULT GetLastId(DWORD* pdwId, BOOL* pbHas) override { return this->Forward(&B::GetLastId, pdwId, pbHas); }
  HRESULT Clear() override { return this->Forward(&B::Clear); }
  HRESULT AddItem(DWORD dwId, IKWData* pItem) override { return this->Forward(&B::AddItem, dwId, pItem); }
  HRESULT RemoveItem(DWORD dwId) override { return this->Forward(&B::RemoveItem, dwId); }
  HRESULT AddItems(IKWArray* pItems) override { return this->Forward(&B::AddItems, pItems); }
  // The inner object gets the caller's own array and not a copy, so entries it takes out are gone
  // for the caller too.
  HRESULT RemoveItems(IKWArray* pIds) override { return this->Forward(&B::RemoveItems, pIds); }
  // Old id first, new id second: both are DWORD, so swapping them would still compile.
  HRESULT ReplaceItem(DWORD dwOldId, DWORD dwNewId, IKWData* pItem) override {
    return this->Forward(&B::ReplaceItem, dwOldId, dwNewId, pItem);
  }
  HRESULT UpdateItem(DWORD dwId, IKWData* pItem) override { return this->Forward(&B::UpdateItem, dwId, pItem); }
  HRESULT RefreshItemStatus(DWORD dwId) override { return this->Forward(&B::RefreshItemStatus, dwId); }
  HRESULT ContainsItem(DWORD dwId, BOOL* pbContains) override {
    return this->Forward(&B::ContainsItem, dwId, pbContains);
  }
  HRESULT SelectItem(DWORD dwId) override { return this->Forward(&B::SelectItem, dwId); }
  HRESULT SelectPrevItem(DWORD dwIgnored, DWORD* pdwId) override {
    return this->Forward(&B::SelectPrevItem, dwIgnored, pdwId);
  }
  HRESULT SelectNextItem(DWORD dwIgnored, DWORD* pdwId) override {
    return this->Forward(&B::SelectNextItem, dwIgnored, pdwId);
  }
};

template <class I>
class CKWListViewLogicForwarder : public CKWListLogicForwarder<I, IKWListViewLogic> {
  using L = IKWListViewLogic;

 public:
  HRESULT ResetLoadState() override { return this->Forward(&L::ResetLoadState); }
  HRESULT SetDataProvider(IKWDataProvider* pProvider) override { return this->Forward(&L::SetDataProvider, pProvider); }
  HRESULT GetDataProvider(IKWDataProvider** ppProvider) override {
    return this->Forward(&L::GetDataProvider, ppProvider);
  }
  HRESULT SetKeyword(const char16_t* pszKeyword) override { return this->Forward(&L::SetKeyword, pszKeyword); }
  HRESULT GetKeyword(CKWStringW* pstrKeyword) override { return this->Forward(&L::GetKeyword, pstrKeyword); }
  HRESULT SetFolderId(DWORD dwFolderId) override { return this->Forward(&L::SetFolderId, dwFolderId); }
  HRESULT GetFolderId(DWORD* pdwFolderId) override { return this->Forward(&L::GetFolderId, pdwFolderId); }
  HRESULT SetCategory(DWORD dwCategory) override { return this->Forward(&L::SetCategory, dwCategory); }
  HRESULT GetCategory(DWORD* pdwCategory) override { return this->Forward(&L::GetCategory, pdwCategory); }
  // Notices are forwarded like operations. A derived logic that overrides one has to pass it on
  // itself if the inner object is still to hear of it.
  HRESULT OnItemsAdded(IKWData* pData) override { return this->Forward(&L::OnItemsAdded, pData); }
  HRESULT OnItemsRemoved(DWORD dwReserved) override { return this->Forward(&L::OnItemsRemoved, dwReserved); }
  HRESULT GetItemData(DWORD dwId, IKWData** ppItem) override { return this->Forward(&L::GetItemData, dwId, ppItem); }
  HRESULT GetItemsData(IKWArray* pIds, IKWArray** ppItems) override {
    return this->Forward(&L::GetItemsData, pIds, ppItems);
  }
  HRESULT OnFilterNotify(DWORD dwCode, IKWData* pData) override {
    return this->Forward(&L::OnFilterNotify, dwCode, pData);
  }
};
