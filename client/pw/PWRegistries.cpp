// The framework's registries (windows by handle, the focus) and the parsers of attribute texts.
#include <map>
#include <string>

#include "client/pw/PWElementImpl.h"

bool PWIsSet(const std::u16string& v) { return v == u"1" || v == u"true"; }

// Succeeds just when the text holds exactly count numbers split by commas. On failure the first
// values may already be written, so callers must not use them.
bool PWParseInts(const std::u16string& text, int32_t* values, size_t count) {
  size_t n = 0;
  size_t start = 0;
  while (start <= text.size() && n < count) {
    size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    std::string part = CKWStringW(text.substr(start, end - start)).ToUtf8();
    try {
      size_t used = 0;
      values[n++] = static_cast<int32_t>(std::stol(part, &used));
    } catch (...) {
      return false;
    }
    start = end + 1;
    if (end == text.size()) break;
  }
  // The last part ends at the text's end, which leaves start one past it: "4,5" has size 3 and
  // ends with start 4. A third number or a trailing comma leaves start lower and fails.
  return n == count && start > text.size();
}

bool PWParseColor(const std::u16string& text, DWORD* argb) {
  std::string s = CKWStringW(text).ToUtf8();
  if (s.rfind("#", 0) == 0)
    s = s.substr(1);
  else if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
    s = s.substr(2);
  else
    return false;
  if (s.size() != 6 && s.size() != 8) return false;
  // Checked before std::stoul, which would accept a sign or leading blanks and throw on text
  // without digits.
  if (s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  DWORD v = static_cast<DWORD>(std::stoul(s, nullptr, 16));
  *argb = s.size() == 6 ? (0xFF000000u | v) : v;
  return true;
}

// ---- registries ----
namespace {
std::map<DWORD, CPWElement*>& Windows() {
  static std::map<DWORD, CPWElement*> windows;
  return windows;
}
DWORD g_nextHwnd = 0x00010010;
CPWElement* g_focus = nullptr;
}  // namespace

namespace PWWindowRegistry {
DWORD Add(CPWElement* window) {
  DWORD h = g_nextHwnd;
  // Handles rise by 4 from 0x00010010, so the second window gets 0x00010014. The map does not own
  // its windows: each must be removed before it is deleted.
  g_nextHwnd += 4;
  Windows()[h] = window;
  return h;
}
void Remove(DWORD hwnd) { Windows().erase(hwnd); }
CPWElement* Find(DWORD hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}
}  // namespace PWWindowRegistry

namespace PWFocus {
CPWElement* Get() { return g_focus; }
void Set(CPWElement* element) { g_focus = element; }
void Forget(CPWElement* element) {
  // Another element's focus is left alone.
  if (g_focus == element) g_focus = nullptr;
}
}  // namespace PWFocus

std::vector<DWORD> PWWindowHandles() {
  std::vector<DWORD> handles;
  for (auto& w : Windows()) handles.push_back(w.first);
  return handles;
}

