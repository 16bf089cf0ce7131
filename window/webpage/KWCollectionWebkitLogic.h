// The logic of the web page view: it keeps the view and item in an inner IKWItemQueryUiLogic and
// the window and web window the page serves, and offers that page two functions. A page may open
// an http or https address in the client's full-screen web dialog ("fullScreenDialog", sizes
// clamped to the screen), and a page of the collection service itself may ask for the client's
// signature ("VelaGetClientKey"): only an https page at exactly an allowed host and port, judged
// by the page's address at the time of the call. The signature is never kept or logged.
#pragma once

#include "client/pw/PWVariant.h"
#include "editor/logics/KWEntityLogics.h"
#include "editor/page/KWScriptFuncRegistrar.h"

class CKWCollectionWebkitLogic : public CKWEntityLogicOver<IKWCollectionWebkitLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionWebkitLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionWebkitLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  ~CKWCollectionWebkitLogic() override;

  HRESULT AttachWindow(DWORD hwnd, IPWElement* web) override;
  HRESULT GetWindow(DWORD* hwnd, IPWElement** web) override;

  HRESULT OnOpenFullScreenDialog(IPWWebView* view, const PWVariant* args, DWORD count);
  HRESULT OnVelaGetClientKey(IPWWebView* view, PWVariant* answer);

 private:
  DWORD hwnd_ = 0;
  CKWComPtr<IPWElement> web_;
  CKWScriptFuncRegistrar registrar_;
};
