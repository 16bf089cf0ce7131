// Clipboard formats: the standard numbers and the formats registered by name (process-wide,
// shared by the clipboard and drag and drop). Thread-safe.
#pragma once

#include <string>

#include "client/com/KWTypes.h"

inline constexpr DWORD kCF_TEXT = 1;
// A bitmap; the in-memory clipboard keeps it as device-independent bitmap bytes, as kCF_DIB.
inline constexpr DWORD kCF_BITMAP = 2;
inline constexpr DWORD kCF_DIB = 8;
inline constexpr DWORD kCF_UNICODETEXT = 13;
inline constexpr DWORD kCF_HDROP = 15;
// Registered formats are numbered from here on.
inline constexpr DWORD kCF_FirstRegistered = 0xC000;
// The standard name of the HTML clipboard format.
inline constexpr char16_t kCF_HtmlFormatName[] = u"Html Format";

namespace Shell {
// The number of a format name; the same name (case ignored) gives the same number. 0 for an
// empty name.
DWORD RegisterClipboardFormat(const char16_t* name);
// The name of a registered format; false for a standard or unknown number.
bool GetClipboardFormatName(DWORD format, std::u16string* name);
}  // namespace Shell
