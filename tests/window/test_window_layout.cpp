// The personal and the group window as the module builds them from the skin, at the least size,
// a middle one and a full-screen one: every shown element of the list and its footer, the
// toolbars, the profile, the status strip and the folder pane lies inside its parent, and the
// folder tree the window made answers clicks, its menu and dropped rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/granite/KWContact.h"
#include "client/pw/PWScript.h"
#include "public/IKWGroupMainWndLogic.h"
#include "testing/module/RecordingGroupMgr.h"
#include "tests/window/collect_main_wnd_fixture.h"
#include "window/folders/IKWQCollectFolderCtrl.h"
#include "window/search/IKWComboSearchCtrl.h"

namespace {

struct WindowSize {
  int32_t cx, cy;
};
constexpr WindowSize kSizes[] = {{730, 505}, {1000, 700}, {1920, 1080}};

constexpr DWORD kGroup = 3001;
constexpr DWORD kWorkFolder = 7;
constexpr DWORD kEmptyFolder = 8;

std::string NameOf(IPWFrame* frame) {
  CKWStringW name;
  frame->GetName(&name);
  return name.IsEmpty() ? std::string("(unnamed)") : name.ToUtf8();
}

bool Hidden(IPWFrame* frame) {
  BOOL hidden = TRUE;
  return FAILED(frame->IsHidden(&hidden)) || hidden;
}

// What a user sees of an element: a text, a picture, a control of its own, or a child that
// shows something. An empty text or an empty bar shows nothing, whatever its size.
bool ShowsSomething(IPWFrame* frame) {
  if (Hidden(frame)) return false;
  CKWComPtr<IPWFrame> f(frame);
  CKWStringW text;
  if (SUCCEEDED(frame->GetText(&text)) && !text.IsEmpty()) return true;
  if (CKWComPtr<IPWImage> image = f.As<IPWImage>()) {
    CKWStringW picture;
    if (SUCCEEDED(image->GetImage(&picture)) && !picture.IsEmpty()) return true;
  }
  if (f.As<IPWButton>() || f.As<IPWEdit>() || f.As<IPWTreeCtrl>() || f.As<IKWCollectionItem>() ||
      f.As<IKWComboSearchCtrl>())
    return true;
  DWORD count = 0;
  frame->GetChildCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (SUCCEEDED(frame->GetChild(i, &child)) && child && ShowsSomething(child)) return true;
  }
  return false;
}

// Every element below `frame` (and itself) that shows something has a rectangle with room in it
// that lies inside its parent's. A list's rows are checked as rows: what they show is their own item's affair.
void ExpectInsideParents(IPWFrame* frame, const std::string& path) {
  if (!ShowsSomething(frame)) return;
  const std::string here = path + "/" + NameOf(frame);
  PWRect rc{}, parentRc{};
  frame->GetRect(&rc);
  CKWComPtr<IPWFrame> parent;
  frame->GetParent(&parent);
  if (parent) parent->GetRect(&parentRc);
  EXPECT_GT(rc.Width(), 0) << here;
  EXPECT_GT(rc.Height(), 0) << here;
  EXPECT_GE(rc.left, 0) << here;
  EXPECT_GE(rc.top, 0) << here;
  EXPECT_LE(rc.right, parentRc.Width()) << here;
  EXPECT_LE(rc.bottom, parentRc.Height()) << here;
  if (CKWComPtr<IKWCollectionItem>(CKWComPtr<IPWFrame>(frame).As<IKWCollectionItem>())) return;
  DWORD count = 0;
  frame->GetChildCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (SUCCEEDED(frame->GetChild(i, &child)) && child) ExpectInsideParents(child, here);
  }
}

