// Values, the factories of trees and arrays, and the Util::Data helpers.
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "client/basalt/KWDataImpl.h"
#include "client/basalt/KWDataReserve.h"

KWValue KWValue::FromDWord(DWORD v) {
  KWValue r;
  r.kind = KWDataKind::DWord;
  r.u = v;
  return r;
}

KWValue KWValue::FromInt(int32_t v) {
  KWValue r;
  r.kind = KWDataKind::Int;
  // Widened with its sign, so -1 is held as 0xFFFFFFFFFFFFFFFF; its low 32 bits still read as
  // 0xFFFFFFFF, which EqualDWord uses.
  r.u = static_cast<uint64_t>(static_cast<int64_t>(v));
  return r;
}

KWValue KWValue::FromTime64(uint64_t v) {
  KWValue r;
  r.kind = KWDataKind::Time64;
  r.u = v;
  return r;
}

KWValue KWValue::FromUin64(uint64_t v) {
  KWValue r;
  r.kind = KWDataKind::Uin64;
  r.u = v;
  return r;
}

KWValue KWValue::FromDouble(double v) {
  KWValue r;
  r.kind = KWDataKind::Double;
  r.d = v;
  return r;
}

KWValue KWValue::FromBool(bool v) {
  KWValue r;
  r.kind = KWDataKind::Bool;
  r.u = v ? 1 : 0;
  return r;
}

KWValue KWValue::FromByte(BYTE v) {
  KWValue r;
  r.kind = KWDataKind::Byte;
  r.u = v;
  return r;
}

KWValue KWValue::FromString(const CKWStringW& v) {
  KWValue r;
  r.kind = KWDataKind::String;
  r.s = v;
  return r;
}

KWValue KWValue::FromBuffer(IKWBuffer* v) {
  KWValue r;
  r.kind = KWDataKind::Buffer;
  r.buf = v;
  return r;
}

KWValue KWValue::FromGuid(REFGUID v) {
  KWValue r;
  r.kind = KWDataKind::Guid;
  r.g = v;
  return r;
}

KWValue KWValue::FromInterface(IUnknown* v) {
  KWValue r;
  r.kind = KWDataKind::Interface;
  r.unk = v;
  return r;
}

KWValue KWValue::FromData(IKWData* v) {
  KWValue r;
  r.kind = KWDataKind::Data;
  r.data = v;
  return r;
}

KWValue KWValue::FromArray(IKWArray* v) {
  KWValue r;
  r.kind = KWDataKind::Array;
  r.arr = v;
  return r;
}

bool KWValue::IsInteger() const {
  switch (kind) {
    case KWDataKind::DWord:
    case KWDataKind::Int:
    case KWDataKind::Time64:
    case KWDataKind::Uin64:
    case KWDataKind::Bool:
    case KWDataKind::Byte:
      return true;
    default:
      return false;
  }
}

namespace KWDataImpl {

// Rebuilds the value from its kind's own member alone, so nothing left in the other members of in
// is carried along. False for None, an unknown kind or a null object pointer. *out is written only
// on success.
bool Normalize(const KWValue& in, KWValue* out) {
  KWValue r;
  r.kind = in.kind;
  switch (in.kind) {
    case KWDataKind::DWord: r.u = static_cast<uint32_t>(in.u); break;
    case KWDataKind::Int:
      // Cut to 32 bits, then sign-extended into the form FromInt gives: a u of 0x00000000FFFFFFFF
      // becomes 0xFFFFFFFFFFFFFFFF. EqualValues compares the full u, so two spellings of -1 would
      // otherwise differ.
      r.u = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(in.u)));
      break;
    case KWDataKind::Time64:
    case KWDataKind::Uin64: r.u = in.u; break;
    case KWDataKind::Bool: r.u = in.u ? 1 : 0; break;
    case KWDataKind::Byte: r.u = static_cast<uint8_t>(in.u); break;
    case KWDataKind::Double: r.d = in.d; break;
    case KWDataKind::String: r.s = in.s; break;
    case KWDataKind::Guid: r.g = in.g; break;
    case KWDataKind::Buffer:
      if (!in.buf) return false;
      r.buf = in.buf;
      break;
    case KWDataKind::Interface:
      if (!in.unk) return false;
      r.unk = in.unk;
      break;
    case KWDataKind::Data:
      if (!in.data) return false;
      r.data = in.data;
      break;
    case KWDataKind::Array:
      if (!in.arr) return false;
      r.arr = in.arr;
      break;
    default:
      return false;
  }
  *out = std::move(r);
  return true;
}

