// The location view: a note line above the web card; the card's open line and picture panel
// each send a usage report after the card opened the map address.
#pragma once

#include "items/base/KWElementEventMap.h"
#include "items/link_view/IKWLinkViews.h"
#include "items/location_view/IKWLocationView.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionLocationView : public CKWCollectionViewWrapper<IKWLocationView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWLocationView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWLocationView)
  KW_END_INTERFACE_MAP()

  ~CKWCollectionLocationView() override;

  HRESULT SetNote(const char16_t* text) override;
  HRESULT SetImagePath(const char16_t* path) override;
  HRESULT SetAddress(const char16_t* text) override;
  HRESULT SetAddressDetail(const char16_t* text) override;
  HRESULT SetSource(const char16_t* text) override;
  HRESULT SetMapUrl(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT OnCardOpen(PWEventArgs* args);
  HRESULT OnCardExhibit(PWEventArgs* args);

 private:
  HRESULT Build();

  CKWComPtr<IPWStatic> noteLine_;
  CKWComPtr<IKWWebCard> card_;
  CKWStringW note_;
  CKWElementEventMap<CKWCollectionLocationView> eventMap_{this};
};
