// The size a row or item reports to the list: its own, with the parent's width when asked and
// the parent reports one.
#pragma once

#include "client/pw/IPWElement.h"

inline HRESULT RowSizeInParent(IPWFrame* self, bool parentWidth, PWSize* size) {
  if (!self || !size) return E_FAIL;
  HRESULT hr = self->GetSize(size);
  if (FAILED(hr)) return hr;
  if (!parentWidth) return S_OK;
  CKWComPtr<IPWFrame> parent;
  PWSize p{};
  if (SUCCEEDED(self->GetParent(&parent)) && parent && SUCCEEDED(parent->GetSize(&p)) && p.cx != -1)
    size->cx = p.cx;
  return S_OK;
}
