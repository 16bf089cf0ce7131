// MD5 (RFC 1321) of buffers and files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"

// Incremental MD5.
class CKWMd5 {
 public:
  CKWMd5() { Reset(); }
  void Reset();
  void Update(const void* data, size_t size);
  // Writes the 16-byte digest; the object must be Reset before further use.
  void Final(BYTE digest[16]);

 private:
  void Block(const uint8_t* p);
  uint32_t state_[4];
  uint64_t bytes_ = 0;
  uint8_t pending_[64];
  size_t pendingSize_ = 0;
};

// The MD5 digest of a buffer into `digest` (16 bytes). Null data with a size of 0 is the empty
// buffer; false for null digest or null data with a size.
bool Md5HashBuffer(BYTE* digest, const void* data, size_t size);

namespace Util {
namespace FS {
// The MD5 of a file (plain path, UTF-16) in a new 16-byte buffer, and its size in bytes (sizes
// above 4 GiB read as 0xFFFFFFFF). Either out pointer may be null. E_FAIL when the file cannot be
// opened or read.
HRESULT GetFileHash(const char16_t* path, IKWBuffer** hash, DWORD* size);
}  // namespace FS
}  // namespace Util