class WindowLayoutTest : public CollectMainWndTest {
 protected:
  void SetUp() override {
    CollectMainWndTest::SetUp();
    Util::Shell::SetPrimaryScreenSize(1920, 1080);
    Util::Group::Directory::AddGroup(9001, kGroup, u"Hikers");
    CKWObject<KWRecordingGroupMgr>::Create(&groupMgr_);
    groupMgrRef_.Attach(static_cast<IGroupCollectionMgr*>(groupMgr_));
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), groupMgrRef_);
    ASSERT_EQ(S_OK, client().Core()->CreateObject(KW_IID(IKWGroupMainWndLogic), KW_IID(IKWGroupMainWndLogic),
                                                  reinterpret_cast<void**>(&groupWnd_)));
    // A move is answered as the server answers it: the items change folder, then the result.
    mgr_->SetMoveToFolderHook([this](IKWArray* ids, DWORD folder) {
      std::vector<DWORD> moved = IdsOf(ids);
      for (DWORD id : moved) GetCollectDataCenter()->MoveItemToFolder(id, folder, TRUE);
      PostToUi(client().MainLoop(), [moved, folder] { RaiseMoveResult(folder, moved, {}); });
      return S_OK;
    });
  }
  void TearDown() override {
    CloseGroupWindow();
    groupWnd_ = nullptr;
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    groupMgrRef_ = nullptr;
    CollectMainWndTest::TearDown();
  }

  // The user resizes the window.
  void Resize(IPWWindow* window, const WindowSize& size) {
    ASSERT_TRUE(PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).Resize(size.cx, size.cy));
    client().RunLoopsUntilIdle();
  }
  // The window goes as the user closes it; its logic stays for the next opening.
  void Destroy(CKWComPtr<IPWWindow>& window) {
    if (window) window.As<IPWFrame>()->Destroy();
    window = nullptr;
    client().RunLoopsUntilIdle();
  }
  // The personal window, opened and then resized.
  void OpenAt(const WindowSize& size) {
    Open();
    Resize(window_, size);
  }
  void CloseWindow() { Destroy(window_); }
  void OpenGroupAt(const WindowSize& size) {
    CKWComPtr<IKWData> param;
    Util::Data::CreateKWData(&param);
    param->SetDWord("dwGroupID", kGroup);
    BOOL remember = FALSE;
    ASSERT_EQ(S_OK, groupWnd_->SwitchGroup(param, &remember));
    client().RunLoopsUntilIdle();
    for (DWORD hwnd : Util::PW::GetWindowHandles()) {
      CKWComPtr<IPWWindow> w;
      Util::PW::FindWindowByHandle(hwnd, &w);
      CKWComPtr<IPWElement> list;
      if (w && SUCCEEDED(w.As<IPWFrame>()->FindChild(u"CollectionListView", &list))) groupWindow_ = w;
    }
    ASSERT_TRUE(groupWindow_);
    Resize(groupWindow_, size);
  }
  void CloseGroupWindow() { Destroy(groupWindow_); }

  // The list's rows, in order.
  static std::vector<CKWComPtr<IPWFrame>> Rows(IPWWindow* window) {
    std::vector<CKWComPtr<IPWFrame>> rows;
    CKWComPtr<IPWFrame> panel = PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).FindFrame(u"ListPanel");
    DWORD count = 0;
    if (panel) panel->GetChildCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IPWFrame> row;
      if (SUCCEEDED(panel->GetChild(i, &row)) && row.As<IKWCollectionItem>()) rows.push_back(row);
    }
    return rows;
  }
  // A point of a frame in its window's client area.
  static PWPoint InWindow(IPWWindow* window, IPWFrame* frame, PWPoint local) {
    PWRect root{}, rc{};
    CKWComPtr<IPWWindow>(window).As<IPWFrame>()->GetScreenRect(&root);
    frame->GetScreenRect(&rc);
    return {rc.left - root.left + local.x, rc.top - root.top + local.y};
  }
  static PWPoint CentreOf(IPWWindow* window, IPWFrame* frame) {
    PWSize size{};
    frame->GetSize(&size);
    return InWindow(window, frame, {size.cx / 2, size.cy / 2});
  }
  // The user clicks the first row, so that the profile shows an item.
  static void ChooseFirstRow(IPWWindow* window) {
    std::vector<CKWComPtr<IPWFrame>> rows = Rows(window);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).ClickAt(CentreOf(window, rows[0])));
  }

  static void ExpectAreasInside(IPWWindow* window, const std::vector<const char16_t*>& areas) {
    PWDriver driver(CKWComPtr<IPWWindow>(window).As<IPWElement>());
    // A paint fills the rows in view and lays out the profile's line.
    driver.Paint();
    for (const char16_t* area : areas) {
      CKWComPtr<IPWFrame> frame = driver.FindFrame(area);
      ASSERT_TRUE(frame) << CKWStringW(area).ToUtf8();
      ExpectInsideParents(frame, "");
    }
  }
  // The list's footer in each of its states, each part checked where it shows.
  static void ExpectFooterInside(IPWWindow* window) {
    PWDriver driver(CKWComPtr<IPWWindow>(window).As<IPWElement>());
    CKWComPtr<IKWCollectionListView> list = driver.FindFrame(u"CollectionListView").As<IKWCollectionListView>();
    ASSERT_TRUE(list);
    DWORD was = 0;
    list->GetFooterState(&was);
    for (DWORD state = 1; state <= 6; ++state) {
      SCOPED_TRACE("footer state " + std::to_string(state));
      list->SetFooterState(state);
      ExpectAreasInside(window, {u"ListViewPanel"});
    }
    list->SetFooterState(was);
  }

  // The folder tree the window built, and an entry's centre in the window.
  CKWComPtr<IPWTreeCtrl> Tree() { return PWDriver(window_.As<IPWElement>()).FindAs<IPWTreeCtrl>(u"FolderPanel/treeCtrl"); }
  DWORD Entry(const std::u16string& text) {
    CKWComPtr<IPWTreeCtrl> tree = Tree();
    CKWComPtr<IKWArray> visible;
    if (!tree || FAILED(tree->GetVisibleTreeItems(&visible)) || !visible) return 0;
    for (DWORD entry : IdsOf(visible)) {
      CKWStringW t;
      tree->GetTreeItemText(entry, &t);
      if (t.str() == text) return entry;
    }
    return 0;
  }
  PWPoint EntryPoint(const std::u16string& text) {
    PWRect rc{};
    Tree()->GetTreeItemRect(Entry(text), FALSE, &rc);
    return InWindow(window_, Tree().As<IPWFrame>(), {rc.left + 40, rc.top + rc.Height() / 2});
  }
  std::vector<DWORD> ShownIds() {
    std::vector<DWORD> ids;
    for (const CKWComPtr<IPWFrame>& row : Rows(window_)) {
      DWORD id = 0;
      row.As<IKWCollectionItem>()->GetItemId(&id);
      ids.push_back(id);
    }
    return ids;
  }

  CKWObject<KWRecordingGroupMgr>* groupMgr_ = nullptr;
  CKWComPtr<IGroupCollectionMgr> groupMgrRef_;
  CKWComPtr<IKWGroupMainWndLogic> groupWnd_;
  CKWComPtr<IPWWindow> groupWindow_;
};

