// The list row of a link: the common row with a content panel that shows the page title, the
// site it comes from and one preview picture. What it was given stays kept, so a row stripped
// of its panel shows the same again on its next refresh.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rows/KWCollectionItemWrapper.h"
#include "items/rowkit/IKWTypedItems.h"

class CKWCollectionLinkItem : public CKWCollectionItemWrapper<IKWLinkItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWLinkItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWLinkItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWLinkItem ----
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT SetSource(const char16_t* text) override;
  HRESULT SetPictures(IKWArray* pictures) override;

  // ---- the row's operations it extends ----
  HRESULT ReleaseChildren() override;
  HRESULT Refresh() override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT GetDescriptionText(CKWStringW* text) override;

 private:
  HRESULT BuildPanel();
  void ReleasePanelChildren();

  CKWStringW webSource_;
  CKWStringW title_;
  CKWComPtr<IKWArray> pictures_;
  CKWComPtr<IPWStatic> summaryText_;
  CKWComPtr<IPWStatic> webSourceText_;
  CKWComPtr<IPWImage> image_;
  CKWComPtr<IPWPanel> panel_;
  CKWComPtr<IPWPanel> summaryPanel_;
};
