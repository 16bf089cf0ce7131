// Conversion of UTF-16 text to a Windows code page (as WideCharToMultiByte does), for data that
// other programs read in their own code page (a private clipboard format in GBK).
#pragma once

#include <string>

#include "client/com/KWTypes.h"

inline constexpr DWORD kCP_GBK = 936;

namespace Shell {
// False for a code page this stand-in does not know. Characters the code page cannot hold
// become '?', as the system's default character.
bool WideToCodePage(DWORD codePage, const std::u16string& text, std::string* out);
}  // namespace Shell
