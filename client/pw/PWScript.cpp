/*
 * Feeds queued answers to modal boxes and logs each box that takes one or falls back to a default.
 * All kinds of box draw on the same queue, so answers have to be pushed in the order the boxes
 * will open. A box must call NextBoxOpenMs before TakeBoxAnswer: the first only peeks at the front
 * entry, the second removes it. One mutex guards both the queue and the log.
 */
#include "client/pw/PWScript.h"

#include <deque>
#include <mutex>
#include <utility>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"

namespace {
struct Answer {
  int32_t answer;
  std::u16string text;
  bool checked;
  // Last and defaulted, so the brace lists that give three values leave it at 0.
  DWORD openMs = 0;
};
struct Script {
  std::mutex mutex;
  std::deque<Answer> answers;
  std::vector<PWBoxCall> log;
};
// The static is built on first use, and the language makes that initialisation thread-safe.
Script& TheScript() {
  static Script s;
  return s;
}
}  // namespace

namespace Util {
namespace PW {
void PushMsgBoxAnswer(int32_t answer) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.push_back(Answer{answer, u"", false});
}
void PushMsgBoxAnswerAfter(int32_t answer, DWORD openMs) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.push_back(Answer{answer, u"", false, openMs});
}
DWORD NextBoxOpenMs() {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  return TheScript().answers.empty() ? 0 : TheScript().answers.front().openMs;
}
void PushInputBoxAnswer(int32_t answer, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.push_back(Answer{answer, text, false});
}
void PushCheckBoxAnswer(int32_t answer, bool checked) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  TheScript().answers.push_back(Answer{answer, u"", checked});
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
  // Called after the lock is released. The mutex is not recursive, so a call back into these
  // functions while the menu closes would otherwise deadlock.
  DismissOpenMenu();
}
// `call` is a copy: the answer is written into it and the completed copy goes into the log.
int32_t TakeBoxAnswer(PWBoxCall call, std::u16string* inputText, bool* checked) {
  std::lock_guard<std::mutex> lock(TheScript().mutex);
  Script& s = TheScript();
  if (s.answers.empty()) {
    // With nothing queued, `inputText` is left as the caller had it.
    call.answer = call.style == kPWMsgBoxYesNo ? kPWAnswerNo : kPWAnswerCancel;
  } else {
    call.answer = s.answers.front().answer;
    call.checked = s.answers.front().checked;
    if (inputText) *inputText = s.answers.front().text;
    s.answers.pop_front();
  }
  // Without a queued answer this reports the state the box itself passed in `call`.
  if (checked) *checked = call.checked;
  s.log.push_back(call);
  return call.answer;
}
}  // namespace PW
}  // namespace Util
