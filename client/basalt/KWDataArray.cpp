// The data array: values of any kind in order.
#include "client/basalt/KWDataImpl.h"

namespace KWDataImpl {

HRESULT CKWDataArray::New(CKWDataArray** out) {
  CKWObject<CKWDataArray>* p = nullptr;
  HRESULT hr = CKWObject<CKWDataArray>::Create(&p);
  if (FAILED(hr)) return hr;
  *out = p;
  return S_OK;
}

// Add, SetAt and InsertAt pass through here before they touch items_, so a refused value leaves
// the array as it was. For example, adding an array to itself passes Normalize, since the
// reference is not null, but WouldCycle then finds the array and the answer is E_INVALIDARG.
HRESULT CKWDataArray::Prepare(const KWValue& v, KWValue* out) const {
  if (!Normalize(v, out)) return E_INVALIDARG;
  if (WouldCycle(*out, static_cast<const CKWDataArray*>(this))) return E_INVALIDARG;
  return S_OK;
}

bool CKWDataArray::GetValue(size_t index, KWValue* out) {
  const KWValue* v = At(index);
  if (!v) return false;
  // A null out makes this a plain test of the index. The copy shares any tree, array or buffer
  // with the element rather than duplicating it.
  if (out) *out = *v;
  return true;
}

KWDataKind CKWDataArray::GetKind(size_t index) {
  const KWValue* v = At(index);
  return v ? v->kind : KWDataKind::None;
}

HRESULT CKWDataArray::Add(const KWValue& v) {
  KWValue n;
  HRESULT hr = Prepare(v, &n);
  if (FAILED(hr)) return hr;
  items_.push_back(std::move(n));
  return S_OK;
}

HRESULT CKWDataArray::SetAt(size_t index, const KWValue& v) {
  if (index >= items_.size()) return E_INVALIDARG;
  KWValue n;
  HRESULT hr = Prepare(v, &n);
  if (FAILED(hr)) return hr;
  // After the swap n holds the old value, so its references are released on return, when the slot
  // already has the new one.
  std::swap(items_[index], n);
  return S_OK;
}

HRESULT CKWDataArray::InsertAt(size_t index, const KWValue& v) {
  // An index equal to the count is allowed and appends: with 3 items, 3 is accepted and 4 refused.
  if (index > items_.size()) return E_INVALIDARG;
  KWValue n;
  HRESULT hr = Prepare(v, &n);
  if (FAILED(hr)) return hr;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(n));
  return S_OK;
}

HRESULT CKWDataArray::RemoveAt(size_t index) {
  if (index >= items_.size()) return E_INVALIDARG;
  // Moved out first so that the references it holds are released only after erase has closed the
  // gap.
  KWValue old = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return S_OK;
}

DWORD CKWDataArray::GetDWord(size_t index, DWORD def) {
  const KWValue* v = At(index);
  // Keeps the low 32 bits of any integer kind: a Time64 of 0x100000005 reads as 5, and an Int of
  // -1 as 0xFFFFFFFF.
  return v && v->IsInteger() ? static_cast<DWORD>(v->u) : def;
}

uint64_t CKWDataArray::GetTime64(size_t index, uint64_t def) {
  const KWValue* v = At(index);
  // Returns all 64 stored bits, so an Int of -1, held sign-extended, reads as 0xFFFFFFFFFFFFFFFF.
  return v && v->IsInteger() ? v->u : def;
}

CKWStringW CKWDataArray::GetString(size_t index, const char16_t* def) {
  const KWValue* v = At(index);
  // Numbers are not turned into text; an element of another kind gives the default.
  return v && v->kind == KWDataKind::String ? v->s : CKWStringW(def);
}

HRESULT CKWDataArray::GetData(size_t index, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = At(index);
  // Hands out the stored tree itself, so writes through it change this element.
  return v && v->kind == KWDataKind::Data ? v->data.CopyTo(out) : E_FAIL;
}

HRESULT CKWDataArray::GetArray(size_t index, IKWArray** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = At(index);
  return v && v->kind == KWDataKind::Array ? v->arr.CopyTo(out) : E_FAIL;
}

HRESULT CKWDataArray::GetBuffer(size_t index, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = At(index);
  return v && v->kind == KWDataKind::Buffer ? v->buf.CopyTo(out) : E_FAIL;
}

HRESULT CKWDataArray::GetInterface(size_t index, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = At(index);
  return v && v->kind == KWDataKind::Interface ? v->unk->QueryInterface(riid, out) : E_FAIL;
}

HRESULT CKWDataArray::AddDWord(DWORD v) { return Add(KWValue::FromDWord(v)); }
HRESULT CKWDataArray::AddTime64(uint64_t v) { return Add(KWValue::FromTime64(v)); }
HRESULT CKWDataArray::AddString(const char16_t* v) { return Add(KWValue::FromString(CKWStringW(v))); }
// A null tree needs no test here, because Normalize refuses it inside Add.
HRESULT CKWDataArray::AddData(IKWData* v) { return Add(KWValue::FromData(v)); }
HRESULT CKWDataArray::AddInterface(IUnknown* v) { return Add(KWValue::FromInterface(v)); }

HRESULT CKWDataArray::AddNewData(IKWData** out) {
  if (!out) return E_POINTER;
  CKWComPtr<IKWData> fresh;
  HRESULT hr = Util::Data::CreateKWData(&fresh);
  if (FAILED(hr)) return hr;
  // Skips Prepare: a tree just created is not null and, being empty, cannot contain this array.
  // The array and the caller each end up with a reference of their own.
  items_.push_back(KWValue::FromData(fresh));
  *out = fresh.Detach();
  return S_OK;
}

HRESULT CKWDataArray::Clone(IKWArray** out) {
  if (!out) return E_POINTER;
  CKWDataArray* raw = nullptr;
  HRESULT hr = New(&raw);
  if (FAILED(hr)) return hr;
  CKWComPtr<CKWDataArray> copy;
  // Takes over the reference that New handed out, so an early return in the loop frees the partly
  // filled copy.
  copy.Attach(raw);
  copy->items_.reserve(items_.size());
  for (const KWValue& item : items_) {
    KWValue v;
    hr = DeepCopy(item, &v);
    if (FAILED(hr)) return hr;
    copy->items_.push_back(std::move(v));
  }
  *out = copy.Detach();
  return S_OK;
}

}  // namespace KWDataImpl
