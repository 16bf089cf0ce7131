// The personal profile's command table, which the builders and the reply table index by command.
#include <gtest/gtest.h>

#include "core/server/CollectProfile.h"
#include "testing/client/KWClientFixture.h"

namespace {

class CollectProfileTest : public KWClientFixture {};

TEST_F(CollectProfileTest, PersonalProfileNamesEveryCommandOnceAndFindsItByNumber) {
  const ICollectProfile& profile = PersonalCollectProfile();
  for (int i = 0; i < static_cast<int>(CollectCommand::Count); ++i) {
    const auto command = static_cast<CollectCommand>(i);
    const CollectCommandInfo& info = profile.Command(command);
    SCOPED_TRACE(i);
    EXPECT_EQ(command, info.command);
    EXPECT_NE(0u, info.opType);
    // The picture transfers have no command number and no body.
    if (command == CollectCommand::PicUpload || command == CollectCommand::PicDownload) {
      EXPECT_EQ(0u, info.cmd);
      EXPECT_EQ(nullptr, info.bodyName);
      continue;
    }
    ASSERT_EQ(&info, profile.FindCommand(info.cmd));
  }
  EXPECT_EQ(nullptr, profile.FindCommand(20003));
  EXPECT_EQ(nullptr, profile.FindCommand(0));
  EXPECT_FALSE(profile.HeadExtras(0));
}

}  // namespace
