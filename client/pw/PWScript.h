// Scripted answers for the framework's modal boxes, and the log of the boxes shown. Headless,
// nobody answers a box: a test queues the answers, and a box without one answers Cancel (or No
// for a yes/no box). Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "client/com/KWTypes.h"

struct PWBoxCall {
  std::u16string kind;  // u"msgbox" or u"inputbox"
  std::u16string caption;
  std::u16string text;
  DWORD style = 0;
  DWORD ownerHwnd = 0;
  int32_t answer = 0;
  // A box with a check box: its state when the box closed.
  bool checked = false;
  // How often the box was centred again and brought up while it was open.
  int placedAgain = 0;
  int shownAgain = 0;
  // The extended box's named buttons ("buttonText_1", "buttonText_2") and its check box's text,
  // as the caller gave them.
  std::u16string button1, button2, checkText;
};

namespace Util {
namespace PW {
void PushMsgBoxAnswer(int32_t answer);
// The next box stays open `openMs` of the test clock (timers fire meanwhile), then answers.
void PushMsgBoxAnswerAfter(int32_t answer, DWORD openMs);
// An input box's answer and the text it hands back.
void PushInputBoxAnswer(int32_t answer, const std::u16string& text);
// A box with a check box: its answer and whether the user ticked the box.
void PushCheckBoxAnswer(int32_t answer, bool checked);
std::vector<PWBoxCall> GetBoxLog();
void ResetScript();

// Used by the boxes: how long the next answer keeps its box open (0: it answers at once).
DWORD NextBoxOpenMs();
// Used by the boxes: the next answer, or the default of the style; logged.
int32_t TakeBoxAnswer(PWBoxCall call, std::u16string* inputText, bool* checked = nullptr);
}  // namespace PW
}  // namespace Util
