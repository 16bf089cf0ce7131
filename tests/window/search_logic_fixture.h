// The search logic over the fixture's search box, with the record limit the toolbars set, and
// a search confirmed as the user does it.
#pragma once

#include "tests/window/search_fixture.h"

#include "window/search/IKWSearchLogic.h"

using Words = std::vector<std::string>;

class SearchLogicTest : public SearchWindowFixture {
 protected:
  void SetUp() override {
    SearchWindowFixture::SetUp();
    client().SetText(u"Trovary_SearchClearUp", u"Clear history");
    MakeLogic();
  }
  void TearDown() override {
    logic_ = nullptr;
    SearchWindowFixture::TearDown();
  }
  void MakeLogic() {
    logic_ = nullptr;
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWSearchLogic), &logic_));
    logic_->SetMaxRecords(5);
    ASSERT_EQ(S_OK, logic_->SetSearchCtrl(box_));
  }
  void Confirm(const std::u16string& text) {
    box_->SetText(u"");
    TypeText(text);
    PressKey(kPWKeyReturn);
    box_->ShowDropDown(FALSE);
  }
  CKWComPtr<IKWSearchLogic> logic_;
};
