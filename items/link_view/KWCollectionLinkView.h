// The detail view of a link: its URL on a line of its own and, below it, the module's web card
// or, for the link types 1 and 2, a frame the host's rich card fills.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "items/link_view/IKWLinkViews.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionLinkView : public CKWCollectionViewWrapper<IKWLinkView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWLinkView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWLinkView)
  KW_END_INTERFACE_MAP()

  CKWCollectionLinkView();
  ~CKWCollectionLinkView() override;

  HRESULT SetUrl(const char16_t* url) override;
  HRESULT SetImagePath(const char16_t* path) override;
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT SetSource(const char16_t* text) override;
  HRESULT ShowWebCard(DWORD linkType, IKWData* content) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT OnCardCallback(int code, IKWData* data);

 private:
  HRESULT Build(IKWData* data);
  void BuildRichControlFrame(DWORD linkType, IKWData* content);
  void ApplyCardRule();
  void ShowCard(bool show);

  CKWComPtr<IPWStatic> urlLine_;
  CKWComPtr<IPWImage> measure_;
  CKWComPtr<IKWWebCard> card_;
  bool hasImage_ = false;
  CKWStringW title_;
  CKWStringW summary_;
  CKWComPtr<IPWElement> cardHost_;
  CKWComPtr<CKWSafeDelegate<CKWCollectionLinkView>> cardCallback_;
};
