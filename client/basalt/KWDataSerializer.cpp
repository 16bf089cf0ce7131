// The serialised form of a data tree, version 1. All numbers little-endian.
//
//   Blob    := Header Tree                       nothing may follow the root tree
//   Header  := magic "KWDT" (4B 57 44 54)  version u16 = 1  flags u16 = 0
//   Tree    := count u32  Entry{count}            entries in insertion order, keys unique
//   Entry   := keyLen u16  key bytes{keyLen}  Value     key: UTF-8 bytes, no NUL
//   Value   := kind u8  Payload                   kind: the KWDataKind number
//   Payload by kind:
//     1 DWord   u32            2 Int     i32 (two's complement)
//     3 Time64  u64            4 Uin64   u64
//     5 Double  u64            the IEEE-754 bits, so NaN payloads and signs survive
//     6 Bool    u8 (0 or 1)    7 Byte    u8
//     8 String  units u32  UTF-16LE code units{units}   (taken as they are, lone surrogates too)
//     9 Buffer  size u32  bytes{size}
//    10 Guid    Data1 u32  Data2 u16  Data3 u16  Data4 bytes{8}
//    12 Data    Tree
//    13 Array   count u32  Value{count}
//   Kinds 0 (None) and 11 (Interface) never appear: an interface value is left out when writing,
//   so an array holding one comes back shorter.
//
// Trees and arrays nest at most kMaxDepth levels, the root tree counting as the first. A reader
// refuses with KW_E_BADFORMAT anything that does not parse exactly: a bad magic, version or flag,
// an unknown kind, a length or count past the end of the input, a duplicate key, a Bool other
// than 0 or 1, deeper nesting, trailing bytes. Counts are checked against the bytes left before
// anything is reserved, so a blob never makes the reader allocate more than its own size justifies.
#include "client/basalt/KWDataSerializer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "client/basalt/KWDataImpl.h"

namespace {

constexpr uint8_t kMagic[4] = {'K', 'W', 'D', 'T'};
constexpr uint16_t kVersion = 1;
constexpr int kMaxDepth = 64;
constexpr size_t kHeaderSize = 8;
// The smallest encodings: a value is a kind byte and at least one payload byte; an entry adds a
// key length.
constexpr size_t kMinValueSize = 2;
constexpr size_t kMinEntrySize = 2 + kMinValueSize;
// Room reserved up front for a tree's entries or an array's items; past it they grow as they
// come, so a count alone never reserves much.
constexpr uint32_t kMaxReserve = 64;

using KWDataImpl::CKWDataArray;
using KWDataImpl::CKWDataTree;

// ---- writing ----

using KWDataImpl::OwnArray;
using KWDataImpl::OwnTree;

// What a value will take, for reserving the output once; a guess for foreign containers (only
// the reservation depends on it). Past the writer's depth limit nothing is counted: the writer
// refuses such a tree anyway.
size_t EncodedSize(const KWValue& v, int depth);

size_t EncodedTreeSize(IKWData* tree, int depth) {
  const CKWDataTree* own = depth <= kMaxDepth ? OwnTree(tree) : nullptr;
  if (!own) return 64;
  size_t n = 4;
  for (const auto& e : own->Entries()) n += 2 + e.key.size() + EncodedSize(e.value, depth);
  return n;
}

size_t EncodedSize(const KWValue& v, int depth) {
  switch (v.kind) {
    case KWDataKind::DWord:
    case KWDataKind::Int: return 1 + 4;
    case KWDataKind::Time64:
    case KWDataKind::Uin64:
    case KWDataKind::Double: return 1 + 8;
    case KWDataKind::Bool:
    case KWDataKind::Byte: return 1 + 1;
    case KWDataKind::String: return 1 + 4 + 2 * v.s.str().size();
    case KWDataKind::Buffer: return 1 + 4 + (v.buf ? v.buf->GetSize() : 0);
    case KWDataKind::Guid: return 1 + 16;
    case KWDataKind::Data: return 1 + (v.data ? EncodedTreeSize(v.data, depth + 1) : 0);
    case KWDataKind::Array: {
      const CKWDataArray* own = v.arr && depth < kMaxDepth ? OwnArray(v.arr) : nullptr;
      if (!own) return 1 + 64;
      size_t n = 1 + 4;
      for (const KWValue& item : own->Items()) n += EncodedSize(item, depth + 1);
      return n;
    }
    default: return 0;
  }
}

// Writes at a cursor into a vector kept at least as long as what is written; Finish cuts it to
// the bytes written.
class CWriter {
 public:
  CWriter(std::vector<uint8_t>* out, size_t expected) : out_(*out) { out_.resize(expected); }

