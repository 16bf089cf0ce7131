/*
 * Builds a web view as a child of the detail view and forwards addresses to it. OnCreate and
 * Navigate both go through EnsureWebView, which creates the child at most once; web_ is the sign
 * that it exists. FinalDestroy takes the pieces down in reverse, ahead of the base class.
 */
#include "window/webpage/KWCollectionWebView.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"

namespace {

constexpr char16_t kWebViewName[] = u"CollectionWebView";
constexpr char16_t kWebViewWindowKind[] = u"BusinessNodeWebWin";
constexpr char16_t kWebViewStyle[] = u"webkit";
// The framework's settings of the web view, before and after its window kind.
constexpr DWORD kWebViewFirstSetting = 2;
constexpr DWORD kWebViewSecondSetting = 5;
constexpr PWRect kWebViewOffsets{15, 12, 0, 1};

}  // namespace

void CKWCollectionWebView::EnsureWebView() {
  if (web_) return;
  CKWComPtr<IPWFrame> web;
  // On failure web_ stays null, so the next Navigate tries again.
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWWebView), &web)) || !web) return;
  CKWComPtr<IPWWebViewSetup> setup = web.As<IPWWebViewSetup>();
  // The first setting, the window kind and the second setting go in before OnCreate; the flags and
  // style name follow once the view has its parent and anchor.
  if (setup) {
    setup->AddFrameworkSetting(kWebViewFirstSetting);
    setup->SetWindowKind(kWebViewWindowKind);
    setup->AddFrameworkSetting(kWebViewSecondSetting);
  }
  web->OnCreate(nullptr, nullptr);
  AddChild(web);
  web->SetMargins(kWebViewOffsets);
  // The view fills the detail view within its offsets.
  web->SetAnchor(u"fill");
  if (setup) {
    setup->SetFrameworkFlags(TRUE, TRUE);
    setup->SetStyleName(kWebViewStyle);
  }
  web->SetName(kWebViewName);
  web_ = web;
  events_.Advise(web_.As<IPWElement>(), kPWEventWebViewHostNotice, &CKWCollectionWebView::OnWebViewHostNotice);
}

HRESULT CKWCollectionWebView::OnWebViewHostNotice(PWEventArgs*) { return S_OK; }

HRESULT CKWCollectionWebView::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWCollectionViewWrapper::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  EnsureWebView();
  // The base view may have been created well, yet without its web view the creation counts as
  // failed.
  return web_ ? S_OK : E_FAIL;
}

HRESULT CKWCollectionWebView::Navigate(const char16_t* url) {
  if (!url) return E_INVALIDARG;
  EnsureWebView();
  CKWComPtr<IPWWebView> web = web_.As<IPWWebView>();
  return web ? web->Navigate(url) : E_FAIL;
}

HRESULT CKWCollectionWebView::GetWebWindow(IPWElement** web) {
  // Detach hands the caller a reference that it must release. A view not built yet gives null with
  // S_OK, so callers have to check the pointer as well.
  if (!web) return E_FAIL;
  *web = web_ ? web_.As<IPWElement>().Detach() : nullptr;
  return S_OK;
}

HRESULT CKWCollectionWebView::FinalDestroy() {
  // The subscription goes first, while the element it was made on is still held by web_.
  events_.UnadviseAll();
  web_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
