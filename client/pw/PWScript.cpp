#include "client/pw/PWScript.h"

#include <deque>
#include <mutex>
#include <utility>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"

namespace {
struct Script {
  std::mutex mutex;
  std::deque<std::pair<int32_t, std::u16string>> answers;
  std::vector<PWBoxCall> log;
};
Script& TheScript() {
  static Script s;
  return s;
}
}  // namespace

namespace Util {
namespace PW {
void PushMsgBoxAnswer(int32_t answer) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.emplace_back(answer, u"");
}
void PushInputBoxAnswer(int32_t answer, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.emplace_back(answer, text);
}
std::vector<PWBoxCall> GetBoxLog() {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  return TheScript().log;
}
void ResetScript() {
  {
    std::lock_guard<std::mutex> lock(TheScript().mutex);
    TheScript().answers.clear();
    TheScript().log.clear();
  }
  DismissOpenMenu();
}
int32_t TakeBoxAnswer(PWBoxCall call, std::u16string* inputText) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  Script& s = TheScript();
  if (s.answers.empty()) {
    call.answer = call.style == kPWMsgBoxYesNo ? kPWAnswerNo : kPWAnswerCancel;
  } else {
    call.answer = s.answers.front().first;
    if (inputText) *inputText = s.answers.front().second;
    s.answers.pop_front();
  }
  s.log.push_back(call);
  return call.answer;
}
}  // namespace PW
}  // namespace Util
