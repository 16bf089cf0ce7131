#include "hostui/extmgr/PostToMainLoop.h"

#include <cstdio>

#include "client/relay/Relay.h"
#include "core/async/KWLoops.h"

namespace {

// Owns nothing but the function and its two values.
class PostedCall : public Relay::Task {
 public:
  PostedCall(PostedFunction function, DWORD first, DWORD second)
      : function_(function), first_(first), second_(second) {}
  void Run() override {
    if (!function_) return;
    const DWORD cookie = Util::Misc::LogTaskStart(PostedCallName(reinterpret_cast<const void*>(function_)).c_str());
    struct EndLog {
      DWORD cookie;
      ~EndLog() { Util::Misc::LogTaskEnd(cookie); }
    } end{cookie};
    function_(first_, second_);
  }

 private:
  PostedFunction function_;
  DWORD first_;
  DWORD second_;
};

}  // namespace

CKWStringW PostedCallName(const void* function) {
  // "0x" and sixteen digits of a 64-bit address and the end mark.
  char text[2 + 2 * sizeof(void*) + 1] = {};
  std::snprintf(text, sizeof(text), "%p", function);
  std::u16string name;
  for (const char* c = text; *c; ++c) name += static_cast<char16_t>(*c);
  return CKWStringW(name);
}

void PostToMainLoop(PostedFunction function, const DWORD values[2], uint64_t /*delay*/) {
  // The client's loops offer no delayed post; every caller here posts without delay.
  const DWORD first = values ? values[0] : 0;
  const DWORD second = values ? values[1] : 0;
  if (Util::Misc::IsInitAsyncMsgLoop() && Util::Misc::GetMainThreadLoop()) {
    PostMainTask(new PostedCall(function, first, second));
    return;
  }
  if (function) function(first, second);
}
