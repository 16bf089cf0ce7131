// The data tree: keys in insertion order, an index for lookups in large trees, a change mark.
#include "client/basalt/KWDataImpl.h"

#include <string_view>

namespace KWDataImpl {

// The caller takes over the reference handed out, so Clone wraps it with Attach; on failure `out`
// is not written.
HRESULT CKWDataTree::New(CKWDataTree** out) {
  CKWObject<CKWDataTree>* p = nullptr;
  HRESULT hr = CKWObject<CKWDataTree>::Create(&p);
  if (FAILED(hr)) return hr;
  *out = p;
  return S_OK;
}

size_t CKWDataTree::HashKey(std::string_view key) {
  // FNV-1a: keys are short names, for which it is as good as any and cheaper than most.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  // The index masks off all but the low bits, and multiplication carries only upwards, so the high
  // half is folded down to let it affect the slot.
  return static_cast<size_t>(h ^ (h >> 29));
}

// Up to kScanLimit entries slots_ is empty and the keys are compared in order. Above it, slots_ is
// probed linearly from the key's hash. Indexed and Reindex must test the same limit, or this would
// probe a table that was never built.
size_t CKWDataTree::IndexOf(std::string_view key) const {
  if (entries_.size() <= kScanLimit) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key == key) return i;
    return kNoEntry;
  }
  const size_t mask = slots_.size() - 1;
  // An empty slot ends the search, which stops because the table is kept at most half full. The
  // mask wraps the probe: with 8 slots, slot 7 is followed by (7 + 1) & 7 = 0.
  for (size_t at = HashKey(key) & mask; slots_[at] != 0; at = (at + 1) & mask) {
    const size_t position = slots_[at] - 1;
    if (entries_[position].key == key) return position;
  }
  return kNoEntry;
}

void CKWDataTree::IndexSlot(size_t position) {
  const size_t mask = slots_.size() - 1;
  size_t at = HashKey(entries_[position].key) & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask)
    // The first of equal keys wins, as the ordered search finds it.
    if (entries_[slots_[at] - 1].key == entries_[position].key) return;
  // Slots hold the position plus one, since 0 marks an empty slot: entry 0 is stored as 1.
  slots_[at] = static_cast<uint32_t>(position + 1);
}

// Brings the index up to date after one entry was added at the end. It must run after every append
// and once the key is in place, because IndexSlot hashes the stored key.
void CKWDataTree::Indexed() {
  const size_t count = entries_.size();
  if (count <= kScanLimit) return;
  // At least two slots per entry keep probes short. A table of 128 slots serves 64 entries; the
  // 65th needs 130, so the table is rebuilt at 256. This also builds the first table when the tree
  // outgrows the scan, as slots_ is then empty.
  if (slots_.size() < 2 * count) {
    Reindex();
    return;
  }
  IndexSlot(count - 1);
}

void CKWDataTree::Reindex() {
  if (entries_.size() <= kScanLimit) {
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<uint32_t>().swap(slots_);
    return;
  }
  size_t slots = kMinSlots;
  while (slots < 2 * entries_.size()) slots *= 2;
  slots_.assign(slots, 0);
  for (size_t i = 0; i < entries_.size(); ++i) IndexSlot(i);
}

// Refuses a key already present and keeps its old value. Neither Normalize nor the cycle check
// runs and modified_ stays as it was, so the caller answers for the value.
bool CKWDataTree::AppendNew(std::string key, KWValue v) {
  if (IndexOf(key) != kNoEntry) return false;
  entries_.push_back(Entry{std::move(key), std::move(v)});
  Indexed();
  return true;
}

// The pointer goes into entries_, so it holds only until the next append or removal: fill the slot
// before asking for another. Null means the key is already there.
KWValue* CKWDataTree::AppendSlot(std::string_view key) {
  if (IndexOf(key) != kNoEntry) return nullptr;
  Entry& e = entries_.emplace_back();
  e.key.assign(key.data(), key.size());
  Indexed();
  return &e.value;
}

// Expects a non-null key and a value that cannot make the tree contain itself; callers see to
// both. A replaced value keeps its place in the order, so the index needs no change.
void CKWDataTree::Store(const char* key, KWValue v) {
  modified_ = true;
  const size_t at = IndexOf(key);
  if (at != kNoEntry) {
    // Swap first so that whatever the old value held is released after the tree is consistent.
    std::swap(entries_[at].value, v);
    return;
  }
  entries_.push_back(Entry{key, std::move(v)});
  Indexed();
}

const KWValue* CKWDataTree::Find(const char* key) const {
  if (!key) return nullptr;
  const size_t at = IndexOf(key);
  return at == kNoEntry ? nullptr : &entries_[at].value;
}

// Lets the integer getters read each other's kinds: a value stored as one integer kind can be
// fetched as another, cut to the width asked for.
const KWValue* CKWDataTree::FindInteger(const char* key) const {
  const KWValue* v = Find(key);
  return v && v->IsInteger() ? v : nullptr;
}

