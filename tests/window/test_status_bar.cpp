// The status strip: the priority queue that shows one control at a time, the factory that makes
// and updates the controls, and the controls of a download, a playing voice item and a pushed
// tip.
#include <gtest/gtest.h>

#include <map>

#include "core/async/KWSafeDelegate.h"
#include "core/base/KWCoreServices.h"
#include "core/text/TextUtils.h"
#include "hostui/serverconfig/CommonServerConfig.h"
#include "tests/window/status_bar_fixture.h"
#include "window/statusbar/StatusBarCtrlFactory.h"
#include "window/statusbar/StatusCtrlKinds.h"

namespace {

// The factory tells by eCtrlType which kind of control to make or update, so every parameter set
// below starts here and the other builders add their kind's fields. Used alone it also serves the
// kinds that need no further field and the numbers the factory has no control for.
CKWComPtr<IKWData> Params(DWORD type) {
  CKWComPtr<IKWData> p;
  Util::Data::CreateKWData(&p);
  p->SetDWord("eCtrlType", type);
  return p;
}

CKWComPtr<IKWData> MusicParams(DWORD id, const char16_t* state, const char16_t* song, const char16_t* image) {
  CKWComPtr<IKWData> p = Params(kStatusCtrlMusicPlay);
  p->SetDWord("dwItemId", id);
  p->SetString("strPlayState", state);
  p->SetString("strSongName", song);
  p->SetString("strImage", image);
  return p;
}

CKWComPtr<IKWData> DownloadParams(DWORD id, const char16_t* name) {
  CKWComPtr<IKWData> p = Params(kStatusCtrlFileDownload);
  p->SetDWord("dwItemId", id);
  p->SetString("strFileName", name);
  p->SetString("strImage", u"horn.png");
  return p;
}

CKWComPtr<IKWData> TipParams(DWORD id, const char16_t* text, const char16_t* url) {
  CKWComPtr<IKWData> p = Params(kStatusCtrlServerPushTip);
  p->SetDWord("dwID", id);
  p->SetString("strText", text);
  p->SetString("strJumpText", u"See it");
  p->SetString("strUrl", url);
  p->SetString("strImage", u"horn.png");
  return p;
}

// Gives complete sample parameters for a kind, so that a test about priorities has to name just
// the type. Later checks rely on these values: the play state "Playing " and the name "song" are
// read back as "Playing song", and the icon as "music.png".
CKWComPtr<IKWData> ParamsOf(DWORD type) {
  switch (type) {
    case kStatusCtrlMusicPlay:
      return MusicParams(7, u"Playing ", u"song", u"music.png");
    case kStatusCtrlFileDownload:
      return DownloadParams(8, u"a.txt");
    case kStatusCtrlServerPushTip:
      return TipParams(21, u"New!", u"https://example.org/tip");
    default:
      return Params(type);
  }
}

// A name that is not found gives an empty string instead of a failure, so a mistyped name shows up
// in the comparison that follows, unless that comparison expects an empty text.
std::u16string StaticOf(IPWFrame* control, const char16_t* name) {
  CKWStringW text;
  CKWComPtr<IPWStatic> s = PWDriver(CKWComPtr<IPWFrame>(control).As<IPWElement>()).FindAs<IPWStatic>(name);
  if (s) s->GetStaticText(&text);
  return text.str();
}

std::u16string ImageOf(IPWFrame* control, const char16_t* name) {
  CKWStringW path;
  CKWComPtr<IPWImage> i = PWDriver(CKWComPtr<IPWFrame>(control).As<IPWElement>()).FindAs<IPWImage>(name);
  if (i) i->GetImage(&path);
  return path.str();
}

// The flag starts as FALSE, so a call that leaves it alone counts as shown.
bool IsHidden(IPWFrame* control) {
  BOOL hidden = FALSE;
  control->IsHidden(&hidden);
  return hidden != FALSE;
}

// Asked after a removal, this needs a control that the test still holds in a CKWComPtr. The raw
// pointer that Add returns does not keep the control in memory.
bool IsAlive(IPWFrame* control) {
  BOOL valid = FALSE;
  control->IsValid(&valid);
  return valid != FALSE;
}

// Whoever the clicked control calls back.
class ClickRecorder {
 public:
  // The delegate points back at this object, which is why the destructor has to release it: a
  // control may hold the callback longer than the recorder lives.
  ClickRecorder() {
    CreateSafeDelegate(delegate_, this);
    ConnectSafeHandler(delegate_, &ClickRecorder::OnClick);
  }
  ~ClickRecorder() { ReleaseSafeDelegate(delegate_); }
  // Each call adds one entry to both lists, so equal positions belong to the same click. The two
  // fallback ids tell failures apart: 0xFFFE means that no data came at all, 0xFFFF that the data
  // had no dwItemId.
  HRESULT OnClick(int code, IKWData* data) {
    codes.push_back(code);
    ids.push_back(data ? data->GetDWord("dwItemId", 0xFFFF) : 0xFFFE);
    return S_OK;
  }
  // The pointer is lent; delegate_ keeps the ownership.
  IKWCallback* Callback() { return delegate_.get(); }

