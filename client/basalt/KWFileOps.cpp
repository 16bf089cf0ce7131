// Files and folders of the file system: tests, copy, delete, rename, create.
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileSystemImpl.h"

namespace fs = std::filesystem;
using KWFileSystemImpl::Resolve;
using KWFileSystemImpl::SetLastError;

namespace {

DWORD ErrorOf(const std::error_code& ec) {
  switch (ec.value()) {
    case ENOENT:
      return FS::kErrorFileNotFound;
    case ENOTDIR:
      return FS::kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FS::kErrorAccessDenied;
    case EEXIST:
      return FS::kErrorAlreadyExists;
    case ENOTEMPTY:
      return FS::kErrorDirNotEmpty;
    case EINVAL:
      return FS::kErrorInvalidParameter;
    case ENAMETOOLONG:
      return FS::kErrorInvalidName;
    default:
      return FS::kErrorGeneric;
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Fail(const std::error_code& ec) { return Fail(ErrorOf(ec)); }

// Follows links. The error code is dropped, so a path that cannot be examined looks the same as
// one that does not exist.
fs::file_status StatusOf(const std::string& path) {
  std::error_code ec;
  return fs::status(path, ec);
}

// Describes a link itself, not its target, so a dangling link still counts as existing.
fs::file_status LinkStatusOf(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec);
}

}  // namespace

namespace FS {

// A path that does not resolve sets the thread's last error; a file that is merely missing does
// not.
BOOL IsFileExist(const char16_t* path) {
  auto p = Resolve(path);
  return p && fs::is_regular_file(StatusOf(*p)) ? TRUE : FALSE;
}

BOOL IsDirectoryExist(const char16_t* path) {
  auto p = Resolve(path);
  return p && fs::is_directory(StatusOf(*p)) ? TRUE : FALSE;
}

BOOL CopyFileW(const char16_t* source, const char16_t* target, BOOL failIfExists) {
  auto from = Resolve(source);
  if (!from) return FALSE;
  auto to = Resolve(target);
  if (!to) return FALSE;
  fs::file_status s = StatusOf(*from);
  if (!fs::exists(s)) return Fail(kErrorFileNotFound);
  if (!fs::is_regular_file(s)) return Fail(kErrorAccessDenied);
  fs::file_status t = StatusOf(*to);
  if (fs::exists(t)) {
    if (failIfExists) return Fail(kErrorFileExists);
    if (!fs::is_regular_file(t)) return Fail(kErrorAccessDenied);
  }
  std::error_code ec;
  // A file copied onto itself, perhaps through a link, succeeds with nothing done; copy_file would
  // report an error for it.
  if (fs::exists(t) && fs::equivalent(*from, *to, ec)) return TRUE;
  // With none, copy_file itself refuses a target that appeared after the test above.
  fs::copy_file(*from, *to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
  return ec ? Fail(ec) : TRUE;
}

BOOL DeleteFileW(const char16_t* path) {
  auto p = Resolve(path);
  if (!p) return FALSE;
  // The link status makes this remove a link rather than what it points at; a link to a folder
  // therefore passes the folder test below.
  fs::file_status s = LinkStatusOf(*p);
  if (!fs::exists(s)) return Fail(kErrorFileNotFound);
  if (fs::is_directory(s)) return Fail(kErrorAccessDenied);
  std::error_code ec;
  fs::remove(*p, ec);
  return ec ? Fail(ec) : TRUE;
}

BOOL RenameDirectory(const char16_t* from, const char16_t* to) {
  auto a = Resolve(from);
  if (!a) return FALSE;
  auto b = Resolve(to);
  if (!b) return FALSE;
  if (!fs::is_directory(LinkStatusOf(*a))) return Fail(kErrorPathNotFound);
  // rename could silently replace an empty folder at the target, so whatever exists there is
  // refused, a dangling link included.
  if (fs::exists(LinkStatusOf(*b))) return Fail(kErrorAlreadyExists);
  std::error_code ec;
  fs::rename(*a, *b, ec);
  return ec ? Fail(ec) : TRUE;
}

BOOL DeleteDirectory(const char16_t* path) {
  auto p = Resolve(path);
  if (!p) return FALSE;
  std::error_code ec;
  // Resolve leaves a plain path as written, so the dots are folded first: /tmp/.. becomes / and is
  // refused.
  fs::path folder = fs::path(*p).lexically_normal();
  if (folder == folder.root_path()) return Fail(kErrorAccessDenied);
  // A link is refused rather than followed: what it points at is never emptied through it.
  fs::file_status s = LinkStatusOf(*p);
  if (!fs::is_directory(s)) return Fail(fs::exists(s) ? kErrorAccessDenied : kErrorPathNotFound);
  // Not atomic: a failure part of the way through leaves the folder partly emptied.
  fs::remove_all(*p, ec);
  return ec ? Fail(ec) : TRUE;
}

BOOL CreateDirectoryW(const char16_t* path) {
  auto p = Resolve(path);
  if (!p) return FALSE;
  if (fs::exists(StatusOf(*p))) return Fail(kErrorAlreadyExists);
  std::error_code ec;
  bool created = fs::create_directories(*p, ec);
  if (ec) return Fail(ec);
  // Missing parents are made too. False without an error means that the folder came into being
  // after the test above.
  return created ? TRUE : Fail(kErrorAlreadyExists);
}

}  // namespace FS
