// The system clipboard, in memory: one holder opens it at a time, empties it and puts data of
// a format on it, then closes it. Readers (tests, the paste of a rich edit) take the Unicode
// text. Process-wide and thread-safe.
#pragma once

#include <cstddef>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// Clipboard formats.
inline constexpr DWORD kCF_UNICODETEXT = 13;

namespace Shell {
namespace Clipboard {
// FALSE while it is open already, or while a test makes opening fail.
BOOL Open(DWORD ownerHwnd);
// Only while open.
BOOL Empty();
// Copies the bytes as the data of the format; only while open. Unicode text is UTF-16 units up
// to and with a terminating zero.
BOOL SetData(DWORD format, const void* data, size_t bytes);
BOOL Close();

// The Unicode text on the clipboard (up to its first zero); FALSE when it holds none.
BOOL GetUnicodeText(CKWStringW* text);
BOOL HasFormat(DWORD format);
// Test switches: opening fails; everything forgotten.
void SetOpenFails(bool fails);
void Reset();
}  // namespace Clipboard
}  // namespace Shell
