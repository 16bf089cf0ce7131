// The personal collection window over the real chain (its logic over the base, the skin part,
// the list, content and folder areas, the store): building it with the drafts manager first,
// restoring and saving the placement and the pane widths, a new note, the welcome icons, and
// closing and destroying it.
#include <gtest/gtest.h>

#include "testing/client/MenuContributions.h"
#include "tests/window/collect_main_wnd_fixture.h"

namespace {

TEST_F(CollectMainWndTest, OpeningBuildsTheWindowWithTheDraftsManagerAsItsFirstHandler) {
  Open();
  CKWStringW title;
  window_->GetTitle(&title);
  EXPECT_NE(title.str().find(u"collection"), std::u16string::npos);
  // The drafts manager was told the window and hears its UI events, the built event among them.
  EXPECT_NE(std::find(drafts_->events.begin(), drafts_->events.end(), static_cast<DWORD>(kUiMainWndCreated)),
            drafts_->events.end());
  CKWComPtr<IKWMainWndLogic> logic = wnd_.As<IKWMainWndLogic>();
  CKWComPtr<IKWLogic> profile;
  CKWComPtr<IKWListViewLogic> list;
  CKWComPtr<IKWViewContainerLogic> content;
  logic->GetProfileLogic(&profile);
  logic->GetListLogic(&list);
  logic->GetViewContainerLogic(&content);
  EXPECT_TRUE(profile);
  EXPECT_TRUE(list);
  EXPECT_TRUE(content);
  EXPECT_GE(CKWEventCenter::GetInstance()->HandlerCount(drafts_->hwnd), 3u);
  // Opening again brings the same window to the front.
  BOOL created = TRUE;
  ASSERT_EQ(S_OK, wnd_->ShowWnd(nullptr, &created));
  EXPECT_FALSE(created);
}

TEST_F(CollectMainWndTest, RowsLoadFromTheStoreIntoTheWindowsList) {
  const DWORD a = AddStored(u"first");
  const DWORD b = AddStored(u"second");
  Open();
  CKWComPtr<IKWCollectionListView> list =
      PWDriver(window_.As<IPWElement>()).FindFrame(u"CollectionListView").As<IKWCollectionListView>();
  ASSERT_TRUE(list);
  BOOL has = FALSE;
  list->HasRow(a, &has);
  EXPECT_TRUE(has);
  list->HasRow(b, &has);
  EXPECT_TRUE(has);
  // The rows are elements of the list's panel, as the window shows them.
  CKWComPtr<IPWFrame> panel = PWDriver(window_.As<IPWElement>()).FindFrame(u"CollectionListView/ListPanel");
  ASSERT_TRUE(panel);
  DWORD shown = 0;
  panel->GetChildCount(&shown);
  EXPECT_EQ(shown, 2u);
}

TEST_F(CollectMainWndTest, TheToolbarAreasAreMadeAndTheSearchBoxReachesTheList) {
  const DWORD a = AddStored(u"first apple");
  const DWORD b = AddStored(u"second pear");
  Open();
  CKWComPtr<IKWMainWndLogic> logic = wnd_.As<IKWMainWndLogic>();
  CKWComPtr<IKWLogic> toolbar;
  CKWComPtr<IKWLogic> subToolbar;
  logic->GetToolbarLogic(&toolbar);
  logic->GetSubToolbarLogic(&subToolbar);
  EXPECT_TRUE(toolbar);
  EXPECT_TRUE(subToolbar);
  // Drafts, profile, toolbar, sub-toolbar, content pane, list and folders.
  EXPECT_EQ(CKWEventCenter::GetInstance()->HandlerCount(drafts_->hwnd), 7u);
  PWDriver driver(window_.As<IPWElement>());
  CKWComPtr<IKWCollectionListView> list = driver.FindFrame(u"CollectionListView").As<IKWCollectionListView>();
  ASSERT_TRUE(list);
  driver.Type(u"ToolbarArea/SearchCtrl/edit", u"pear");
  client().Advance(1000);
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWListViewLogic> listLogic;
  logic->GetListLogic(&listLogic);
  ASSERT_TRUE(listLogic);
  CKWStringW keyword;
  listLogic->GetKeyword(&keyword);
  EXPECT_EQ(keyword.str(), u"pear");
  BOOL has = TRUE;
  list->HasRow(a, &has);
  EXPECT_FALSE(has);
  list->HasRow(b, &has);
  EXPECT_TRUE(has);
}

TEST_F(CollectMainWndTest, TheStoredPlacementIsAppliedOnlyWhenEnoughOfItLiesOnTheScreen) {
  Util::Shell::SetPrimaryScreenSize(1920, 1080);
  struct Case {
    int32_t x, y, w, h;
    bool applied;
  } cases[] = {
      {-692, 100, 800, 600, true},     // 108 pixels visible at the left
      {-700, 100, 800, 600, false},    // 100 pixels visible: centred
      {1812, 100, 800, 600, true},     // x + 107 < screen width
      {1813, 100, 800, 600, false},    // x + 107 = screen width
      {100, -492, 800, 600, true},     // 108 pixels visible at the top
      {100, -493, 800, 600, false},
      {100, 100, 729, 600, false},     // narrower than the least width
      {100, 100, 800, 504, false},     // lower than the least height
      {0, 0, 1921, 600, false},        // wider than the screen
      {0, 0, 1920, 1080, true},
      // A damaged configuration: sums near the 32-bit limits must not wrap onto the screen.
      {2147483600, 100, 800, 600, false},
      {100, 2147483600, 800, 600, false},
      {-2147483600, 100, 1920, 600, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMainWndPlacementUsable({c.x, c.y, c.w, c.h}, 1920, 1080), c.applied) << c.x << "," << c.y;
  }
  for (const Case& c : {cases[0], cases[1]}) {
    StorePlacement(c.x, c.y, c.w, c.h, 0, 300, 160);
    Open();
    PWRect rc = Placement();
    if (c.applied) {
      EXPECT_EQ(rc.left, c.x);
      EXPECT_EQ(rc.top, c.y);
      EXPECT_EQ(rc.Width(), c.w);
      EXPECT_EQ(rc.Height(), c.h);
    } else {
      EXPECT_EQ(rc.left, (1920 - rc.Width()) / 2) << "centred";
    }
    window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    client().RunLoopsUntilIdle();
  }
}

TEST_F(CollectMainWndTest, NarrowStoredPanesAreWidenedToTheirLeastWidth) {
  StorePlacement(100, 100, 800, 600, 0, 100, 50);
  Open();
  EXPECT_EQ(PanelWidth(u"ListViewPanel"), 260);
  EXPECT_EQ(PanelWidth(u"FolderPanel"), 128);
}

TEST_F(CollectMainWndTest, ClosingSavesThePlacementAndRaisesTheCloseThenTheDestroyEvents) {
  StorePlacement(120, 80, 800, 600, 0, 300, 170);
  Open();
  Close();
  CKWComPtr<IKWData> stored;
  ASSERT_TRUE(LoadMainWndPlacement(&stored));
  EXPECT_EQ(stored->GetInt("nX"), 120);
  EXPECT_EQ(stored->GetInt("nY"), 80);
  EXPECT_EQ(stored->GetInt("nWidth"), 800);
  EXPECT_EQ(stored->GetInt("nHeight"), 600);
  EXPECT_EQ(stored->GetInt("bZoomed"), 0);
  EXPECT_EQ(stored->GetInt("nListViewWidth"), 300);
  EXPECT_EQ(stored->GetInt("nFolderCtlWidth"), 170);
  EXPECT_EQ(listeners_->Count("CloseTrovaryWnd"), 1u);
  EXPECT_EQ(listeners_->Count("DestroyTrovaryWnd"), 0u);
  // The closed window's handlers left the event centre.
  EXPECT_EQ(CKWEventCenter::GetInstance()->HandlerCount(drafts_->hwnd), 0u);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(listeners_->Count("DestroyTrovaryWnd"), 1u);
  EXPECT_EQ(mgr_->Count("FlushAndReset"), 1u);
  // The logic stays and builds a new window on the next open.
  Open();
  EXPECT_EQ(Placement().left, 120);
}

TEST_F(CollectMainWndTest, TheRowMenuComesFromTheWindowsContributionsWhichGoWithTheWindow) {
  GetCollectDataCenter()->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  AddStored(u"first");
  Open();
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 2u);
  // The user right-clicks the row the list shows.
  CKWComPtr<IPWFrame> panel = PWDriver(window_.As<IPWElement>()).FindFrame(u"CollectionListView/ListPanel");
  ASSERT_TRUE(panel);
  CKWComPtr<IPWFrame> row;
  ASSERT_EQ(panel->GetChild(0, &row), S_OK);
  ASSERT_TRUE(PWDriver(row.As<IPWElement>()).RightClick(u""));
  const std::vector<std::u16string> menu = OpenMenuEntries();
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu.front(), u"Add to folder >");
  EXPECT_EQ(menu.back(), u"Delete");
  Util::PW::DismissOpenMenu();

  Close();
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 0u);
  // A new window contributes again, once.
  Open();
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 2u);
}

