// The logic of the link and location views: a click on the view's URL line opens the address,
// its context event offers a menu that copies the address to the clipboard.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "items/base/KWElementEventMap.h"
#include "items/link_view/IKWLinkViews.h"

class CKWCollectionLinkLogic : public CKWForwardingLogic<IKWLinkLogic, IKWItemQueryUiLogic>,
                               public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWLinkLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLinkLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  ~CKWCollectionLinkLogic() override;

  // Binds the view and wires its URL line.
  HRESULT SetContext(IUnknown* view) override;
  HRESULT GetContext(IUnknown** view) override { return Forward(&IKWUiLogic::GetContext, view); }
  HRESULT SetQuery(DWORD value, const char16_t* text) override { return Forward(&IKWItemQueryUiLogic::SetQuery, value, text); }
  HRESULT GetQueryValue(DWORD* value) override { return Forward(&IKWItemQueryUiLogic::GetQueryValue, value); }
  HRESULT GetQueryText(CKWStringW* text) override { return Forward(&IKWItemQueryUiLogic::GetQueryText, text); }
  HRESULT SetUrl(const char16_t* url) override;
  HRESULT SetLinkType(DWORD linkType) override;

  HRESULT OnUrlClick(PWEventArgs* args);
  HRESULT OnUrlMenu(PWEventArgs* args);
  HRESULT CopyUrlToClipboard(PWEventArgs* args);

 private:
  CKWStringW url_;
  DWORD linkType_ = 0;
  CKWComPtr<IPWElement> view_;
  CKWElementEventMap<CKWCollectionLinkLogic> eventMap_{this};
};
