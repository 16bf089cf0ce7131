// The profile header's delete button in the personal window opened end to end: where it stands
// on the header line, before and after a row is shown.
#include <gtest/gtest.h>

#include "tests/window/collect_main_wnd_fixture.h"

namespace {

using ProfileDeleteButtonTest = CollectMainWndTest;

TEST_F(ProfileDeleteButtonTest, TheDeleteButtonStandsCentredAtTheRightEndOfTheHeaderLine) {
  AddStored(u"first");
  Open();
  PWDriver driver(window_.As<IPWElement>());
  const auto rectOf = [&driver](const char16_t* path) {
    PWRect rc{};
    if (CKWComPtr<IPWFrame> frame = driver.FindFrame(path)) frame->GetScreenRect(&rc);
    return rc;
  };
  for (const bool rowShown : {false, true}) {
    if (rowShown) {
      ASSERT_TRUE(driver.Click(u"CollectionListView/ListPanel"));
    }
    const PWRect area = rectOf(u"ProfileExtArea");
    const PWRect button = rectOf(u"ProfileExtArea/CollectionBtn");
    ASSERT_GT(button.Height(), 0) << rowShown;
    EXPECT_LT(button.Height(), area.Height()) << rowShown;
    EXPECT_EQ(button.top - area.top, area.bottom - button.bottom) << rowShown;
    EXPECT_EQ(button.right, area.right) << rowShown;
  }
}

}  // namespace
