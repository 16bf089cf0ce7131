/*
 * Wraps an inner CKWOleDataSource, made once in the constructor, and passes each data-object call
 * straight to it with its result unchanged. It keeps no formats or media itself, so the rules on
 * copying and ownership are those of the inner store.
 */
#include "window/dragdrop/CollectDropDataObj.h"

#include "window/dragdrop/KWOleDataSource.h"

// The creation result is not looked at: a failure leaves source_ null and shows up at the first
// call, which for PrepareCollectDrag is SetData.
CCollectDropDataObj::CCollectDropDataObj() { CKWOleDataSource::CreateInstance(&source_); }

HRESULT CCollectDropDataObj::CreateInstance(IKWDataObject** out) { return KWCreateObject<CCollectDropDataObj>(out); }

HRESULT CCollectDropDataObj::GetData(const KWFormatEtc* format, KWStgMedium* medium) {
  return source_ ? source_->GetData(format, medium) : E_FAIL;
}
HRESULT CCollectDropDataObj::GetDataHere(const KWFormatEtc* format, KWStgMedium* medium) {
  return source_ ? source_->GetDataHere(format, medium) : E_FAIL;
}
HRESULT CCollectDropDataObj::QueryGetData(const KWFormatEtc* format) {
  return source_ ? source_->QueryGetData(format) : E_FAIL;
}
HRESULT CCollectDropDataObj::GetCanonicalFormatEtc(const KWFormatEtc* in, KWFormatEtc* out) {
  return source_ ? source_->GetCanonicalFormatEtc(in, out) : E_FAIL;
}
// With release TRUE the medium becomes the store's on success; after E_FAIL it is still the
// caller's to free.
HRESULT CCollectDropDataObj::SetData(const KWFormatEtc* format, KWStgMedium* medium, BOOL release) {
  return source_ ? source_->SetData(format, medium, release) : E_FAIL;
}
HRESULT CCollectDropDataObj::EnumFormatEtc(DWORD direction, IKWEnumFormatEtc** out) {
  return source_ ? source_->EnumFormatEtc(direction, out) : E_FAIL;
}
HRESULT CCollectDropDataObj::DAdvise(const KWFormatEtc* format, DWORD flags, IUnknown* sink, DWORD* connection) {
  return source_ ? source_->DAdvise(format, flags, sink, connection) : E_FAIL;
}
HRESULT CCollectDropDataObj::DUnadvise(DWORD connection) { return source_ ? source_->DUnadvise(connection) : E_FAIL; }
HRESULT CCollectDropDataObj::EnumDAdvise(IUnknown** out) { return source_ ? source_->EnumDAdvise(out) : E_FAIL; }
