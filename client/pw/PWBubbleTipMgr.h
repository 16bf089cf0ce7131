// The client's guide bubble tips (BubbleTipMgr2): a named tip the client words itself, pointing
// at a screen point over a parent window. Headless, no tip is drawn: each popup is recorded for
// a test to read. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWElement.h"

struct PWGuideBubbleTipCall {
  std::u16string name;
  DWORD parentHwnd = 0;
  std::u16string text;
  bool withCallback = false;
  PWPoint at{};
};

class BubbleTipMgr2 {
 public:
  // The tip `name` over `parent`, pointing at the screen point; an empty text lets the client
  // word it. The callback (may be null) is told when the tip goes.
  static HRESULT PopupGuideBubbleTip(const char16_t* name, IPWFrame* parent, const char16_t* text,
                                     IUnknown* callback, PWPoint at);

  static std::vector<PWGuideBubbleTipCall> GetPopups();
  static void ResetPopups();
};
