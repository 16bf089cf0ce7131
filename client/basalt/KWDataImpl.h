// Private to the data-tree family (KWDataTree.cpp, KWDataArray.cpp, KWBuffer.cpp, KWDataUtil.cpp,
// KWDataSerializer.cpp): the implementation classes and the value helpers they share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <cstdint>
#include <vector>

#include "client/basalt/KWData.h"

namespace KWDataImpl {

// The value as a tree stores it: only the members of its kind are set, integer kinds are
// brought to their width (DWord zero-extended, Int sign-extended, Bool 0 or 1, Byte 0..255).
// False when the value cannot be stored (no kind, or a counted kind with a null reference).
bool Normalize(const KWValue& in, KWValue* out);
// A copy that owns its own trees, arrays and buffers; interfaces are shared.
HRESULT DeepCopy(const KWValue& in, KWValue* out);
// True when storing `v` inside the container `target` would make `target` contain itself.
bool WouldCycle(const KWValue& v, const void* target);

class CKWDataTree;
class CKWDataArray;
// Our own trees and arrays, or null for another implementation; without a dynamic_cast where
// the exact class is known (the stores read and write thousands of records at a time).
CKWDataTree* OwnTree(IKWData* tree);
CKWDataArray* OwnArray(IKWArray* arr);

class CKWDataTree : public IKWData, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWData)
  KW_END_INTERFACE_MAP()

 public:
  struct Entry {
    std::string key;
    KWValue value;
  };

  // A new empty tree with a count of 1.
  static HRESULT New(CKWDataTree** out);

  const std::vector<Entry>& Entries() const { return entries_; }
  // For readers that build a tree of their own: appends without a change mark; false when the
  // key is already present.
  bool AppendNew(std::string key, KWValue v);
  // As AppendNew, for a reader that decodes the value in place: the new entry's empty value,
  // valid until the next change of this tree; null when the key is already present.
  KWValue* AppendSlot(std::string_view key);
  void Reserve(size_t count) { entries_.reserve(count); }
  // Stores an already normalised value (replacing in place or appending) and marks the change.
  void Store(const char* key, KWValue v);

  bool GetValue(const char* key, KWValue* out) override;
  HRESULT SetValue(const char* key, const KWValue& v) override;
  KWDataKind GetKind(const char* key) override;
  bool HasField(const char* key) override;
  HRESULT Remove(const char* key) override;
  void Clear() override;
  size_t GetCount() override { return entries_.size(); }
  std::string GetKeyAt(size_t index) override;

  DWORD GetDWord(const char* key, DWORD def) override;
  int32_t GetInt(const char* key, int32_t def) override;
  uint64_t GetTime64(const char* key, uint64_t def) override;
  uint64_t GetUin64(const char* key, uint64_t def) override;
  double GetDouble(const char* key, double def) override;
  bool GetBool(const char* key, bool def) override;
  BYTE GetByte(const char* key, BYTE def) override;
  CKWStringW GetString(const char* key, const char16_t* def) override;
  GUID GetGuid(const char* key, REFGUID def) override;
  HRESULT GetBuffer(const char* key, IKWBuffer** out) override;
  HRESULT GetInterface(const char* key, REFIID riid, void** out) override;
  HRESULT GetData(const char* key, IKWData** out) override;
  HRESULT GetArray(const char* key, IKWArray** out) override;
  HRESULT GetOrCreateData(const char* key, IKWData** out) override;
  HRESULT GetOrCreateArray(const char* key, IKWArray** out) override;

  HRESULT SetDWord(const char* key, DWORD v) override;
  HRESULT SetInt(const char* key, int32_t v) override;
  HRESULT SetTime64(const char* key, uint64_t v) override;
  HRESULT SetUin64(const char* key, uint64_t v) override;
  HRESULT SetDouble(const char* key, double v) override;
  HRESULT SetBool(const char* key, bool v) override;
  HRESULT SetByte(const char* key, BYTE v) override;
  HRESULT SetString(const char* key, const char16_t* v) override;
  HRESULT SetGuid(const char* key, REFGUID v) override;
  HRESULT SetBuffer(const char* key, IKWBuffer* v) override;
  HRESULT SetBytes(const char* key, const void* data, size_t size) override;
  HRESULT SetInterface(const char* key, IUnknown* v) override;
  HRESULT SetData(const char* key, IKWData* v) override;
  HRESULT SetArray(const char* key, IKWArray* v) override;

  HRESULT Clone(IKWData** out) override;
  HRESULT CopyFrom(IKWData* src) override;

  bool IsModified() override { return modified_; }
  void SetModified(bool modified) override { modified_ = modified; }

 protected:
  CKWDataTree() = default;

 private:
  static constexpr size_t kNoEntry = ~size_t{0};
  // Trees up to this many entries are searched in order: records hold a dozen keys or so, where
  // comparing them beats hashing a key; larger trees keep a hash index.
  static constexpr size_t kScanLimit = 16;
  // The index: open addressing over the entries' positions (position + 1, 0 for an empty slot),
  // at least twice as many slots as entries. It holds no key of its own, so a tree pays one
  // allocation for it rather than one per key, which decoding thousands of records feels.
  static constexpr size_t kMinSlots = 64;
  static size_t HashKey(std::string_view key);
  void IndexSlot(size_t position);

  size_t IndexOf(std::string_view key) const;
  // Keeps the index in step after an entry was appended.
  void Indexed();
  void Reindex();
  const KWValue* Find(const char* key) const;
  // The integer of an integer-kind value, or null.
  const KWValue* FindInteger(const char* key) const;
  const KWValue* FindKind(const char* key, KWDataKind kind) const;

  std::vector<Entry> entries_;
  // Empty while the tree holds at most kScanLimit entries: most trees never build one.
  std::vector<uint32_t> slots_;
  bool modified_ = false;
};

