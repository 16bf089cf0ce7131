// The group collection window over the real chain (its logic over the base, the skin part, the
// group content pane and item factory): built for one group, switched in place to another, a
// flagged reopen of the same group, the group welcome icons and the teardown.
#include <gtest/gtest.h>

#include "tests/window/group_main_wnd_fixture.h"

namespace {

TEST_F(GroupMainWndTest, OpeningForAnotherGroupSwitchesTitleFactoriesAndTellsTheAreas) {
  Open(kGroupA);
  EXPECT_EQ(ShownGroup(), kGroupA);
  EXPECT_NE(Title().find(u"Hikers"), std::u16string::npos);
  EXPECT_EQ(ViewFactoryGroup(), kGroupA);
  CKWComPtr<IKWLogic> profile;
  wnd_.As<IKWMainWndLogic>()->GetProfileLogic(&profile);
  DWORD profileGroup = 0;
  if (CKWComPtr<IKWGroupProfileLogic> g = profile.As<IKWGroupProfileLogic>()) g->GetGroupID(&profileGroup);
  EXPECT_EQ(profileGroup, kGroupA);
  Open(kGroupB);
  EXPECT_EQ(ShownGroup(), kGroupB);
  EXPECT_NE(Title().find(u"Cooks"), std::u16string::npos);
  EXPECT_EQ(ViewFactoryGroup(), kGroupB);
  EXPECT_EQ(log_->newGroups, std::vector<DWORD>({kGroupB}));
  // The same window switched: one window of the group kind exists.
  CKWComPtr<IPWImage> icon = PWDriver(window_.As<IPWElement>()).FindFrame(u"WelcomeIcon").As<IPWImage>();
  ASSERT_TRUE(icon);
  CKWStringW path;
  icon->GetImage(&path);
  EXPECT_NE(path.str().find(u"welcomeIconGrp.gft"), std::u16string::npos);
}

TEST_F(GroupMainWndTest, TheToolbarAreasFollowTheGroupAndTheSearchBoxReachesTheList) {
  Open(kGroupA);
  CKWComPtr<IKWMainWndLogic> logic = wnd_.As<IKWMainWndLogic>();
  CKWComPtr<IKWLogic> toolbar;
  CKWComPtr<IKWLogic> subToolbar;
  logic->GetToolbarLogic(&toolbar);
  logic->GetSubToolbarLogic(&subToolbar);
  CKWComPtr<IKWToolbarLogic> bar = toolbar.As<IKWToolbarLogic>();
  CKWComPtr<IKWSubToolbarLogic> subBar = subToolbar.As<IKWSubToolbarLogic>();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(subBar);
  const auto groups = [&] {
    DWORD a = 0;
    DWORD b = 0;
    bar->GetGroupID(&a);
    subBar->GetGroupID(&b);
    return std::vector<DWORD>{a, b};
  };
  EXPECT_EQ(groups(), std::vector<DWORD>({kGroupA, kGroupA}));
  Open(kGroupB);
  EXPECT_EQ(groups(), std::vector<DWORD>({kGroupB, kGroupB}));
  PWDriver(window_.As<IPWElement>()).Type(u"ToolbarArea/SearchCtrl/edit", u"soup");
  client().Advance(1000);
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWListViewLogic> list;
  logic->GetListLogic(&list);
  ASSERT_TRUE(list);
  CKWStringW keyword;
  list->GetKeyword(&keyword);
  EXPECT_EQ(keyword.str(), u"soup");
}

TEST_F(GroupMainWndTest, ReopeningTheShownGroupReloadsOnlyWhenItWasFlagged) {
  Open(kGroupA);
  Open(kGroupA);
  EXPECT_TRUE(std::find(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)) ==
              log_->events.end());
  mgr_->SetPendingOpen(kGroupA);
  Open(kGroupA);
  EXPECT_EQ(std::count(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)), 1);
  Open(kGroupA);
  EXPECT_EQ(std::count(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)), 1);
  EXPECT_TRUE(log_->newGroups.empty());
  EXPECT_NE(Title().find(u"Hikers"), std::u16string::npos);
}

TEST_F(GroupMainWndTest, TheGroupWindowHasNoCapacityPromptAndFlushesTheGroupStoreOnDestroy) {
  Open(kGroupA);
  EXPECT_EQ(wnd_.As<IKWCollectMainWndLogic>()->ShowCapacityExceedTip(), E_NOTIMPL);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(mgr_->Named("FlushAndReset").size(), 1u);
  // The next window is built for the group asked for.
  Open(kGroupB);
  EXPECT_EQ(ShownGroup(), kGroupB);
  EXPECT_NE(Title().find(u"Cooks"), std::u16string::npos);
}

}  // namespace
