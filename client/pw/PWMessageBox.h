// The client's extended message box (of its application library): a caption, a text and a
// style of icon and buttons over an owner window. Its answer comes from the boxes' script
// (PWScript.h), where it is logged with the kind u"MessageBoxExW".
#pragma once

#include "client/com/KWTypes.h"

// Styles: the buttons in the low bits, the icon above.
enum KWMessageBoxStyle : DWORD {
  MB_OK = 0x0,
  MB_YESNO = 0x4,
  MB_ICONINFORMATION = 0x40,
};
// Answers.
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace Util {
namespace Misc {
int MessageBoxExW(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style);
}  // namespace Misc
}  // namespace Util
