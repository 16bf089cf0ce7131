/*
 * Checks that version numbers stored through one static setter come back separately, up to 255 and
 * 0xFFFFFFFF, then zeroes the shared values again.
 */
#include <gtest/gtest.h>

#include "client/granite/KWVersion.h"

namespace {

TEST(VersionTest, NumbersSetByTheHostAreReadBackApart) {
  Version::SetVersion(9, 7, 0x00031A2Bu);
  EXPECT_EQ(9, Version::GetMajorVer());
  EXPECT_EQ(7, Version::GetMinorVer());
  EXPECT_EQ(0x00031A2Bu, Version::GetBuildVer());
  Version::SetVersion(255, 0, 0xFFFFFFFFu);
  EXPECT_EQ(255, Version::GetMajorVer());
  EXPECT_EQ(0, Version::GetMinorVer());
  EXPECT_EQ(0xFFFFFFFFu, Version::GetBuildVer());
  Version::SetVersion(0, 0, 0);
}

}  // namespace
