/*
 * Plays the open-file dialog from a queue of scripted attempts. The Push functions append
 * attempts; GetOpenFileNameW takes them from the front until one is accepted, cancels or fails, or
 * the queue runs dry, and then adds one entry to the log. Queue and log are shared by all threads
 * under one mutex, while the extended error and the hook's answer belong to the calling thread.
 * The mutex is held only for single queue or log operations, so a hook may itself queue further
 * attempts.
 */
#include "client/shell/KWOpenFileName.h"

#include <sys/stat.h>

#include <deque>
#include <mutex>

#include "client/basalt/KWString.h"

namespace {

enum class AttemptKind { Select, Cancel, Fail };

struct Attempt {
  AttemptKind kind = AttemptKind::Cancel;
  std::vector<std::u16string> paths;
  DWORD error = 0;
};

struct OpenFileScript {
  std::mutex mutex;
  std::deque<Attempt> attempts;
  std::vector<KWOpenFileCall> log;
};

OpenFileScript& Script() {
  static OpenFileScript s;
  return s;
}

// Per thread, so a dialog on one thread cannot replace the error another thread is about to read.
thread_local DWORD tExtendedError = 0;
// The dialog being shown on this thread and its hook's answer.
thread_local intptr_t tMsgResult = 0;
// The hook receives this handle and SetDialogMsgResult compares against it, so both must use the
// same value.
constexpr DWORD kDialogHandle = 0x5F0D;

std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The filter up to its closing double NUL.
std::u16string FilterText(const char16_t* filter) {
  std::u16string out;
  if (!filter) return out;
  // Stops at the first NUL that another NUL follows: "A", NUL, "*.a", NUL, NUL gives five units,
  // the inner NUL included. The list must end in two NULs, since p[1] is read at each step.
  for (const char16_t* p = filter; *p || p[1]; ++p) out.push_back(*p);
  return out;
}

bool IsFile(const std::u16string& path) {
  struct stat st {};
  return ::stat(CKWStringW(path).ToUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string FolderOf(const std::u16string& path) {
  // A slash at index 0 is kept, so "/b" gives "/" and not an empty folder.
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::u16string NameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The buffer as the platform fills it: one full path, or the folder and the names. Empty when
// the selection has no paths.
std::u16string SelectionBuffer(const std::vector<std::u16string>& paths, uint16_t* nameOffset) {
  std::u16string buffer;
  if (paths.empty()) return buffer;
  if (paths.size() == 1) {
    // For "/a/b.txt" the path has 8 units and the name 5, so the offset is 3 and the buffer holds
    // 10 units with its two NULs.
    buffer = paths[0];
    *nameOffset = static_cast<uint16_t>(paths[0].size() - NameOf(paths[0]).size());
    buffer.push_back(u'\0');
    buffer.push_back(u'\0');
    return buffer;
  }
  // "/a/b" and "/a/c" become "/a", NUL, "b", NUL, "c", NUL, NUL: 8 units, offset 3. The folder
  // comes from the first path alone, so the paths must share it.
  buffer = FolderOf(paths[0]);
  buffer.push_back(u'\0');
  *nameOffset = static_cast<uint16_t>(buffer.size());
  for (const std::u16string& p : paths) {
    buffer += NameOf(p);
    buffer.push_back(u'\0');
  }
  buffer.push_back(u'\0');
  return buffer;
}

bool NextAttempt(Attempt* out) {
  std::lock_guard<std::mutex> lock(Script().mutex);
  if (Script().attempts.empty()) return false;
  *out = std::move(Script().attempts.front());
  Script().attempts.pop_front();
  return true;
}

void Log(const KWOpenFileCall& call) {
  std::lock_guard<std::mutex> lock(Script().mutex);
  Script().log.push_back(call);
}

void Push(Attempt attempt) {
  std::lock_guard<std::mutex> lock(Script().mutex);
  Script().attempts.push_back(std::move(attempt));
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
  tExtendedError = 0;
  // With no buffer there is nowhere to write even an empty answer, so this returns before an
  // attempt is taken and without a log entry.
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    tExtendedError = kFNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  KWOpenFileCall call;
  call.ownerHwnd = ofn->hwndOwner;
  call.title = Text(ofn->lpstrTitle);
  call.filter = FilterText(ofn->lpstrFilter);
  call.initialDir = Text(ofn->lpstrInitialDir);
  call.flags = ofn->Flags;
  call.hooked = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook;
  Attempt attempt;
  while (NextAttempt(&attempt)) {
    if (attempt.kind == AttemptKind::Cancel) break;
    if (attempt.kind == AttemptKind::Fail) {
      tExtendedError = attempt.error;
      break;
    }
    bool missing = false;
    for (const std::u16string& p : attempt.paths) missing = missing || !IsFile(p);
    // The dialog itself sends back a selection of missing files when the caller asks it to.
    if (attempt.paths.empty() || (missing && (ofn->Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST)))) {
      ++call.refused;
      continue;
    }
    if (attempt.paths.size() > 1 && !(ofn->Flags & OFN_ALLOWMULTISELECT)) attempt.paths.resize(1);
    uint16_t nameOffset = 0;
    const std::u16string buffer = SelectionBuffer(attempt.paths, &nameOffset);
    // The size includes the closing NULs. Too small a buffer ends the dialog instead of moving on
    // to the next attempt.
    if (buffer.size() > ofn->nMaxFile) {
      tExtendedError = kFNERR_BUFFERTOOSMALL;
      break;
    }
    buffer.copy(ofn->lpstrFile, buffer.size());
    ofn->nFileOffset = nameOffset;
    if (call.hooked) {
      OFNOTIFYW notify;
      notify.hdr.hwndFrom = kDialogHandle;
      notify.hdr.code = kCDN_FILEOK;
      notify.lpOFN = ofn;
      // Cleared before each hook call, so the refusal of an earlier attempt does not count against
      // this one.
      tMsgResult = 0;
      const uintptr_t handled =
          ofn->lpfnHook(kDialogHandle, kWM_NOTIFY, 0, reinterpret_cast<intptr_t>(&notify));
      // A refusal takes both a nonzero return and a nonzero result from SetDialogMsgResult; either
      // one alone lets the selection through.
      if (handled && tMsgResult) {
        ofn->lpstrFile[0] = u'\0';
        ++call.refused;
        continue;
      }
    }
    call.answer = TRUE;
    call.paths = attempt.paths;
    break;
  }
  // Reached by cancel, failure and a drained queue alike; the caller's earlier text must not pass
  // for a selection.
  if (!call.answer) ofn->lpstrFile[0] = u'\0';
  Log(call);
  return call.answer;
}

DWORD CommDlgExtendedError() { return tExtendedError; }

void SetDialogMsgResult(DWORD hdlg, intptr_t result) {
  if (hdlg == kDialogHandle) tMsgResult = result;
}

namespace Util {
namespace Shell {
void PushOpenFileSelection(const std::vector<std::u16string>& paths) {
  Attempt a;
  a.kind = AttemptKind::Select;
  a.paths = paths;
  Push(std::move(a));
}
void PushOpenFileCancel() { Push(Attempt{}); }
void PushOpenFileFailure(DWORD error) {
  Attempt a;
  a.kind = AttemptKind::Fail;
  a.error = error;
  Push(std::move(a));
}
std::vector<KWOpenFileCall> GetOpenFileLog() {
  std::lock_guard<std::mutex> lock(Script().mutex);
  return Script().log;
}
void ResetOpenFileScript() {
  std::lock_guard<std::mutex> lock(Script().mutex);
  Script().attempts.clear();
  Script().log.clear();
}
}  // namespace Shell
}  // namespace Util
