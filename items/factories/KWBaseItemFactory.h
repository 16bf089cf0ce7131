// The factory that does the work: picks the row class by business kind and content type,
// creates the row through the framework, fills it (KWItemFillRules.h) and refills it. It has no
// store, so it shows no sending status. The collect and group factories wrap one.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWItemFactory.h"

class CKWBaseItemFactory : public CKWForwardingLogic<IKWItemFactory, IKWLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWItemFactory);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row) override;
  HRESULT UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override;
  HRESULT RefreshItemStatus(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) override;

  HRESULT CreateCollectionItem(DWORD contentType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row);
  HRESULT UpdateCollectionItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row);
  HRESULT CreateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row);
  HRESULT UpdateCollectionPlazaItem(DWORD contentType, IKWData* itemData, IKWCollectionItem* row);
  HRESULT CreateUnknownItem(IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row);

  // Creates the row of a content type's class, built from the item data under the parent,
  // sized 1 x its height, anchored, styled; E_FAIL and no row when the framework cannot make it.
  static HRESULT CreateItemRow(DWORD contentType, IKWData* itemData, IPWFrame* parent, IKWCollectionItem** row);
};
