/*
 * Numbers clipboard format names by their place in one mutex-guarded table. Names are only
 * appended, never removed or reordered, so a number handed out stays valid for the life of the
 * process.
 */
#include "client/shell/KWClipFormats.h"

#include <mutex>
#include <vector>

namespace {
struct Formats {
  std::mutex mutex;
  std::vector<std::u16string> names;  // index + kCF_FirstRegistered
};
Formats& TheFormats() {
  static Formats f;
  return f;
}
std::u16string Folded(const char16_t* name) {
  std::u16string s(name);
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}
}  // namespace

namespace Shell {
DWORD RegisterClipboardFormat(const char16_t* name) {
  if (!name || !*name) return 0;
  Formats& f = TheFormats();
  std::lock_guard<std::mutex> lock(f.mutex);
  // Folds ASCII letters only, and the table keeps the spelling registered first. On an empty table
  // "Html Format" gets 0xC000, and "HTML FORMAT" afterwards gets 0xC000 too.
  const std::u16string folded = Folded(name);
  for (size_t i = 0; i < f.names.size(); ++i)
    if (Folded(f.names[i].c_str()) == folded) return kCF_FirstRegistered + static_cast<DWORD>(i);
  f.names.emplace_back(name);
  return kCF_FirstRegistered + static_cast<DWORD>(f.names.size() - 1);
}
bool GetClipboardFormatName(DWORD format, std::u16string* name) {
  Formats& f = TheFormats();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (format < kCF_FirstRegistered || format - kCF_FirstRegistered >= f.names.size()) return false;
  if (name) *name = f.names[format - kCF_FirstRegistered];
  return true;
}
}  // namespace Shell
