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

int MessageBoxEx2(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style, IKWData* /*params*/,
                  IKWData** result) {
  PWBoxCall call;
  call.kind = u"MessageBoxEx2";
  call.caption = caption ? caption : u"";
  call.text = text ? text : u"";
  call.style = style;
  call.ownerHwnd = ownerHwnd;
  bool checked = false;
  const int answer = Util::PW::TakeBoxAnswer(call, nullptr, &checked);
  if (result) {
    *result = nullptr;
    if (SUCCEEDED(Util::Data::CreateKWData(result)) && *result) (*result)->SetBool("bCheckButtonRetVal", checked);
  }
  return answer;
}
}  // namespace Misc
}  // namespace Util
