/*
 * Carries calls in both directions between a web page object and client code, and keeps the view's
 * address. Calls to the page go through page_, with data trees in CallScript or with typed values
 * in CallPage. Calls from the page go to external_, or by name through GetIdOfName and InvokeId to
 * the sink that announced the name. A sink has to be attached before it can expose names, because
 * its ids come from the block it receives then. Objects are called through local references, since
 * a call may come back and change the view's own.
 */
#include "client/pw/PWWebView.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWGive.h"

namespace {
// Folds only A to Z; other letters, accented ones included, must match exactly when names are
// compared.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}
// The site interface is optional, and a page without it is passed over. A null view tells the site
// that it no longer has one.
void TellSite(IPWWebPage* page, IPWWebView* view) {
  CKWComPtr<IPWWebPageSite> site;
  if (page && SUCCEEDED(page->QueryInterface(KW_IID(IPWWebPageSite), reinterpret_cast<void**>(&site))) && site)
    site->SetView(view);
}
}  // namespace

HRESULT CPWWebView::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWWebView)) return PWGiveInterface<IPWWebView>(this, ppv);
  if (ppv && riid == KW_IID(IPWWebViewSetup)) return PWGiveInterface<IPWWebViewSetup>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

bool CPWWebView::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  if (key != "url") return false;
  url_ = value;
  return true;
}

void CPWWebView::OnFinalDestroy() {
  // The site must hear of the end while page_ still refers to the page; after the next line there
  // would be nobody to tell.
  TellSite(page_, nullptr);
  page_ = nullptr;
  external_ = nullptr;
  registrants_.clear();
}

HRESULT CPWWebView::Navigate(const char16_t* url) {
  if (!url) return E_INVALIDARG;
  url_ = url;
  if (page_) {
    // The local reference keeps the page alive if OnNavigate sets another page on this view.
    CKWComPtr<IPWWebPage> page = page_;
    page->OnNavigate(url);
  }
  return RaiseSimple(kPWEventNavigated, 0);
}
void CPWWebView::DefaultAction(PWEventArgs* args) {
  if (args->id != kPWEventKeyDown || args->key != kPWKeyF5 || url_.empty()) return;
  // Navigate assigns to url_, and a handler may navigate again, so it is given a copy rather than
  // a pointer into the string being changed.
  const std::u16string url = url_;
  Navigate(url.c_str());
  args->handled = TRUE;
}

HRESULT CPWWebView::GetUrl(CKWStringW* url) { return PWGive(url, url_); }
HRESULT CPWWebView::GetOrigin(CKWStringW* origin) {
  if (!origin) return E_POINTER;
  size_t scheme = url_.find(u"://");
  if (scheme == std::u16string::npos) {
    *origin = CKWStringW();
    return S_FALSE;
  }
  size_t end = url_.find_first_of(u"/?#", scheme + 3);
  *origin = CKWStringW(url_.substr(0, end));
  return S_OK;
}
HRESULT CPWWebView::CallScript(const char16_t* function, IKWData* args, IKWData** result) {
  if (!function) return E_INVALIDARG;
  if (!page_) return E_FAIL;
  CKWComPtr<IPWWebPage> page = page_;
  return page->OnScriptCall(function, args, result);
}
HRESULT CPWWebView::SetExternal(IPWWebExternal* external) {
  external_ = external;
  return S_OK;
}
HRESULT CPWWebView::SetPage(IPWWebPage* page) {
  // Keeps the old page alive until its site has been told. Setting the same page again tells
  // nobody, and page_ already holds the new page when the sites are called.
  CKWComPtr<IPWWebPage> old = page_;
  page_ = page;
  if (old.get() != page) {
    TellSite(old, nullptr);
    TellSite(page, this);
  }
  return S_OK;
}
HRESULT CPWWebView::CallExternal(const char16_t* function, IKWData* args, IKWData** result) {
  if (!function) return E_INVALIDARG;
  if (!external_) return E_FAIL;
  CKWComPtr<IPWWebExternal> external = external_;
  return external->OnPageCall(function, args, result);
}

// Typed calls need a page that also offers IPWScriptPage; any other page gives E_FAIL, as does
// having none. A null result is passed on and means that the caller wants no reply.
HRESULT CPWWebView::CallPage(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) {
  if (!function || (count && !args)) return E_INVALIDARG;
  CKWComPtr<IPWScriptPage> page;
  if (page_) page_->QueryInterface(KW_IID(IPWScriptPage), reinterpret_cast<void**>(&page));
  if (!page) return E_FAIL;
  return page->OnPageScript(function, args, count, result);
}
HRESULT CPWWebView::CallScriptVariant(const char16_t* function, const PWVariant* args, DWORD count,
                                      PWVariant* result) {
  if (!result) return E_POINTER;
  *result = PWVariant{};
  return CallPage(function, args, count, result);
}
HRESULT CPWWebView::CallScriptNoReply(const char16_t* function, const PWVariant* args, DWORD count) {
  return CallPage(function, args, count, nullptr);
}

