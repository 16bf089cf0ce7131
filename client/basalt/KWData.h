// The client's typed data tree (IKWData), its arrays (IKWArray) and byte buffers (IKWBuffer).
//
// Every value keeps its kind. Readers pass a default that they get back when the key is missing
// or holds a value of another family; the integer kinds (DWord, Int, Time64, Uin64, Byte, Bool)
// read as one another, truncating or widening as C++ conversions do.
//
// Writes refuse with E_INVALIDARG a value without a kind, a null tree, array, buffer or interface,
// and a tree or array that would end up containing itself (no reference cycles, so every tree is
// freed with its last reference and every walk over it ends). A tree made by Clone or read from
// its serialised form starts with its change mark cleared.
//
// Serialised form: see KWDataSerializer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

struct IKWData;
struct IKWArray;
struct IKWBuffer;

enum class KWDataKind : uint8_t {
  None = 0,       // no value
  DWord = 1,      // unsigned 32-bit
  Int = 2,        // signed 32-bit
  Time64 = 3,     // 64-bit time / counter (the u64 keys)
  Uin64 = 4,      // 64-bit user number, a kind of its own
  Double = 5,
  Bool = 6,       // flag, 0 or 1
  Byte = 7,
  String = 8,     // UTF-16
  Buffer = 9,     // IKWBuffer
  Guid = 10,
  Interface = 11, // counted IUnknown; never serialised
  Data = 12,      // sub-tree
  Array = 13,
};

struct IKWBuffer : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F01");
  virtual const BYTE* GetData() = 0;
  virtual BYTE* GetWritableData() = 0;
  virtual size_t GetSize() = 0;
  virtual HRESULT SetData(const void* data, size_t size) = 0;
  virtual HRESULT Append(const void* data, size_t size) = 0;
  virtual HRESULT Resize(size_t size) = 0;
  // A new buffer with the same bytes.
  virtual HRESULT Clone(IKWBuffer** out) = 0;

 protected:
  ~IKWBuffer() = default;
};

// One value of a tree or an array. Counted members are held with a reference.
struct KWValue {
  KWDataKind kind = KWDataKind::None;
  uint64_t u = 0;  // every integer kind, zero- or sign-extended into 64 bits
  double d = 0;
  CKWStringW s;
  GUID g = GUID_NULL;
  CKWComPtr<IUnknown> unk;     // Interface
  CKWComPtr<IKWBuffer> buf;    // Buffer
  CKWComPtr<IKWData> data;     // Data
  CKWComPtr<IKWArray> arr;     // Array

  static KWValue FromDWord(DWORD v);
  static KWValue FromInt(int32_t v);
  static KWValue FromTime64(uint64_t v);
  static KWValue FromUin64(uint64_t v);
  static KWValue FromDouble(double v);
  static KWValue FromBool(bool v);
  static KWValue FromByte(BYTE v);
  static KWValue FromString(const CKWStringW& v);
  static KWValue FromBuffer(IKWBuffer* v);
  static KWValue FromGuid(REFGUID v);
  static KWValue FromInterface(IUnknown* v);
  static KWValue FromData(IKWData* v);
  static KWValue FromArray(IKWArray* v);

  bool IsInteger() const;
};

