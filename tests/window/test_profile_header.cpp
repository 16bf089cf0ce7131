// The profile header as the user meets it in a window: the line laid out to the window's width
// (the button bar keeps its room, then the time, then the prefix with the source), the whole
// source in the tooltip of a cut one, and the source link's copy menu.
#include <gtest/gtest.h>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWClipboard.h"
#include "testing/client/MenuCopyChecks.h"
#include "tests/window/profile_fixture.h"

namespace {

class ProfileHeaderTest : public ProfileAreaTest {
 protected:
  PWRect RectOf(const char16_t* name) {
    PWRect rc{};
    if (CKWComPtr<IPWFrame> frame = driver_->FindFrame(name)) frame->GetRect(&rc);
    return rc;
  }
  int32_t Natural(const char16_t* name) {
    PWSize size{};
    if (CKWComPtr<IPWFrame> frame = driver_->FindFrame(name)) frame->GetDesiredSize(&size);
    return size.cx;
  }
  // The window is resized to the header's width and painted, as the user would see it.
  void ShowAtWidth(int32_t width) {
    ctrl_->SetRect({0, 400, width, 424});
    driver_->Paint();
  }
  CKWStringW ToolTip(const char16_t* name) {
    CKWStringW tip;
    if (CKWComPtr<IPWFrame> frame = driver_->FindFrame(name)) frame->GetAttribute("toolTip", &tip);
    return tip;
  }
};

TEST_F(ProfileHeaderTest, ANarrowWindowDropsTheTimeThenThePrefixWithTheSourceAndTheButtonsKeepTheirRoom) {
  MakeLogic(CLSID_KWCollectProfileLogic);
  ctrl_->SetSource(u"https://pages.example/abc", TRUE);
  ctrl_->SetTime(1700000000u);
  const int32_t bar = 13 + 26;  // the delete button and its left margin
  const int32_t prefix = Natural(u"collectionPrefix");
  const int32_t source = Natural(u"collectionSourceLink");
  const int32_t time = Natural(u"collectionTime");
  ASSERT_GT(prefix, 0);
  ASSERT_GT(time, 0);
  const struct {
    int32_t width;
    int32_t time, prefix, source;
  } kCases[] = {
      {600, time, prefix, source},
      {bar + time + prefix + source, time, prefix, source},
      {bar + time + prefix + 10, time, prefix, 10},
      {bar + time + prefix - 1, time, 0, 0},
      {bar + time - 1, 0, prefix, time - 1 - prefix},
      {bar + prefix, 0, prefix, 0},
      {bar + prefix - 1, 0, 0, 0},
      {20, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.width);
    ShowAtWidth(c.width);
    EXPECT_EQ(RectOf(u"ProfileExtArea").Width(), bar);
    EXPECT_EQ(RectOf(u"collectionTime").Width(), c.time);
    EXPECT_EQ(RectOf(u"collectionPrefix").Width(), c.prefix);
    EXPECT_EQ(RectOf(u"collectionSourceLink").Width(), c.source);
    if (c.prefix > 0) {
      // The line reads prefix, source, time.
      EXPECT_EQ(RectOf(u"collectionSourceLink").left, RectOf(u"collectionPrefix").right);
      if (c.time > 0) {
        EXPECT_EQ(RectOf(u"collectionTime").left, RectOf(u"collectionSourceLink").right);
      }
    }
  }
}

TEST_F(ProfileHeaderTest, ANewSourceIsLaidOutAgainAndItsTooltipShowsItWhole) {
  ShowAtWidth(600);
  ctrl_->SetSource(u"abc", FALSE);
  driver_->Paint();
  EXPECT_EQ(RectOf(u"collectionSourceNormal").Width(), Natural(u"collectionSourceNormal"));
  EXPECT_EQ(ToolTip(u"collectionSourceNormal").str(), u"abc");
  const char16_t kLong[] = u"https://pages.example/a/rather/long/address/that/the/line/cannot/hold/whole/at/all";
  ctrl_->SetSource(kLong, TRUE);
  driver_->Paint();
  const PWRect link = RectOf(u"collectionSourceLink");
  EXPECT_LT(link.Width(), Natural(u"collectionSourceLink"));
  EXPECT_GT(link.Width(), 0);
  EXPECT_LE(RectOf(u"collectionTime").right, 600);
  EXPECT_EQ(ToolTip(u"collectionSourceLink").str(), kLong);
}

TEST_F(ProfileHeaderTest, TheLinksMenuCopiesTheSourceZeroTerminatedAsUnicodeText) {
  client().SetText(u"Trovary_Menu_Copy", u"Copy");
  ctrl_->SetSource(u"https://pages.example/a", TRUE);
  Util::PW::SetCursorPos(PWPoint{40, 50});
  PWEventArgs menu;
  menu.id = 4101;
  ASSERT_TRUE(driver_->FindFrame(u"collectionSourceLink"));
  driver_->FindFrame(u"collectionSourceLink")->RaiseEvent(&menu);
  ExpectOpenMenuAtCopies(PWPoint{40, 50}, u"Copy", u"https://pages.example/a");
}

}  // namespace