TEST_F(WindowLayoutTest, EveryShownElementOfBothWindowsLiesInsideItsParentAtEachSize) {
  AddStored(u"first apple");
  AddStored(u"second pear");
  AddStored(u"third plum");
  for (const WindowSize& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    {
      SCOPED_TRACE("personal");
      OpenAt(size);
      ChooseFirstRow(window_);
      wnd_->ShowFileDownloadStatus(Rows(window_).empty() ? 0 : 1, CKWStringW(u"report.pdf"));
      ExpectAreasInside(window_, {u"ListViewPanel", u"ToolbarArea", u"SubToolbarArea", u"ProfileArea",
                                  u"StatusBarFrame", u"FolderPanel"});
      ExpectFooterInside(window_);
      PWRect tree{};
      Tree().As<IPWFrame>()->GetRect(&tree);
      EXPECT_GT(tree.Height(), 400) << "the tree fills its pane";
      CloseWindow();
    }
    {
      SCOPED_TRACE("group");
      OpenGroupAt(size);
      groupWnd_.As<IKWCollectMainWndLogic>()->ShowFileDownloadStatus(1, CKWStringW(u"report.pdf"));
      ExpectAreasInside(groupWindow_, {u"ListViewPanel", u"ToolbarArea", u"ProfileArea", u"StatusBarFrame"});
      ExpectFooterInside(groupWindow_);
      CloseGroupWindow();
    }
  }
}