// The pointer leads into registrants_, so it is good only until a sink is attached or detached.
CPWWebView::Registrant* CPWWebView::Find(IPWWebCallSink* sink) {
  for (Registrant& r : registrants_)
    if (r.sink.get() == sink) return &r;
  return nullptr;
}

HRESULT CPWWebView::AttachCallSink(IPWWebCallSink* sink, DWORD* firstId) {
  if (!sink) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  // Attaching a sink twice keeps one registration: the second call reports the same first id and
  // S_FALSE.
  if (Registrant* r = Find(sink)) {
    if (firstId) *firstId = r->firstId;
    return S_FALSE;
  }
  Registrant r;
  r.sink = sink;
  r.firstId = nextFirstId_;
  // Each new registrant takes a whole block of ids. Detaching does not wind the counter back, so
  // an id kept from a detached sink does not pass to a later one.
  nextFirstId_ += kPWWebIdBlock;
  registrants_.push_back(r);
  if (firstId) *firstId = r.firstId;
  return S_OK;
}
HRESULT CPWWebView::DetachCallSink(IPWWebCallSink* sink) {
  auto it = std::find_if(registrants_.begin(), registrants_.end(), [&](const Registrant& r) { return r.sink.get() == sink; });
  if (it == registrants_.end()) return S_FALSE;
  CKWComPtr<IPWWebCallSink> gone = it->sink;  // released after the list is consistent
  registrants_.erase(it);
  return S_OK;
}
HRESULT CPWWebView::ExposeName(IPWWebCallSink* sink, const char16_t* name, DWORD* dispId) {
  if (!name || !*name) return E_INVALIDARG;
  Registrant* r = Find(sink);
  if (!r) return E_FAIL;
  // One name more would take an id from the next registrant's block.
  if (r->names.size() >= kPWWebIdBlock) return E_OUTOFMEMORY;
  r->names.emplace_back(name);
  // Ids follow the order of exposure: the third name gets firstId + 2.
  if (dispId) *dispId = r->firstId + static_cast<DWORD>(r->names.size() - 1);
  return S_OK;
}

HRESULT CPWWebView::GetIdOfName(const char16_t* name, DWORD* dispId) {
  if (!name || !dispId) return E_POINTER;
  const std::u16string wanted = Lower(name);
  // The registrant that announced a name first answers it.
  for (const Registrant& r : registrants_)
    for (size_t i = 0; i < r.names.size(); ++i)
      if (Lower(r.names[i]) == wanted) {
        *dispId = r.firstId + static_cast<DWORD>(i);
        return S_OK;
      }
  return kPWDispUnknownName;
}
HRESULT CPWWebView::InvokeId(DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) {
  if (count && !args) return E_INVALIDARG;
  for (const Registrant& r : registrants_) {
    // The upper bound is the number of names, not the block size: with two names only firstId and
    // firstId + 1 match, and unused ids of the block stay unknown.
    if (dispId < r.firstId || dispId >= r.firstId + r.names.size()) continue;
    // The sink may detach itself or let go of the view during the call, so both are held here. The
    // registrant r is not touched after the call, as its place in the list may be gone.
    CKWComPtr<IPWWebCallSink> sink = r.sink;
    CKWComPtr<IUnknown> keep = Outer();
    if (result) *result = PWVariant{};
    return sink->OnWebCall(this, dispId, args, count, result);
  }
  return kPWDispUnknownName;
}
HRESULT CPWWebView::CallFromPage(const char16_t* name, const PWVariant* args, DWORD count, PWVariant* result) {
  DWORD id = 0;
  HRESULT hr = GetIdOfName(name, &id);
  if (FAILED(hr)) return hr;
  return InvokeId(id, args, count, result);
}

HRESULT CPWWebView::AddFrameworkSetting(DWORD setting) {
  // The setup methods only record values for GetSetup; settings are appended in call order and
  // repeats are kept.
  setup_.settings.push_back(setting);
  return S_OK;
}
HRESULT CPWWebView::SetWindowKind(const char16_t* kind) {
  setup_.windowKind = kind ? kind : u"";
  return S_OK;
}
HRESULT CPWWebView::SetFrameworkFlags(BOOL first, BOOL second) {
  setup_.flags[0] = first;
  setup_.flags[1] = second;
  return S_OK;
}
HRESULT CPWWebView::SetStyleName(const char16_t* style) {
  setup_.styleName = style ? style : u"";
  return S_OK;
}
HRESULT CPWWebView::GetSetup(PWWebViewSetup* setup) {
  if (!setup) return E_POINTER;
  *setup = setup_;
  return S_OK;
}

namespace Util {
namespace PW {
HRESULT CallScriptForString(IPWWebView* view, const char16_t* function, const PWVariant* args, DWORD count,
                            CKWStringW* answer) {
  if (!view || !answer) return E_POINTER;
  PWVariant result;
  HRESULT hr = view->CallScriptVariant(function, args, count, &result);
  if (FAILED(hr)) return hr;
  // Nothing is converted: a number or an empty reply is a type mismatch, and answer keeps its
  // former value.
  if (result.vt != kPWVtBstr) return kPWDispTypeMismatch;
  *answer = result.bstrVal;
  return S_OK;
}
}  // namespace PW
}  // namespace Util
