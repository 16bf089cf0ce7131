// Path helpers of the client, its free-space query and the users data folder.
#pragma once

#include <functional>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

namespace Util {
namespace FS {
// The text after the last '.' of the path's last name, without the point; empty when the name
// has none. '\', '/' and an alias's ':' end a name.
CKWStringW GetFileSuffix(const char16_t* path);
// The path without its last name and the separator before it ("/a/b.txt" -> "/a", "/a" -> "/",
// "Trovary:x.png" -> "Trovary:"); separators come out as '/'. Trailing separators are ignored;
// empty for a bare name.
CKWStringW GetParentFolder(const char16_t* path);
// Free bytes for an unprivileged writer on the volume that holds the path (a file that does not
// exist yet counts by its nearest existing folder). Alias paths are resolved. 0 when the path
// cannot be resolved or asked about.
UINT64 GetDiskFreeSpaceForFile(const char16_t* path);
// Replaces the volume query (given the plain path) until reset with an empty function; for tests.
void SetDiskFreeSpaceHook(std::function<UINT64(const CKWStringW& plainPath)> hook);
}  // namespace FS

namespace Sys {
// The folder of the client's per-user data: the data folder followed by "/Users/" (it ends with a
// separator, so callers append a user's number straight away). Empty while no data folder is set.
CKWStringW GetGlobalDataUsersDir();
}  // namespace Sys
}  // namespace Util
