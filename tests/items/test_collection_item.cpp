// The list row: its states and backgrounds, the status icon and its animation, the texts it
// draws and where, and what it leaves behind when it goes.
#include <gtest/gtest.h>

#include "client/basalt/KWStringTable.h"
#include "client/basalt/KWSystemFonts.h"
#include "client/basalt/KWTimer.h"
#include "client/pw/PWCanvas.h"
#include "client/pw/PWEventIds.h"
#include "core/text/TimeTexts.h"
#include "items/base/UiTimerIds.h"
#include "items/rows/KWCollectionItem.h"
#include "items/rows/KWItemNameTip.h"
#include "tests/items/RowTestSupport.h"
#include "testing/client/PWDriver.h"

namespace {

// Records the calls a row makes to its selection host. The item is kept as a plain pointer without
// a reference, so it serves for comparing identities and must not be used after the row is gone.
class CRecordingHost : public IKWItemSelectionHost, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemSelectionHost)
  KW_END_INTERFACE_MAP()
  HRESULT OnItemSelected(IKWSelectableItem* item) override {
    selected = item;
    ++calls;
    return S_OK;
  }
  IKWSelectableItem* selected = nullptr;
  int calls = 0;
};

// Each test gets one row placed in a list. Input arrives either through PWDriver on the list or as
// events raised on the row directly, and results are read from child elements, getters or recorded
// draw calls.
class CollectionItemTest : public RowFixture {
 protected:
  void SetUp() override {
    RowFixture::SetUp();
    client().SetText(u"Trovary_ItemStatus_FailTips", u"sending failed");
    client().SetText(u"Trovary_CapacityExceed_FailTips", u"storage is full");
    // Whatever the test clock says, the time text is a date.
    for (const char16_t* key : {u"Trovary_TimeFormat_Date", u"Trovary_TimeFormat_NoYearDate",
                                u"Trovary_TimeFormat_Today", u"Trovary_TimeFromat_Week"})
      client().SetText(key, u"$YEAR$-$MONTH$-$DAY$");
    client().SetText(u"Trovary_TimeFormat_Yesterday", u"yesterday");
    // The row is created from an item with id 5 and type 1, which the first test reads back.
    row_ = MakeInList<IKWCollectionItem>(60, ItemData(5, 1));
    ASSERT_TRUE(row_);
    // PWDriver finds its target by name, so Hover(u"row") depends on this.
    row_->SetName(u"row");
  }
  // The row is let go before the base fixture is taken down, so it does not outlive the list and
  // client it was made with.
  void TearDown() override {
    row_.Release();
    RowFixture::TearDown();
  }

  // Gives an empty pointer when the name is not found. Tests rely on that to check that an element
  // is gone.
  CKWComPtr<IPWFrame> Child(const char16_t* name) {
    CKWComPtr<IPWElement> e;
    row_->FindChild(name, &e);
    return e.As<IPWFrame>();
  }
  // Returns an empty string if there is no status icon, so a test comparing paths fails on the
  // text and not on a null pointer.
  CKWStringW StatusImage() {
    CKWStringW path;
    CKWComPtr<IPWImage> icon = Child(u"statusIcon").As<IPWImage>();
    if (icon) icon->GetImage(&path);
    return path;
  }
  // Returns 0xFF when GetState writes nothing, as its result code is not looked at here.
  BYTE State() {
    BYTE s = 0xFF;
    row_->GetState(&s);
    return s;
  }
  CKWStringW Background() {
    CKWStringW bg;
    row_->GetBackground(&bg);
    return bg;
  }
  CKWStringW TimeText() {
    CKWStringW t;
    row_->GetTimeText(&t);
    return t;
  }
  // Returns the first draw call of the named element, or null if it drew nothing. The pointer
  // leads into the caller's vector and is valid just as long as that vector lives unchanged.
  const PWDrawCall* Drawn(const std::vector<PWDrawCall>& calls, const char16_t* element) {
    for (const PWDrawCall& c : calls)
      if (c.element == element) return &c;
    return nullptr;
  }

  CKWComPtr<IKWCollectionItem> row_;
};

