// The detail view of a content type this version cannot show: a page of the skin with a
// picture and a line of text that the view factory fills in.
#pragma once

#include "items/base/KWPicturePanel.h"
#include "items/views/IKWViewItems.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionUnknownView : public CKWCollectionViewWrapper<IKWCollectionUnknownView>,
                                 public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionUnknownView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionUnknownView)
  KW_END_INTERFACE_MAP()

  HRESULT SetImage(const char16_t* picture) override;
  HRESULT SetSummary(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

 private:
  CKWPicturePanel page_;
};
