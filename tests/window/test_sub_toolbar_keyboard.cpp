// The category combo under the keyboard: Up and Down move a highlight over the entries without
// choosing, Esc, Tab and Enter choose it, and the list is as tall as ten or five entries.
#include "tests/window/sub_toolbar_fixture.h"

#include "window/search/ComboSearchEvents.h"

namespace {

using CategoryChanges = std::vector<std::pair<DWORD, DWORD>>;

class SubToolbarKeyboardTest : public SubToolbarLogicTest {
 protected:
  void SetUp() override {
    SubToolbarLogicTest::SetUp();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetSelectedCategory(0);
    Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  }
  void Press(DWORD key) { ASSERT_TRUE(driver_->Press(u"SubToolbarArea/CategoryCombo/edit", key)); }
  DWORD Highlighted() const {
    CKWComPtr<IKWData> item, user;
    if (combo_->GetHoverItem(&item) != S_OK) return 999;
    item->GetData("infUserData", &user);
    return user ? user->GetDWord("dwSelCategory") : 999;
  }
  void TearDown() override {
    logic_ = nullptr;
    mgr_.reset();
    SubToolbarLogicTest::TearDown();
  }
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
};

TEST_F(SubToolbarKeyboardTest, EscAfterTheArrowsChoosesTheHighlightedEntry) {
  Press(kPWKeyDown);
  Press(kPWKeyDown);
  Press(kPWKeyUp);
  EXPECT_EQ(Highlighted(), 256u);
  EXPECT_EQ(BoxState(combo_), kComboStatePushed);
  // Moving the highlight chooses nothing, and the combo keeps the arrows from its own list.
  EXPECT_EQ(Selected(), 0u);
  EXPECT_TRUE(Changes().empty());
  EXPECT_FALSE(BoxIsOpen(combo_));
  Press(kPWKeyEscape);
  EXPECT_EQ(Selected(), 256u);
  EXPECT_EQ(Changes(), (CategoryChanges{{0, 256}}));
  EXPECT_EQ(BoxState(combo_), kComboStateNormal);
}

// Esc, Tab or Enter with nothing highlighted keep the category shown, so the arrows still move
// on from it.
TEST_F(SubToolbarKeyboardTest, ChoosingWithoutAHighlightKeepsTheCategoryShown) {
  Press(kPWKeyEscape);
  EXPECT_EQ(Selected(), 0u);
  ASSERT_TRUE(driver_->Click(u"SubToolbarArea/CategoryCombo/edit"));
  ASSERT_TRUE(driver_->Key(u"SubToolbarArea/CategoryCombo", kPWKeyTab));
  EXPECT_EQ(Selected(), 0u);
  Press(kPWKeyDown);
  EXPECT_EQ(Highlighted(), 256u);
  EXPECT_TRUE(Changes().empty());
}

TEST_F(SubToolbarKeyboardTest, TheHighlightStopsAtTheFirstEntry) {
  Press(kPWKeyUp);
  EXPECT_EQ(Highlighted(), 0u);
  Press(kPWKeyDown);
  EXPECT_EQ(Highlighted(), 256u);
  Press(kPWKeyUp);
  Press(kPWKeyUp);
  EXPECT_EQ(Highlighted(), 0u);
}

TEST_F(SubToolbarKeyboardTest, EnterOnTheClosedListPushesTheComboAndOnTheOpenListChooses) {
  Press(kPWKeyReturn);
  EXPECT_EQ(BoxState(combo_), kComboStatePushed);
  EXPECT_FALSE(BoxIsOpen(combo_));
  EXPECT_TRUE(Changes().empty());
  ASSERT_TRUE(driver_->Click(u"SubToolbarArea/CategoryCombo/edit"));
  ASSERT_TRUE(BoxIsOpen(combo_));
  Press(kPWKeyDown);
  Press(kPWKeyDown);
  Press(kPWKeyReturn);
  EXPECT_EQ(Selected(), 4u);
  EXPECT_EQ(Changes(), (CategoryChanges{{0, 4}}));
  EXPECT_EQ(BoxState(combo_), kComboStateNormal);
}

TEST_F(SubToolbarKeyboardTest, TabChoosesOnlyWhileTheListIsOpen) {
  Press(kPWKeyDown);
  ASSERT_TRUE(driver_->Key(u"SubToolbarArea/CategoryCombo", kPWKeyTab));
  EXPECT_EQ(Selected(), 0u);
  EXPECT_TRUE(Changes().empty());
  ASSERT_TRUE(driver_->Click(u"SubToolbarArea/CategoryCombo/edit"));
  ASSERT_TRUE(BoxIsOpen(combo_));
  ASSERT_TRUE(driver_->Key(u"SubToolbarArea/CategoryCombo", kPWKeyTab));
  EXPECT_EQ(Selected(), 256u);
  EXPECT_EQ(Changes(), (CategoryChanges{{0, 256}}));
}

// With the keyboard Tab reaches the combo's edit, which leaves it to the combo: the open list
// chooses the highlighted entry and the focus moves on; the closed list chooses nothing.
TEST_F(SubToolbarKeyboardTest, TabFromTheComboEditChoosesOnlyWhileTheListIsOpen) {
  CKWComPtr<IPWFrame> edit = driver_->FindFrame(u"SubToolbarArea/CategoryCombo/edit");
  ASSERT_TRUE(edit);
  BOOL focused = FALSE;
  ASSERT_TRUE(driver_->Click(u"SubToolbarArea/CategoryCombo/edit"));
  ASSERT_TRUE(BoxIsOpen(combo_));
  Press(kPWKeyDown);
  ASSERT_TRUE(SUCCEEDED(edit->HasFocus(&focused)) && focused);
  ASSERT_TRUE(driver_->KeyToFocus(kPWKeyTab));
  EXPECT_EQ(Selected(), 256u);
  EXPECT_EQ(Changes(), (CategoryChanges{{0, 256}}));
  EXPECT_EQ(BoxState(combo_), kComboStateNormal);
  edit->HasFocus(&focused);
  EXPECT_FALSE(focused);

  combo_->SetFocus();
  ASSERT_FALSE(BoxIsOpen(combo_));
  Press(kPWKeyDown);
  ASSERT_TRUE(driver_->KeyToFocus(kPWKeyTab));
  EXPECT_EQ(Selected(), 256u);
  EXPECT_EQ(Changes(), (CategoryChanges{{0, 256}}));
}

TEST_F(SubToolbarKeyboardTest, TheListIsTenEntriesTallInThePersonalWindowAndFiveInTheGroupWindow) {
  DWORD itemHeight = 0, listHeight = 0;
  combo_->GetItemHeight(&itemHeight);
  combo_->GetListHeight(&listHeight);
  EXPECT_EQ(listHeight, itemHeight * 10);
  logic_ = nullptr;
  combo_->ClearList();
  combo_->SetItemHeight(18);
  MakeGroup(7);
  combo_->GetListHeight(&listHeight);
  EXPECT_EQ(listHeight, 18u * 5);
}

}  // namespace
