// The byte buffer.
#include <cstring>

#include "client/basalt/KWDataImpl.h"

namespace KWDataImpl {
namespace {

// A growable byte buffer handed out through a COM-style interface. CreateKWBuffer makes the object
// and fills it through SetData, and Clone goes back through the same function, so a clone has its
// own bytes. Writes that might read from the buffer's own storage copy the source first, because
// growing the vector can move it.
class CKWBuffer : public IKWBuffer, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBuffer)
  KW_END_INTERFACE_MAP()

 public:
  // Never null, even when empty: callers hand the pointer straight to memcpy and friends.
  const BYTE* GetData() override { return bytes_.empty() ? empty_ : bytes_.data(); }
  BYTE* GetWritableData() override { return bytes_.empty() ? empty_ : bytes_.data(); }
  size_t GetSize() override { return bytes_.size(); }

  HRESULT SetData(const void* data, size_t size) override {
    if (!data && size) return E_INVALIDARG;
    // Through a copy: `data` may point into this buffer.
    std::vector<BYTE> next(size);
    if (size) std::memcpy(next.data(), data, size);
    bytes_.swap(next);
    return S_OK;
  }

  HRESULT Append(const void* data, size_t size) override {
    if (!data && size) return E_INVALIDARG;
    if (!size) return S_OK;
    // Inserting a vector's own range into itself is undefined, so such bytes go through `tail`.
    if (Overlaps(data, size)) {
      std::vector<BYTE> tail(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
      bytes_.insert(bytes_.end(), tail.begin(), tail.end());
    } else {
      bytes_.insert(bytes_.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    }
    return S_OK;
  }

  HRESULT Resize(size_t size) override {
    // Growth fills with zeros; shrinking cuts the end. Either way, pointers handed out earlier may
    // go stale.
    bytes_.resize(size, 0);
    return S_OK;
  }

  HRESULT Clone(IKWBuffer** out) override { return Util::Data::CreateKWBuffer(GetData(), GetSize(), out); }

 protected:
  CKWBuffer() = default;

 private:
  bool Overlaps(const void* data, size_t size) const {
    if (bytes_.empty()) return false;
    auto p = reinterpret_cast<uintptr_t>(data);
    auto b = reinterpret_cast<uintptr_t>(bytes_.data());
    // Half-open ranges: with storage at 100 and capacity 16, a source at 115 overlaps and one at
    // 116 does not.
    return p < b + bytes_.capacity() && b < p + size;
  }

  std::vector<BYTE> bytes_;
  BYTE empty_[1] = {0};
};

}  // namespace
}  // namespace KWDataImpl

namespace Util {
namespace Data {

HRESULT CreateKWBuffer(IKWBuffer** out) { return CreateKWBuffer(nullptr, 0, out); }

// `*out` is written only on success, and the caller then owns the reference.
HRESULT CreateKWBuffer(const void* data, size_t size, IKWBuffer** out) {
  if (!out) return E_POINTER;
  if (!data && size) return E_INVALIDARG;
  CKWComPtr<IKWBuffer> buf;
  HRESULT hr = KWCreateObject<KWDataImpl::CKWBuffer>(&buf);
  if (FAILED(hr)) return hr;
  if (size) {
    hr = buf->SetData(data, size);
    if (FAILED(hr)) return hr;
  }
  *out = buf.Detach();
  return S_OK;
}

}  // namespace Data
}  // namespace Util