// Starts from a plain copy, then has a buffer, tree or array replaced by its Clone. An Interface
// value keeps pointing at the same object, and a null container is copied as null with S_OK. A
// failed Clone leaves *out as it was.
HRESULT DeepCopy(const KWValue& in, KWValue* out) {
  KWValue r = in;
  HRESULT hr = S_OK;
  switch (in.kind) {
    case KWDataKind::Buffer: hr = in.buf ? in.buf->Clone(&r.buf) : S_OK; break;
    case KWDataKind::Data: hr = in.data ? in.data->Clone(&r.data) : S_OK; break;
    case KWDataKind::Array: hr = in.arr ? in.arr->Clone(&r.arr) : S_OK; break;
    default: break;
  }
  if (FAILED(hr)) return hr;
  *out = std::move(r);
  return S_OK;
}

namespace {

// The containers met so far. A record holds a handful: a short list is searched until it is
// full, and only then a set is built.
class CSeen {
 public:
  // False when `p` was met before.
  bool Insert(const void* p) {
    // An empty set means the short list is still in use; once filled, the set is never emptied
    // again.
    if (set_.empty()) {
      for (size_t i = 0; i < count_; ++i)
        if (few_[i] == p) return false;
      if (count_ < kFew) {
        few_[count_++] = p;
        return true;
      }
      // Reached by the 17th distinct pointer: the 16 listed ones move into the set first, or they
      // would count as unmet.
      set_.insert(few_, few_ + kFew);
    }
    return set_.insert(p).second;
  }

 private:
  static constexpr size_t kFew = 16;
  const void* few_[kFew];
  size_t count_ = 0;
  std::unordered_set<const void*> set_;
};

// Containers we cannot look into (another implementation) are taken as cycle-free.
bool Reaches(const KWValue& v, const void* target, CSeen& seen) {
  if (v.kind == KWDataKind::Data) {
    const CKWDataTree* tree = OwnTree(v.data.get());
    if (!tree) return false;
    if (tree == target) return true;
    // A container met before was already searched, or is being searched further up the stack, so
    // it adds nothing. This ends the walk on existing loops and keeps a subtree with several
    // parents from being walked again.
    if (!seen.Insert(tree)) return false;
    for (const CKWDataTree::Entry& e : tree->Entries())
      if (Reaches(e.value, target, seen)) return true;
  } else if (v.kind == KWDataKind::Array) {
    const CKWDataArray* arr = OwnArray(v.arr.get());
    if (!arr) return false;
    if (arr == target) return true;
    if (!seen.Insert(arr)) return false;
    for (const KWValue& item : arr->Items())
      if (Reaches(item, target, seen)) return true;
  }
  return false;
}

}  // namespace

// Tells whether storing v inside target would close a loop: true when v is target or holds it at
// some depth. If A holds B, WouldCycle(A, B) walks from A to B and answers true. The comparison is
// by raw address, so target has to be the CKWDataTree or CKWDataArray itself.
bool WouldCycle(const KWValue& v, const void* target) {
  if (v.kind != KWDataKind::Data && v.kind != KWDataKind::Array) return false;
  CSeen seen;
  return Reaches(v, target, seen);
}

}  // namespace KWDataImpl