const KWValue* CKWDataTree::FindKind(const char* key, KWDataKind kind) const {
  const KWValue* v = Find(key);
  return v && v->kind == kind ? v : nullptr;
}

// `out` may be null to test for presence only; it is left alone when the key is missing.
bool CKWDataTree::GetValue(const char* key, KWValue* out) {
  const KWValue* v = Find(key);
  if (!v) return false;
  if (out) *out = *v;
  return true;
}

HRESULT CKWDataTree::SetValue(const char* key, const KWValue& v) {
  if (!key) return E_INVALIDARG;
  KWValue n;
  if (!Normalize(v, &n)) return E_INVALIDARG;
  // Containers are reference counted, so a tree that reached itself would never be released.
  // Checking before Store leaves the tree and its change mark untouched on refusal.
  if (WouldCycle(n, static_cast<const CKWDataTree*>(this))) return E_INVALIDARG;
  Store(key, std::move(n));
  return S_OK;
}

KWDataKind CKWDataTree::GetKind(const char* key) {
  const KWValue* v = Find(key);
  return v ? v->kind : KWDataKind::None;
}

bool CKWDataTree::HasField(const char* key) { return Find(key) != nullptr; }

HRESULT CKWDataTree::Remove(const char* key) {
  if (!key) return E_INVALIDARG;
  const size_t at = IndexOf(key);
  // A missing key is a success code and does not mark the tree as changed.
  if (at == kNoEntry) return S_FALSE;
  // Held until the tree is consistent again, in case releasing it reaches back into us.
  KWValue old = std::move(entries_[at].value);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // The positions after it moved down by one.
  Reindex();
  modified_ = true;
  return S_OK;
}

// The old entries are released when `old` goes out of scope, by which time the tree is already
// empty and marked.
void CKWDataTree::Clear() {
  std::vector<Entry> old;
  old.swap(entries_);
  std::vector<uint32_t>().swap(slots_);
  modified_ = true;
}

// An empty string can also be a real key, so callers should bound the index by the count.
std::string CKWDataTree::GetKeyAt(size_t index) {
  return index < entries_.size() ? entries_[index].key : std::string();
}

DWORD CKWDataTree::GetDWord(const char* key, DWORD def) {
  const KWValue* v = FindInteger(key);
  // Keeps the low 32 bits: a stored 0x100000005 reads as 5.
  return v ? static_cast<DWORD>(v->u) : def;
}

int32_t CKWDataTree::GetInt(const char* key, int32_t def) {
  const KWValue* v = FindInteger(key);
  return v ? static_cast<int32_t>(v->u) : def;
}

uint64_t CKWDataTree::GetTime64(const char* key, uint64_t def) {
  const KWValue* v = FindInteger(key);
  return v ? v->u : def;
}

uint64_t CKWDataTree::GetUin64(const char* key, uint64_t def) {
  const KWValue* v = FindInteger(key);
  return v ? v->u : def;
}

double CKWDataTree::GetDouble(const char* key, double def) {
  const KWValue* v = FindKind(key, KWDataKind::Double);
  return v ? v->d : def;
}

bool CKWDataTree::GetBool(const char* key, bool def) {
  const KWValue* v = FindInteger(key);
  // Tests all 64 bits, so 0x100 is true here although GetByte returns 0 for it.
  return v ? v->u != 0 : def;
}

BYTE CKWDataTree::GetByte(const char* key, BYTE def) {
  const KWValue* v = FindInteger(key);
  return v ? static_cast<BYTE>(v->u) : def;
}

CKWStringW CKWDataTree::GetString(const char* key, const char16_t* def) {
  const KWValue* v = FindKind(key, KWDataKind::String);
  return v ? v->s : CKWStringW(def);
}

GUID CKWDataTree::GetGuid(const char* key, REFGUID def) {
  const KWValue* v = FindKind(key, KWDataKind::Guid);
  return v ? v->g : def;
}

// A missing key and a value of another kind both give E_FAIL with `out` set to null.
HRESULT CKWDataTree::GetBuffer(const char* key, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = FindKind(key, KWDataKind::Buffer);
  return v ? v->buf.CopyTo(out) : E_FAIL;
}

HRESULT CKWDataTree::GetInterface(const char* key, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = FindKind(key, KWDataKind::Interface);
  return v ? v->unk->QueryInterface(riid, out) : E_FAIL;
}

HRESULT CKWDataTree::GetData(const char* key, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = FindKind(key, KWDataKind::Data);
  // Hands out the stored sub-tree itself, not a copy: edits through it show up here but set the
  // sub-tree's modified_, not this one's.
  return v ? v->data.CopyTo(out) : E_FAIL;
}

HRESULT CKWDataTree::GetArray(const char* key, IKWArray** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const KWValue* v = FindKind(key, KWDataKind::Array);
  return v ? v->arr.CopyTo(out) : E_FAIL;
}

