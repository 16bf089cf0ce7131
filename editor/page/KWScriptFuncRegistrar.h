// The registrar through which a control offers named functions to the page of a web view: it
// joins each view as one call sink, announces the names, and calls the owner's handler of the
// name a page call carries (names are matched by the view without regard to case).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/pw/IPWWebView.h"

class CKWScriptFuncRegistrar {
 public:
  // The calling view, the arguments in call order and the answer (never null).
  using Handler = std::function<HRESULT(IPWWebView* view, const PWVariant* args, DWORD count, PWVariant* answer)>;

  CKWScriptFuncRegistrar();
  ~CKWScriptFuncRegistrar();
  CKWScriptFuncRegistrar(const CKWScriptFuncRegistrar&) = delete;
  CKWScriptFuncRegistrar& operator=(const CKWScriptFuncRegistrar&) = delete;

  // E_FAIL for an empty name, a missing handler or a view that refuses the sink.
  HRESULT RegisterFunc(IPWWebView* view, const char16_t* name, Handler handler);
  // The name of a dispatch id of a view; E_FAIL out of range or for a view not registered.
  HRESULT GetNameOfId(IPWWebView* view, DWORD dispId, std::u16string* name) const;
  // Leaves every view.
  void Clear();

 private:
  class Sink;
  struct Entries {
    CKWComPtr<IPWWebView> view;
    DWORD firstId = 0;
    std::vector<std::pair<std::u16string, Handler>> funcs;
  };
  HRESULT Invoke(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count, PWVariant* answer);
  const Entries* Find(IPWWebView* view) const;

  CKWComPtr<Sink> sink_;
  std::vector<Entries> views_;
};
