/*
 * Records shell launches and files opened in the client, and derives icon names and file kinds
 * from extensions. Both logs and the configurable ShellExecuteW answer sit in one record under one
 * mutex, while the extension helpers share no state.
 */
#include "client/shell/KWShellOpen.h"

#include <mutex>

namespace {
// Lies above kShellExecuteFailureLimit (32), so callers see success until a test sets another
// answer.
constexpr intptr_t kDefaultShellResult = 42;

struct ShellRecord {
  std::mutex mutex;
  std::vector<ShellExecuteCall> calls;
  intptr_t result = kDefaultShellResult;
  std::vector<std::u16string> opened;
};
ShellRecord& Record() {
  static ShellRecord r;
  return r;
}
std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The text after the last '.' of the last name, in lower case.
std::u16string LowerExtension(const char16_t* fileName) {
  std::u16string name = Text(fileName);
  size_t slash = name.find_last_of(u"\\/:");
  // The folder part goes first, or the dot in "a.b/file" would yield "b/file" as an extension.
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return std::u16string();
  std::u16string ext = name.substr(dot + 1);
  // Only ASCII letters are folded: "Photo.JPG" gives "jpg", other letters stay as they are.
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext;
}
}  // namespace

intptr_t ShellExecuteW(DWORD ownerHwnd, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                       const char16_t* directory, int show) {
  ShellRecord& r = Record();
  // Held until the return, so the call is logged and the answer read in one step.
  std::lock_guard<std::mutex> lock(r.mutex);
  r.calls.push_back(ShellExecuteCall{ownerHwnd, Text(verb), Text(file), Text(parameters), Text(directory), show});
  return r.result;
}

namespace Util {
namespace Shell {
std::vector<ShellExecuteCall> GetShellExecuteLog() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  return Record().calls;
}
void SetShellExecuteResult(intptr_t result) {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().result = result;
}
void ResetShellOpenLog() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().calls.clear();
  Record().opened.clear();
  Record().result = kDefaultShellResult;
}
}  // namespace Shell

namespace Misc {
namespace File {
CKWStringW GetFileIconInIM(const char16_t* fileName, DWORD size) {
  std::u16string ext = LowerExtension(fileName);
  // Covers names with no dot as well as names that end in one. "a.PNG" at size 32 gives
  // "sysres:FileIcon\png_32.png".
  if (ext.empty()) ext = u"unknown";
  CKWStringW icon(u"sysres:FileIcon\\");
  icon.str() += ext;
  icon.AppendFormat(u"_%u.png", size);
  return icon;
}
DWORD GetFileType(const char16_t* fileName) {
  // Looks at the name alone; the file is not opened and need not exist.
  const std::u16string ext = LowerExtension(fileName);
  for (const char16_t* picture : {u"bmp", u"gif", u"jpeg", u"jpg", u"png"})
    if (ext == picture) return kClientFilePicture;
  return kClientFileOther;
}
BOOL OpenFileInIM(const char16_t* path) {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().opened.push_back(Text(path));
  return TRUE;
}
std::vector<std::u16string> GetOpenedFiles() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  return Record().opened;
}
}  // namespace File
}  // namespace Misc
}  // namespace Util
