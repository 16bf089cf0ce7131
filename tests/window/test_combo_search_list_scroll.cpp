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

}  // namespace
