// The out-parameter answer of the framework's getters: E_POINTER for a null pointer, else the
// value and S_OK.
#pragma once

#include <string>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

template <class T, class V>
HRESULT PWGive(T* out, const V& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}
inline HRESULT PWGive(CKWStringW* out, const std::u16string& value) {
  if (!out) return E_POINTER;
  *out = CKWStringW(value);
  return S_OK;
}
