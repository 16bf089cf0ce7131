// The group collection window over the real chain: its main panel's display value follows the
// welcome page, it keeps no placement, and the memory it held and its row menu's contribution are
// given back once the window is destroyed.
#include <gtest/gtest.h>

#include "client/shell/KWProcessMemory.h"
#include "client/shell/KWScreen.h"
#include "core/stored/ItemHelpers.h"
#include "testing/client/MenuContributions.h"
#include "tests/window/group_main_wnd_fixture.h"

namespace {

class GroupMainWndTeardownTest : public GroupMainWndTest {
 protected:
  void SetUp() override {
    GroupMainWndTest::SetUp();
    Util::Shell::ResetMemoryTrimLog();
  }
  void TearDown() override {
    GroupMainWndTest::TearDown();
    Util::Shell::ResetMemoryTrimLog();
    Util::Shell::ResetPrimaryScreenSize();
  }
  DWORD MainPanelValue() {
    CKWComPtr<IPWPanel> panel = PWDriver(window_.As<IPWElement>()).FindAs<IPWPanel>(u"MainPanel");
    DWORD value = 0;
    if (panel) panel->GetDisplayValue(&value);
    return value;
  }
};

TEST_F(GroupMainWndTeardownTest, TheMainPanelShowsTheWelcomeValueWhileTheWelcomePageShows) {
  Open(kGroupA);
  ASSERT_EQ(S_OK, wnd_->ShowWelcome(TRUE));
  EXPECT_EQ(MainPanelValue(), 2u);
  ASSERT_EQ(S_OK, wnd_->ShowWelcome(FALSE));
  EXPECT_EQ(MainPanelValue(), 1u);
  // A group switch shows the welcome page until the new group's rows arrive.
  Open(kGroupB);
  EXPECT_EQ(MainPanelValue(), 2u);
}

TEST_F(GroupMainWndTeardownTest, DestroyingTheGroupWindowGivesMemoryBackOnce) {
  Open(kGroupA);
  window_->Close(0);
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(Util::Shell::GetMemoryTrimLog().empty()) << "a closed window is not yet destroyed";
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  const std::vector<KWMemoryTrimCall> trims = Util::Shell::GetMemoryTrimLog();
  ASSERT_EQ(trims.size(), 2u);
  EXPECT_EQ(trims[0].kind, static_cast<DWORD>(kMemoryTrimReleaseFree));
  EXPECT_EQ(trims[1].kind, static_cast<DWORD>(kMemoryTrimWorkingSet));
  EXPECT_EQ(trims[1].value, 0u);
  EXPECT_EQ(mgr_->Named("FlushAndReset").size(), 1u);
}

TEST_F(GroupMainWndTeardownTest, TheGroupWindowsRowMenuContributionGoesWithTheWindow) {
  Open(kGroupA);
  EXPECT_EQ(ExtensionCount(KWMenuPoint::GroupCollectionRowMenu), 1u);
  // A group switch keeps the one list and its one contribution.
  Open(kGroupB);
  EXPECT_EQ(ExtensionCount(KWMenuPoint::GroupCollectionRowMenu), 1u);
  window_->Close(0);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(ExtensionCount(KWMenuPoint::GroupCollectionRowMenu), 0u);
}

TEST_F(GroupMainWndTeardownTest, TheGroupWindowKeepsNoPlacementAndOpensCentredAgain) {
  Util::Shell::SetPrimaryScreenSize(1920, 1080);
  Open(kGroupA);
  window_->SetPlacement({10, 20, 810, 620});
  window_->Close(0);
  client().RunLoopsUntilIdle();
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWData> stored;
  EXPECT_FALSE(LoadMainWndPlacement(&stored));
  Open(kGroupB);
  PWRect rc{};
  window_->GetPlacement(&rc);
  EXPECT_EQ(rc.left, (1920 - rc.Width()) / 2);
  EXPECT_EQ(rc.top, (1080 - rc.Height()) / 2);
}

}  // namespace
