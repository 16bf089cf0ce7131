// Enter confirms a search once released: the box has taken the press by then, so an entry
// highlighted in the drop-down and chosen by the press is what the history keeps.
#include "tests/window/search_fixture.h"

#include "window/search/IKWSearchLogic.h"

namespace {

constexpr DWORD kKeyEnter = 13;
constexpr DWORD kKeyDown = 40;

using Words = std::vector<std::string>;

class SearchConfirmOnReleaseTest : public SearchWindowFixture {
 protected:
  void SetUp() override {
    SearchWindowFixture::SetUp();
    client().SetText(u"Trovary_SearchClearUp", u"Clear history");
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWSearchLogic), &logic_));
    logic_->SetMaxRecords(5);
    ASSERT_EQ(S_OK, logic_->SetSearchCtrl(box_));
  }
  void TearDown() override {
    logic_ = nullptr;
    SearchWindowFixture::TearDown();
  }
  CKWComPtr<IKWSearchLogic> logic_;
};

TEST_F(SearchConfirmOnReleaseTest, EnterOnAHighlightedRecordKeepsTheRecordNotTheTypedText) {
  TypeText(u"Foo");
  PressKey(kKeyEnter);
  box_->ShowDropDown(FALSE);
  box_->SetText(u"");
  TypeText(u"f");
  // Down opens the history and highlights its newest record; Enter's press chooses it.
  PressKey(kKeyDown);
  PressKey(kKeyEnter);
  CKWStringW text;
  box_->GetText(&text);
  EXPECT_EQ(text, CKWStringW(u"Foo"));
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Foo", "Clear history"}));
}

TEST_F(SearchConfirmOnReleaseTest, APressWithoutItsReleaseConfirmsNothing) {
  TypeText(u"Bar");
  ASSERT_TRUE(driver_->Key(u"SearchCtrl/edit", kKeyEnter));
  box_->ShowDropDown(FALSE);
  box_->ShowDropDown(TRUE);
  EXPECT_TRUE(EntryTexts().empty());
  ASSERT_TRUE(driver_->KeyUp(u"SearchCtrl/edit", kKeyEnter));
  box_->ShowDropDown(FALSE);
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Bar", "Clear history"}));
}

}  // namespace