// The getters checked here answer a null output pointer with E_FAIL instead of writing through it.
TEST_F(CollectionItemTest, OnCreateReadsTheItemAndNeedsItsData) {
  DWORD id = 0, type = 0;
  EXPECT_EQ(row_->GetItemId(&id), S_OK);
  EXPECT_EQ(row_->GetItemType(&type), S_OK);
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(row_->GetItemId(nullptr), E_FAIL);
  EXPECT_EQ(row_->GetFolderId(nullptr), E_FAIL);
  EXPECT_EQ(row_->GetState(nullptr), E_FAIL);
  EXPECT_EQ(row_->HitTestStatusIcon(PWPoint{}, nullptr), E_FAIL);
  EXPECT_TRUE(Child(u"bottomLine")) << "the line along the bottom edge";

  // This row is made outside the list and fed no data. OnCreate fails, and GetState fails too,
  // since its state is set up during a successful OnCreate.
  CKWComPtr<IKWCollectionItem> bare;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionItem), &bare), S_OK);
  EXPECT_EQ(bare->OnCreate(nullptr, nullptr), E_FAIL);
  BYTE state = 0;
  EXPECT_EQ(bare->GetState(&state), E_FAIL) << "nothing was built: no state object";
  bare->Destroy();
}

// Follows the row from normal to hover to pressed. Pressed doubles as selected: once there, mouse
// events no longer move the row, and a way back is SetSelected(FALSE), which works when a
// selection host is set.
TEST_F(CollectionItemTest, MouseMovesTheStateAndASelectedRowStaysSelected) {
  row_->SetNormalBackground(u"normal.png");
  row_->SetHoverBackground(u"hover.png");
  row_->SetPressedBackground(u"pressed.png");
  EXPECT_EQ(Background().str(), u"normal.png");
  PWDriver driver(list_);
  ASSERT_TRUE(driver.Hover(u"row"));
  EXPECT_EQ(State(), kRowStateHover);
  EXPECT_EQ(Background().str(), u"hover.png");
  // The leave event is raised on the row itself, so the test does not depend on where else the
  // mouse might go.
  PWEventArgs leave;
  leave.id = kPWEventMouseLeave;
  row_->RaiseEvent(&leave);
  EXPECT_EQ(State(), kRowStateNormal);
  EXPECT_EQ(Background().str(), u"normal.png");
  // A press on a normal row moves nothing: only a hovered row is pressed.
  PWEventArgs down;
  down.id = kPWEventMouseDown;
  row_->RaiseEvent(&down);
  EXPECT_EQ(State(), kRowStateNormal);

  driver.Hover(u"row");
  // A fresh event replaces the used one, so nothing that the first dispatch may have written into
  // it carries over.
  down = PWEventArgs{};
  down.id = kPWEventMouseDown;
  row_->RaiseEvent(&down);
  EXPECT_EQ(State(), kRowStatePressed);
  EXPECT_EQ(Background().str(), u"pressed.png");
  // Enter, leave and another press are each tried in the pressed state, and none of them may
  // change it.
  for (DWORD id : {kPWEventMouseEnter, kPWEventMouseLeave, kPWEventMouseDown}) {
    PWEventArgs a;
    a.id = id;
    row_->RaiseEvent(&a);
    EXPECT_EQ(State(), kRowStatePressed) << "event " << id;
  }

  CKWComPtr<IKWSelectableItem> selectable = row_.As<IKWSelectableItem>();
  ASSERT_TRUE(selectable);
  BOOL selected = FALSE;
  selectable->IsSelected(&selected);
  EXPECT_TRUE(selected);
  selectable->SetSelected(FALSE);
  EXPECT_EQ(State(), kRowStatePressed) << "no host yet: the list does not drive the row";
  CKWComPtr<CKWObject<CRecordingHost>> host;
  CKWObject<CRecordingHost>* raw = nullptr;
  ASSERT_EQ(CKWObject<CRecordingHost>::Create(&raw), S_OK);
  host.Attach(raw);
  selectable->SetSelectionHost(host.get());
  // Deselecting moves the row to normal without telling the host. Selecting it afterwards calls
  // the host once, with this row, so a host hears of selections and not of deselections.
  selectable->SetSelected(FALSE);
  EXPECT_EQ(State(), kRowStateNormal);
  EXPECT_EQ(host->calls, 0);
  selectable->SetSelected(TRUE);
  EXPECT_EQ(State(), kRowStatePressed);
  EXPECT_EQ(host->calls, 1);
  EXPECT_EQ(host->selected, selectable.get());
  // The row outlives the host, which is local to this test, so the link is cut before the host
  // goes.
  selectable->SetSelectionHost(nullptr);
}

