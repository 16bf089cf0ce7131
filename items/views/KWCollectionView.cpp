/*
 * Holds one counted logic reference and a keep-alive value for a view, from SetLogic until
 * FinalDestroy drops the reference.
 */
#include "items/views/KWCollectionView.h"

#include "core/base/KWCoreLog.h"

HRESULT CKWCollectionView::SetLogic(IUnknown* logic) {
  // Null is refused, so a logic can be replaced through here but not cleared.
  if (!logic) return E_FAIL;
  if (logic == logic_.get()) return S_OK;
  logic_ = logic;
  return S_OK;
}

// The temporary pointer takes its own reference and Detach passes it on, so the caller must
// release the result. Without a logic the result is null, still with S_OK.
HRESULT CKWCollectionView::GetLogic(IUnknown** logic) {
  if (!logic) return E_FAIL;
  *logic = logic_ ? CKWComPtr<IUnknown>(logic_).Detach() : nullptr;
  return S_OK;
}

HRESULT CKWCollectionView::SetKeepAlive(DWORD keepAlive) {
  keepAlive_ = keepAlive;
  return S_OK;
}

HRESULT CKWCollectionView::IsKeepAlive(DWORD* keepAlive) {
  if (!keepAlive) return E_FAIL;
  *keepAlive = keepAlive_;
  return S_OK;
}

HRESULT CKWCollectionView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWControlBase::OnCreate(attributes, data);
  return S_OK;
}

HRESULT CKWCollectionView::SetAttributes(IKWData* attributes) {
  if (!attributes) return S_FALSE;
  ForwardSlot14(attributes);
  return S_OK;
}

HRESULT CKWCollectionView::FinalDestroy() {
  logic_.Release();
  TROVARY_LOG(kLogDetail, u"CKWCollectionView::FinalDestroy()");
  return CKWControlBase::FinalDestroy();
}
