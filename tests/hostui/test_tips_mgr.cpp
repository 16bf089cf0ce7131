// The tips manager with its windows: result tips and prompts on the test clock, the limit boxes,
// the capacity prompt, and the core's tip calls reaching the windows.
#include <gtest/gtest.h>

#include "client/basalt/KWClock.h"
#include "core/ui/Tips.h"
#include "hostui/tips/KWCapacityPromptBox.h"
#include "hostui/tips/KWCollectionBubbleTipsWnd.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// The manager's modal calls run on the test clock and return only after their window has closed.
// Tests therefore queue looks, presses and box answers first, make the call, and check what was
// collected afterwards.
class TipsMgrTest : public HostUiFixture {
 protected:
  void SetUp() override {
    HostUiFixture::SetUp();
    tips_ = &CKWCollectionTipsMgr::GetInstance();
  }
  // What the open window with the child shows, looked at `ms` into a modal run.
  struct Seen {
    std::u16string icon;
    std::u16string text;
    PWRect placement{};
    bool found = false;
  };
  // The names are copied into the callback, but seen is kept as a pointer, so the Seen must
  // outlive the run. If no window with the child is open at that moment, nothing is written and
  // found stays false.
  void LookAfter(DWORD ms, const std::u16string& iconName, const std::u16string& textName, Seen* seen) {
    After(ms, [=] {
      CKWComPtr<IPWWindow> window = FindOpenWindowWith(textName);
      if (!window) return;
      seen->found = true;
      seen->icon = ImagePath(window, iconName);
      seen->text = StaticText(window, textName);
      window->GetPlacement(&seen->placement);
    });
  }
  // The capacity texts and a shown window for the prompt to run over.
  CKWComPtr<IPWWindow> CapacityPromptParent() {
    client().SetText(u"Trovary_CapacityExceed_Prompt2", u"Full: $TOTAL$");
    client().SetText(u"Trovary_CapacityExceed_Prompt3", u"$NUMBER$ $UNIT$");
    CKWComPtr<IPWWindow> parent = BuildWindow(u"platformxtml:Misc\\Trovary.xml|ProgressWnd");
    if (parent) parent->Show();
    return parent;
  }
  // The log mixes two kinds: MessageBoxExW for the limit boxes and msgbox for the capacity prompt.
  // Filtering by kind keeps the order of the calls, so an index matches the call that made the
  // box.
  std::vector<PWBoxCall> Boxes(const std::u16string& kind) {
    std::vector<PWBoxCall> out;
    for (const PWBoxCall& b : Util::PW::GetBoxLog())
      if (b.kind == kind) out.push_back(b);
    return out;
  }

  // Points at the singleton and does not own it.
  CKWCollectionTipsMgr* tips_ = nullptr;
};

TEST_F(TipsMgrTest, TheManagerIsTheCoresTipsManager) {
  EXPECT_EQ(GetCollectionTipsMgr(), static_cast<ICollectionTipsMgr*>(tips_));
}

TEST_F(TipsMgrTest, AResultTipIsCentredOnThePointAndClosesAfterOneSecond) {
  Seen seen;
  LookAfter(500, u"resultIcon", u"resultText", &seen);
  const uint64_t start = KWClock::TickCount64();
  tips_->ShowResultTip(500, 400, u"platformres:Misc\\Trovary\\suc_icon.png", u"Done");
  // The tick count moves by exactly 1000 because the call itself runs the clock until the tip
  // closes. The look at 500 ms falls halfway through.
  EXPECT_EQ(KWClock::TickCount64() - start, 1000u);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.icon, u"platformres:Misc\\Trovary\\suc_icon.png");
  EXPECT_EQ(seen.text, u"Done");
  EXPECT_EQ((seen.placement.left + seen.placement.right) / 2, 500);
  EXPECT_EQ((seen.placement.top + seen.placement.bottom) / 2, 400);
  EXPECT_FALSE(FindOpenWindowWith(u"resultText"));
}

TEST_F(TipsMgrTest, APopupPromptClosesAfterThreeSeconds) {
  Seen seen;
  // 2999 ms is the last millisecond before the close at 3000, so finding the window here pins the
  // lower edge and the elapsed time pins the upper one.
  LookAfter(2999, u"PromptIcon", u"PromptStatic", &seen);
  const uint64_t start = KWClock::TickCount64();
  tips_->ShowPopupPrompt(nullptr, u"platformres:Misc\\Trovary\\fail_icon.png", u"Saved as a draft");
  EXPECT_EQ(KWClock::TickCount64() - start, 3000u);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, u"Saved as a draft");
}

