// The personal collection window's panes over the real chain: the line the list panel draws at its
// edges, the least widths of the split panels, the splitter guide tip and its end after the first
// drag, the tab tips window's owner, and the memory given back once the window is destroyed.
#include <gtest/gtest.h>

#include "client/pw/PWBubbleTipMgr.h"
#include "client/services/IKWConfigService.h"
#include "client/shell/KWProcessMemory.h"
#include "core/base/KWCoreServices.h"
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"
#include "tests/window/collect_main_wnd_fixture.h"
#include "window/main/KWCollectMainWndPanes.h"

namespace {

// Runs the real collection window on a test clock and reads back what it left behind: drawing
// calls, popup calls, memory trims, window handles and stored flags. A test opens the window,
// finds parts of it by name through Frame, and moves the clock itself, so delays are exact to the
// millisecond. The popup and trim logs are shared between tests, so they are cleared on both sides
// of each one. Destroy must be followed by a new Open, or by taking the root window again, before
// Frame can be used.
class CollectMainWndPanesTest : public CollectMainWndTest {
 protected:
  void SetUp() override {
    CollectMainWndTest::SetUp();
    // The tests compare exact numbers of popups and trims, so an entry left by an earlier test
    // would fail them.
    BubbleTipMgr2::ResetPopups();
    Util::Shell::ResetMemoryTrimLog();
    // The toolbar's guide tips were seen: their modal windows would run the clock on.
    for (const char* key : {"bPopupEditorGuideTips", "bPopupSettingGuideTips", "bPopupFolderGuideTips"})
      ConfigSetBool(key, TRUE);
  }
  void TearDown() override {
    // The base goes first, so whatever its teardown adds to the two logs is wiped by the resets
    // after it.
    CollectMainWndTest::TearDown();
    BubbleTipMgr2::ResetPopups();
    Util::Shell::ResetMemoryTrimLog();
  }
  CKWComPtr<IPWFrame> Frame(const char16_t* name) { return PWDriver(window_.As<IPWElement>()).FindFrame(name); }
  void Destroy() {
    // Destroying the frame, dropping the test's own reference and then draining the loops lets
    // queued work finish before a test looks at the logs or opens the next window.
    window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    client().RunLoopsUntilIdle();
  }
  // What the configuration file holds, not what the section keeps in memory.
  static BOOL StoredFlag(const char* key) {
    CKWComPtr<IKWConfigService> config;
    // Without a service the answer is FALSE, which fails a test expecting the flag instead of
    // letting it pass.
    if (!GetConfigService(&config) || !config) return FALSE;
    // Without this reset the read below could be answered from memory and would pass even if
    // nothing had been written.
    config->Reset();
    BOOL value = FALSE;
    ConfigGetBool(key, &value);
    return value;
  }
};

TEST_F(CollectMainWndPanesTest, TheListPanelDrawsItsLineAtItsRightThenItsLeftEdgeOnEachPaint) {
  Open();
  CKWComPtr<IPWPanel> panel = Frame(u"ListViewPanel").As<IPWPanel>();
  ASSERT_TRUE(panel);
  CKWComPtr<IPWTexture> texture;
  ASSERT_EQ(S_OK, panel->GetTexture(&texture));
  ASSERT_TRUE(texture);
  CKWStringW path;
  texture->GetTexturePath(&path);
  EXPECT_NE(path.str().find(u"Trovary\\vline.gft"), std::u16string::npos) << KWToUtf8(path.c_str());
  PWRect rc{};
  Frame(u"ListViewPanel")->GetRect(&rc);
  // The second round shows that the lines belong to each paint and not just to the first one.
  for (int paint = 0; paint < 2; ++paint) {
    std::vector<PWDrawCall> lines;
    // Pictures drawn by other elements are left out, so the count of two is the panel's own.
    for (const PWDrawCall& call : PWDriver(window_.As<IPWElement>()).Paint())
      if (call.kind == kPWDrawPicture && call.element == u"ListViewPanel") lines.push_back(call);
    ASSERT_EQ(lines.size(), 2u) << "paint " << paint;
    EXPECT_EQ(lines[0].text, path.str());
    EXPECT_EQ(lines[1].text, path.str());
    EXPECT_EQ(lines[0].rect.Width(), 1);
    EXPECT_EQ(lines[1].rect.Width(), 1);
    // The sign of the difference proves the order. In a panel 300 wide the right line starts 299
    // pixels after the left one; drawn the other way round, the result would be -299.
    EXPECT_EQ(lines[0].rect.left - lines[1].rect.left, rc.Width() - 1) << "right edge first, then left";
    EXPECT_EQ(lines[0].rect.Height(), rc.Height());
    EXPECT_EQ(lines[1].rect.Height(), rc.Height());
  }
}

TEST_F(CollectMainWndPanesTest, TheMainAndContentPanelsKeepTheirLeastWidths) {
  Open();
  struct Case {
    const char16_t* panel;
    int32_t least;
  } cases[] = {{u"MainPanel", 582}, {u"ContentPanel", 320}};
  for (const Case& c : cases) {
    CKWComPtr<IPWFrame> panel = Frame(c.panel);
    ASSERT_TRUE(panel);
    int32_t least = -1, most = -1;
    panel->GetSplitLimits(&least, &most);
    EXPECT_EQ(least, c.least) << KWToUtf8(c.panel);
    EXPECT_EQ(most, 0) << KWToUtf8(c.panel);
  }
  // A content pane that the list would leave narrower than its limit is laid out at the limit:
  // the list gives up the room, and the pane stays inside the window.
  CKWComPtr<IPWFrame> list = Frame(u"ListViewPanel");
  PWRect listRc{};
  list->GetRect(&listRc);
  // The list asks for 700 pixels, which the window cannot give it while the pane keeps its 320, so
  // the layout has to choose between them.
  list->SetSize(700, listRc.Height());
  window_.As<IPWFrame>()->Layout();
  CKWComPtr<IPWFrame> content = Frame(u"ContentPanel");
  PWRect rc{}, main{};
  content->GetRect(&rc);
  Frame(u"MainPanel")->GetRect(&main);
  EXPECT_EQ(rc.Width(), 320);
  // The pane's edge is compared with the main panel's width, not its right edge, because the
  // pane's rect counts from the main panel's left side.
  EXPECT_EQ(rc.right, main.Width());
  list->GetRect(&listRc);
  // The 4 pixels are the splitter's width, so list, splitter and pane meet without a gap or an
  // overlap.
  EXPECT_EQ(listRc.right + 4, rc.left) << "the list ends at the splitter before the pane";
}

TEST_F(CollectMainWndPanesTest, TheSplitterGuideShowsASecondAfterOpeningOnlyAfterTheMultiSelectionTipAndBeforeAnyDrag) {
  struct Case {
    BOOL multiSelShown;
    BOOL dragged;
    bool guide;
  } cases[] = {{TRUE, FALSE, true}, {FALSE, FALSE, false}, {TRUE, TRUE, false}, {FALSE, TRUE, false}};
  for (const Case& c : cases) {
    ConfigSetBool("bShowMultiSelTips", c.multiSelShown);
    ConfigSetBool("bAlreadyDragSplit", c.dragged);
    // Each case counts its popups from zero, so those of the case before must go before the window
    // opens.
    BubbleTipMgr2::ResetPopups();
    Open();
    // Stopping at 999 ms and then adding 1 pins the delay to exactly one second.
    client().Advance(999);
    EXPECT_TRUE(BubbleTipMgr2::GetPopups().empty()) << c.multiSelShown << c.dragged;
    client().Advance(1);
    // Five more seconds show that the guide is not repeated, and that the other cases stay silent
    // well after it would have been due.
    client().Advance(5000);
    const std::vector<PWGuideBubbleTipCall> popups = BubbleTipMgr2::GetPopups();
    ASSERT_EQ(popups.size(), c.guide ? 1u : 0u) << c.multiSelShown << c.dragged;
    if (c.guide) {
      PWRect splitter{};
      Frame(u"Splitter1")->GetScreenRect(&splitter);
      DWORD hwnd = 0;
      window_.As<IPWFrame>()->GetHWND(&hwnd);
      EXPECT_EQ(popups[0].name, u"CollectSplitTips");
      EXPECT_EQ(popups[0].parentHwnd, hwnd);
      EXPECT_EQ(popups[0].text, u"");
      EXPECT_FALSE(popups[0].withCallback);
      // The tip points at the middle of the splitter in screen coordinates: edges at 400 and 404
      // give 402.
      EXPECT_EQ(popups[0].at.x, (splitter.left + splitter.right) / 2);
      EXPECT_EQ(popups[0].at.y, (splitter.top + splitter.bottom) / 2);
    }
    Destroy();
  }
}

TEST_F(CollectMainWndPanesTest, TheFirstDragOfEitherSplitterEndsTheGuideForGood) {
  for (const char16_t* splitter : {u"Splitter1", u"Splitter2"}) {
    // Both flags are set again for each splitter, since the first round leaves bAlreadyDragSplit
    // TRUE and would hide a second splitter that does not write it.
    ConfigSetBool("bShowMultiSelTips", TRUE);
    ConfigSetBool("bAlreadyDragSplit", FALSE);
    Open();
    PWDriver(window_.As<IPWElement>()).DragTo(splitter, PWPoint{300, 300});
    // Written to the file at once, not only kept in memory.
    EXPECT_TRUE(StoredFlag("bAlreadyDragSplit")) << KWToUtf8(splitter);
    Destroy();
    BubbleTipMgr2::ResetPopups();
    Open();
    // Two seconds is twice the guide's delay, so an empty list means it was held back and not
    // merely late.
    client().Advance(2000);
    EXPECT_TRUE(BubbleTipMgr2::GetPopups().empty()) << KWToUtf8(splitter);
    // A later drag changes nothing.
    PWDriver(window_.As<IPWElement>()).DragTo(u"Splitter1", PWPoint{300, 300});
    BOOL dragged = FALSE;
    EXPECT_TRUE(ConfigGetBool("bAlreadyDragSplit", &dragged));
    EXPECT_TRUE(dragged);
    Destroy();
  }
}

TEST_F(CollectMainWndPanesTest, AWindowDestroyedBeforeItsGuideTakesTheGuideWithIt) {
  ConfigSetBool("bShowMultiSelTips", TRUE);
  Open();
  // Half of the one-second delay has passed, so the guide is still pending when the window goes;
  // the 2000 ms below run past its due time.
  client().Advance(500);
  Destroy();
  client().Advance(2000);
  EXPECT_TRUE(BubbleTipMgr2::GetPopups().empty());
}

TEST_F(CollectMainWndPanesTest, TheTabTipsWindowStaysOpenOverTheCollectionWindowUntilThatGoes) {
  // This call opens the window by itself, so the test takes it from the root instead of calling
  // Open.
  ASSERT_EQ(S_OK, wnd_->ShowForNewItem(TRUE));
  client().RunLoopsUntilIdle();
  window_ = Root().As<IPWWindow>();
  ASSERT_TRUE(window_);
  DWORD hwnd = 0;
  window_.As<IPWFrame>()->GetHWND(&hwnd);
  // Searches the open windows for one that offers the tips interface, and returns null when there
  // is none.
  auto TipsWindow = [] {
    CKWComPtr<IPWWindow> tips;
    for (DWORD handle : Util::PW::GetWindowHandles()) {
      CKWComPtr<IPWWindow> w;
      Util::PW::FindWindowByHandle(handle, &w);
      if (w && w.As<IKWCollectionTipsWndForVelaTab>()) tips = w;
    }
    return tips;
  };
  CKWComPtr<IPWWindow> tips = TipsWindow();
  ASSERT_TRUE(tips) << "the tips window is still open once the note has started";
  DWORD owner = 0;
  tips->GetOwnerWindow(&owner);
  EXPECT_EQ(owner, hwnd);
  BOOL visible = FALSE;
  tips.As<IPWFrame>()->IsVisible(&visible);
  EXPECT_TRUE(visible);
  // The test lets go of its reference first, so it plays no part in whether the tips window goes.
  tips = nullptr;
  Destroy();
  EXPECT_FALSE(TipsWindow()) << "it goes with the collection window";
}

TEST_F(CollectMainWndPanesTest, DestroyingTheWindowGivesMemoryBackOnceAfterItsDestroyEvent) {
  Open();
  Close();
  EXPECT_TRUE(Util::Shell::GetMemoryTrimLog().empty()) << "a closed window is not yet destroyed";
  Destroy();
  EXPECT_EQ(listeners_->Count("DestroyTrovaryWnd"), 1u);
  const std::vector<KWMemoryTrimCall> trims = Util::Shell::GetMemoryTrimLog();
  // One round of giving memory back makes two entries, free memory first and the working set
  // second; a repeated round would make four.
  ASSERT_EQ(trims.size(), 2u);
  EXPECT_EQ(trims[0].kind, static_cast<DWORD>(kMemoryTrimReleaseFree));
  EXPECT_EQ(trims[1].kind, static_cast<DWORD>(kMemoryTrimWorkingSet));
  EXPECT_EQ(trims[1].value, 0u);
  EXPECT_EQ(mgr_->Count("FlushAndReset"), 1u);
}

}  // namespace
