// The client's extended message box (of its application library): a caption, a text and a
// style of icon and buttons over an owner window. Its answer comes from the boxes' script
// (PWScript.h), where it is logged with the kind u"MessageBoxExW".
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"

// Styles: the buttons in the low bits, the icon above.
enum KWMessageBoxStyle : DWORD {
  MB_OK = 0x0,
  MB_YESNO = 0x4,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
// Answers.
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// The extended box's first button.
inline constexpr int kMsgBoxEx2FirstButton = 13;

namespace Util {
namespace Misc {
int MessageBoxExW(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style);
// The box with named buttons and a check box: params {"buttonText_1", "buttonText_2",
// "checkButtonText", "bottomLeftType"}; *result (when asked for, counted) {"bCheckButtonRetVal"},
// the check box's state. Logged with the kind u"MessageBoxEx2".
int MessageBoxEx2(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style, IKWData* params,
                  IKWData** result);
}  // namespace Misc
}  // namespace Util
