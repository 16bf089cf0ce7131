// The search box's open list keeps the highlighted entry in view: opening it shows the current
// entry, the arrows scroll it the least that shows the one they reach, and the wheel scrolls it.
#include "tests/window/combo_search_fixture.h"

#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"

namespace {

class ComboSearchListScrollTest : public ComboSearchBoxFixture {
 protected:
  // Six entries in a list three rows high.
  void MakeBox() {
    MakeSkinBox({{"style", u"0"}, {"itemHeight", u"20"}, {"listHeight", u"60"}});
    for (const char16_t* text : {u"e0", u"e1", u"e2", u"e3", u"e4", u"e5"}) AddEntryTo(skinBox_, text);
  }
  DWORD Top() const {
    DWORD top = 99;
    driver_->FindAs<IPWPopupList>(u"SkinBox/ComboBoxList")->GetTopIndex(&top);
    return top;
  }
  // The entries the open list paints.
  std::vector<std::u16string> PaintedEntries() const {
    std::vector<std::u16string> entries;
    for (const PWDrawCall& call : driver_->Paint())
      if (call.kind == kPWDrawText && call.element == u"ComboBoxList") entries.push_back(call.text);
    return entries;
  }
  std::u16string CurrentText() const {
    CKWComPtr<IKWData> item;
    skinBox_->GetCurrentItem(&item);
    return item ? item->GetString("strText").str() : u"";
  }
  void Arrow(DWORD key, int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(driver_->Press(u"SkinBox/edit", key));
  }
};

using Entries = std::vector<std::u16string>;

TEST_F(ComboSearchListScrollTest, TheArrowsScrollTheListTheLeastThatShowsTheHighlight) {
  MakeBox();
  // Down from none starts at the first entry and opens the list.
  Arrow(kPWKeyDown, 1);
  ASSERT_TRUE(BoxIsOpen(skinBox_));
  EXPECT_EQ(Top(), 0u);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e0", u"e1", u"e2"}));
  Arrow(kPWKeyDown, 4);
  EXPECT_EQ(CurrentText(), u"e4");
  EXPECT_EQ(Top(), 2u);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e2", u"e3", u"e4"}));
  // Up within the shown rows does not scroll; past them it scrolls by one.
  Arrow(kPWKeyUp, 2);
  EXPECT_EQ(Top(), 2u);
  Arrow(kPWKeyUp, 1);
  EXPECT_EQ(Top(), 1u);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e1", u"e2", u"e3"}));
}

TEST_F(ComboSearchListScrollTest, OpeningTheListShowsTheCurrentEntry) {
  MakeBox();
  ASSERT_EQ(S_OK, skinBox_->SelectByIndex(5));
  skinBox_->ShowDropDown(FALSE);
  ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
  EXPECT_EQ(Top(), 3u);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e3", u"e4", u"e5"}));
}

TEST_F(ComboSearchListScrollTest, TheWheelScrollsTheOpenListARowANotchWithinItsEntries) {
  MakeBox();
  skinBox_->SetFocus();
  ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
  struct Step {
    int notches;
    DWORD top;
  };
  for (const Step step : {Step{-2, 2}, Step{-5, 3}, Step{1, 2}, Step{9, 0}}) {
    ASSERT_TRUE(driver_->Wheel(u"SkinBox/edit", step.notches));
    EXPECT_EQ(Top(), step.top) << step.notches;
  }
}

// The list's border takes its room from the rows: a list 50 high with a border of 5 above and
// below shows two rows of 20, and a short list grows by the border around its entries.
TEST_F(ComboSearchListScrollTest, TheListBorderTakesItsRoomFromTheRows) {
  MakeSkinBox({{"style", u"0"}, {"itemHeight", u"20"}, {"listHeight", u"50"}, {"listBorderSize", u"2,5,3,5"}});
  AddEntryTo(skinBox_, u"e0");
  AddEntryTo(skinBox_, u"e1");
  ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
  PWRect rc{};
  driver_->FindFrame(u"SkinBox/ComboBoxList")->GetRect(&rc);
  EXPECT_EQ(rc.Height(), 2 * 20 + 10);
  skinBox_->ShowDropDown(FALSE);
  for (const char16_t* text : {u"e2", u"e3"}) AddEntryTo(skinBox_, text);
  Arrow(kPWKeyDown, 1);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e0", u"e1"}));
  Arrow(kPWKeyDown, 2);
  EXPECT_EQ(Top(), 1u);
  EXPECT_EQ(PaintedEntries(), (Entries{u"e1", u"e2"}));
  // The rows start inside the border.
  PWPoint origin{};
  Util::PW::FramePoint2WindowPoint(driver_->FindAs<IPWElement>(u"SkinBox/ComboBoxList"), &origin);
  int rows = 0;
  for (const PWDrawCall& call : driver_->Paint())
    if (call.kind == kPWDrawText && call.element == u"ComboBoxList" && call.text == u"e1") {
      ++rows;
      EXPECT_EQ(call.rect.top - origin.y, 5);
      EXPECT_EQ(call.rect.left - origin.x, 2);
    }
  EXPECT_EQ(rows, 1);
}

// The scroll view's configuration and the size factor reach the list as the skin gives them.
TEST_F(ComboSearchListScrollTest, TheSkinsScrollViewConfigurationAndFactorReachTheList) {
  MakeSkinBox({{"scrollviewConfig", u"vbar=auto;step=20"}, {"multiple", u"1.5"}});
  CKWComPtr<IPWPopupList> list = driver_->FindAs<IPWPopupList>(u"SkinBox/ComboBoxList");
  ASSERT_TRUE(list);
  CKWStringW config;
  double factor = 0;
  list->GetScrollViewConfig(&config);
  list->GetMultiple(&factor);
  EXPECT_EQ(config.str(), u"vbar=auto;step=20");
  EXPECT_EQ(factor, 1.5);
  // A malformed factor leaves the one there is.
  skinBox_->SetAttributes(Attributes({{"multiple", u"1.5x"}}));
  list->GetMultiple(&factor);
  EXPECT_EQ(factor, 1.5);
}

// Every entry the box takes gets its erase flag, erase button name and extra text; the flag and
// the text reach the entries already there, and the open list paints the extra text.
TEST_F(ComboSearchListScrollTest, EntriesTakeTheBoxsEraseSettingsAndExtraText) {
  MakeSkinBox({{"style", u"0"}, {"itemHeight", u"20"}, {"listHeight", u"60"}});
  CKWComPtr<IKWData> first = AddEntryTo(skinBox_, u"e0");
  EXPECT_FALSE(first->GetBool("bItemErase"));
  EXPECT_EQ(first->GetString("strEraseButtonName").str(), u"comboboxEraseButton");
  EXPECT_EQ(first->GetString("strItemExtraText").str(), u"");
  skinBox_->SetItemErase(TRUE);
  skinBox_->SetItemEraseName(u"historyErase");
  skinBox_->SetItemExtraText(u"(recent)");
  CKWComPtr<IKWData> second = AddEntryTo(skinBox_, u"e1");
  EXPECT_TRUE(first->GetBool("bItemErase"));
  EXPECT_EQ(first->GetString("strEraseButtonName").str(), u"comboboxEraseButton");
  EXPECT_EQ(first->GetString("strItemExtraText").str(), u"(recent)");
  EXPECT_TRUE(second->GetBool("bItemErase"));
  EXPECT_EQ(second->GetString("strEraseButtonName").str(), u"historyErase");
  ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
  EXPECT_EQ(PaintedEntries(), (Entries{u"e0", u"(recent)", u"e1", u"(recent)"}));
}

}  // namespace
