// Inside the file system: parsing and resolving paths. Not for use outside client/basalt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/com/KWTypes.h"

namespace KWFileSystemImpl {

// A path taken apart. For an alias path: the alias name as written (without ':') and the
// normalised relative part (no leading or trailing '/'). For a plain path: the text with '/'.
struct ParsedPath {
  bool hasAlias = false;
  std::u16string alias;
  std::u16string relative;
  std::u16string plain;
};

// '\' becomes '/'.
std::u16string Slashed(std::u16string_view path);
// True for an alias name: a letter, then letters, digits or '_', two characters at least.
bool IsAliasName(std::u16string_view name);
// The relative part with "." and empty segments dropped and ".." resolved; nullopt when a ".."
// climbs above the start.
std::optional<std::u16string> NormaliseRelative(std::u16string_view relative);
// Takes a path apart; nullopt (and `*error`) for an empty path or an escaping alias path.
std::optional<ParsedPath> Parse(const char16_t* path, DWORD* error);
bool IsOSRoot(std::u16string_view alias);
// The plain path (UTF-16, '/') of a path: nullopt for an unknown alias, an escaping path or a
// relative plain path; `*error` tells which. `type` (may be null) receives the file-system type.
std::optional<std::u16string> ResolveWide(const char16_t* path, DWORD* error, int* type = nullptr);
// The same in UTF-8 for the OS; sets the thread's last error on failure.
std::optional<std::string> Resolve(const char16_t* path);

void SetLastError(DWORD error);
DWORD ThreadLastError();

}  // namespace KWFileSystemImpl