TEST_F(TipsMgrTest, TheCoresTipCallsReachTheWindows) {
  client().SetText(u"Trovary_PicTooBig", u"Picture too big");
  client().SetText(u"Trovary_MutiPicNumLimt", u"At most $NUM$ pictures");
  Seen big;
  LookAfter(10, u"resultIcon", u"resultText", &big);
  EXPECT_EQ(S_OK, Tips::ShowPicTooBigTip(100, 100));
  EXPECT_EQ(big.icon, u"platformres:Misc\\Trovary\\fail_icon.png");
  EXPECT_EQ(big.text, u"Picture too big");

  Seen many;
  LookAfter(10, u"resultIcon", u"resultText", &many);
  EXPECT_EQ(S_OK, Tips::ShowMultiPicNumLimitTip(100, 100));
  // $NUM$ is filled with the picture limit, 10; the caller passes only the point.
  EXPECT_EQ(many.text, u"At most 10 pictures");

  Seen success;
  client().SetText(u"Trovary_Success", u"Collected");
  LookAfter(10, u"resultIcon", u"resultText", &success);
  ShowCollectSuccessTip(100, 100);
  EXPECT_EQ(success.icon, u"platformres:Misc\\Trovary\\suc_icon.png");
  EXPECT_EQ(success.text, u"Collected");
}

TEST_F(TipsMgrTest, TheLimitBoxesCarryTheirFieldsAndAnswer) {
  client().SetText(u"Trovary_MultiPicTooBig", u"$NUM$ of your pictures exceed $LIMIT$ MB");
  client().SetText(u"Trovary_SizeLimit_Caption", u"Size");
  client().SetText(u"Trovary_NumLimit_Text", u"No more than $NUM$");
  CKWComPtr<IPWWindow> owner = BuildWindow(u"platformxtml:Misc\\Trovary.xml|ProgressWnd");
  ASSERT_TRUE(owner);
  DWORD ownerHwnd = 0;
  owner->GetHWND(&ownerHwnd);
  // Answers are queued before the boxes open and are used up in order: OK for the first, Cancel
  // for the second. The third box finds the queue empty.
  Util::PW::PushMsgBoxAnswer(kPWAnswerOk);
  EXPECT_EQ(Tips::ShowMultiPicTooBigMsgBox(3, owner), kPWAnswerOk);
  Util::PW::PushMsgBoxAnswer(kPWAnswerCancel);
  EXPECT_EQ(Tips::ShowMultiPicTooBigMsgBox(4, owner), kPWAnswerCancel);
  EXPECT_EQ(Tips::ShowNumLimitMsgBox(), kPWAnswerCancel);  // no answer queued: the default
  std::vector<PWBoxCall> boxes = Boxes(u"MessageBoxExW");
  ASSERT_EQ(boxes.size(), 3u);
  // $NUM$ comes from the argument, 3, and $LIMIT$ from the size limit, 10.
  EXPECT_EQ(boxes[0].text, u"3 of your pictures exceed 10 MB");
  EXPECT_EQ(boxes[0].caption, u"Size");
  // 49 is 48 + 1, the warning icon with OK and Cancel. The number limit box below has 48, the icon
  // with OK alone.
  EXPECT_EQ(boxes[0].style, 49u);
  EXPECT_EQ(boxes[0].ownerHwnd, ownerHwnd);
  EXPECT_EQ(boxes[2].text, u"No more than 10");
  EXPECT_EQ(boxes[2].style, 48u);
  EXPECT_EQ(boxes[2].ownerHwnd, 0u);
}

// The unit is the largest that fits, and k is the smallest there is: 512 bytes give 512 / 1024 =
// 0.50 k, and one byte over 1024 * 1024 gives 1.00 M after rounding to two places.
TEST_F(TipsMgrTest, CapacityTextsCountKibMibAndGib) {
  struct Case {
    UINT64 bytes;
    const char16_t* number;
    const char16_t* unit;
  } cases[] = {
      {1024, u"1.00", u"k"},
      {512, u"0.50", u"k"},
      {1024 * 1024 + 1, u"1.00", u"M"},
      {5ull * 1024 * 1024 * 1024, u"5.00", u"G"},
      {3ull * 1024 * 1024, u"3.00", u"M"},
  };
  for (const Case& c : cases) {
    CKWStringW number, unit;
    CapacityNumberAndUnit(c.bytes, &number, &unit);
    EXPECT_EQ(number.str(), c.number) << c.bytes;
    EXPECT_EQ(unit.str(), c.unit) << c.bytes;
  }
  client().SetText(u"Trovary_CapacityExceed_Prompt3", u"$NUMBER$$UNIT$");
  // The number and the unit are joined only by what the template holds; with no space between the
  // fields the result is 5.00G.
  EXPECT_EQ(FormatCapacityText(5ull * 1024 * 1024 * 1024).str(), u"5.00G");
}

