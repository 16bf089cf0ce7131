/*
 * Keeps each string in one malloc block: a four-byte length, the text, then a zero unit. Callers
 * hold a pointer to the text, so measuring and freeing step back over the prefix.
 */
#include "client/com/KWBstr.h"

#include <cstdlib>
#include <cstring>

namespace {
// The length prefix: the byte count of the text, without the closing zero.
constexpr size_t kPrefix = sizeof(uint32_t);
}  // namespace

BSTR SysAllocStringLen(const char16_t* text, UINT length) {
  const size_t bytes = static_cast<size_t>(length) * sizeof(char16_t);
  // The prefix has 32 bits: 0x80000000 units would need 0x100000000 bytes, which the cast below
  // would cut to 0.
  if (bytes / sizeof(char16_t) != length || bytes > UINT32_MAX) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  const uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, kPrefix);
  auto* out = reinterpret_cast<char16_t*>(block + kPrefix);
  // Null text with a nonzero length leaves the units unset for the caller to fill.
  if (text && length) std::memcpy(out, text, bytes);
  out[length] = 0;
  return out;
}

BSTR SysAllocString(const char16_t* text) {
  UINT length = 0;
  if (text)
    while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return bytes / sizeof(char16_t);
}
