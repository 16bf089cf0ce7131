// What the system registry gave: text values by root, key path and value name. Headless, a
// settings map that the host or a test fills; a value never set reads as missing. Thread-safe.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

inline constexpr DWORD kKWHkeyCurrentUser = 0x80000001;

namespace Util {
namespace Registry {
// True and the text when the value exists; the text is cut to fit `capacityBytes` (UTF-16 units
// of two bytes, the terminating zero included), as a read into a buffer of that size would.
bool ReadString(DWORD root, const char16_t* keyPath, const char16_t* valueName, size_t capacityBytes,
                CKWStringW* out);
void WriteString(DWORD root, const char16_t* keyPath, const char16_t* valueName, const CKWStringW& value);
void DeleteValue(DWORD root, const char16_t* keyPath, const char16_t* valueName);
// Empties the map.
void Reset();
}  // namespace Registry
}  // namespace Util