// A value of another kind under the key is replaced by the new empty tree. Store is called
// directly because a fresh container cannot hold this one.
HRESULT CKWDataTree::GetOrCreateData(const char* key, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!key) return E_INVALIDARG;
  if (const KWValue* v = FindKind(key, KWDataKind::Data)) return v->data.CopyTo(out);
  CKWComPtr<IKWData> fresh;
  HRESULT hr = Util::Data::CreateKWData(&fresh);
  if (FAILED(hr)) return hr;
  Store(key, KWValue::FromData(fresh));
  return fresh.CopyTo(out);
}

HRESULT CKWDataTree::GetOrCreateArray(const char* key, IKWArray** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!key) return E_INVALIDARG;
  if (const KWValue* v = FindKind(key, KWDataKind::Array)) return v->arr.CopyTo(out);
  CKWComPtr<IKWArray> fresh;
  HRESULT hr = Util::Data::CreateKWArray(&fresh);
  if (FAILED(hr)) return hr;
  Store(key, KWValue::FromArray(fresh));
  return fresh.CopyTo(out);
}

// These setters wrap the value and leave the null-key, Normalize and cycle checks to SetValue.
HRESULT CKWDataTree::SetDWord(const char* key, DWORD v) { return SetValue(key, KWValue::FromDWord(v)); }
HRESULT CKWDataTree::SetInt(const char* key, int32_t v) { return SetValue(key, KWValue::FromInt(v)); }
HRESULT CKWDataTree::SetTime64(const char* key, uint64_t v) { return SetValue(key, KWValue::FromTime64(v)); }
HRESULT CKWDataTree::SetUin64(const char* key, uint64_t v) { return SetValue(key, KWValue::FromUin64(v)); }
HRESULT CKWDataTree::SetDouble(const char* key, double v) { return SetValue(key, KWValue::FromDouble(v)); }
HRESULT CKWDataTree::SetBool(const char* key, bool v) { return SetValue(key, KWValue::FromBool(v)); }
HRESULT CKWDataTree::SetByte(const char* key, BYTE v) { return SetValue(key, KWValue::FromByte(v)); }
HRESULT CKWDataTree::SetString(const char* key, const char16_t* v) {
  return SetValue(key, KWValue::FromString(CKWStringW(v)));
}
HRESULT CKWDataTree::SetGuid(const char* key, REFGUID v) { return SetValue(key, KWValue::FromGuid(v)); }
HRESULT CKWDataTree::SetBuffer(const char* key, IKWBuffer* v) {
  return SetValue(key, KWValue::FromBuffer(v));
}
HRESULT CKWDataTree::SetInterface(const char* key, IUnknown* v) {
  return SetValue(key, KWValue::FromInterface(v));
}
HRESULT CKWDataTree::SetData(const char* key, IKWData* v) { return SetValue(key, KWValue::FromData(v)); }
HRESULT CKWDataTree::SetArray(const char* key, IKWArray* v) { return SetValue(key, KWValue::FromArray(v)); }

HRESULT CKWDataTree::SetBytes(const char* key, const void* data, size_t size) {
  if (!key) return E_INVALIDARG;
  CKWComPtr<IKWBuffer> buf;
  HRESULT hr = Util::Data::CreateKWBuffer(data, size, &buf);
  if (FAILED(hr)) return hr;
  // A buffer just made from raw bytes holds no container, so SetValue's checks are skipped; the
  // key was tested above because Store does not.
  Store(key, KWValue::FromBuffer(buf));
  return S_OK;
}

HRESULT CKWDataTree::Clone(IKWData** out) {
  if (!out) return E_POINTER;
  CKWDataTree* raw = nullptr;
  HRESULT hr = New(&raw);
  if (FAILED(hr)) return hr;
  CKWComPtr<CKWDataTree> copy;
  copy.Attach(raw);
  // Keys are unique here already: copied as they stand, index and all.
  copy->entries_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    copy->entries_[i].key = entries_[i].key;
    hr = DeepCopy(entries_[i].value, &copy->entries_[i].value);
    if (FAILED(hr)) return hr;
  }
  // Slots hold positions, not pointers, so they fit the copy, whose entries stand in the same
  // order.
  copy->slots_ = slots_;
  *out = copy.Detach();
  return S_OK;
}

// Replaces the whole content rather than merging. Any failure returns before the swap and leaves
// this tree as it was.
HRESULT CKWDataTree::CopyFrom(IKWData* src) {
  if (!src) return E_FAIL;
  // Copied aside first: `src` may be this tree or one of its own sub-trees.
  std::vector<Entry> entries;
  size_t count = src->GetCount();
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Entry e;
    e.key = src->GetKeyAt(i);
    KWValue v;
    if (!src->GetValue(e.key.c_str(), &v)) continue;
    HRESULT hr = DeepCopy(v, &e.value);
    if (FAILED(hr)) return hr;
    entries.push_back(std::move(e));
  }
  // The old entries now sit in the local vector and are released on return, after the index is
  // rebuilt.
  entries.swap(entries_);
  Reindex();
  modified_ = true;
  return S_OK;
}

}  // namespace KWDataImpl
