/*
 * Reads one skin attribute as text and, in the second overload, turns that text into a framework
 * draw object; a missing or empty key fails before any object is requested.
 */
#include "items/base/KWDrawAttribute.h"

HRESULT GetDrawAttribute(IKWData* attributes, const char* key, CKWStringW* background) {
  if (!attributes || !key || !background || !attributes->HasField(key)) return E_FAIL;
  CKWStringW value = attributes->GetString(key);
  if (value.str().empty()) return E_FAIL;
  *background = value;
  return S_OK;
}

HRESULT GetDrawAttribute(IKWData* attributes, const char* key, IPWDrawObject** object) {
  if (!object) return E_FAIL;
  CKWStringW drawing;
  HRESULT hr = GetDrawAttribute(attributes, key, &drawing);
  if (FAILED(hr)) return hr;
  return Util::PW::CreateDrawObject(drawing.c_str(), object);
}
