// Enter confirms a search once released: the box has taken the press by then, so an entry
// highlighted in the drop-down and chosen by the press is what the history keeps.
#include "tests/window/search_logic_fixture.h"

namespace {

using SearchConfirmOnReleaseTest = SearchLogicTest;

TEST_F(SearchConfirmOnReleaseTest, EnterOnAHighlightedRecordKeepsTheRecordNotTheTypedText) {
  Confirm(u"Foo");
  box_->SetText(u"");
  TypeText(u"f");
  // Down opens the history and highlights its newest record; Enter's press chooses it.
  PressKey(kPWKeyDown);
  PressKey(kPWKeyReturn);
  CKWStringW text;
  box_->GetText(&text);
  EXPECT_EQ(text, CKWStringW(u"Foo"));
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Foo", "Clear history"}));
}

TEST_F(SearchConfirmOnReleaseTest, APressWithoutItsReleaseConfirmsNothing) {
  TypeText(u"Bar");
  ASSERT_TRUE(driver_->Key(u"SearchCtrl/edit", kPWKeyReturn));
  box_->ShowDropDown(FALSE);
  box_->ShowDropDown(TRUE);
  EXPECT_TRUE(EntryTexts().empty());
  ASSERT_TRUE(driver_->KeyUp(u"SearchCtrl/edit", kPWKeyReturn));
  box_->ShowDropDown(FALSE);
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Bar", "Clear history"}));
}

}  // namespace
