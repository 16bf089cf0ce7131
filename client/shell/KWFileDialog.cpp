/*
 * Plays back queued answers in place of a dialog on the screen. DoModal takes the front answer
 * from a process-wide script, completes the object's call record and logs a copy, all under the
 * script's mutex; the paths then stay in the object for the position walk. Answers go to dialogs
 * in the order they are shown, whichever object asks, and unused ones wait for later dialogs until
 * the script is reset.
 */
#include "client/shell/KWFileDialog.h"

#include <sys/stat.h>

#include <deque>
#include <mutex>
#include <utility>

namespace {
struct DialogScript {
  std::mutex mutex;
  std::deque<std::pair<int, std::vector<std::u16string>>> answers;
  std::vector<KWFileDialogCall> log;
};
DialogScript& Script() {
  static DialogScript s;
  return s;
}
std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }
// Directories count as existing too; a path that stat cannot reach counts as absent.
bool Exists(const std::u16string& path) {
  struct stat st {};
  return !path.empty() && ::stat(CKWStringW(path).ToUtf8().c_str(), &st) == 0;
}
}  // namespace

CKWFileDialog::CKWFileDialog(BOOL openDialog, const char16_t* defaultExt, const char16_t* fileName, DWORD flags,
                             const char16_t* filter, DWORD ownerHwnd) {
  call_.open = openDialog != FALSE;
  call_.defaultExt = Text(defaultExt);
  call_.fileName = Text(fileName);
  call_.flags = flags;
  call_.filter = Text(filter);
  call_.ownerHwnd = ownerHwnd;
}

void CKWFileDialog::SetInitialDir(const char16_t* folder) { call_.initialDir = Text(folder); }

int CKWFileDialog::DoModal() {
  DialogScript& s = Script();
  std::lock_guard<std::mutex> lock(s.mutex);
  call_.answer = IDCANCEL;
  call_.paths.clear();
  if (!s.answers.empty()) {
    call_.answer = s.answers.front().first;
    // Paths queued with an answer other than IDOK are dropped.
    if (call_.answer == IDOK) call_.paths = s.answers.front().second;
    s.answers.pop_front();
  }
  call_.askedOverwrite = false;
  // One existing path among several is enough; an open dialog never asks.
  if (call_.answer == IDOK && !call_.open && (call_.flags & OFN_OVERWRITEPROMPT))
    for (const std::u16string& p : call_.paths) call_.askedOverwrite = call_.askedOverwrite || Exists(p);
  s.log.push_back(call_);
  return call_.answer;
}

size_t CKWFileDialog::GetStartPosition() const { return call_.paths.empty() ? 0 : 1; }

// Positions count from 1 so that 0 can mean the end. With two paths, position 1 gives the first
// and becomes 2, then 2 gives the second and becomes 0.
CKWStringW CKWFileDialog::GetNextPathName(size_t& position) const {
  if (position == 0 || position > call_.paths.size()) {
    position = 0;
    return CKWStringW();
  }
  CKWStringW path(call_.paths[position - 1]);
  position = position < call_.paths.size() ? position + 1 : 0;
  return path;
}

namespace Util {
namespace Shell {
void PushFileDialogAnswer(int answer, const std::vector<std::u16string>& paths) {
  std::lock_guard<std::mutex> lock(Script().mutex);
  Script().answers.emplace_back(answer, paths);
}
std::vector<KWFileDialogCall> GetFileDialogLog() {
  std::lock_guard<std::mutex> lock(Script().mutex);
  return Script().log;
}
void ResetFileDialogScript() {
  std::lock_guard<std::mutex> lock(Script().mutex);
  Script().answers.clear();
  Script().log.clear();
}
}  // namespace Shell
}  // namespace Util
