/*
 * Implements the script object through which pages get the port of the local HTTP server. The
 * object can be reached by name or as an extension, and both ways hand out the same
 * IPWScriptObject pointer with a reference for the caller. Execute then does the work through the
 * collection manager.
 */
#include "hostui/script/KWTrovaryObject.h"

#include <algorithm>
#include <string>

#include "core/base/KWCoreServices.h"
#include "public/ITrovaryMgr.h"

namespace {

// Folds only A to Z, so "TROVARY" matches "Trovary" while other letters must be identical; null
// compares as an empty string.
bool EqualNoCase(const char16_t* a, const char16_t* b) {
  const std::u16string x = a ? a : u"";
  const std::u16string y = b ? b : u"";
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [&](char16_t l, char16_t r) { return lower(l) == lower(r); });
}

}  // namespace

HRESULT CKWTrovaryObject::GetNamedObject(const char16_t* name, DWORD, IUnknown** out) {
  if (!out) return E_POINTER;
  // An unknown name also gets S_OK with the output untouched, so callers have to check the
  // pointer.
  if (!EqualNoCase(name, kTrovaryObjectName)) return S_OK;
  IPWScriptObject* script = this;
  script->AddRef();
  *out = script;
  return S_OK;
}

HRESULT CKWTrovaryObject::GetName(PWVariant* out) {
  if (!out) return E_FAIL;
  *out = PWVariant::String(kTrovaryObjectName);
  return S_OK;
}

HRESULT CKWTrovaryObject::Execute(DWORD methodId, const PWVariant*, const PWVariant*, const PWVariant*,
                                  const PWVariant*, PWVariant* out) {
  if (!out) return E_POINTER;
  if (methodId != kTrovaryMethodGetPort) return S_OK;
  DWORD port = 0;
  CKWComPtr<ITrovaryMgr> mgr;
  // A missing manager or a failed start gives port 0, still with S_OK.
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->StartHttpServer(&port))) port = 0;
  *out = PWVariant::Int(static_cast<int32_t>(port));
  return S_OK;
}

HRESULT CKWTrovaryObject::GetExtension(REFIID riid, DWORD, DWORD, void** out) {
  if (!out) return E_POINTER;
  if (riid != KW_IID(IPWScriptObject)) return E_FAIL;
  IPWScriptObject* script = this;
  script->AddRef();
  *out = script;
  return S_OK;
}