  void U8(uint8_t v) { *Grow(1) = v; }
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void U64(uint64_t v) { Le(v, 8); }
  void Bytes(const void* p, size_t n) {
    if (n) std::memcpy(Grow(n), p, n);
  }
  size_t Pos() const { return pos_; }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Finish() { out_.resize(pos_); }

  HRESULT Tree(IKWData* tree, int depth);
  HRESULT Array(IKWArray* arr, int depth);
  // S_FALSE when the value is left out (an interface).
  HRESULT Value(const KWValue& v, int depth);

 private:
  uint8_t* Grow(size_t n) {
    if (out_.size() - pos_ < n) out_.resize(std::max(out_.size() * 2, pos_ + n));
    uint8_t* p = out_.data() + pos_;
    pos_ += n;
    return p;
  }
  void Le(uint64_t v, int n) {
    uint8_t* p = Grow(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Units(const std::u16string& s) {
    uint8_t* p = Grow(2 * s.size());
    if constexpr (std::endian::native == std::endian::little) {
      if (!s.empty()) std::memcpy(p, s.data(), 2 * s.size());
    } else {
      for (char16_t c : s) {
        *p++ = static_cast<uint8_t>(c);
        *p++ = static_cast<uint8_t>(c >> 8);
      }
    }
  }

  std::vector<uint8_t>& out_;
  size_t pos_ = 0;
};

HRESULT CWriter::Tree(IKWData* tree, int depth) {
  if (depth > kMaxDepth) return E_INVALIDARG;
  size_t countAt = Pos();
  U32(0);
  uint32_t written = 0;
  auto entry = [&](const std::string& key, const KWValue& v) -> HRESULT {
    if (v.kind == KWDataKind::Interface) return S_OK;
    if (key.size() > std::numeric_limits<uint16_t>::max()) return E_INVALIDARG;
    U16(static_cast<uint16_t>(key.size()));
    Bytes(key.data(), key.size());
    HRESULT hr = Value(v, depth);
    if (SUCCEEDED(hr)) ++written;
    return hr;
  };
  // Our own trees are walked in place: looking every key up again by name would make writing
  // a record quadratic in its number of keys, and the stores write thousands per flush.
  if (auto* own = OwnTree(tree)) {
    for (const auto& e : own->Entries()) {
      HRESULT hr = entry(e.key, e.value);
      if (FAILED(hr)) return hr;
    }
  } else {
    size_t count = tree->GetCount();
    for (size_t i = 0; i < count; ++i) {
      std::string key = tree->GetKeyAt(i);
      KWValue v;
      if (!tree->GetValue(key.c_str(), &v)) continue;
      HRESULT hr = entry(key, v);
      if (FAILED(hr)) return hr;
    }
  }
  PatchU32(countAt, written);
  return S_OK;
}

HRESULT CWriter::Array(IKWArray* arr, int depth) {
  if (depth > kMaxDepth) return E_INVALIDARG;
  size_t countAt = Pos();
  U32(0);
  uint32_t written = 0;
  size_t count = arr->GetCount();
  if (count > std::numeric_limits<uint32_t>::max()) return E_INVALIDARG;
  if (auto* own = OwnArray(arr)) {
    for (const KWValue& v : own->Items()) {
      HRESULT hr = Value(v, depth);
      if (FAILED(hr)) return hr;
      if (hr == S_OK) ++written;
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      KWValue v;
      if (!arr->GetValue(i, &v)) continue;
      HRESULT hr = Value(v, depth);
      if (FAILED(hr)) return hr;
      if (hr == S_OK) ++written;
    }
  }
  PatchU32(countAt, written);
  return S_OK;
}

HRESULT CWriter::Value(const KWValue& v, int depth) {
  if (v.kind == KWDataKind::Interface) return S_FALSE;
  U8(static_cast<uint8_t>(v.kind));
  switch (v.kind) {
    case KWDataKind::DWord:
    case KWDataKind::Int: U32(static_cast<uint32_t>(v.u)); return S_OK;
    case KWDataKind::Time64:
    case KWDataKind::Uin64: U64(v.u); return S_OK;
    case KWDataKind::Double: {
      uint64_t bits;
      std::memcpy(&bits, &v.d, sizeof bits);
      U64(bits);
      return S_OK;
    }
    case KWDataKind::Bool: U8(v.u ? 1 : 0); return S_OK;
    case KWDataKind::Byte: U8(static_cast<uint8_t>(v.u)); return S_OK;
    case KWDataKind::String: {
      const std::u16string& s = v.s.str();
      if (s.size() > std::numeric_limits<uint32_t>::max()) return E_INVALIDARG;
      U32(static_cast<uint32_t>(s.size()));
      Units(s);
      return S_OK;
    }
    case KWDataKind::Buffer: {
      if (!v.buf) return E_INVALIDARG;
      size_t n = v.buf->GetSize();
      if (n > std::numeric_limits<uint32_t>::max()) return E_INVALIDARG;
      U32(static_cast<uint32_t>(n));
      Bytes(v.buf->GetData(), n);
      return S_OK;
    }
    case KWDataKind::Guid:
      U32(v.g.Data1);
      U16(v.g.Data2);
      U16(v.g.Data3);
      Bytes(v.g.Data4, sizeof v.g.Data4);
      return S_OK;
    case KWDataKind::Data: return v.data ? Tree(v.data, depth + 1) : E_INVALIDARG;
    case KWDataKind::Array: return v.arr ? Array(v.arr, depth + 1) : E_INVALIDARG;
    default: return E_INVALIDARG;
  }
}

// ---- reading ----

class CReader {
 public:
  CReader(const uint8_t* p, size_t n) : p_(p), left_(n) {}

  size_t Left() const { return left_; }
  bool U8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = *p_++;
    --left_;
    return true;
  }
  bool U16(uint16_t* v) {
    uint64_t x;
    if (!Le(&x, 2)) return false;
    *v = static_cast<uint16_t>(x);
    return true;
  }
  bool U32(uint32_t* v) {
    uint64_t x;
    if (!Le(&x, 4)) return false;
    *v = static_cast<uint32_t>(x);
    return true;
  }
  bool U64(uint64_t* v) { return Le(v, 8); }
  // Hands out the next `n` bytes in place.
  bool Take(size_t n, const uint8_t** at) {
    if (left_ < n) return false;
    *at = p_;
    p_ += n;
    left_ -= n;
    return true;
  }

  HRESULT Tree(int depth, CKWComPtr<CKWDataTree>& out);
  HRESULT Array(int depth, CKWComPtr<CKWDataArray>& out);
  HRESULT Value(int depth, KWValue* out);

 private:
  bool Le(uint64_t* v, int n) {
    if (left_ < static_cast<size_t>(n)) return false;
    uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += n;
    left_ -= static_cast<size_t>(n);
    *v = x;
    return true;
  }

  const uint8_t* p_;
  size_t left_;
};

HRESULT CReader::Tree(int depth, CKWComPtr<CKWDataTree>& out) {
  if (depth > kMaxDepth) return KW_E_BADFORMAT;
  uint32_t count;
  if (!U32(&count) || count > left_ / kMinEntrySize) return KW_E_BADFORMAT;
  CKWDataTree* raw = nullptr;
  HRESULT hr = CKWDataTree::New(&raw);
  if (FAILED(hr)) return hr;
  CKWComPtr<CKWDataTree> tree;
  tree.Attach(raw);
  tree->Reserve(std::min(count, kMaxReserve));
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t keyLen;
    const uint8_t* key;
    if (!U16(&keyLen) || !Take(keyLen, &key)) return KW_E_BADFORMAT;
    if (std::memchr(key, 0, keyLen)) return KW_E_BADFORMAT;
    // A fresh tree cannot hold itself: the value goes in without a cycle check, decoded in place.
    KWValue* slot = tree->AppendSlot(std::string_view(reinterpret_cast<const char*>(key), keyLen));
    if (!slot) return KW_E_BADFORMAT;
    hr = Value(depth, slot);
    if (FAILED(hr)) return hr;
  }
  out.Attach(tree.Detach());
  return S_OK;
}

HRESULT CReader::Array(int depth, CKWComPtr<CKWDataArray>& out) {
  if (depth > kMaxDepth) return KW_E_BADFORMAT;
  uint32_t count;
  if (!U32(&count) || count > left_ / kMinValueSize) return KW_E_BADFORMAT;
  CKWDataArray* raw = nullptr;
  HRESULT hr = CKWDataArray::New(&raw);
  if (FAILED(hr)) return hr;
  CKWComPtr<CKWDataArray> arr;
  arr.Attach(raw);
  arr->Reserve(std::min(count, kMaxReserve));
  for (uint32_t i = 0; i < count; ++i) {
    hr = Value(depth, arr->AppendSlot());
    if (FAILED(hr)) return hr;
  }
  out.Attach(arr.Detach());
  return S_OK;
}

// Decodes into `out`, a fresh value; on a failure the value is left half set, and the caller
// drops the container it belongs to.
HRESULT CReader::Value(int depth, KWValue* out) {
  uint8_t kind;
  if (!U8(&kind)) return KW_E_BADFORMAT;
  KWValue& v = *out;
  v.kind = static_cast<KWDataKind>(kind);
  switch (v.kind) {
    case KWDataKind::DWord: {
      uint32_t x;
      if (!U32(&x)) return KW_E_BADFORMAT;
      v.u = x;
      return S_OK;
    }
    case KWDataKind::Int: {
      uint32_t x;
      if (!U32(&x)) return KW_E_BADFORMAT;
      v.u = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(x)));
      return S_OK;
    }
    case KWDataKind::Time64:
    case KWDataKind::Uin64:
      return U64(&v.u) ? S_OK : KW_E_BADFORMAT;
    case KWDataKind::Double: {
      uint64_t bits;
      if (!U64(&bits)) return KW_E_BADFORMAT;
      std::memcpy(&v.d, &bits, sizeof bits);
      return S_OK;
    }
    case KWDataKind::Bool: {
      uint8_t x;
      if (!U8(&x) || x > 1) return KW_E_BADFORMAT;
      v.u = x;
      return S_OK;
    }
    case KWDataKind::Byte: {
      uint8_t x;
      if (!U8(&x)) return KW_E_BADFORMAT;
      v.u = x;
      return S_OK;
    }
    case KWDataKind::String: {
      uint32_t units;
      const uint8_t* at;
      if (!U32(&units) || units > left_ / 2 || !Take(size_t{units} * 2, &at)) return KW_E_BADFORMAT;
      std::u16string& s = v.s.str();
      s.resize(units);
      if constexpr (std::endian::native == std::endian::little) {
        if (units) std::memcpy(s.data(), at, size_t{units} * 2);
      } else {
        for (uint32_t i = 0; i < units; ++i)
          s[i] = static_cast<char16_t>(at[2 * i] | (static_cast<unsigned>(at[2 * i + 1]) << 8));
      }
      return S_OK;
    }
    case KWDataKind::Buffer: {
      uint32_t size;
      const uint8_t* at;
      if (!U32(&size) || !Take(size, &at)) return KW_E_BADFORMAT;
      return Util::Data::CreateKWBuffer(at, size, &v.buf);
    }
    case KWDataKind::Guid: {
      const uint8_t* at;
      if (!U32(&v.g.Data1) || !U16(&v.g.Data2) || !U16(&v.g.Data3) || !Take(8, &at)) return KW_E_BADFORMAT;
      std::memcpy(v.g.Data4, at, 8);
      return S_OK;
    }
    case KWDataKind::Data: {
      CKWComPtr<CKWDataTree> tree;
      HRESULT hr = Tree(depth + 1, tree);
      if (FAILED(hr)) return hr;
      v.data.Attach(tree.Detach());
      return S_OK;
    }
    case KWDataKind::Array: {
      CKWComPtr<CKWDataArray> arr;
      HRESULT hr = Array(depth + 1, arr);
      if (FAILED(hr)) return hr;
      v.arr.Attach(arr.Detach());
      return S_OK;
    }
    default:
      return KW_E_BADFORMAT;
  }
}

}  // namespace

