// The search box's open list as a pop-up: a press outside it hides it, except a press into the
// search-style box itself, which the box answers with its own press; a press on the list keeps it.
#include "tests/window/combo_search_fixture.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"

namespace {

class ComboSearchListPopupTest : public ComboSearchBoxFixture {
 protected:
  void SetUp() override {
    ComboSearchBoxFixture::SetUp();
    ASSERT_EQ(S_OK, KWCreateObject<CBoxEventLog>(&events_));
  }
  void TearDown() override {
    events_ = nullptr;
    ComboSearchBoxFixture::TearDown();
  }
  CKWComPtr<CBoxEventLog> events_;
};

TEST_F(ComboSearchListPopupTest, APressOutsideTheOpenListHidesItUnlessTheSearchBoxTakesThePress) {
  struct Case {
    const char* name;
    const char16_t* style;
    const char16_t* pressed;
    bool staysOpen;
  };
  const Case cases[] = {
      {"window", u"0", u"", false},
      {"the other box", u"0", u"SearchCtrl/edit", false},
      {"its own text", u"0", u"SkinBox/edit", true},
      {"the list", u"0", u"SkinBox/ComboBoxList", true},
      {"its own text, whole-box style", u"1", u"SkinBox/edit", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSkinBox({{"style", c.style}, {"itemHeight", u"20"}});
    AddEntryTo(skinBox_, u"one");
    events_->Watch(skinBox_);
    ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
    ASSERT_TRUE(BoxIsOpen(skinBox_));
    ASSERT_TRUE(driver_->IsVisible(u"SkinBox/ComboBoxList"));
    events_->ids.clear();

    ASSERT_TRUE(driver_->Click(c.pressed));
    EXPECT_EQ(BoxIsOpen(skinBox_), c.staysOpen);
    EXPECT_EQ(driver_->IsVisible(u"SkinBox/ComboBoxList"), c.staysOpen);
    // The box kept its list: it did not close and open it again.
    EXPECT_EQ(events_->Count(kComboSearchDropDown), 0u);
    // Closed by the press, it opens again as before.
    if (!c.staysOpen) {
      ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
      EXPECT_TRUE(driver_->IsVisible(u"SkinBox/ComboBoxList"));
    }
    window_.As<IPWFrame>()->RemoveChild(skinBox_);
    skinBox_->Destroy();
    skinBox_ = nullptr;
  }
}

TEST_F(ComboSearchListPopupTest, TheBoxsListIsAPopupAndAPressLeavesAClosedOneClosed) {
  MakeSkinBox({{"style", u"0"}});
  BOOL popup = FALSE;
  ASSERT_EQ(S_OK, driver_->FindAs<IPWPopupList>(u"SkinBox/ComboBoxList")->IsPopup(&popup));
  EXPECT_TRUE(popup);
  // A closed list is left alone by a press anywhere.
  ASSERT_TRUE(driver_->Click(u""));
  EXPECT_FALSE(BoxIsOpen(skinBox_));
  EXPECT_FALSE(driver_->IsVisible(u"SkinBox/ComboBoxList"));
}

}  // namespace
