// The personal and the group list's factories: each wraps a base factory (made through the
// platform core under IKWItemFactory's id), forwards creating and refilling to it, and shows a
// row's sending status from the personal or the group collection.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWItemFactory.h"

class CKWCollectItemFactory : public CKWForwardingLogic<IKWItemFactory>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWCollectItemFactory;

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) override {
    return Forward(&IKWItemFactory::CreateItem, itemType, itemData, parent, row);
  }
  HRESULT UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override {
    return Forward(&IKWItemFactory::UpdateItem, itemType, itemData, row);
  }
  // From the collection manager's item and Status tree; E_FAIL when the item has no Status.
  HRESULT RefreshItemStatus(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override;
};

class CKWGroupItemFactory : public CKWForwardingLogic<IKWGroupItemFactory, IKWItemFactory>,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWGroupItemFactory;

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupItemFactory)
    KW_INTERFACE_ENTRY(IKWItemFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) override {
    return Forward(&IKWItemFactory::CreateItem, itemType, itemData, parent, row);
  }
  HRESULT UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override {
    return Forward(&IKWItemFactory::UpdateItem, itemType, itemData, row);
  }
  // From the group manager; E_FAIL before a group is set.
  HRESULT RefreshItemStatus(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override;
  HRESULT SetGroupId(DWORD groupId) override;
  HRESULT GetGroupId(DWORD* groupId) override;

 private:
  DWORD groupId_ = 0;
};