namespace Util {
namespace Data {

HRESULT CreateKWData(IKWData** out) {
  if (!out) return E_POINTER;
  KWDataImpl::CKWDataTree* p = nullptr;
  HRESULT hr = KWDataImpl::CKWDataTree::New(&p);
  if (FAILED(hr)) return hr;
  *out = p;
  return S_OK;
}

HRESULT CreateKWArray(IKWArray** out) {
  if (!out) return E_POINTER;
  KWDataImpl::CKWDataArray* p = nullptr;
  HRESULT hr = KWDataImpl::CKWDataArray::New(&p);
  if (FAILED(hr)) return hr;
  *out = p;
  return S_OK;
}

void ReserveKWData(IKWData* data, size_t count) {
  if (KWDataImpl::CKWDataTree* tree = KWDataImpl::OwnTree(data)) tree->Reserve(count);
}

void ReserveKWArray(IKWArray* arr, size_t count) {
  if (KWDataImpl::CKWDataArray* own = KWDataImpl::OwnArray(arr)) own->Reserve(count);
}

// For an own tree the value is normalised and handed straight to Store; a value Normalize refuses
// gives E_INVALIDARG with the tree untouched. This function itself neither looks for an existing
// key nor calls WouldCycle.
HRESULT SetNewKWValue(IKWData* data, const char* key, const KWValue& v) {
  if (!data || !key) return E_INVALIDARG;
  KWDataImpl::CKWDataTree* tree = KWDataImpl::OwnTree(data);
  if (!tree) return data->SetValue(key, v);
  KWValue n;
  if (!KWDataImpl::Normalize(v, &n)) return E_INVALIDARG;
  tree->Store(key, std::move(n));
  return S_OK;
}

HRESULT AddNewKWValue(IKWArray* arr, const KWValue& v) {
  if (!arr) return E_INVALIDARG;
  KWDataImpl::CKWDataArray* own = KWDataImpl::OwnArray(arr);
  // Another implementation has no AppendNew to reach, so it gets the value as it came, through its
  // public Add.
  if (!own) return arr->Add(v);
  KWValue n;
  if (!KWDataImpl::Normalize(v, &n)) return E_INVALIDARG;
  own->AppendNew(std::move(n));
  return S_OK;
}

bool HasField(IKWData* data, const char* key) { return data && key && data->HasField(key); }

// False for a missing field and for a non-integer kind: a Double 5.0 or a String is not converted,
// so it does not equal 5.
bool EqualDWord(IKWData* data, const char* key, DWORD v) {
  if (!data || !key) return false;
  KWValue value;
  if (!data->GetValue(key, &value) || !value.IsInteger()) return false;
  // Compared as a 32-bit read sees it, so a key written as Int -1 equals 0xFFFFFFFF.
  return static_cast<DWORD>(value.u) == v;
}

bool CopyKWDataField(IKWData* src, const char* srcKey, IKWData* dst, const char* dstKey) {
  if (!src || !dst || !srcKey || !dstKey) return false;
  KWValue value;
  if (!src->GetValue(srcKey, &value)) return false;
  KWValue copy;
  // Containers are cloned, so a later change to the copy in dst does not show in src. Reading and
  // copying finish before dst is touched, so a failure up to here leaves dst as it was.
  if (FAILED(KWDataImpl::DeepCopy(value, &copy))) return false;
  return SUCCEEDED(dst->SetValue(dstKey, copy));
}

bool CopyKWDataField(IKWData* src, IKWData* dst, const char* key) {
  return CopyKWDataField(src, key, dst, key);
}

bool GetKWDataStr(IKWData* data, const char* key, CKWStringW& out) {
  // The kind is tested first, so a missing field or another kind returns false and leaves out as
  // it was, instead of passing off the fallback of GetString as a stored text.
  if (!data || !key || data->GetKind(key) != KWDataKind::String) return false;
  out = data->GetString(key, u"");
  return true;
}

namespace {

// Declared ahead because EqualValues and EqualArrays call each other.
bool EqualArrays(IKWArray* a, IKWArray* b);

bool SameObject(IUnknown* a, IUnknown* b) { return a == b || KWIsSameObject(a, b); }

bool EqualBuffers(IKWBuffer* a, IKWBuffer* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  size_t n = a->GetSize();
  // An empty buffer skips memcmp, which must not be given a null pointer even for zero bytes.
  return n == b->GetSize() && (n == 0 || std::memcmp(a->GetData(), b->GetData(), n) == 0);
}

// Kinds have to match first: a DWord 5 and an Int 5 are different values here, although both hold
// 5 in u.
bool EqualValues(const KWValue& a, const KWValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case KWDataKind::None: return true;
    // NaN does not equal itself under ==, so without the second test a field holding NaN would
    // make two identical trees differ.
    case KWDataKind::Double: return a.d == b.d || (std::isnan(a.d) && std::isnan(b.d));
    case KWDataKind::String: return a.s == b.s;
    case KWDataKind::Guid: return a.g == b.g;
    case KWDataKind::Buffer: return EqualBuffers(a.buf, b.buf);
    case KWDataKind::Interface: return SameObject(a.unk, b.unk);
    case KWDataKind::Data: return Equal(a.data, b.data);
    case KWDataKind::Array: return EqualArrays(a.arr, b.arr);
    default: return a.u == b.u;
  }
}

bool EqualArrays(IKWArray* a, IKWArray* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  size_t n = a->GetCount();
  if (n != b->GetCount()) return false;
  // Position counts, unlike in Equal: [1, 2] and [2, 1] differ.
  for (size_t i = 0; i < n; ++i) {
    KWValue va, vb;
    if (!a->GetValue(i, &va) || !b->GetValue(i, &vb) || !EqualValues(va, vb)) return false;
  }
  return true;
}

}  // namespace

bool Equal(IKWData* a, IKWData* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // Equal counts plus a match in b for every key of a are enough, as long as names are unique
  // within a tree: {x, y} against {x, z} fails at y, so b needs no walk of its own.
  size_t n = a->GetCount();
  if (n != b->GetCount()) return false;
  // Keys are matched by name: two trees with the same fields in another order are equal.
  for (size_t i = 0; i < n; ++i) {
    std::string key = a->GetKeyAt(i);
    KWValue va, vb;
    if (!a->GetValue(key.c_str(), &va) || !b->GetValue(key.c_str(), &vb)) return false;
    if (!EqualValues(va, vb)) return false;
  }
  return true;
}

}  // namespace Data
}  // namespace Util