  std::vector<int> codes;
  std::vector<DWORD> ids;

 private:
  CKWComPtr<CKWSafeDelegate<ClickRecorder>> delegate_;
};

class StatusBarTest : public StatusBarFixture {
 protected:
  void SetUp() override {
    StatusBarFixture::SetUp();
    window_ = BuildFrame();
    ASSERT_TRUE(window_);
    strip_ = StripOf(window_);
    ASSERT_TRUE(strip_);
    ASSERT_EQ(S_OK, CStatusBarCtrlFactory::Make(&factory_));
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWUIShowPriorityQue), &queue_));
    // Both the frame and the factory have to be set before the first Add, which returns E_FAIL
    // while either is lacking.
    queue_->SetFrame(strip_);
    queue_->SetFactory(factory_);
  }
  void TearDown() override {
    // Released in the reverse of the order they were made: the queue goes before the factory and
    // the strip it was given, and all of them before the base fixture tears down.
    queue_ = nullptr;
    factory_ = nullptr;
    strip_ = nullptr;
    window_ = nullptr;
    StatusBarFixture::TearDown();
  }
  // The caller gets a raw pointer without a reference of its own, good for as long as the control
  // is in the queue. To look at a control after its removal, wrap the result in a CKWComPtr first.
  // If Add fails, the test is marked failed and the result is null.
  IPWFrame* Add(DWORD type, int priority) {
    IPWFrame* control = nullptr;
    EXPECT_EQ(S_OK, queue_->Add(ParamsOf(type), priority, &control));
    return control;
  }
  // Counts the controls left in the strip, which reveals a refused Add or a removal that leaves
  // one behind.
  DWORD StripChildren() {
    DWORD n = 0;
    strip_->GetChildCount(&n);
    return n;
  }

  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWFrame> strip_;
  CKWComPtr<IKWStatusCtrlFactory> factory_;
  CKWComPtr<IKWUIShowPriorityQue> queue_;
};

TEST_F(StatusBarTest, OnlyTheControlOfTheHighestPriorityIsShownWhateverTheOrderOfAdding) {
  struct Notice {
    DWORD type;
    int priority;
  };
  const Notice update{kStatusCtrlUpdateNotice, kStatusPriorityUpdateNotice};
  const Notice tip{kStatusCtrlServerPushTip, kStatusPriorityServerPushTip};
  const Notice music{kStatusCtrlMusicPlay, kStatusPriorityMusicPlay};
  const Notice download{kStatusCtrlFileDownload, kStatusPriorityFileDownload};
  // The priorities rise in the first order, fall in the second and are mixed in the third. So a
  // newcomer takes over each time, then not once, then only sometimes.
  const std::vector<std::vector<Notice>> orders = {
      {update, tip, music, download}, {download, music, tip, update}, {music, update, download, tip}};
  for (const auto& order : orders) {
    // The map sorts by priority, so its last entry is the control that should be visible, whatever
    // the order of adding.
    std::map<int, IPWFrame*> byPriority;
    for (const Notice& n : order) {
      byPriority[n.priority] = Add(n.type, n.priority);
      ASSERT_TRUE(byPriority[n.priority]);
      const int best = byPriority.rbegin()->first;
      // All controls filed so far are checked after each Add: a higher newcomer must also hide the
      // one shown before it, and a lower one must stay hidden itself.
      for (auto& [priority, control] : byPriority) EXPECT_EQ(IsHidden(control), priority != best) << priority;
    }
    // Taking the shown one away brings the next one forward: download, music, tip, update.
    while (!byPriority.empty()) {
      IPWFrame* shown = byPriority.rbegin()->second;
      EXPECT_EQ(S_OK, queue_->Remove(shown));
      // erase takes no reverse iterator; std::prev(end()) names the same entry as rbegin(). The
      // entry has to go because its raw pointer is of no use after the removal.
      byPriority.erase(std::prev(byPriority.end()));
      if (!byPriority.empty()) {
        EXPECT_FALSE(IsHidden(byPriority.rbegin()->second));
      }
    }
    EXPECT_EQ(StripChildren(), 0u);
  }
}

