// The client's common file dialog. Headless, nobody answers it: a test queues the answers (OK
// with the chosen paths, or Cancel), and a dialog without one is cancelled. Every dialog shown
// is logged with what it was given. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// Flags of the dialog (the platform's values).
enum KWFileDialogFlag : DWORD {
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ENABLEHOOK = 0x20,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_NOREADONLYRETURN = 0x8000,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};

// Answers of DoModal.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct KWFileDialogCall {
  bool open = false;
  std::u16string defaultExt;
  std::u16string fileName;
  DWORD flags = 0;
  std::u16string filter;
  std::u16string initialDir;
  DWORD ownerHwnd = 0;
  int answer = 0;
  std::vector<std::u16string> paths;
  // The chosen file existed and the dialog asked (OFN_OVERWRITEPROMPT) whether to replace it;
  // a queued OK stands for the user's yes.
  bool askedOverwrite = false;
};

class CKWFileDialog {
 public:
  // The filter is "text|pattern|...||", as the platform's dialog class takes it.
  CKWFileDialog(BOOL openDialog, const char16_t* defaultExt, const char16_t* fileName, DWORD flags,
                const char16_t* filter, DWORD ownerHwnd);
  void SetInitialDir(const char16_t* folder);
  // IDOK or IDCANCEL.
  int DoModal();
  // The chosen paths, walked from the start: GetNextPathName advances `position` (0 at the end).
  size_t GetStartPosition() const;
  CKWStringW GetNextPathName(size_t& position) const;

 private:
  KWFileDialogCall call_;
};

namespace Util {
namespace Shell {
void PushFileDialogAnswer(int answer, const std::vector<std::u16string>& paths);
std::vector<KWFileDialogCall> GetFileDialogLog();
void ResetFileDialogScript();
}  // namespace Shell
}  // namespace Util
