// The window's status notices through its logic: which notice the strip shows, when the voice
// item's and the download's notices go, the pushed tip on each showing, and a click on a notice.
#include <gtest/gtest.h>

#include "client/basalt/KWTimer.h"
#include "tests/window/main_wnd_fixture.h"
#include "items/base/UiTimerIds.h"

namespace {

// The stored counter packs this id into its low word and the number of showings into its high
// word, so the first showing of id 21 is stored as (1 << 16) | 21 = 65557.
constexpr char16_t kPushedTip[] =
    u"<CommonServerConfig><StatusBar><Tip condition=\"1\" id=\"21\" canclickcount=\"3\" canshowcount=\"5\""
    u" text=\"New!\" url=\"https://example.org/tip\"/></StatusBar></CommonServerConfig>";

class WindowStatusNoticesTest : public MainWndFixture {
 protected:
  void SetUp() override {
    MainWndFixture::SetUp();
    // The list goes in before the window is shown: clicks on notices select rows through it, and
    // the logic passes a deleted item on to the playing notice only while it holds a list.
    wnd_->SetListLogic(list_);
  }
  std::u16string DownloadText() {
    CKWStringW text;
    if (CKWComPtr<IPWStatic> s = Driver().FindAs<IPWStatic>(u"StatusBarFrame/FileDownLoadText")) s->GetStaticText(&text);
    return text.str();
  }
};

// The notices arrive as tip, update, music, download, so the update joining after the tip without
// displacing it shows that rank, not age, decides. The size of 4 shows that the covered notices
// stay queued.
TEST_F(WindowStatusNoticesTest, TheStripShowsDownloadOverMusicOverTipOverUpdate) {
  SetPushedXml(kPushedTip);
  ASSERT_EQ(S_OK, Show());
  EXPECT_EQ(ShownNotice(), u"tip");
  wnd_->ShowUpdateNotice(TRUE);
  EXPECT_EQ(ShownNotice(), u"tip");
  Play(7, 0);
  EXPECT_EQ(ShownNotice(), u"music");
  wnd_->ShowFileDownloadStatus(8, CKWStringW(u"a.txt"));
  EXPECT_EQ(ShownNotice(), u"download");
  EXPECT_EQ(StripNames().size(), 4u);
  // Each one going brings the next one forward.
  client().Advance(kStatusDownloadEndDelayMs);
  EXPECT_EQ(ShownNotice(), u"music");
  Play(7, 1);
  client().Advance(kStatusMusicStopDelayMs);
  EXPECT_EQ(ShownNotice(), u"tip");
}

TEST_F(WindowStatusNoticesTest, TheUpdateNoticeIsAddedOnceAndComesBackAfterBeingHidden) {
  wnd_->ShowUpdateNotice(TRUE);  // no window: dropped
  ASSERT_EQ(S_OK, Show());
  EXPECT_TRUE(StripNames().empty());
  wnd_->ShowUpdateNotice(TRUE);
  wnd_->ShowUpdateNotice(TRUE);
  // Two calls with TRUE leave a single entry, and the second FALSE below finds nothing to take
  // away and does no harm.
  EXPECT_EQ(StripNames(), std::vector<std::u16string>({u"update"}));
  wnd_->ShowUpdateNotice(FALSE);
  EXPECT_TRUE(StripNames().empty());
  wnd_->ShowUpdateNotice(FALSE);
  wnd_->ShowUpdateNotice(TRUE);
  EXPECT_EQ(ShownNotice(), u"update");
}

TEST_F(WindowStatusNoticesTest, TheVoiceNoticeGoesHalfASecondAfterItStopsUnlessItPlaysAgain) {
  struct Step {
    uint64_t at;     // ms after the first play state
    DWORD destroy;   // a play state with bDestroy
  };
  struct Case {
    const char* name;
    std::vector<Step> states;
    uint64_t goneAt;  // 0: stays
  };
  // A stop at 100 ms ends the notice at 100 + 500 = 600. A new play state at 400 cancels that
  // wait, while a second stop at 400 leaves it at 600 instead of moving it to 900.
  const Case cases[] = {
      {"stopped", {{0, 0}, {100, 1}}, 600},
      {"stopped, then playing again", {{0, 0}, {100, 1}, {400, 0}}, 0},
      {"stopped twice: the wait is not restarted", {{0, 0}, {100, 1}, {400, 1}}, 600},
      {"the first state already stopped", {{0, 1}}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, Show());
    uint64_t now = 0;
    for (const Step& s : c.states) {
      client().Advance(s.at - now);
      now = s.at;
      Play(7, s.destroy);
      EXPECT_EQ(ShownNotice(), u"music");
    }
    const uint64_t end = c.goneAt ? c.goneAt : 5000;
    // Stops one millisecond short of the expected end, so both sides of the limit are checked:
    // with now at 100 and the end at 600 it advances 499, then 1. A notice that stays is watched
    // up to 5000 ms.
    client().Advance(end - 1 - now);
    EXPECT_EQ(ShownNotice(), u"music");
    client().Advance(1);
    EXPECT_EQ(ShownNotice(), c.goneAt ? u"" : u"music");
    // Each case needs a window of its own; with this one still there, the next Show would only
    // restore it along with its strip.
    window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
  }
}

TEST_F(WindowStatusNoticesTest, EachDownloadNoticeRestartsItsWaitAndADeletedItemTakesItAway) {
  client().SetText(u"Trovary_Download_StatusTip", u"Downloading ");
  ASSERT_EQ(S_OK, Show());
  wnd_->ShowFileDownloadStatus(8, CKWStringW(u"a.txt"));
  client().Advance(100000);
  // A wait left over from the first notice would end 100000 ms before this one's, so finding the
  // notice one millisecond before the new end proves the restart.
  wnd_->ShowFileDownloadStatus(8, CKWStringW(u"b.txt"));
  EXPECT_EQ(DownloadText(), u"Downloading b.txt");
  client().Advance(kStatusDownloadEndDelayMs - 1);
  EXPECT_EQ(ShownNotice(), u"download");
  client().Advance(1);
  EXPECT_EQ(ShownNotice(), u"");

  wnd_->ShowFileDownloadStatus(9, CKWStringW(u"c.txt"));
  wnd_->NotifyItemDel(4);  // another item
  EXPECT_EQ(ShownNotice(), u"download");
  // The download notice hears of the deletion through the file event that NotifyItemDel fires, not
  // through the direct call that serves the playing notice.
  wnd_->NotifyItemDel(9);
  EXPECT_EQ(ShownNotice(), u"");
}

TEST_F(WindowStatusNoticesTest, ADeletedVoiceItemTakesItsNoticeAway) {
  ASSERT_EQ(S_OK, Show());
  Play(7, 0);
  wnd_->NotifyItemDel(6);
  EXPECT_EQ(ShownNotice(), u"music");
  wnd_->NotifyItemDel(7);
  EXPECT_EQ(ShownNotice(), u"");
  Play(7, 0);  // a new play state makes a new notice
  EXPECT_EQ(ShownNotice(), u"music");
}

TEST_F(WindowStatusNoticesTest, AClickOnANoticeSelectsItsItemsRow) {
  ASSERT_EQ(S_OK, Show());
  // The music notice is clicked before the download starts, because the download would take its
  // place in the strip.
  Play(7, 0);
  ASSERT_TRUE(Driver().Click(u"StatusBarFrame/MusicPlayText"));
  wnd_->ShowFileDownloadStatus(8, CKWStringW(u"a.txt"));
  ASSERT_TRUE(Driver().Click(u"StatusBarFrame/FileDownLoadText"));
  EXPECT_EQ(list_->calls, std::vector<std::string>({"SelectItem 7", "SelectItem 8"}));
}

TEST_F(WindowStatusNoticesTest, ThePushedTipIsRefreshedAndCountedOnEachShowing) {
  SetPushedXml(kPushedTip);
  ASSERT_EQ(S_OK, Show());
  EXPECT_EQ(StoredCounters("arrID2Showed"), std::vector<DWORD>({(1u << 16) | 21}));
  // These two calls find the window already built and only bring it forward, yet each counts as a
  // showing: 1 + 2 = 3, under the tip's limit of 5. The strip still holds one tip, not three.
  ASSERT_EQ(S_OK, Show());
  ASSERT_EQ(S_OK, Show());
  EXPECT_EQ(StoredCounters("arrID2Showed"), std::vector<DWORD>({(3u << 16) | 21}));
  EXPECT_EQ(StripNames(), std::vector<std::u16string>({u"tip"}));
  CKWStringW text;
  Driver().FindAs<IPWStatic>(u"StatusBarFrame/ServerPushTipNormal")->GetStaticText(&text);
  EXPECT_EQ(text.str(), u"New!");
}

// The logic outlives its window: what the closed window's notices left running must not reach
// the next window's notices.
TEST_F(WindowStatusNoticesTest, TheNoticeTimersGoWithTheWindow) {
  const size_t timersBefore = KWTimer::GetTimerCount();
  ASSERT_EQ(S_OK, Show());
  wnd_->ShowFileDownloadStatus(8, CKWStringW(u"a.txt"));
  Play(7, 0);
  Play(7, 1);
  // The two timers are the download's wait and the stopped voice item's wait; the play state
  // before the stop starts none.
  EXPECT_EQ(KWTimer::GetTimerCount(), timersBefore + 2);
  client().Advance(100);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  EXPECT_EQ(KWTimer::GetTimerCount(), timersBefore);

  ASSERT_EQ(S_OK, Show());
  Play(7, 0);
  // A removal timer surviving from the first window would fire within this wait and take the new
  // music notice with it.
  client().Advance(kStatusDownloadEndDelayMs);
  EXPECT_EQ(ShownNotice(), u"music");
}

}  // namespace
