// The web page view: a detail view whose web view opens addresses, built when the view is
// created (and again on demand) so that its page logic and the first refill find it.
#pragma once

#include "items/base/KWElementEventMap.h"
#include "items/views/KWCollectionView.h"
#include "public/IKWEditorViews.h"

class CKWCollectionWebView : public CKWCollectionViewWrapper<IKWCollectionWebView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionWebView);
  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionWebView)
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT Navigate(const char16_t* url) override;
  HRESULT GetWebWindow(IPWElement** web) override;
  HRESULT FinalDestroy() override;

  HRESULT OnWebViewHostNotice(PWEventArgs* args);

 private:
  void EnsureWebView();

  CKWComPtr<IPWFrame> web_;
  CKWElementEventMap<CKWCollectionWebView> events_{this};
};
