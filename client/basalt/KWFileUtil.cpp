/*
 * Answers path questions for the client: a name's suffix, its parent folder, the free space where
 * a file would go, and the users folder. The suffix and parent helpers work on the text alone. The
 * free-space query first resolves aliases, then asks the hook if one is set and the volume
 * otherwise. That hook is process-wide and guarded by one mutex.
 */
#include "client/basalt/KWFileUtil.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <optional>
#include <mutex>
#include <system_error>

#include "client/com/KWEnvironment.h"
#include "client/basalt/KWFileSystemImpl.h"

namespace {

// Allocated once and not freed, like the hook below, so it stays usable while static objects are
// destroyed at exit.
std::mutex& HookMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::function<UINT64(const CKWStringW&)>& Hook() {
  static auto* hook = new std::function<UINT64(const CKWStringW&)>;
  return *hook;
}

UINT64 VolumeFreeBytes(const std::string& plain) {
  std::filesystem::path p(plain);
  std::error_code ec;
  // Walk up to a folder that exists: the file being planned usually does not yet.
  while (!std::filesystem::exists(p, ec)) {
    // The root has no relative part and is its own parent, so without this exit the walk would not
    // end.
    if (!p.has_relative_path()) return 0;
    p = p.parent_path();
  }
  struct statvfs st;
  if (::statvfs(p.c_str(), &st) != 0) return 0;
  return static_cast<UINT64>(st.f_bavail) * static_cast<UINT64>(st.f_frsize);
}

}  // namespace

namespace Util {
namespace FS {

CKWStringW GetFileSuffix(const char16_t* path) {
  std::u16string_view p(path ? path : u"");
  size_t start = p.find_last_of(u"\\/:");
  std::u16string_view name = start == std::u16string_view::npos ? p : p.substr(start + 1);
  // Only the last point counts: "a.tar.gz" gives "gz", and "a." gives an empty suffix just as "a"
  // does.
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return CKWStringW();
  return CKWStringW(name.substr(dot + 1));
}

CKWStringW GetParentFolder(const char16_t* path) {
  std::u16string p = KWFileSystemImpl::Slashed(path ? path : u"");
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  size_t cut = p.rfind(u'/');
  if (cut == std::u16string::npos) {
    size_t colon = p.find(u':');
    return colon == std::u16string::npos ? CKWStringW() : CKWStringW(p.substr(0, colon + 1));
  }
  // Keep the separator of a root: "/" of the machine, "OSRoot:/" of an alias.
  if (cut == 0 || p[cut - 1] == u':') return CKWStringW(p.substr(0, cut + 1));
  return CKWStringW(p.substr(0, cut));
}

UINT64 GetDiskFreeSpaceForFile(const char16_t* path) {
  DWORD error = 0;
  std::optional<std::u16string> plain = KWFileSystemImpl::ResolveWide(path, &error);
  if (!plain) return 0;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // The hook runs with the mutex held, so it must not call this query or SetDiskFreeSpaceHook
    // itself.
    if (Hook()) return Hook()(CKWStringW(*plain));
  }
  return VolumeFreeBytes(KWToUtf8(*plain));
}

void SetDiskFreeSpaceHook(std::function<UINT64(const CKWStringW& plainPath)> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

}  // namespace FS

namespace Sys {

CKWStringW GetGlobalDataUsersDir() {
  std::string folder = KWClientEnv::GetDataFolder();
  if (folder.empty()) return CKWStringW();
  if (folder.back() != '/') folder += '/';
  return CKWStringW::FromUtf8(folder + "Users/");
}

}  // namespace Sys
}  // namespace Util