struct IKWData : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F02");

  // Raw access: false when the key is missing.
  virtual bool GetValue(const char* key, KWValue* out) = 0;
  virtual HRESULT SetValue(const char* key, const KWValue& v) = 0;
  virtual KWDataKind GetKind(const char* key) = 0;
  virtual bool HasField(const char* key) = 0;
  // S_FALSE when the key was not there.
  virtual HRESULT Remove(const char* key) = 0;
  virtual void Clear() = 0;
  virtual size_t GetCount() = 0;
  // Keys in insertion order.
  virtual std::string GetKeyAt(size_t index) = 0;

  // Typed reads with a default.
  virtual DWORD GetDWord(const char* key, DWORD def = 0) = 0;
  virtual int32_t GetInt(const char* key, int32_t def = 0) = 0;
  virtual uint64_t GetTime64(const char* key, uint64_t def = 0) = 0;
  virtual uint64_t GetUin64(const char* key, uint64_t def = 0) = 0;
  virtual double GetDouble(const char* key, double def = 0) = 0;
  virtual bool GetBool(const char* key, bool def = false) = 0;
  virtual BYTE GetByte(const char* key, BYTE def = 0) = 0;
  virtual CKWStringW GetString(const char* key, const char16_t* def = u"") = 0;
  virtual GUID GetGuid(const char* key, REFGUID def = GUID_NULL) = 0;
  // Counted out-pointers; E_FAIL and null when the key is missing or of another kind.
  virtual HRESULT GetBuffer(const char* key, IKWBuffer** out) = 0;
  virtual HRESULT GetInterface(const char* key, REFIID riid, void** out) = 0;
  virtual HRESULT GetData(const char* key, IKWData** out) = 0;
  virtual HRESULT GetArray(const char* key, IKWArray** out) = 0;
  // For writing: the sub-tree (or array) under the key, created empty when missing or when the
  // key holds another kind.
  virtual HRESULT GetOrCreateData(const char* key, IKWData** out) = 0;
  virtual HRESULT GetOrCreateArray(const char* key, IKWArray** out) = 0;

  // Typed writes; each replaces any earlier value of the key.
  virtual HRESULT SetDWord(const char* key, DWORD v) = 0;
  virtual HRESULT SetInt(const char* key, int32_t v) = 0;
  virtual HRESULT SetTime64(const char* key, uint64_t v) = 0;
  virtual HRESULT SetUin64(const char* key, uint64_t v) = 0;
  virtual HRESULT SetDouble(const char* key, double v) = 0;
  virtual HRESULT SetBool(const char* key, bool v) = 0;
  virtual HRESULT SetByte(const char* key, BYTE v) = 0;
  virtual HRESULT SetString(const char* key, const char16_t* v) = 0;
  virtual HRESULT SetGuid(const char* key, REFGUID v) = 0;
  virtual HRESULT SetBuffer(const char* key, IKWBuffer* v) = 0;
  // Copies the bytes into a new buffer under the key.
  virtual HRESULT SetBytes(const char* key, const void* data, size_t size) = 0;
  virtual HRESULT SetInterface(const char* key, IUnknown* v) = 0;
  // Stores the tree itself (a reference), not a copy.
  virtual HRESULT SetData(const char* key, IKWData* v) = 0;
  virtual HRESULT SetArray(const char* key, IKWArray* v) = 0;

  // A deep copy: sub-trees, arrays and buffers are copied, interfaces are shared.
  virtual HRESULT Clone(IKWData** out) = 0;
  // Replaces this tree's content by a deep copy of `src`.
  virtual HRESULT CopyFrom(IKWData* src) = 0;

  // The change mark: set by every write to this tree (not by writes inside its sub-trees),
  // cleared by the owner.
  virtual bool IsModified() = 0;
  virtual void SetModified(bool modified) = 0;

 protected:
  ~IKWData() = default;
};

struct IKWArray : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F03");

  virtual size_t GetCount() = 0;
  virtual bool GetValue(size_t index, KWValue* out) = 0;
  virtual KWDataKind GetKind(size_t index) = 0;
  virtual HRESULT Add(const KWValue& v) = 0;
  virtual HRESULT SetAt(size_t index, const KWValue& v) = 0;
  virtual HRESULT InsertAt(size_t index, const KWValue& v) = 0;
  virtual HRESULT RemoveAt(size_t index) = 0;
  virtual void Clear() = 0;

  virtual DWORD GetDWord(size_t index, DWORD def = 0) = 0;
  virtual uint64_t GetTime64(size_t index, uint64_t def = 0) = 0;
  virtual CKWStringW GetString(size_t index, const char16_t* def = u"") = 0;
  virtual HRESULT GetData(size_t index, IKWData** out) = 0;
  virtual HRESULT GetArray(size_t index, IKWArray** out) = 0;
  virtual HRESULT GetBuffer(size_t index, IKWBuffer** out) = 0;
  virtual HRESULT GetInterface(size_t index, REFIID riid, void** out) = 0;

  virtual HRESULT AddDWord(DWORD v) = 0;
  virtual HRESULT AddTime64(uint64_t v) = 0;
  virtual HRESULT AddString(const char16_t* v) = 0;
  virtual HRESULT AddData(IKWData* v) = 0;
  virtual HRESULT AddInterface(IUnknown* v) = 0;
  // Appends a new empty tree and hands it out (counted).
  virtual HRESULT AddNewData(IKWData** out) = 0;

  virtual HRESULT Clone(IKWArray** out) = 0;

 protected:
  ~IKWArray() = default;
};

namespace Util {
namespace Data {
HRESULT CreateKWData(IKWData** out);
HRESULT CreateKWArray(IKWArray** out);
HRESULT CreateKWBuffer(IKWBuffer** out);
HRESULT CreateKWBuffer(const void* data, size_t size, IKWBuffer** out);

bool HasField(IKWData* data, const char* key);
// True when the key holds an integer value that reads as `v` through GetDWord.
bool EqualDWord(IKWData* data, const char* key, DWORD v);
// Copies one field of any kind from `src[srcKey]` to `dst[dstKey]` (deep for trees, arrays and
// buffers); a missing source field copies nothing and answers false.
bool CopyKWDataField(IKWData* src, const char* srcKey, IKWData* dst, const char* dstKey);
bool CopyKWDataField(IKWData* src, IKWData* dst, const char* key);
// Reads a string field into `out`; false (out unchanged) when missing or not a string.
bool GetKWDataStr(IKWData* data, const char* key, CKWStringW& out);
// Deep equality of two trees (kinds and values; interfaces by identity). Keys are matched by name,
// so their order does not matter; array elements are compared in order; NaN equals NaN.
bool Equal(IKWData* a, IKWData* b);
}  // namespace Data
}  // namespace Util