TEST_F(StatusBarTest, APriorityInUseIsRefusedWithoutAControlAndFreedByItsRemoval) {
  CKWComPtr<IPWFrame> first(Add(kStatusCtrlMusicPlay, 100));
  // A marker that no real control can equal and that is not dereferenced. It tells an output left
  // untouched from one set to null.
  IPWFrame* second = reinterpret_cast<IPWFrame*>(0x1);
  EXPECT_EQ(E_FAIL, queue_->Add(ParamsOf(kStatusCtrlFileDownload), 100, &second));
  EXPECT_EQ(second, reinterpret_cast<IPWFrame*>(0x1));
  EXPECT_EQ(StripChildren(), 1u);
  queue_->Remove(first);
  EXPECT_FALSE(IsAlive(first));
  IPWFrame* again = Add(kStatusCtrlFileDownload, 100);
  ASSERT_TRUE(again);
  EXPECT_FALSE(IsHidden(again));
}

TEST_F(StatusBarTest, AKindTheFactoryDoesNotMakeFailsAndLeavesThePriorityFree) {
  // For an unknown kind the factory itself returns S_OK with no control; the queue is what turns
  // the missing control into E_FAIL.
  EXPECT_EQ(E_FAIL, queue_->Add(Params(5), 50, nullptr));
  EXPECT_EQ(StripChildren(), 0u);
  // The same priority as in the failed Add, so success here proves that the failure did not
  // reserve it.
  EXPECT_TRUE(Add(kStatusCtrlUpdateNotice, 50));
}

TEST_F(StatusBarTest, AddNeedsParametersAFrameAndAFactory) {
  // This queue has its frame and factory, so the null parameters alone cause the failure.
  EXPECT_EQ(E_FAIL, queue_->Add(nullptr, 1, nullptr));
  CKWComPtr<IKWUIShowPriorityQue> bare;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWUIShowPriorityQue), &bare));
  // The bare queue gets its parts one at a time: with nothing set and with just the frame Add
  // fails, with both it succeeds. Priority 1 is used throughout, so the failed calls must not have
  // taken it.
  EXPECT_EQ(E_FAIL, bare->Add(Params(kStatusCtrlUpdateNotice), 1, nullptr));
  bare->SetFrame(strip_);
  EXPECT_EQ(E_FAIL, bare->Add(Params(kStatusCtrlUpdateNotice), 1, nullptr));
  bare->SetFactory(factory_);
  EXPECT_EQ(S_OK, bare->Add(Params(kStatusCtrlUpdateNotice), 1, nullptr));
}

TEST_F(StatusBarTest, RemovingAHiddenControlClosesItAndKeepsTheShownOne) {
  CKWComPtr<IPWFrame> low(Add(kStatusCtrlUpdateNotice, 1));
  IPWFrame* high = Add(kStatusCtrlFileDownload, 101);
  EXPECT_TRUE(IsHidden(low));
  EXPECT_EQ(S_OK, queue_->Remove(low));
  EXPECT_FALSE(IsAlive(low));
  EXPECT_FALSE(IsHidden(high));
  EXPECT_EQ(StripChildren(), 1u);
  // Not (or no longer) in the queue: nothing, and still S_OK.
  EXPECT_EQ(S_OK, queue_->Remove(strip_));
  EXPECT_EQ(S_OK, queue_->Remove(nullptr));
  EXPECT_EQ(StripChildren(), 1u);
}

