// The platform's open-file dialog as a call with a hook procedure (GetOpenFileNameW). Headless:
// a test queues what the user does in it, one attempt after the other. An OK attempt writes the
// selection into the caller's buffer as the platform does (one path; or the folder, then each
// name, each ended by a NUL, the list by a second NUL) and is offered to the hook as the file-OK
// notification; a hook that refuses it keeps the dialog open for the next queued attempt. A
// dialog that runs out of attempts is cancelled. Every dialog shown is logged. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/com/KWTypes.h"
#include "client/shell/KWFileDialog.h"

// Notification codes of the hook (the platform's values).
inline constexpr uint32_t kWM_NOTIFY = 0x4E;
inline constexpr int kCDN_FILEOK = -606;
// Extended errors (CommDlgExtendedError).
inline constexpr DWORD kFNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW;

using LPOFNHOOKPROC = uintptr_t (*)(DWORD hdlg, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  DWORD hwndOwner = 0;
  // Pairs of display text and pattern, each ended by a NUL, the list by a second NUL.
  const char16_t* lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;
  char16_t* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  const char16_t* lpstrInitialDir = nullptr;
  const char16_t* lpstrTitle = nullptr;
  DWORD Flags = 0;
  // Where the (first) name starts in lpstrFile.
  uint16_t nFileOffset = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;
  intptr_t lCustData = 0;
};

struct NMHDR {
  DWORD hwndFrom = 0;
  uintptr_t idFrom = 0;
  int code = 0;
};

// What the hook's lParam points to with kWM_NOTIFY.
struct OFNOTIFYW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN = nullptr;
};

// TRUE when the user confirmed a selection; FALSE on cancel and on failure (the error then in
// CommDlgExtendedError, 0 for a cancel).
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
DWORD CommDlgExtendedError();
// A hook's answer to a notification: 1 on kCDN_FILEOK refuses the selection.
void SetDialogMsgResult(DWORD hdlg, intptr_t result);

struct KWOpenFileCall {
  DWORD ownerHwnd = 0;
  std::u16string title;
  std::u16string filter;  // the NUL separators as they were given
  std::u16string initialDir;
  DWORD flags = 0;
  bool hooked = false;
  size_t refused = 0;  // attempts the hook (or a missing file) sent back
  BOOL answer = FALSE;
  std::vector<std::u16string> paths;  // the accepted selection
};

namespace Util {
namespace Shell {
// The user selects these files (full paths, one folder) and presses OK.
void PushOpenFileSelection(const std::vector<std::u16string>& paths);
void PushOpenFileCancel();
// The dialog itself fails with the extended error.
void PushOpenFileFailure(DWORD error);
std::vector<KWOpenFileCall> GetOpenFileLog();
void ResetOpenFileScript();
}  // namespace Shell
}  // namespace Util