TEST_F(CollectionItemTest, SendingCyclesTheAnimationFramesEveryTwoHundredMilliseconds) {
  ASSERT_EQ(row_->SetStatus(1, nullptr), S_OK);
  CKWComPtr<IPWFrame> icon = Child(u"statusIcon");
  ASSERT_TRUE(icon);
  BOOL hidden = TRUE;
  icon->IsHidden(&hidden);
  EXPECT_FALSE(hidden);
  PWSize size{};
  icon->GetSize(&size);
  EXPECT_EQ(size, (PWSize{14, 14}));
  EXPECT_EQ(StatusImage().str(), u"platformres:ChatFrame\\Group\\1.png");
  BOOL hit = TRUE;
  // Starts as TRUE so that the hit test has to write FALSE itself. The point lies two pixels
  // inside the icon, which rules out a miss at the edge.
  PWRect rc{};
  icon->GetRect(&rc);
  row_->HitTestStatusIcon(PWPoint{rc.left + 2, rc.top + 2}, &hit);
  EXPECT_FALSE(hit) << "the sending icon cannot be clicked";

  // Frame 1 is already showing, so seven ticks give 2, 3, 4, 5, 6, 7 and then 1 again, which
  // covers the wrap-around.
  std::vector<std::u16string> frames;
  for (int i = 0; i < 7; ++i) {
    client().Advance(kRowSendingAnimationMs);
    frames.push_back(StatusImage().str());
  }
  std::vector<std::u16string> expected;
  for (int n : {2, 3, 4, 5, 6, 7, 1})
    expected.push_back(u"platformres:ChatFrame\\Group\\" + CKWStringW::FromUtf8(std::to_string(n)).str() + u".png");
  EXPECT_EQ(frames, expected);

  // The same status again restarts nothing: the next tick comes on the old beat.
  client().Advance(100);
  // The repeat comes 100 ms after the last tick. Another 100 ms completes the old 200 ms interval
  // and frame 2 appears; a restarted timer would still show frame 1 at this point.
  row_->SetStatus(1, nullptr);
  client().Advance(100);
  EXPECT_EQ(StatusImage().str(), u"platformres:ChatFrame\\Group\\2.png");
}

// Statuses 4, 6, 8 and 9 share one icon, and 9 differs just in its tip. While the icon is up the
// time text is empty, as both belong in the top right corner; status 3 hides the icon and brings
// the time back.
TEST_F(CollectionItemTest, FailuresShowAClickableIconWithItsTipAndSyncedShowsTheTimeAgain) {
  struct Case {
    DWORD status;
    const char16_t* tip;
  };
  const Case cases[] = {{4, u"sending failed"}, {6, u"sending failed"}, {8, u"sending failed"},
                        {9, u"storage is full"}};
  const DWORD time = 1700000000;
  row_->SetCollectionTime(time);
  CKWStringW shown;
  // The expected text is produced by the same formatter, so the test checks when the time appears
  // and not how it is written.
  FormatItemTime(shown, time);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case passes through the sending status first, so that there is a running timer for the
    // failure status to stop.
    row_->SetStatus(1, nullptr);
    ASSERT_EQ(KWTimer::GetTimerCount(), 1u);
    row_->SetStatus(c.status, nullptr);
    EXPECT_EQ(KWTimer::GetTimerCount(), 0u) << "the animation stopped";
    CKWComPtr<IPWFrame> icon = Child(u"statusIcon");
    PWSize size{};
    icon->GetSize(&size);
    EXPECT_EQ(size, (PWSize{16, 17}));
    EXPECT_EQ(StatusImage().str(), u"platformres:Misc\\Trovary\\Fail.png");
    CKWStringW tip;
    icon->GetText(&tip);
    EXPECT_EQ(tip.str(), c.tip);
    EXPECT_EQ(TimeText().str(), u"");
    // Top-right: 8 from the right edge of the 300 wide row, 6 from the top.
    PWRect rc{};
    icon->GetRect(&rc);
    // Worked out, the icon covers 276 to 292 across and 6 to 23 down.
    EXPECT_EQ(rc, (PWRect{300 - 8 - 16, 6, 300 - 8, 6 + 17}));
    BOOL hit = FALSE;
    // The left and top edges belong to the icon, and one pixel further left is already outside.
    row_->HitTestStatusIcon(PWPoint{rc.left, rc.top}, &hit);
    EXPECT_TRUE(hit);
    row_->HitTestStatusIcon(PWPoint{rc.left - 1, rc.top}, &hit);
    EXPECT_FALSE(hit);
    // A press on the icon is a click on it, not a selection.
    PWDriver(list_).Hover(u"row");
    // The row is hovered, so a press elsewhere on it would select it. Staying in the hover state
    // shows that the icon took the press.
    PWEventArgs down;
    down.id = kPWEventMouseDown;
    down.pt = {rc.left + 1, rc.top + 1};
    row_->RaiseEvent(&down);
    EXPECT_EQ(State(), kRowStateHover);

    row_->SetStatus(3, nullptr);
    BOOL hidden = FALSE;
    icon->IsHidden(&hidden);
    EXPECT_TRUE(hidden);
    // The point that hit before must now miss: a hidden icon keeps no clickable area.
    row_->HitTestStatusIcon(PWPoint{rc.left, rc.top}, &hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(TimeText().str(), shown.str());
    // The cases share one row, which the press check left hovered. This puts it back to normal for
    // the next round.
    row_->SetState(kRowStateNormal);
  }
}

