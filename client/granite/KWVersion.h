// The client's version numbers: a major and a minor version (8 bits each) and a build number.
// The host sets them at start (a test sets its own); all are 0 until then. Thread-safe.
#pragma once

#include "client/com/KWTypes.h"

namespace Version {
DWORD GetBuildVer();
BYTE GetMajorVer();
BYTE GetMinorVer();
void SetVersion(BYTE major, BYTE minor, DWORD build);
}  // namespace Version
