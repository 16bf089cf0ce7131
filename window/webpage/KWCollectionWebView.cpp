#include "window/webpage/KWCollectionWebView.h"

#include "client/pw/IPWWidgets.h"
#include "editor/control/KWWebWindow.h"

namespace {

constexpr char16_t kWebWindowName[] = u"WebWindow";

}  // namespace

HRESULT CKWCollectionWebView::OnCreate(IKWData* attributes, IKWData* data) {
  if (FAILED(CKWCollectionViewWrapper::OnCreate(attributes, data))) return E_FAIL;
  if (!web_) web_ = KWCreateWebWindow(this, kWebWindowName);
  return web_ ? S_OK : E_FAIL;
}

HRESULT CKWCollectionWebView::Navigate(const char16_t* url) {
  if (!url) return E_INVALIDARG;
  if (!web_) web_ = KWCreateWebWindow(this, kWebWindowName);
  CKWComPtr<IPWWebView> web = web_.As<IPWWebView>();
  return web ? web->Navigate(url) : E_FAIL;
}

HRESULT CKWCollectionWebView::GetWebWindow(IPWElement** web) {
  if (!web) return E_POINTER;
  *web = web_ ? web_.As<IPWElement>().Detach() : nullptr;
  return S_OK;
}

HRESULT CKWCollectionWebView::FinalDestroy() {
  web_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}
