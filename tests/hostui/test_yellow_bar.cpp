// The yellow bar over a window: its roll-up on the test clock, the close button, and what it
// tells its owner.
#include <gtest/gtest.h>

#include "client/basalt/KWTimer.h"
#include "hostui/yellowbar/KWCollectYellowBar.h"
#include "items/base/KWWindowBase.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// The bar's owner: a window that keeps the bar's closing events.
class COwnerWnd : public CKWWindowBase<>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
  KW_END_INTERFACE_MAP()

  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override {
    if (args && args->id == kYellowBarClosedEvent) {
      closes.push_back(args->data ? args->data->GetDWord("bAutoClose", 99) : 98);
      args->handled = TRUE;
      return S_OK;
    }
    return CKWWindowBase::OnEvent(sender, args);
  }
  std::vector<DWORD> closes;
};

class YellowBarTest : public HostUiFixture {
 protected:
  void SetUp() override {
    HostUiFixture::SetUp();
    CKWObject<COwnerWnd>* raw = nullptr;
    ASSERT_EQ(S_OK, CKWObject<COwnerWnd>::Create(&raw));
    owner_.Attach(raw);
    ASSERT_EQ(S_OK, owner_->CreateFromXtml(u"platformxtml:Misc\\Trovary.xml|ProgressWnd", nullptr, nullptr));
    owner_->Show();
    // Counted after the owner is shown, so timers of the window itself belong to the baseline and
    // a difference later comes from the bar.
    timersBefore_ = KWTimer::GetTimerCount();
  }
  void TearDown() override {
    // The bar goes before its owner, and the owner before the fixture that both run on.
    bar_ = nullptr;
    owner_->Destroy();
    owner_ = nullptr;
    HostUiFixture::TearDown();
  }
  // A failed ASSERT_ returns from this helper only; the test body would go on with what is in
  // bar_. The height of 20 set here is the start for every height the tests expect.
  void MakeBar(DWORD autoClose) {
    ASSERT_EQ(S_OK, CreateCollectYellowBar(static_cast<IPWElement*>(owner_.get()), u"3 items moved", autoClose, &bar_));
    ASSERT_TRUE(bar_);
    bar_->SetRect(PWRect{0, 0, 200, 20});
  }
  int32_t Height() {
    PWRect rc{};
    bar_->GetRect(&rc);
    return rc.bottom - rc.top;
  }

  CKWComPtr<CKWObject<COwnerWnd>> owner_;
  CKWComPtr<IKWCollectYellowBar> bar_;
  size_t timersBefore_ = 0;
};

TEST_F(YellowBarTest, AnAutoClosingBarRollsUpByFiveTenFifteenAndReportsOnce) {
  MakeBar(1);
  DWORD shown = 1;
  ASSERT_EQ(S_OK, bar_->GetCloseButtonState(&shown));
  EXPECT_EQ(shown, 0u);
  CKWStringW text;
  bar_->GetPromptText(&text);
  EXPECT_EQ(text.str(), u"3 items moved");
  DWORD autoClose = 0;
  bar_->GetAutoClose(&autoClose);
  EXPECT_EQ(autoClose, 1u);

  // The timeout itself moves nothing; the first step comes one frame later.
  client().Advance(kYellowBarDefaultTimeoutMs);
  EXPECT_EQ(Height(), 20);
  // The steps grow by 5: 20 - 5 = 15, 15 - 10 = 5, and 5 - 15 would be -10, which is held at 0.
  const int32_t heights[] = {15, 5, 0};  // the last frame stops at the top edge
  for (int32_t h : heights) {
    client().Advance(kYellowBarFrameMs);
    EXPECT_EQ(Height(), h);
  }
  EXPECT_TRUE(owner_->closes.empty());
  // The closing is reported one frame after the height has reached 0, not together with it. The
  // further second shows that no second report follows and the timer is gone.
  client().Advance(kYellowBarFrameMs);
  EXPECT_EQ(owner_->closes, std::vector<DWORD>({1}));
  client().Advance(1000);
  EXPECT_EQ(owner_->closes, std::vector<DWORD>({1}));
  EXPECT_EQ(KWTimer::GetTimerCount(), timersBefore_);
}

