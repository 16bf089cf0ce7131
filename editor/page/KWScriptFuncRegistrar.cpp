/*
 * Lets page script call C++ handlers by name. The first name registered for a view attaches the
 * shared sink to it; a later page call comes in through that sink and is mapped from its dispatch
 * id to a position in the view's handler list. The sink is a counted object of its own with a bare
 * pointer back to the registrar, which the destructor clears.
 */
#include "editor/page/KWScriptFuncRegistrar.h"

#include <utility>

#include "client/com/KWUnknown.h"

class CKWScriptFuncRegistrar::Sink : public IPWWebCallSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWWebCallSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnWebCall(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) override {
    // Null once the registrar is gone, while a view may still hold the sink.
    if (!owner) return E_FAIL;
    // Handlers are promised a non-null answer, so a call without a result slot gets a throwaway
    // one.
    PWVariant local;
    return owner->Invoke(view, dispId, args, count, result ? result : &local);
  }
  CKWScriptFuncRegistrar* owner = nullptr;
};

CKWScriptFuncRegistrar::CKWScriptFuncRegistrar() {
  CKWObject<Sink>* raw = nullptr;
  CKWObject<Sink>::Create(&raw);
  sink_.Attach(raw);
  if (sink_) sink_->owner = this;
}

CKWScriptFuncRegistrar::~CKWScriptFuncRegistrar() {
  Clear();
  if (sink_) sink_->owner = nullptr;
}

const CKWScriptFuncRegistrar::Entries* CKWScriptFuncRegistrar::Find(IPWWebView* view) const {
  for (const Entries& e : views_)
    if (e.view.get() == view) return &e;
  return nullptr;
}

HRESULT CKWScriptFuncRegistrar::RegisterFunc(IPWWebView* view, const char16_t* name, Handler handler) {
  if (!view || !name || !*name || !handler || !sink_) return E_FAIL;
  Entries* entries = const_cast<Entries*>(Find(view));
  // If exposing the name fails later on, this entry stays without functions and the next
  // registration for the view reuses it.
  if (!entries) {
    DWORD firstId = 0;
    if (FAILED(view->AttachCallSink(sink_.get(), &firstId))) return E_FAIL;
    Entries fresh;
    fresh.view = view;
    fresh.firstId = firstId;
    views_.push_back(std::move(fresh));
    entries = &views_.back();
  }
  DWORD id = 0;
  if (FAILED(view->ExposeName(sink_.get(), name, &id))) return E_FAIL;
  // The position stands for the id: with firstId 100, the third name is found under 102. So the
  // order of this list must not change.
  entries->funcs.emplace_back(name, std::move(handler));
  return S_OK;
}

HRESULT CKWScriptFuncRegistrar::GetNameOfId(IPWWebView* view, DWORD dispId, std::u16string* name) const {
  const Entries* entries = Find(view);
  if (!entries || !name || dispId < entries->firstId || dispId - entries->firstId >= entries->funcs.size())
    return E_FAIL;
  *name = entries->funcs[dispId - entries->firstId].first;
  return S_OK;
}

HRESULT CKWScriptFuncRegistrar::Invoke(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count,
                                       PWVariant* answer) {
  const Entries* entries = Find(view);
  // The lower bound is tested first because the unsigned subtraction would wrap for an id below
  // firstId.
  if (!entries || dispId < entries->firstId || dispId - entries->firstId >= entries->funcs.size()) return E_FAIL;
  // A copy: the handler may register or clear while it runs.
  Handler handler = entries->funcs[dispId - entries->firstId].second;
  // Holds the view through the call, as the handler may release the other references to it.
  CKWComPtr<IPWWebView> keep(view);
  return handler(view, args, count, answer);
}

void CKWScriptFuncRegistrar::Clear() {
  // Moved out first, so a page call that arrives while a view is being detached finds no entry and
  // fails.
  std::vector<Entries> views = std::move(views_);
  views_.clear();
  for (Entries& e : views)
    if (e.view && sink_) e.view->DetachCallSink(sink_.get());
}
