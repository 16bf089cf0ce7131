// The list item of a text collection: the row plus the summary of the collected text under the
// collector's name, and a height that includes it.
#pragma once

#include "items/rows/IKWRowItems.h"
#include "items/rows/KWCollectionItemWrapper.h"

class CKWCollectionTextItem : public CKWCollectionItemWrapper<IKWCollectionTextItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionTextItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionTextItem)
  KW_END_INTERFACE_MAP()

  HRESULT ReleaseChildren() override;
  HRESULT Refresh() override;
  HRESULT SetSummaryText(const char16_t* text) override;
  HRESULT GetSummaryText(CKWStringW* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // The user name, two spaces, the time and the summary, in the "Trovary_ItemSel" text; S_FALSE.
  HRESULT GetDescriptionText(CKWStringW* text) override;
  // Measures the summary once after a change, before the frame paints.
  HRESULT Paint(IPWCanvas* canvas) override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

 private:
  bool EnsureSummary();
  void MeasureSummary();

  bool layoutDirty_ = true;
  int32_t summaryHeight_ = 0;
  CKWStringW summaryText_;
  CKWComPtr<IPWStatic> summary_;
};