TEST_F(WindowLayoutTest, TheFolderTreeTheWindowBuiltTakesDroppedRowsChoosesAndOffersItsMenu) {
  GetCollectDataCenter()->AddOrUpdateFolder(kWorkFolder, u"Work", 100, 200, 0);
  for (const char16_t* title : {u"first apple", u"second pear", u"third plum"}) AddStored(title);
  std::vector<DWORD> moved;
  for (const WindowSize& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    OpenAt(size);
    PWDriver driver(window_.As<IPWElement>());
    driver.Paint();
    ASSERT_TRUE(Tree());
    ASSERT_EQ(ShownIds().size(), 3u);

    // Two rows chosen (the second with Ctrl) and dragged onto the folder are moved there.
    if (moved.empty()) {
      std::vector<CKWComPtr<IPWFrame>> rows = Rows(window_);
      ASSERT_EQ(rows.size(), 3u);
      moved = {ShownIds()[0], ShownIds()[1]};
      std::sort(moved.begin(), moved.end());
      ASSERT_TRUE(driver.ClickAt(CentreOf(window_, rows[0])));
      ASSERT_TRUE(driver.ClickAt(CentreOf(window_, rows[1]), kPWModCtrl));
      EXPECT_EQ(driver.DragTo(CentreOf(window_, rows[1]), EntryPoint(u"Work")), kDROPEFFECT_MOVE);
      client().RunLoopsUntilIdle();
      ASSERT_EQ(mgr_->Count("MoveToFolder"), 1u);
      EXPECT_EQ(mgr_->Named("MoveToFolder")[0].lid, kWorkFolder);
      std::vector<DWORD> sent = IdsOf(mgr_->Named("MoveToFolder")[0].object.As<IKWArray>());
      std::sort(sent.begin(), sent.end());
      EXPECT_EQ(sent, moved);
    }

    // A click on the folder chooses it and reloads the list with its rows; All brings every row
    // back.
    ASSERT_TRUE(driver.ClickAt(EntryPoint(u"Work")));
    client().RunLoopsUntilIdle();
    DWORD chosen = 0;
    Tree()->GetSelectedTreeItem(&chosen);
    EXPECT_EQ(chosen, Entry(u"Work"));
    std::vector<DWORD> shown = ShownIds();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, moved) << "the two moved rows are the folder's";
    ASSERT_TRUE(driver.ClickAt(EntryPoint(u"All items")));
    client().RunLoopsUntilIdle();
    EXPECT_EQ(ShownIds().size(), 3u);

    // A right click offers the folder's menu; its rename asks for the new name.
    ASSERT_TRUE(driver.RightClickAt(EntryPoint(u"Work")));
    CKWComPtr<IUnknown> open;
    ASSERT_EQ(Util::PW::GetOpenMenu(&open), S_OK);
    DWORD entries = 0;
    open.As<IPWPopupMenu>()->GetMenuItemCount(&entries);
    EXPECT_EQ(entries, 2u);
    const size_t boxes = Util::PW::GetBoxLog().size();
    ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Rename"), S_OK);
    ASSERT_EQ(Util::PW::GetBoxLog().size(), boxes + 1);
    EXPECT_EQ(Util::PW::GetBoxLog().back().caption, u"Rename folder");
    CloseWindow();
  }
}

TEST_F(WindowLayoutTest, AfterAnEmptyFolderTheTreeBringsBackAllRowsAndThenAFoldersOwn) {
  GetCollectDataCenter()->AddOrUpdateFolder(kWorkFolder, u"Work", 100, 200, 0);
  GetCollectDataCenter()->AddOrUpdateFolder(kEmptyFolder, u"Trips", 100, 200, 0);
  std::vector<DWORD> work;
  for (const char16_t* title : {u"first apple", u"second pear", u"third plum"}) work.push_back(AddStored(title));
  work.pop_back();
  for (DWORD id : work) GetCollectDataCenter()->MoveItemToFolder(id, kWorkFolder, TRUE);
  std::sort(work.begin(), work.end());
  OpenAt(kSizes[1]);
  PWDriver driver(window_.As<IPWElement>());
  driver.Paint();
  ASSERT_TRUE(Tree());
  ASSERT_EQ(ShownIds().size(), 3u);

  // The empty folder shows the welcome page and loads nothing.
  const size_t loads = mgr_->Count("LoadData");
  const size_t welcomes = mgr_->Count("ShowWelcomePanel");
  ASSERT_TRUE(driver.ClickAt(EntryPoint(u"Trips")));
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(ShownIds().empty());
  EXPECT_EQ(mgr_->Count("LoadData"), loads);
  ASSERT_GT(mgr_->Count("ShowWelcomePanel"), welcomes);
  EXPECT_EQ(mgr_->Named("ShowWelcomePanel").back().lid, static_cast<DWORD>(TRUE));

  ASSERT_TRUE(driver.ClickAt(EntryPoint(u"All items")));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(ShownIds().size(), 3u) << "All brings every row back";

  ASSERT_TRUE(driver.ClickAt(EntryPoint(u"Work")));
  client().RunLoopsUntilIdle();
  std::vector<DWORD> shown = ShownIds();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, work);
  CloseWindow();
}

}  // namespace
