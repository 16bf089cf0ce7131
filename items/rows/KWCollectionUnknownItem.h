// The list item of a content type this version cannot show: the row plus a panel of the skin
// with a picture and a line of text that the item factory fills in.
#pragma once

#include "items/base/KWPicturePanel.h"
#include "items/rows/IKWRowItems.h"
#include "items/rows/KWCollectionItemWrapper.h"

class CKWCollectionUnknownItem : public CKWCollectionItemWrapper<IKWCollectionUnknownItem>,
                                 public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionUnknownItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionUnknownItem)
  KW_END_INTERFACE_MAP()

  HRESULT SetImage(const char16_t* picture) override;
  HRESULT SetSummary(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // Its own size (not the parent's width), as high as the panel needs.
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

 private:
  CKWPicturePanel content_;
};