TEST_F(YellowBarTest, ACloseClickReportsTheUserAndNothingAfter) {
  MakeBar(0);
  DWORD shown = 0;
  bar_->GetCloseButtonState(&shown);
  EXPECT_EQ(shown, 1u);
  client().Advance(5000);  // without auto close it stays
  EXPECT_TRUE(owner_->closes.empty());
  // The driver works on the owner, so the bar's button is found by its name among the owner's
  // elements.
  ASSERT_TRUE(PWDriver(static_cast<IPWElement*>(owner_.get())).Click(u"close"));
  EXPECT_EQ(owner_->closes, std::vector<DWORD>({0}));
  // Starts as TRUE so that a call that leaves it unwritten fails the check.
  BOOL valid = TRUE;
  bar_->IsValid(&valid);
  EXPECT_FALSE(valid);
}

TEST_F(YellowBarTest, TheCloseButtonShowsItsPressedPictureOnlyWhileTheMouseHoldsIt) {
  MakeBar(0);
  PWDriver driver(static_cast<IPWElement*>(owner_.get()));
  // The picture the close button draws of its own, in the state the mouse left it in.
  const auto closePicture = [&driver]() {
    // With several matching draw calls the last one, painted on top, counts. An empty result means
    // that the button drew no picture.
    std::u16string picture;
    for (const PWDrawCall& call : driver.Paint())
      if (call.element == u"close" && call.kind == kPWDrawPicture) picture = call.text;
    return picture;
  };
  const std::u16string normal = u"platformres:Misc\\Trovary\\bubbleTip_close.png";
  const std::u16string pressed = u"platformres:Misc\\Trovary\\bubbleTip_close_d.png";
  EXPECT_EQ(closePicture(), normal);
  ASSERT_TRUE(driver.Hover(u"close"));
  EXPECT_EQ(closePicture(), normal);
  ASSERT_TRUE(driver.MouseDown(u"close"));
  EXPECT_EQ(closePicture(), pressed);
  ASSERT_TRUE(driver.MouseUp(u"close"));
  EXPECT_EQ(closePicture(), normal);
  // Pressing and releasing through these two calls reports no closing; the tests that close the
  // bar use Click.
  EXPECT_TRUE(owner_->closes.empty());
}

TEST_F(YellowBarTest, AClosedRollingBarLeavesNoTimerBehind) {
  MakeBar(1);
  // An auto-closing bar starts with its button hidden, so it is turned on for the click below.
  bar_->SetCloseButtonState(1);
  // One frame past the timeout the height is 15, so the click lands in the middle of the roll-up.
  client().Advance(kYellowBarDefaultTimeoutMs + kYellowBarFrameMs);
  EXPECT_EQ(Height(), 15);
  ASSERT_TRUE(PWDriver(static_cast<IPWElement*>(owner_.get())).Click(u"close"));
  EXPECT_EQ(KWTimer::GetTimerCount(), timersBefore_);
  // Long enough for the rest of the roll-up: a timer left running would add a 1 behind the user's
  // 0.
  client().Advance(1000);
  EXPECT_EQ(owner_->closes, std::vector<DWORD>({0}));
}

TEST_F(YellowBarTest, DestroyingTheBarStopsItsTimers) {
  MakeBar(1);
  // Proves that a timer was running, without which the equality after Destroy would say nothing.
  EXPECT_GT(KWTimer::GetTimerCount(), timersBefore_);
  bar_->Destroy();
  EXPECT_EQ(KWTimer::GetTimerCount(), timersBefore_);
  // Destroy is silent: unlike a click or the timeout, it sends the owner no closing event.
  client().Advance(3000);
  EXPECT_TRUE(owner_->closes.empty());
}

}  // namespace
