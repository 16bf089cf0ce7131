#include "client/granite/KWVersion.h"

#include <atomic>

namespace {
// One word, so a reader never sees half of a new version.
std::atomic<uint64_t> g_version{0};
}  // namespace

namespace Version {

DWORD GetBuildVer() { return static_cast<DWORD>(g_version.load()); }
BYTE GetMajorVer() { return static_cast<BYTE>(g_version.load() >> 40); }
BYTE GetMinorVer() { return static_cast<BYTE>(g_version.load() >> 32); }

void SetVersion(BYTE major, BYTE minor, DWORD build) {
  g_version.store(uint64_t(major) << 40 | uint64_t(minor) << 32 | build);
}

}  // namespace Version
