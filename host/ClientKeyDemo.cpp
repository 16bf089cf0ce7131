/*
 * Puts one https origin into the module's configuration, then lets two pages that differ only in
 * their scheme ask for the client key. Both steps derive the host and port from the same server
 * base through AuthorityOf, so the https page matches the configured origin and the http page does
 * not. The configuration has to be written before the pages ask. The answers are printed as given
 * or refused and do not change the return value.
 */
#include "host/ClientKeyDemo.h"

#include <cstdio>

#include "client/pw/IPWWebView.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "client/services/IKWConfigService.h"
#include "host/ListPull.h"
#include "public/IKWEditorViews.h"

namespace {

// "host:port" of an address, without its scheme and path.
std::string AuthorityOf(const std::string& address) {
  const size_t scheme = address.find("://");
  std::string authority = address.substr(scheme == std::string::npos ? 0 : scheme + 3);
  return authority.substr(0, authority.find('/'));
}

// Whether a page at this address is given the signature by the module's page logic.
bool PageGetsKey(IPWWebView* page, const std::string& url) {
  // The page has to be at its address before it calls, since the answer is judged for the address
  // it shows. A key counts as given only when the call succeeds and returns a string that is not
  // empty; the string itself goes no further.
  page->Navigate(CKWStringW::FromUtf8(url).c_str());
  PWVariant answer;
  return SUCCEEDED(page->CallFromPage(u"VelaGetClientKey", nullptr, 0, &answer)) && answer.vt == kPWVtBstr &&
         !answer.bstrVal.IsEmpty();
}

}  // namespace

bool SetClientKeyOrigin(IKWCore* core, const std::string& serverBase) {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWArray> origins;
  if (FAILED(core->GetService(SID_KWConfigService, KW_IID(IKWConfigService), reinterpret_cast<void**>(&config))) ||
      !config || FAILED(config->OpenSection(u"TrovaryConfig", &section)) || !section ||
      FAILED(section->GetOrCreateArray("arrClientKeyOrigins", &origins)) || !origins)
    return false;
  const std::string origin = "https://" + AuthorityOf(serverBase);
  // Clearing first keeps earlier entries from staying allowed and a repeated call from adding
  // duplicates.
  origins->Clear();
  origins->AddString(CKWStringW::FromUtf8(origin).c_str());
  printf("collection-service address allowed the client key: %s\n", origin.c_str());
  return true;
}

bool AskClientKeyAsPages(IKWCore* core, const std::string& serverBase) {
  const std::string authority = AuthorityOf(serverBase);
  const std::string pages[] = {"http://" + authority + "/trovary/page", "https://" + authority + "/trovary/page"};
  // Tells whether the view could be set up at all; a refused key still leaves it true.
  bool made = false;
  RunOnUiThread(
      [&](Relay::ThreadMessageLoop&) {
        CKWComPtr<IPWWindow> window;
        CKWComPtr<IKWCollectionWebView> view;
        CKWComPtr<IKWCollectionWebkitLogic> logic;
        CKWComPtr<IPWElement> web;
        if (FAILED(Util::PW::CreateObject(KW_IID(IPWWindow), &window)) || !window ||
            FAILED(Util::PW::CreateObject(KW_IID(IKWCollectionWebView), &view)) || !view ||
            FAILED(core->CreateObject(KW_IID(IKWCollectionWebkitLogic), KW_IID(IKWCollectionWebkitLogic),
                                      reinterpret_cast<void**>(&logic))) ||
            !logic)
          return;
        window.As<IPWFrame>()->AddChild(view.As<IPWFrame>());
        DWORD hwnd = 0;
        // The order matters: OnCreate comes before the view is asked for its web element and
        // window handle, and the logic needs both to attach. Pages ask only after the attachment,
        // because the logic is what answers them.
        if (SUCCEEDED(view->OnCreate(nullptr, nullptr)) && SUCCEEDED(view->GetWebWindow(&web)) && web &&
            SUCCEEDED(view->GetHWND(&hwnd)) && SUCCEEDED(logic->AttachWindow(hwnd, web))) {
          if (CKWComPtr<IPWWebView> page = web.As<IPWWebView>()) {
            made = true;
            for (const std::string& url : pages)
              printf("page %s asks for the client key: %s\n", url.c_str(), PageGetsKey(page, url) ? "given" : "refused");
          }
        }
        // Reached whether or not the view came up, so the window made above is destroyed in both
        // cases.
        window.As<IPWFrame>()->Destroy();
      },
      [] { return true; });
  if (!made) printf("web page view: could not be made\n");
  return made;
}
