// The item factories of the collection list: the list hands each item's translated tree to one,
// which picks the row class by business kind and content type, creates and fills the row, later
// refills it and shows its sending status. The base factory's class id is this interface's id.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/pw/IPWElement.h"
#include "public/IKWCollectionItem.h"

struct IKWItemFactory : IKWLogic {
  KW_DECLARE_IID("CAF9312F-02C1-4B83-9101-B932D08B8C28");
  // The type is the address of the list's own type field. Always S_OK; `row` is left untouched
  // when no row was made.
  virtual HRESULT CreateItem(const DWORD* itemType, IKWData* itemData, IPWFrame* parent,
                             IKWCollectionItem** row) = 0;
  // Refills a row the list already holds. Always S_OK.
  virtual HRESULT UpdateItem(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) = 0;
  // Shows the row's stored sending status (the base factory has no store and does nothing).
  virtual HRESULT RefreshItemStatus(const DWORD* itemType, IKWData* itemData, IKWCollectionItem* row) = 0;

 protected:
  ~IKWItemFactory() = default;
};

// The group list's factory: statuses come from the group set here.
struct IKWGroupItemFactory : IKWItemFactory {
  KW_DECLARE_IID("4CEA6028-4B6A-4A3E-A75D-8BC2AE92C060");
  virtual HRESULT SetGroupId(DWORD groupId) = 0;
  // S_OK and nothing written without `groupId`.
  virtual HRESULT GetGroupId(DWORD* groupId) = 0;

 protected:
  ~IKWGroupItemFactory() = default;
};

// Class ids of the personal and the group list's factories.
inline constexpr CLSID CLSID_KWCollectItemFactory = KWGuidLiteral("3F1A4619-2DAD-4F23-89B0-8971BFCA467A");
inline constexpr CLSID CLSID_KWGroupItemFactory = KWGuidLiteral("A51707F4-10A5-40A4-9529-91BA9E372EBD");