class CKWDataArray : public IKWArray, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWArray)
  KW_END_INTERFACE_MAP()

 public:
  static HRESULT New(CKWDataArray** out);

  const std::vector<KWValue>& Items() const { return items_; }
  // For readers: appends an already normalised value.
  void AppendNew(KWValue v) { items_.push_back(std::move(v)); }
  // As AppendNew, for a reader that decodes the value in place: the new empty value, valid until
  // the next change of this array.
  KWValue* AppendSlot() { return &items_.emplace_back(); }
  void Reserve(size_t count) { items_.reserve(count); }

  size_t GetCount() override { return items_.size(); }
  bool GetValue(size_t index, KWValue* out) override;
  KWDataKind GetKind(size_t index) override;
  HRESULT Add(const KWValue& v) override;
  HRESULT SetAt(size_t index, const KWValue& v) override;
  HRESULT InsertAt(size_t index, const KWValue& v) override;
  HRESULT RemoveAt(size_t index) override;
  void Clear() override { items_.clear(); }

  DWORD GetDWord(size_t index, DWORD def) override;
  uint64_t GetTime64(size_t index, uint64_t def) override;
  CKWStringW GetString(size_t index, const char16_t* def) override;
  HRESULT GetData(size_t index, IKWData** out) override;
  HRESULT GetArray(size_t index, IKWArray** out) override;
  HRESULT GetBuffer(size_t index, IKWBuffer** out) override;
  HRESULT GetInterface(size_t index, REFIID riid, void** out) override;

  HRESULT AddDWord(DWORD v) override;
  HRESULT AddTime64(uint64_t v) override;
  HRESULT AddString(const char16_t* v) override;
  HRESULT AddData(IKWData* v) override;
  HRESULT AddInterface(IUnknown* v) override;
  HRESULT AddNewData(IKWData** out) override;

  HRESULT Clone(IKWArray** out) override;

 protected:
  CKWDataArray() = default;

 private:
  const KWValue* At(size_t index) const { return index < items_.size() ? &items_[index] : nullptr; }
  // Normalises `v` and checks that it may live in this array.
  HRESULT Prepare(const KWValue& v, KWValue* out) const;

  std::vector<KWValue> items_;
};

inline CKWDataTree* OwnTree(IKWData* tree) {
  if (!tree) return nullptr;
  if (typeid(*tree) == typeid(CKWObject<CKWDataTree>)) return static_cast<CKWObject<CKWDataTree>*>(tree);
  return dynamic_cast<CKWDataTree*>(tree);
}

inline CKWDataArray* OwnArray(IKWArray* arr) {
  if (!arr) return nullptr;
  if (typeid(*arr) == typeid(CKWObject<CKWDataArray>)) return static_cast<CKWObject<CKWDataArray>*>(arr);
  return dynamic_cast<CKWDataArray*>(arr);
}

}  // namespace KWDataImpl