HRESULT KWSerializeData(IKWData* data, std::vector<uint8_t>* out) {
  if (!out) return E_POINTER;
  if (!data) return E_FAIL;
  std::vector<uint8_t> bytes;
  CWriter w(&bytes, kHeaderSize + EncodedTreeSize(data, 1));
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(kVersion);
  w.U16(0);
  HRESULT hr = w.Tree(data, 1);
  if (FAILED(hr)) return hr;
  w.Finish();
  out->swap(bytes);
  return S_OK;
}

HRESULT KWSerializeData(IKWData* data, IKWBuffer** out) {
  if (!out) return E_POINTER;
  std::vector<uint8_t> bytes;
  HRESULT hr = KWSerializeData(data, &bytes);
  if (FAILED(hr)) return hr;
  return Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), out);
}

HRESULT KWDeserializeData(const void* bytes, size_t size, IKWData** out) {
  if (!out) return E_POINTER;
  if (!bytes && size) return E_FAIL;
  if (size < kHeaderSize) return KW_E_BADFORMAT;
  CReader r(static_cast<const uint8_t*>(bytes), size);
  const uint8_t* magic;
  uint16_t version, flags;
  if (!r.Take(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return KW_E_BADFORMAT;
  if (!r.U16(&version) || version != kVersion || !r.U16(&flags) || flags != 0) return KW_E_BADFORMAT;
  CKWComPtr<CKWDataTree> tree;
  HRESULT hr = r.Tree(1, tree);
  if (FAILED(hr)) return hr;
  if (r.Left() != 0) return KW_E_BADFORMAT;
  *out = tree.Detach();
  return S_OK;
}