TEST_F(StatusBarTest, AfterTheLastRemovalTheNextAddIsShownWhateverItsPriority) {
  IPWFrame* only = Add(kStatusCtrlFileDownload, 101);
  queue_->Remove(only);
  EXPECT_EQ(StripChildren(), 0u);
  // Priority 1 is far below the removed 101. The notice would stay hidden if the queue still
  // measured newcomers against the old highest.
  IPWFrame* next = Add(kStatusCtrlUpdateNotice, 1);
  EXPECT_FALSE(IsHidden(next));
}

TEST_F(StatusBarTest, AnUpdateOfAHiddenControlShowsTheNewStateWhenItComesForward) {
  IPWFrame* music = Add(kStatusCtrlMusicPlay, 100);
  IPWFrame* download = Add(kStatusCtrlFileDownload, 101);
  EXPECT_EQ(E_FAIL, queue_->Update(music, nullptr));
  // The control is hidden behind priority 101 at this point. The update has to reach it anyway,
  // because nothing sends the new state again when it comes forward.
  EXPECT_EQ(S_OK, queue_->Update(music, MusicParams(7, u"Paused ", u"song", u"other.png")));
  EXPECT_EQ(S_OK, queue_->Update(strip_, MusicParams(7, u"x", u"y", u"z")));  // not filed: nothing
  queue_->Remove(download);
  EXPECT_FALSE(IsHidden(music));
  EXPECT_EQ(StaticOf(music, u"MusicPlayText"), u"Paused song");
}

TEST_F(StatusBarTest, TheFactoryUpdatesOnlyAControlOfTheNamedKindAndNeverTheVoiceItemsIcon) {
  IPWFrame* music = Add(kStatusCtrlMusicPlay, 100);
  EXPECT_EQ(ImageOf(music, u"MusicPlayImage"), u"music.png");
  // Download parameters do not fit a voice control: the call fails and the text stays "Playing
  // song".
  EXPECT_EQ(E_FAIL, factory_->UpdateCtrl(music, DownloadParams(9, u"b.txt")));
  EXPECT_EQ(StaticOf(music, u"MusicPlayText"), u"Playing song");
  EXPECT_EQ(S_OK, factory_->UpdateCtrl(music, MusicParams(7, u"Stopped ", u"tune", u"other.png")));
  EXPECT_EQ(StaticOf(music, u"MusicPlayText"), u"Stopped tune");
  // The update carried "other.png", yet the icon given at creation remains.
  EXPECT_EQ(ImageOf(music, u"MusicPlayImage"), u"music.png");
  // The newer-version notice and unknown kinds have nothing to update.
  EXPECT_EQ(S_OK, factory_->UpdateCtrl(music, Params(kStatusCtrlUpdateNotice)));
  EXPECT_EQ(S_OK, factory_->UpdateCtrl(music, Params(9)));
}

TEST_F(StatusBarTest, TheFactoryMakesEveryControlHiddenAndSized) {
  struct Case {
    DWORD type;
    int32_t width;
  };
  const Case cases[] = {{kStatusCtrlFileDownload, 300}, {kStatusCtrlMusicPlay, 100}, {kStatusCtrlServerPushTip, 100}};
  for (const Case& c : cases) {
    CKWComPtr<IPWFrame> control;
    // The queue is left out on purpose: it shows the control it files with the highest priority,
    // which would cover up the hidden state the factory starts with.
    ASSERT_EQ(S_OK, factory_->CreateCtrl(strip_, ParamsOf(c.type), &control));
    ASSERT_TRUE(control);
    EXPECT_TRUE(IsHidden(control));
    PWSize size{};
    control->GetSize(&size);
    EXPECT_EQ(size.cx, c.width) << c.type;
    EXPECT_EQ(size.cy, 20);
    // The queue does not know this control, so the test has to close it itself.
    control->Destroy();
  }
  CKWComPtr<IPWFrame> none;
  EXPECT_EQ(E_FAIL, factory_->CreateCtrl(strip_, nullptr, &none));
  EXPECT_EQ(E_FAIL, factory_->CreateCtrl(strip_, ParamsOf(kStatusCtrlMusicPlay), nullptr));
  CKWComPtr<IKWData> noType;
  Util::Data::CreateKWData(&noType);
  EXPECT_EQ(E_FAIL, factory_->CreateCtrl(strip_, noType, &none));
  // An unknown type is no error for the factory, unlike a missing one. S_OK alone therefore does
  // not promise a control; the caller has to check the pointer too.
  EXPECT_EQ(S_OK, factory_->CreateCtrl(strip_, Params(5), &none));
  EXPECT_FALSE(none);
}

