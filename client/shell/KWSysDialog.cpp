/*
 * Records requests to save a picture and reports success without writing a file; callers collect
 * the requests with TakeSaveImageCalls.
 */
#include "client/shell/KWSysDialog.h"

#include <mutex>

namespace {
std::mutex g_mutex;
// Callers must hold g_mutex while they use the returned reference.
std::vector<Util::SysDialog::SaveImageCall>& Calls() {
  static std::vector<Util::SysDialog::SaveImageCall> calls;
  return calls;
}
}  // namespace

namespace Util {
namespace SysDialog {
HRESULT SaveImageFileEx(DWORD ownerHwnd, const char16_t* picturePath, const char16_t* /*suggestedName*/) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Calls().push_back({ownerHwnd, CKWStringW(picturePath ? picturePath : u"")});
  return S_OK;
}
std::vector<SaveImageCall> TakeSaveImageCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<SaveImageCall> out;
  // The swap empties the log under the lock, so each request is handed out once.
  out.swap(Calls());
  return out;
}
}  // namespace SysDialog
}  // namespace Util
