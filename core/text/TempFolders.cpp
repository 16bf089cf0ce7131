#include "core/text/TempFolders.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "client/basalt/KWFileSystem.h"

namespace {

// The plain form with links resolved as far as the path exists and "." and ".." taken out, without
// a trailing separator; empty when it does not resolve. A link inside a temporary folder that
// leads out of it therefore counts where it leads.
std::filesystem::path Normal(const char16_t* path) {
  const CKWStringW plain = FS::ConvertToPureFile(path);
  if (plain.IsEmpty()) return {};
  std::u16string text = plain.str();
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  std::filesystem::path normal = std::filesystem::path(text).lexically_normal();
  if (!normal.is_absolute()) return {};
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(normal, ec);
  if (!ec) normal = resolved.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

bool IsPathInsideFolder(const CKWStringW& path, const char16_t* folderAlias) {
  if (path.IsEmpty() || !folderAlias || !FS::IsFileSystemExist(folderAlias)) return false;
  const std::filesystem::path folder = Normal(folderAlias);
  const std::filesystem::path file = Normal(path.c_str());
  if (folder.empty() || file.empty() || file == folder) return false;
  // Compared name by name, so a sibling sharing the folder's name as a prefix stays outside.
  auto f = folder.begin();
  auto p = file.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == file.end() || *p != *f) return false;
  }
  return p != file.end();
}

bool IsTempImagePath(const CKWStringW& path) { return IsPathInsideFolder(path, kTempImageAlias); }

bool IsInsideTempFolders(const CKWStringW& path) {
  return IsPathInsideFolder(path, kTempImageAlias) || IsPathInsideFolder(path, kTempAlias);
}
