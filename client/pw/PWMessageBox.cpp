#include "client/pw/PWMessageBox.h"

#include "client/pw/PWScript.h"

namespace Util {
namespace Misc {
int MessageBoxExW(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style) {
  PWBoxCall call;
  call.kind = u"MessageBoxExW";
  call.caption = caption ? caption : u"";
  call.text = text ? text : u"";
  call.style = style;
  call.ownerHwnd = ownerHwnd;
  return Util::PW::TakeBoxAnswer(call, nullptr);
}
}  // namespace Misc
}  // namespace Util
