/*
 * Shows the file dialog and then hands out the chosen paths one at a time. Open fills the buffer
 * and sets the cursor; GetNextPath is called until it returns FALSE. While the dialog is up, its
 * hook refuses a selection that is too large.
 */
#include "editor/logics/LocalImageDialog.h"

#include <new>

#include "client/shell/KWOpenFileName.h"
#include "core/base/KWCoreLog.h"
#include "core/ui/Tips.h"

namespace {

// The names after the name offset: each ended by a NUL, the list by a second NUL. Counting
// stops at the buffer's end, whatever the dialog wrote.
size_t CountNames(const char16_t* buffer, size_t offset, size_t size) {
  // For "/pics", NUL, "a.png", NUL, "b.png", NUL, NUL the offset is 6 and the count 2.
  size_t count = 0;
  for (size_t i = offset; i < size && buffer[i];) {
    ++count;
    while (i < size && buffer[i]) ++i;
    ++i;
  }
  return count;
}

uintptr_t HookProc(DWORD hdlg, uint32_t message, uintptr_t, intptr_t lParam) {
  if (message != kWM_NOTIFY || !lParam) return 0;
  const OFNOTIFYW* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
  if (notify->hdr.code != kCDN_FILEOK || !notify->lpOFN || !notify->lpOFN->lpstrFile) return 0;
  const OPENFILENAMEW* ofn = notify->lpOFN;
  // Exactly kMaxSelection files still pass.
  if (CountNames(ofn->lpstrFile, ofn->nFileOffset, ofn->nMaxFile) <= LocalImageDialog::kMaxSelection) return 0;
  Tips::ShowNumLimitMsgBox();
  // For kCDN_FILEOK a non-zero message result together with the non-zero return keeps the dialog
  // open, so the user can choose again.
  SetDialogMsgResult(hdlg, 1);
  return 1;
}

// The extension of a path: from its last point after the last separator, with the point.
CKWStringW ExtensionOf(const std::u16string& path) {
  const size_t dot = path.find_last_of(u'.');
  const size_t slash = path.find_last_of(u"/\\");
  // "/a.b/c" has its last point before the last separator and gives ""; "/a/b.tar.gz" gives ".gz".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return CKWStringW();
  return CKWStringW(path.substr(dot));
}

}  // namespace

BOOL LocalImageDialog::Open(DWORD ownerHwnd, const char16_t* title, const char16_t* filter, const char16_t* initialDir,
                            DWORD flags) {
  // Done first, so GetNextPath returns FALSE after a failed or cancelled Open instead of reading
  // an earlier selection.
  Reset();
  buffer_.reset(new (std::nothrow) char16_t[kBufferSize]);
  if (!buffer_) return FALSE;
  // The dialog takes its initial file name from this buffer, so it must start as an empty string.
  buffer_[0] = u'\0';
  OPENFILENAMEW ofn;
  ofn.hwndOwner = ownerHwnd;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer_.get();
  ofn.nMaxFile = kBufferSize;
  ofn.lpstrInitialDir = initialDir;
  ofn.lpstrTitle = title;
  ofn.lpfnHook = &HookProc;
  ofn.Flags = flags | kOwnFlags;
  if (!GetOpenFileNameW(&ofn)) {
    const DWORD error = CommDlgExtendedError();
    // An error of 0 means that the user cancelled, which is not logged.
    if (error) TROVARY_LOG(kLogDetail, u"LocalImageDialog::Open! GetOpenFileName Failed!!! errCode = %u", error);
    return FALSE;
  }
  if (!buffer_[0]) return FALSE;
  read_ = 0;
  first_ = true;
  finished_ = false;
  return TRUE;
}

BOOL LocalImageDialog::GetNextPath(CKWStringW& path, CKWStringW& extension) {
  if (finished_ || !buffer_) return FALSE;
  const std::u16string first(buffer_.get() + read_);
  if (first_) {
    first_ = false;
    name_ = read_ + first.size() + 1;
    // A NUL right after the first string means that it is a single full path. Otherwise it is the
    // folder: "/pics" puts name_ at 6, the first name.
    if (name_ >= kBufferSize || !buffer_[name_]) {
      path = CKWStringW(first);
      extension = ExtensionOf(first);
      finished_ = true;
      return TRUE;
    }
  }
  // The closing NUL of the list ends the walk.
  if (name_ >= kBufferSize || !buffer_[name_]) {
    Reset();
    return FALSE;
  }
  const std::u16string name(buffer_.get() + name_);
  // The folder and the name joined by the platform's separator.
  std::u16string full = first;
  // A root folder "/" already ends in the separator and gets no second one.
  if (full.empty() || full.back() != u'/') full.push_back(u'/');
  full += name;
  path = CKWStringW(full);
  extension = ExtensionOf(full);
  name_ += name.size() + 1;
  return TRUE;
}

// The buffer stays allocated until the next Open replaces it; finished_ is what stops GetNextPath.
void LocalImageDialog::Reset() {
  read_ = 0;
  name_ = 0;
  first_ = true;
  finished_ = true;
}
