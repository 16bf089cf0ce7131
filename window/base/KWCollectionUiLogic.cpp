/*
 * Keeps a context object and a query value with its text for later readers; the getters answer
 * E_FAIL for a null output pointer or an unset context.
 */
#include "window/base/KWCollectionUiLogic.h"

HRESULT CKWCollectionUiLogic::SetContext(IUnknown* context) {
  // Null is refused, so a context can be replaced but not cleared here.
  if (!context) return E_FAIL;
  if (context_.get() == context) return S_OK;
  context_ = context;
  return S_OK;
}

HRESULT CKWCollectionUiLogic::GetContext(IUnknown** context) {
  if (!context || !context_) return E_FAIL;
  return context_.CopyTo(context);
}

HRESULT CKWCollectItemQueryUiLogic::SetQuery(DWORD value, const char16_t* text) {
  value_ = value;
  text_ = text ? text : u"";
  return S_OK;
}

HRESULT CKWCollectItemQueryUiLogic::GetQueryValue(DWORD* value) {
  if (!value) return E_FAIL;
  *value = value_;
  return S_OK;
}

HRESULT CKWCollectItemQueryUiLogic::GetQueryText(CKWStringW* text) {
  if (!text) return E_FAIL;
  *text = text_;
  return S_OK;
}
