// What the shell does with files: opening a program on arguments (ShellExecuteW), and the
// client's own file helpers (icons, file kinds, opening a file in the client). Headless, nothing
// is started: every call is recorded, and a test reads the record and sets the answer.
// Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// The show command of a started program.
inline constexpr int SW_SHOWNORMAL = 1;
// ShellExecuteW answers a value above this on success.
inline constexpr intptr_t kShellExecuteFailureLimit = 32;

// Recorded; answers what Util::Shell::SetShellExecuteResult set (42, a success, by default).
intptr_t ShellExecuteW(DWORD ownerHwnd, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                       const char16_t* directory, int show);

struct ShellExecuteCall {
  DWORD ownerHwnd = 0;
  std::u16string verb;
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  int show = 0;
};

namespace Util {
namespace Shell {
std::vector<ShellExecuteCall> GetShellExecuteLog();
void SetShellExecuteResult(intptr_t result);
// Empties the logs of this header and restores the default answers.
void ResetShellOpenLog();
}  // namespace Shell

namespace Misc {
namespace File {
// The kind the client files a name under, by its extension.
enum KWClientFileType : DWORD {
  kClientFileOther = 0,
  kClientFilePicture = 6,
};
// The client's icon picture for a file name at a size ("sysres:FileIcon\<ext>_<size>.png", the
// extension in lower case, "unknown" without one).
CKWStringW GetFileIconInIM(const char16_t* fileName, DWORD size);
// 6 for pictures (bmp, gif, jpeg, jpg, png), 0 otherwise.
DWORD GetFileType(const char16_t* fileName);
// Opens the file in the client; recorded. TRUE.
BOOL OpenFileInIM(const char16_t* path);
std::vector<std::u16string> GetOpenedFiles();
}  // namespace File
}  // namespace Misc
}  // namespace Util