TEST_F(CollectionItemTest, TimeTextFollowsTheCollectionTime) {
  const DWORD time = 1700000000;
  row_->SetCollectionTime(time);
  CKWStringW shown;
  FormatItemTime(shown, time);
  ASSERT_FALSE(shown.str().empty());
  EXPECT_EQ(TimeText().str(), shown.str());
  // A null pointer gives S_FALSE here, a success code, unlike the getters for id, folder and
  // state, which give E_FAIL.
  EXPECT_EQ(row_->GetTimeText(nullptr), S_FALSE);
  // 0xFFFFFFFF stands for no time. The text becomes empty, yet the value itself is kept and read
  // back unchanged.
  row_->SetCollectionTime(0xFFFFFFFFu);
  EXPECT_EQ(TimeText().str(), u"");
  DWORD back = 0;
  row_->GetCollectionTime(&back);
  EXPECT_EQ(back, 0xFFFFFFFFu);
}

TEST_F(CollectionItemTest, PaintPlacesAvatarNameAndTimeByTheRowMetrics) {
  row_->SetUserHeadImage(u"head.png");
  row_->SetUserName(u"Alice");
  row_->SetCollectionTime(1700000000);
  CKWStringW time;
  FormatItemTime(time, 1700000000);
  // Text width in these tests is the number of characters times kPWCharWidth, which lets the
  // expected rectangles be computed from the string.
  const int32_t timeWidth = static_cast<int32_t>(time.str().size()) * kPWCharWidth;
  std::vector<PWDrawCall> calls = PWDriver(list_).Paint();
  const PWDrawCall* avatar = Drawn(calls, u"avatar");
  ASSERT_TRUE(avatar);
  // The avatar is 28 by 28 with its corner at 9, 10. The name starts at 45, which is the avatar's
  // right edge of 37 plus a gap of 8.
  EXPECT_EQ(avatar->rect, (PWRect{9, 10, 37, 38}));
  EXPECT_EQ(avatar->text, u"head.png");
  const PWDrawCall* cover = Drawn(calls, u"headCover");
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->rect, avatar->rect) << "the cover lies over the avatar";
  EXPECT_EQ(cover->text, u"sysres:Misc\\HeadCover.gft");
  const PWDrawCall* name = Drawn(calls, u"userName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->rect, (PWRect{45, 7, 45 + 5 * kPWCharWidth, 7 + kPWLineHeight}));
  EXPECT_EQ(name->argb, 0xFF000000u);
  const PWDrawCall* shown = Drawn(calls, u"collectionTime");
  ASSERT_TRUE(shown);
  // The time is aligned to the right: it ends at 292 whatever its length, and its left edge moves
  // with the width.
  EXPECT_EQ(shown->rect, (PWRect{300 - 8 - timeWidth, 7, 300 - 8, 7 + kPWLineHeight}));
  EXPECT_EQ(shown->argb, 0xFF6E6E6Du);

  // Without the YaHei face the texts sit a pixel lower.
  Util::Misc::SetEnableYaHei(false);
  row_->SetUserName(u"Alice");
  // The new list of draw calls replaces the old one, so the avatar, cover, name and shown pointers
  // taken above must not be used from here on.
  calls = PWDriver(list_).Paint();
  Util::Misc::SetEnableYaHei(true);
  EXPECT_EQ(Drawn(calls, u"userName")->rect.top, 8);
}

TEST_F(CollectionItemTest, ANameWiderThanItsSpaceIsClampedToThatSpaceLessTwentyFour) {
  row_->SetUserHeadImage(u"head.png");
  // Without a time the name gets as much width as it can, which makes the limit depend on fixed
  // numbers alone.
  row_->SetCollectionTime(0xFFFFFFFFu);
  row_->SetUserName(std::u16string(80, u'w').c_str());
  std::vector<PWDrawCall> calls = PWDriver(list_).Paint();
  const PWDrawCall* name = Drawn(calls, u"userName");
  ASSERT_TRUE(name);
  // Text area from 9 + 28 to 300 (an empty time takes 8 of it).
  const int32_t space = (300 - 8) - (9 + 28);
  EXPECT_EQ(name->rect.Width(), space - 24);
}