TEST_F(StatusBarTest, TheUpdateNoticeShowsItsOptionalText) {
  CKWComPtr<IKWData> p = Params(kStatusCtrlUpdateNotice);
  p->SetString("str", u"Version 9 is out");
  IPWFrame* notice = nullptr;
  ASSERT_EQ(S_OK, queue_->Add(p, 1, &notice));
  CKWStringW text;
  // This notice is itself the static text, so it is read directly and not through a named child as
  // in StaticOf.
  CKWComPtr<IPWFrame>(notice).As<IPWStatic>()->GetStaticText(&text);
  EXPECT_EQ(text.str(), u"Version 9 is out");
}

TEST_F(StatusBarTest, TheDownloadNoticeShortensANameOnlyBeyondThirtyFourCharacters) {
  client().SetText(u"Trovary_Download_StatusTip", u"Downloading: ");
  // The extension adds four characters: 30 + 4 = 34 is still shown whole, 31 + 4 = 35 is the first
  // length to be shortened.
  const std::u16string exact(30, u'a');
  const std::u16string longer(31, u'b');
  IPWFrame* control = Add(kStatusCtrlFileDownload, 101);
  CKWComPtr<IKWFileDownLoadStatusCtrl> download = CKWComPtr<IPWFrame>(control).As<IKWFileDownLoadStatusCtrl>();
  ASSERT_TRUE(download);
  download->SetFileName((exact + u".txt").c_str());
  EXPECT_EQ(StaticOf(control, u"FileDownLoadText"), u"Downloading: " + exact + u".txt");
  download->SetFileName((longer + u".txt").c_str());
  CKWStringW shortened;
  ShortenFileName(shortened, CKWStringW(longer + u".txt"), 34);
  // The expected text comes from ShortenFileName itself, so the test fixes the limit of 34 and not
  // the shortened form. This check makes sure that the name did change, without which the last
  // comparison would also accept the full name.
  EXPECT_NE(shortened.str(), longer + u".txt");
  EXPECT_EQ(StaticOf(control, u"FileDownLoadText"), u"Downloading: " + shortened.str());
}

TEST_F(StatusBarTest, TheVoiceNoticeShowsPlayStateThenSongNameWithoutSeparator) {
  CKWComPtr<IPWFrame> control;
  ASSERT_EQ(S_OK, factory_->CreateCtrl(strip_, Params(kStatusCtrlMusicPlay), &control));
  CKWComPtr<IKWMusicPlayStatusCtrl> music = control.As<IKWMusicPlayStatusCtrl>();
  // The name is set before the play state, yet the state reads first: the order of the text does
  // not follow the order of the calls. With no state set, the name stands alone.
  music->SetSongName(u"Voice 3");
  EXPECT_EQ(StaticOf(control, u"MusicPlayText"), u"Voice 3");
  music->SetPlayState(u"Playing:");
  EXPECT_EQ(StaticOf(control, u"MusicPlayText"), u"Playing:Voice 3");
  control->Destroy();
}

TEST_F(StatusBarTest, AClickOnTheItemTextCallsBackWithTheItemsIdOnlyWithACallback) {
  ClickRecorder recorder;
  CKWComPtr<IKWData> withCallback = DownloadParams(42, u"a.txt");
  // The callback travels inside the parameters, so it has to be there before Add makes the
  // control.
  withCallback->SetInterface("iCallbackPtr", recorder.Callback());
  IPWFrame* download = nullptr;
  ASSERT_EQ(S_OK, queue_->Add(withCallback, 101, &download));
  EXPECT_TRUE(PWDriver(window_.As<IPWElement>()).Click(u"StatusBarFrame/FileDownLoadText"));
  EXPECT_EQ(recorder.codes, std::vector<int>({0}));
  EXPECT_EQ(recorder.ids, std::vector<DWORD>({42}));

  // While the download with its 101 is filed, the voice item with 100 would stay hidden.
  queue_->Remove(download);
  IPWFrame* music = Add(kStatusCtrlMusicPlay, 100);  // made without a callback
  ASSERT_TRUE(music);
  EXPECT_TRUE(PWDriver(window_.As<IPWElement>()).Click(u"StatusBarFrame/MusicPlayText"));
  // The click was delivered but called nobody: the one entry is still that of the download.
  EXPECT_EQ(recorder.codes.size(), 1u);
}

