// The list row of a location: the common row with a content panel that shows a location icon
// and up to three lines: the user's note (or, without one, the item's source), the place's
// name and its address.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rowkit/KWPanelBracketItem.h"
#include "items/rowkit/IKWTypedItems.h"

class CKWCollectionLocationItem : public CKWPanelBracketItem<IKWLocationItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWLocationItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWLocationItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWLocationItem ----
  HRESULT SetIcon(const char16_t* path) override;
  HRESULT SetLocation(const CKWStringW& note, const CKWStringW& addressName, const CKWStringW& address,
                      const CKWStringW& source) override;

  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

 private:
  HRESULT BuildPanel();

  CKWComPtr<IPWImage> locationImage_;
  CKWComPtr<IPWStatic> addressNameText_;
  CKWComPtr<IPWStatic> addressText_;
  CKWComPtr<IPWStatic> noteText_;
  CKWComPtr<IPWStatic> sourceText_;
  CKWStringW iconPath_;
  CKWStringW addressName_;
  CKWStringW address_;
  CKWStringW note_;
  CKWStringW source_;
};
