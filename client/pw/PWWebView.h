// The web view: its address, the page object that answers its script calls, and the
// registrants whose announced names the page may call, and how it was set up.
#pragma once

#include <string>
#include <vector>

#include "client/pw/PWElementImpl.h"

// The fields below are the view's own and are separate from those with which the CPWElement
// methods of the same names work, so a change to one set of methods does not reach the other.
class CPWWebView : public CPWElement, public IPWWebView, public IPWWebViewSetup {
 public:
  explicit CPWWebView(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT Navigate(const char16_t* url) override;
  HRESULT GetUrl(CKWStringW* url) override;
  HRESULT GetOrigin(CKWStringW* origin) override;
  HRESULT CallScript(const char16_t* function, IKWData* args, IKWData** result) override;
  HRESULT SetExternal(IPWWebExternal* external) override;
  HRESULT SetPage(IPWWebPage* page) override;
  HRESULT CallExternal(const char16_t* function, IKWData* args, IKWData** result) override;
  HRESULT CallScriptVariant(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) override;
  HRESULT CallScriptNoReply(const char16_t* function, const PWVariant* args, DWORD count) override;
  HRESULT AttachCallSink(IPWWebCallSink* sink, DWORD* firstId) override;
  HRESULT DetachCallSink(IPWWebCallSink* sink) override;
  HRESULT ExposeName(IPWWebCallSink* sink, const char16_t* name, DWORD* dispId) override;
  HRESULT GetIdOfName(const char16_t* name, DWORD* dispId) override;
  HRESULT InvokeId(DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) override;
  HRESULT CallFromPage(const char16_t* name, const PWVariant* args, DWORD count, PWVariant* result) override;
  // ---- IPWWebViewSetup ----
  HRESULT AddFrameworkSetting(DWORD setting) override;
  HRESULT SetWindowKind(const char16_t* kind) override;
  HRESULT SetFrameworkFlags(BOOL first, BOOL second) override;
  HRESULT SetStyleName(const char16_t* style) override;
  HRESULT GetSetup(PWWebViewSetup* setup) override;

 protected:
  // Takes only the key "url" and stores its value without navigating, so the page is not called
  // and no event is raised.
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void OnFinalDestroy() override;
  // F5 reloads the page: the address is navigated to again.
  void DefaultAction(PWEventArgs* args) override;

 private:
  struct Registrant {
    CKWComPtr<IPWWebCallSink> sink;
    // The id of names[i] is firstId + i. Names may therefore only be appended; removing or
    // reordering one would change the meaning of ids already handed out.
    DWORD firstId = 0;
    std::vector<std::u16string> names;
  };
  Registrant* Find(IPWWebCallSink* sink);
  // Shared by the two typed script calls; result is null for the one without a reply.
  HRESULT CallPage(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result);

  std::u16string url_;
  CKWComPtr<IPWWebPage> page_;
  CKWComPtr<IPWWebExternal> external_;
  // Kept in order of attachment, which decides who answers when two sinks expose the same name:
  // the earlier one.
  std::vector<Registrant> registrants_;
  // The first id for the next new sink; it moves on by kPWWebIdBlock with each one attached.
  DWORD nextFirstId_ = kPWWebFirstId;
  PWWebViewSetup setup_;
};