TEST_F(CollectMainWndTest, AWindowClosedMaximisedReopensMaximised) {
  Open();
  window_->Maximize();
  Close();
  CKWComPtr<IKWData> stored;
  ASSERT_TRUE(LoadMainWndPlacement(&stored));
  EXPECT_EQ(stored->GetInt("bZoomed"), 1);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  Open();
  DWORD state = 0;
  window_->GetShowState(&state);
  EXPECT_EQ(state, static_cast<DWORD>(kPWShowMaximized));
}

TEST_F(CollectMainWndTest, ANewNoteOpensTheWindowFiresTheNewItemEventAndShowsTheTabTipsOnce) {
  ASSERT_EQ(S_OK, wnd_->ShowForNewItem(TRUE));
  client().RunLoopsUntilIdle();
  window_ = Root().As<IPWWindow>();
  ASSERT_TRUE(window_);
  EXPECT_EQ(std::count(drafts_->events.begin(), drafts_->events.end(), static_cast<DWORD>(kUiNewItemClicked)), 1);
  BOOL shown = FALSE;
  EXPECT_TRUE(ConfigGetBool("bPopupTipsByVelaTabFirst", &shown));
  EXPECT_TRUE(shown);
  const size_t windows = Util::PW::GetWindowHandles().size();
  ASSERT_EQ(S_OK, wnd_->ShowForNewItem(TRUE));
  EXPECT_EQ(Util::PW::GetWindowHandles().size(), windows) << "no second tips window";
  EXPECT_EQ(std::count(drafts_->events.begin(), drafts_->events.end(), static_cast<DWORD>(kUiNewItemClicked)), 2);
}

TEST_F(CollectMainWndTest, TheWelcomePageShowsThePersonalIcons) {
  Open();
  ASSERT_EQ(S_OK, wnd_->ShowWelcome(TRUE));
  CKWComPtr<IPWImage> icon = PWDriver(window_.As<IPWElement>()).FindFrame(u"WelcomeIcon").As<IPWImage>();
  ASSERT_TRUE(icon);
  CKWStringW path;
  icon->GetImage(&path);
  EXPECT_NE(path.str().find(u"Trovary\\welcomeIcon.png"), std::u16string::npos);
}

}  // namespace
