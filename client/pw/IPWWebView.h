// The web view's interfaces: the page it shows, the page's variant script bridge, the
// registrants whose names the page calls, and the view itself.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/PWVariant.h"

// The page shown by a web view, scripted by tests: it answers the script functions the module
// calls.
struct IPWWebPage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002F");
  virtual HRESULT OnNavigate(const char16_t* url) = 0;
  virtual HRESULT OnScriptCall(const char16_t* function, IKWData* args, IKWData** result) = 0;

 protected:
  ~IPWWebPage() = default;
};

// The module's side of a page: the functions the page calls back.
struct IPWWebExternal : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50030");
  virtual HRESULT OnPageCall(const char16_t* function, IKWData* args, IKWData** result) = 0;

 protected:
  ~IPWWebExternal() = default;
};

// The page's script functions in variant form: arguments in call order; `result` null for a
// call that wants no reply. A page object that answers them offers this beside IPWWebPage.
struct IPWScriptPage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50037");
  virtual HRESULT OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) = 0;

 protected:
  ~IPWScriptPage() = default;
};

struct IPWWebView;

// A page object that calls the module as its script would needs the view that shows it: the view
// tells it on SetPage (null when the page is replaced); the view is not held.
struct IPWWebPageSite : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50039");
  virtual HRESULT SetView(IPWWebView* view) = 0;

 protected:
  ~IPWWebPageSite() = default;
};

// A party that offers functions to the page of a web view (a script-function registrar). Each
// registrant attached to a view owns a block of dispatch ids from its first id on.
struct IPWWebCallSink : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50038");
  // A call of the page: the view it came from, the dispatch id of the name, the arguments in
  // call order, and the answer (null: the page wants none).
  virtual HRESULT OnWebCall(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count,
                            PWVariant* result) = 0;

 protected:
  ~IPWWebCallSink() = default;
};
// How many dispatch ids each registrant of a view owns, and the first of the first block.
inline constexpr DWORD kPWWebIdBlock = 1000;
inline constexpr DWORD kPWWebFirstId = 1000;
// A name the page calls that no registrant announced.
inline constexpr HRESULT kPWDispUnknownName = KW_HR(0x80020006u);
// A page's answer of another kind than the caller reads.
inline constexpr HRESULT kPWDispTypeMismatch = KW_HR(0x80020005u);

struct IPWWebView : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50031");
  virtual HRESULT Navigate(const char16_t* url) = 0;
  virtual HRESULT GetUrl(CKWStringW* url) = 0;
  // scheme://host[:port] of the page's address.
  virtual HRESULT GetOrigin(CKWStringW* origin) = 0;
  // E_FAIL without a page.
  virtual HRESULT CallScript(const char16_t* function, IKWData* args, IKWData** result) = 0;
  virtual HRESULT SetExternal(IPWWebExternal* external) = 0;
  virtual HRESULT SetPage(IPWWebPage* page) = 0;
  // What the page does to call the module; E_FAIL without an external.
  virtual HRESULT CallExternal(const char16_t* function, IKWData* args, IKWData** result) = 0;
  // ---- the script bridge in variant form ----
  // A page function with its answer, and one without (E_FAIL without a page that answers the
  // variant form).
  virtual HRESULT CallScriptVariant(const char16_t* function, const PWVariant* args, DWORD count,
                                    PWVariant* result) = 0;
  virtual HRESULT CallScriptNoReply(const char16_t* function, const PWVariant* args, DWORD count) = 0;
  // A registrant joins the view (its first dispatch id is handed out; S_FALSE when it had
  // joined already) and announces its names; the id of a name is its first id plus the order in
  // which it was announced.
  virtual HRESULT AttachCallSink(IPWWebCallSink* sink, DWORD* firstId) = 0;
  virtual HRESULT DetachCallSink(IPWWebCallSink* sink) = 0;
  virtual HRESULT ExposeName(IPWWebCallSink* sink, const char16_t* name, DWORD* dispId) = 0;
  // The page's side: a name to its id (case ignored; kPWDispUnknownName when none has it), an
  // id invoked (kPWDispUnknownName for an id no registrant owns), and both in one.
  virtual HRESULT GetIdOfName(const char16_t* name, DWORD* dispId) = 0;
  virtual HRESULT InvokeId(DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) = 0;
  virtual HRESULT CallFromPage(const char16_t* name, const PWVariant* args, DWORD count, PWVariant* result) = 0;

 protected:
  ~IPWWebView() = default;
};

// How a web view was set up before it was built: the framework settings in the order given, the
// kind of its native window, its two framework flags and its style. Headless, they change
// nothing of its behaviour; the view keeps them for its owner to read back.
struct PWWebViewSetup {
  std::vector<DWORD> settings;
  std::u16string windowKind;
  BOOL flags[2] = {FALSE, FALSE};
  std::u16string styleName;
};

struct IPWWebViewSetup : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5B51A");
  virtual HRESULT AddFrameworkSetting(DWORD setting) = 0;
  virtual HRESULT SetWindowKind(const char16_t* kind) = 0;
  virtual HRESULT SetFrameworkFlags(BOOL first, BOOL second) = 0;
  virtual HRESULT SetStyleName(const char16_t* style) = 0;
  virtual HRESULT GetSetup(PWWebViewSetup* setup) = 0;

 protected:
  ~IPWWebViewSetup() = default;
};
