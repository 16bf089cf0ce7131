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
    const CollectCommandSpec& spec = profile.Command(command);
    SCOPED_TRACE(spec.bodyName);
    EXPECT_EQ(command, spec.command);
    ASSERT_EQ(&spec, profile.FindCommand(spec.cmd));
    EXPECT_NE(0u, spec.opType);
  }
  EXPECT_EQ(nullptr, profile.FindCommand(20003));
  EXPECT_FALSE(profile.HeadExtras(0));
}

}  // namespace