// The displayed text and the name the row remembers are separate. Releasing the children loses the
// first, so GetUserName succeeds with an empty string; Refresh then writes the remembered name
// into the new elements.
TEST_F(CollectionItemTest, ReleaseChildrenDropsTheAvatarAndTexts) {
  row_->SetUserHeadImage(u"head.png");
  row_->SetUserName(u"Alice");
  ASSERT_TRUE(Child(u"avatar"));
  ASSERT_EQ(row_->ReleaseChildren(), S_OK);
  EXPECT_FALSE(Child(u"avatar"));
  CKWStringW name;
  EXPECT_EQ(row_->GetUserName(&name), S_OK);
  EXPECT_EQ(name.str(), u"") << "a new, empty name text";
  row_->Refresh();
  row_->GetUserName(&name);
  EXPECT_EQ(name.str(), u"Alice") << "refresh shows the kept name again";
  EXPECT_TRUE(Child(u"avatar"));
}

TEST_F(CollectionItemTest, HoverShowsTheNameTipOnTheListAndLeaveDetachesIt) {
  row_->SetUserName(u"Alice");
  PWDriver(list_).Hover(u"row");
  // Checked first, so that the test stops here if hovering made no tip and does not go on with an
  // instance that only GetInstance brought about.
  ASSERT_TRUE(CKWItemNameTip::Exists());
  CKWItemNameTip* tip = CKWItemNameTip::GetInstance();
  // The tip belongs to the list and not to the hovered row. The cast gives both sides the same
  // interface type for the comparison.
  EXPECT_EQ(tip->Owner(), static_cast<IPWElement*>(list_.get()));
  CKWComPtr<IPWElement> text;
  tip->Window()->FindChild(u"tipText", &text);
  CKWStringW shown;
  text.As<IPWStatic>()->GetStaticText(&shown);
  EXPECT_EQ(shown.str(), u"Alice");
  PWEventArgs leave;
  leave.id = kPWEventMouseLeave;
  row_->RaiseEvent(&leave);
  // Leaving clears the owner, so the shared tip no longer refers to this list.
  EXPECT_EQ(tip->Owner(), nullptr);
}

// A row that goes while its animation runs takes its timer with it: no tick reaches it.
TEST_F(CollectionItemTest, ARowThatGoesTakesItsAnimationTimerWithIt) {
  row_->SetStatus(1, nullptr);
  ASSERT_EQ(KWTimer::GetTimerCount(), 1u);
  row_->Destroy();
  // Destroy ends the row as an element and Release drops the test's own reference. The timer must
  // be gone after both.
  row_.Release();
  EXPECT_EQ(KWTimer::GetTimerCount(), 0u);
  // Five animation intervals pass with the row gone. A tick still aimed at it would run on a dead
  // object here.
  client().Advance(1000);

  // Also a row released without ever being destroyed by the framework.
  CKWComPtr<IKWCollectionItem> loose;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionItem), &loose), S_OK);
  // The row is built from its data alone, with a null first argument, and is never put into a
  // list.
  loose->OnCreate(nullptr, ItemData(6, 1));
  loose->SetStatus(1, nullptr);
  ASSERT_EQ(KWTimer::GetTimerCount(), 1u);
  // Destroy is not called, so the timer has to be stopped as the object itself ends when its last
  // reference is dropped.
  loose.Release();
  EXPECT_EQ(KWTimer::GetTimerCount(), 0u);
  client().Advance(1000);
}

// Attributes set the same backgrounds as the separate setters. The row is in the normal state, so
// n.png shows at once, without a change of state.
TEST_F(CollectionItemTest, SkinAttributesGiveTheBackgrounds) {
  CKWComPtr<IKWData> attrs;
  Util::Data::CreateKWData(&attrs);
  attrs->SetString("normalBackground", u"n.png");
  attrs->SetString("hoverBackground", u"h.png");
  // Null attributes are passed over with S_FALSE, which counts as success.
  EXPECT_EQ(row_->SetAttributes(nullptr), S_FALSE);
  ASSERT_EQ(row_->SetAttributes(attrs), S_OK);
  EXPECT_EQ(Background().str(), u"n.png");
  row_->SetState(kRowStatePressed);
  // A state without its own background gives an empty path and does not fall back to the normal or
  // hover one.
  EXPECT_EQ(Background().str(), u"") << "no pressed background was given";
  row_->SetState(kRowStateHover);
  EXPECT_EQ(Background().str(), u"h.png");
}

}  // namespace
