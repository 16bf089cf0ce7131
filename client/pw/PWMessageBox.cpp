/*
 * Packs the arguments of the two message box calls into a PWBoxCall and returns the answer
 * TakeBoxAnswer gives for it. MessageBoxEx2 also passes on its button and check box texts and
 * reports the check state.
 */
#include "client/pw/PWMessageBox.h"

#include "client/pw/PWScript.h"

namespace {
// Null text and caption become empty strings, since a string cannot be assigned from a null
// pointer; kind must not be null.
PWBoxCall MakeCall(const char16_t* kind, DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style) {
  PWBoxCall call;
  call.kind = kind;
  call.caption = caption ? caption : u"";
  call.text = text ? text : u"";
  call.style = style;
  call.ownerHwnd = ownerHwnd;
  return call;
}
}  // namespace

namespace Util {
namespace Misc {
int MessageBoxExW(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style) {
  return Util::PW::TakeBoxAnswer(MakeCall(u"MessageBoxExW", ownerHwnd, text, caption, style), nullptr);
}

int MessageBoxEx2(DWORD ownerHwnd, const char16_t* text, const char16_t* caption, DWORD style, IKWData* params,
                  IKWData** result) {
  PWBoxCall call = MakeCall(u"MessageBoxEx2", ownerHwnd, text, caption, style);
  if (params) {
    call.button1 = params->GetString("buttonText_1").str();
    call.button2 = params->GetString("buttonText_2").str();
    call.checkText = params->GetString("checkButtonText").str();
  }
  bool checked = false;
  const int answer = Util::PW::TakeBoxAnswer(call, nullptr, &checked);
  if (result) {
    *result = nullptr;
    // Failing to make the result object does not change the answer returned.
    if (SUCCEEDED(Util::Data::CreateKWData(result)) && *result) (*result)->SetBool("bCheckButtonRetVal", checked);
  }
  return answer;
}
}  // namespace Misc
}  // namespace Util