TEST_F(StatusBarTest, TheMouseOverTheItemTextMakesItALink) {
  Add(kStatusCtrlMusicPlay, 100);
  window_->SetPlacement(PWRect{0, 0, 800, 600});
  PWDriver driver(window_.As<IPWElement>());
  CKWComPtr<IPWFrame> text = driver.FindFrame(u"StatusBarFrame/MusicPlayText");
  ASSERT_TRUE(text);
  // Starts from another cursor, so that "hand" can only come from the mouse move.
  Util::PW::SetCursorByName(u"arrow");
  PWRect screen{};
  text->GetScreenRect(&screen);
  CKWComPtr<IPWFrame> root = window_.As<IPWFrame>();
  PWRect rootScreen{};
  root->GetScreenRect(&rootScreen);
  // The driver wants a point relative to the window, so the window's screen position is taken off,
  // and 2 is added to land inside the text. With the text at 110 and the window at 100 this gives
  // 12.
  ASSERT_TRUE(driver.MoveMouseTo(PWPoint{screen.left + 2 - rootScreen.left, screen.top + 2 - rootScreen.top}));
  EXPECT_EQ(Util::PW::GetCursorName(), u"hand");
  CKWStringW style;
  text->GetAttribute("style", &style);
  EXPECT_EQ(style.str(), u"TextLinkStatic");
  // The style the skin defines gives the text the link's look.
  DWORD color = 0;
  text->GetTextColor(&color);
  EXPECT_EQ(color, 0xFF2786E4u);
}

// The tip's address comes from the server: a web address is opened, anything else is not; the
// click is reported and counted either way.
TEST_F(StatusBarTest, AClickOnThePushedTipsLinkReportsCountsAndOpensOnlyAWebAddress) {
  struct Case {
    std::u16string url;
    bool opened;
  };
  const Case cases[] = {{u"https://example.org/tip", true},
                        {u"", false},
                        {u"javascript:alert(1)", false},
                        {u"file:///etc/passwd", false}};
  // Counts across the cases, because the stored counter is not reset between them and all of them
  // use the tip id 21.
  DWORD clicks = 0;
  for (const Case& c : cases) {
    IPWFrame* tip = nullptr;
    ASSERT_EQ(S_OK, queue_->Add(TipParams(21, u"New!", c.url.c_str()), 99, &tip));
    EXPECT_EQ(StaticOf(tip, u"ServerPushTipNormal"), u"New!");
    EXPECT_EQ(StaticOf(tip, u"ServerPushTipLink"), u"See it");
    // Drops what was recorded up to here, so that the reports and opened addresses below belong to
    // this click alone.
    listeners_->Clear();
    EXPECT_TRUE(PWDriver(window_.As<IPWElement>()).Click(u"StatusBarFrame/ServerPushTipLink"));
    ++clicks;
    EXPECT_EQ(Reports(), std::vector<std::u16string>({u"0x8004006"})) << CKWStringW(c.url).ToUtf8();
    EXPECT_EQ(OpenedUrls(), c.opened ? std::vector<std::u16string>({c.url}) : std::vector<std::u16string>()) << CKWStringW(c.url).ToUtf8();
    // One value holds the number of clicks in the high 16 bits and the tip's id in the low 16.
    // After the second click it is 2 * 65536 + 21 = 131093, still as a single entry.
    EXPECT_EQ(StoredCounters("arrID2Clicked"), std::vector<DWORD>({(clicks << 16) | 21})) << CKWStringW(c.url).ToUtf8();
    // Frees priority 99, without which the next case's Add would be refused.
    queue_->Remove(tip);
  }
}

}  // namespace