TEST_F(TipsMgrTest, TheCapacityPromptShowsOnlyWhileTheWindowIsOpenAndOnce) {
  CKWComPtr<IPWWindow> parent = CapacityPromptParent();
  ASSERT_TRUE(parent);

  mgr_->SetMainWndShown(false);
  // A request made while the main window is not shown is dropped, not kept for later: a full
  // second passes without a box.
  tips_->ShowCapacityExceedTip(parent, 0, 1024);
  client().Advance(1000);
  EXPECT_TRUE(Boxes(u"msgbox").empty());

  mgr_->SetMainWndShown(true);
  tips_->ShowCapacityExceedTip(parent, 0, 1024);
  client().Advance(100);
  tips_->ShowCapacityExceedTip(parent, 0, 2048);
  // The second request restarts the 300 ms wait. It came at 100, so at 399 there is still no box
  // and at 400 it opens. Counted from the first request, the box would have opened at 300 and
  // failed the next check.
  client().Advance(299);
  EXPECT_TRUE(Boxes(u"msgbox").empty());
  client().Advance(1);
  std::vector<PWBoxCall> boxes = Boxes(u"msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  // The text is that of the later request, 2048 / 1024 = 2.00 k, not the 1.00 k of the first.
  EXPECT_EQ(boxes[0].text, u"Full: 2.00 k");
  EXPECT_EQ(boxes[0].style, kCapacityPromptStyle);
  client().Advance(1000);
  EXPECT_EQ(Boxes(u"msgbox").size(), 1u);
}

TEST_F(TipsMgrTest, ARequestWhileTheCapacityPromptIsOpenChangesItsTextsAndPlacesItAgain) {
  CKWComPtr<IPWWindow> parent = CapacityPromptParent();
  ASSERT_TRUE(parent);
  mgr_->SetMainWndShown(true);
  // The user leaves the box open for two seconds; a second request comes a second in.
  Util::PW::PushMsgBoxAnswerAfter(kPWAnswerOk, 2000);
  tips_->ShowCapacityExceedTip(parent, 0, 1024);
  // The box opens at 300 and stays for two seconds, so the request at 1000 finds it open. The
  // callback runs inside the Advance below, which returns only after the box has been answered.
  After(1000, [&] { tips_->ShowCapacityExceedTip(parent, 0, 2048); });
  client().Advance(300);
  std::vector<PWBoxCall> boxes = Boxes(u"msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  // The log entry follows the open box: it was opened for 1024 bytes and now shows the text for
  // 2048.
  EXPECT_EQ(boxes[0].text, u"Full: 2.00 k");
  EXPECT_EQ(boxes[0].placedAgain, 1);
  EXPECT_EQ(boxes[0].shownAgain, 1);
  client().Advance(1000);
  // The second request was served by the open box and leaves no box of its own to come up later.
  EXPECT_EQ(Boxes(u"msgbox").size(), 1u);
}

TEST_F(TipsMgrTest, ACapacityPromptWhoseParentIsGoneShowsNothing) {
  mgr_->SetMainWndShown(true);
  CKWComPtr<IPWWindow> parent = BuildWindow(u"platformxtml:Misc\\Trovary.xml|ProgressWnd");
  ASSERT_TRUE(parent);
  tips_->ShowCapacityExceedTip(parent, 0, 1024);
  // The window goes away during the 300 ms wait while the test still holds a reference to the
  // object. A null check on the pointer would not notice this; the window itself has to be checked
  // when the wait ends.
  parent->Destroy();
  client().Advance(300);
  EXPECT_TRUE(Boxes(u"msgbox").empty());
}

TEST_F(TipsMgrTest, ABubbleTipAnswersItsButtonOnlyWhenModal) {
  PressAfter(10, u"BubbleTipsBtn");
  // With TRUE as the last argument the call waits for the window to close, so the queued press
  // decides the answer: 1 for the button.
  EXPECT_EQ(tips_->ShowBubbleTip(10, 20, 2, 0, nullptr, u"p.png", u"Title", u"Summary", u"OK", TRUE), 1u);
  // Closed another way, a modal bubble answers 0.
  After(10, [] {
    CKWComPtr<IPWWindow> w = FindOpenWindowWith(u"BubbleTipsBtn");
    ASSERT_TRUE(w);
    PWDriver(w.As<IPWElement>()).RequestClose();
  });
  EXPECT_EQ(tips_->ShowBubbleTip(10, 20, 1, 0, nullptr, u"p.png", u"Title", u"Summary", u"OK", TRUE), 0u);
  // Without the modal flag the call returns 0 at once and the bubble stays open, which is why it
  // can be looked up below.
  EXPECT_EQ(tips_->ShowBubbleTip(10, 20, 1, 0, nullptr, u"p.png", u"Title", u"Summary", u"OK", FALSE), 0u);
  CKWComPtr<IPWWindow> open = FindOpenWindowWith(u"BubbleTipsBtn");
  ASSERT_TRUE(open);
  EXPECT_EQ(StaticText(open, u"Title"), u"Title");
  CKWStringW style;
  open.As<IKWCollectionBubbleTipsWnd>()->GetArrowStyle(&style);
  // The arrow style goes with the third argument of the last call, 1 here.
  EXPECT_EQ(style.str(), kBubbleArrowTopLeft);
}

}  // namespace
