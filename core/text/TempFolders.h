// Whether a path lies inside one of the module's temporary folders. Files the module deletes or
// moves on its own must come from there: a path that a page or a saved list names could point
// anywhere else on the machine.
#pragma once

#include "client/basalt/KWString.h"

inline constexpr char16_t kTempImageAlias[] = u"TrovaryTempImagePath:";
inline constexpr char16_t kTempAlias[] = u"TrovaryTempPath:";

// True when the path (plain or alias) names something strictly below the folder mounted under
// `folderAlias`. Both are resolved and normalised first ("." and ".." taken out, separators
// unified), and the folder must end at a separator of the path, so "/t/Image2/x" is not inside
// "/t/Image". False for an unmounted alias or a path that does not resolve.
bool IsPathInsideFolder(const CKWStringW& path, const char16_t* folderAlias);
// Inside "TrovaryTempImagePath:".
bool IsTempImagePath(const CKWStringW& path);
// Inside "TrovaryTempImagePath:" or "TrovaryTempPath:".
bool IsInsideTempFolders(const CKWStringW& path);
