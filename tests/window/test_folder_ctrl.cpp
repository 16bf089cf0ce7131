// The folder tree control beside the item list: Enter folds, the hand cursor over the new-folder
// entry, entries painted with their counts, and rows of the list dragged onto folder entries.
#include <gtest/gtest.h>

#include "client/pw/PWDragDrop.h"
#include "client/shell/KWOle.h"
#include "tests/window/ListWindowFixture.h"
#include "items/base/CollectDragBuffer.h"
#include "window/folders/FolderCtrlEvents.h"
#include "window/list/ListCtrlEvents.h"

namespace {

constexpr DWORD kKeyEnter = 13;

// Fixture with a tree of three top-level entries, Default, Work with Notes under it, and New
// folder, beside the list of the base fixture. Tests reach it in two ways: driver_ sends mouse and
// key input through the window, while RaiseEvent hands an event straight to the control. What the
// controls report is read back from log_.
class FolderCtrlTest : public ListWindowFixture {
 protected:
  void SetUp() override {
    ListWindowFixture::SetUp();
    tree_ = folders_.As<IPWTreeCtrl>();
    ASSERT_TRUE(tree_);
    tree_->InsertTreeItem(kPWTreeRoot, u"Default", 0, &default_);
    tree_->InsertTreeItem(kPWTreeRoot, u"Work", 5, &work_);
    // Work needs its handle before Notes can go under it, and Notes gives Work something to fold.
    tree_->InsertTreeItem(work_, u"Notes", 6, &notes_);
    tree_->InsertTreeItem(kPWTreeRoot, u"New folder", 0, &newFolder_);
    folders_->SetItemKind(newFolder_, kFolderEntryNewFolder);
    folders_->SetItemCountText(work_, u"(3)");
  }
  void TearDown() override {
    tree_ = nullptr;
    ListWindowFixture::TearDown();
  }
  // The centre of an entry on the window's client area, and on the screen.
  PWPoint EntryPoint(DWORD entry) const {
    PWRect rc{};
    tree_->GetTreeItemRect(entry, FALSE, &rc);
    // Only y is the middle of the entry; x is 20 in from its left edge, and 300 moves it from the
    // tree's coordinates to the window's. An entry at left 0, top 40 and height 20 gives (320,
    // 50).
    return {300 + rc.left + 20, rc.top + rc.Height() / 2};
  }
  PWPoint EntryOnScreen(DWORD entry) const {
    PWRect window{};
    window_->GetScreenRect(&window);
    const PWPoint at = EntryPoint(entry);
    return {window.left + at.x, window.top + at.y};
  }
  bool Expanded(DWORD entry) const {
    BOOL expanded = FALSE;
    tree_->IsTreeItemExpanded(entry, &expanded);
    return expanded != FALSE;
  }
  // One drag-over and one drop on the entry with the data, as the drag loop raises them.
  DWORD DragOverAndDrop(DWORD entry, IKWDataObject* data) {
    // The events below carry no point, so the cursor has to be over the entry before they are
    // raised.
    Util::PW::SetCursorPos(EntryOnScreen(entry));
    PWDragInfo info;
    info.data = data;
    PWEventArgs over;
    over.id = kPWEventDragOver;
    over.drag = &info;
    folders_->RaiseEvent(&over);
    const DWORD effect = info.effect;
    // The drag-over's answer is kept and the effect reset, so the drop starts from none. The drop
    // is raised even after a refusal, so its handler has to refuse by itself.
    info.effect = kDROPEFFECT_NONE;
    PWEventArgs drop;
    drop.id = kPWEventDrop;
    drop.drag = &info;
    folders_->RaiseEvent(&drop);
    return effect;
  }
  // A plain click selects row 7 and Ctrl adds 9 and 12. The log is cleared last so that later
  // counts leave out the events of selecting. A failed ASSERT here leaves this helper, not the
  // calling test.
  void SelectRowsSevenNineTwelve() {
    InsertRows({7, 8, 9, 10, 11, 12});
    EnableMultiSelect();
    ASSERT_TRUE(driver_->Click(RowPath(7)));
    ASSERT_TRUE(driver_->Click(RowPath(9), kPWModCtrl));
    ASSERT_TRUE(driver_->Click(RowPath(12), kPWModCtrl));
    log_->events.clear();
  }

  CKWComPtr<IPWTreeCtrl> tree_;
  DWORD default_ = 0, work_ = 0, notes_ = 0, newFolder_ = 0;
};

TEST_F(FolderCtrlTest, EnterFoldsAndUnfoldsTheSelectedEntry) {
  PWEventArgs none;
  none.id = kPWEventKeyDown;
  none.key = kKeyEnter;
  folders_->RaiseEvent(&none);
  EXPECT_TRUE(none.handled);
  EXPECT_FALSE(Expanded(work_));
  tree_->SelectTreeItem(work_);
  // KeyToFocus goes to the focused element, so the tree takes the focus first.
  folders_->SetFocus();
  ASSERT_TRUE(driver_->KeyToFocus(kKeyEnter));
  EXPECT_TRUE(Expanded(work_));
  ASSERT_TRUE(driver_->KeyToFocus(kKeyEnter));
  EXPECT_FALSE(Expanded(work_));
}

TEST_F(FolderCtrlTest, TheNewFolderEntryGetsTheHandCursorOthersKeepTheirs) {
  // A known cursor is set first: if it is still an arrow over Work, that entry left it alone.
  Util::PW::SetCursorByName(u"arrow");
  ASSERT_TRUE(driver_->MoveMouseTo(EntryPoint(work_)));
  EXPECT_EQ(Util::PW::GetCursorName(), u"arrow");
  ASSERT_TRUE(driver_->MoveMouseTo(EntryPoint(newFolder_)));
  EXPECT_EQ(Util::PW::GetCursorName(), u"hand");
}

TEST_F(FolderCtrlTest, EntriesArePaintedWithTheirCountInGreyAndTheNewFolderInBlue) {
  std::vector<PWDrawCall> calls = driver_->Paint();
  auto textCall = [&](const std::u16string& text) {
    for (const PWDrawCall& c : calls)
      if (c.kind == kPWDrawText && c.text == text) return c;
    return PWDrawCall{};
  };
  EXPECT_EQ(textCall(u"Work").argb, 0xFF000000u);
  EXPECT_EQ(textCall(u"(3)").argb, 0xFF808080u);
  EXPECT_EQ(textCall(u"New folder").argb, 0xFF2786E4u);
  EXPECT_GT(textCall(u"(3)").rect.left, textCall(u"Work").rect.left);
  DWORD kind = 0;
  folders_->GetItemKind(default_, &kind);
  EXPECT_EQ(kind, kFolderEntryFolder);
}

TEST_F(FolderCtrlTest, DraggingRowsSevenNineTwelveOntoAFolderDropsTheirIds) {
  SelectRowsSevenNineTwelve();
  // The grabbed row is one of the selected, so all three ids travel, in row order though 12 was
  // grabbed. The way there may raise several queries, hence at least one of them but exactly one
  // drop.
  EXPECT_EQ(driver_->DragTo(RowPath(12), EntryPoint(work_)), kDROPEFFECT_MOVE);
  ASSERT_GE(log_->Count(kFolderCtrlDragOverQuery), 1u);
  EXPECT_EQ(log_->Last(kFolderCtrlDragOverQuery)->GetDWord("dwLocFID"), work_);
  ASSERT_EQ(log_->Count(kFolderCtrlDrop), 1u);
  CKWComPtr<IKWData> drop = log_->Last(kFolderCtrlDrop);
  EXPECT_EQ(drop->GetDWord("dwLocFID"), work_);
  CKWComPtr<IKWArray> ids;
  drop->GetArray("dwIDs", &ids);
  EXPECT_EQ(DWords(ids), (std::vector<DWORD>{7, 9, 12}));
}

TEST_F(FolderCtrlTest, ADragOfAnUnselectedRowCarriesThatRowAlone) {
  SelectRowsSevenNineTwelve();
  EXPECT_EQ(driver_->DragTo(RowPath(8), EntryPoint(default_)), kDROPEFFECT_MOVE);
  CKWComPtr<IKWArray> ids;
  log_->Last(kFolderCtrlDrop)->GetArray("dwIDs", &ids);
  EXPECT_EQ(DWords(ids), (std::vector<DWORD>{8}));
  EXPECT_EQ(log_->Count(kListCtrlMultiSelEnded), 1u);
}

TEST_F(FolderCtrlTest, TheNewFolderEntryAsksNothingAndTakesNoDrop) {
  SelectRowsSevenNineTwelve();
  EXPECT_EQ(driver_->DragTo(RowPath(9), EntryPoint(newFolder_)), kDROPEFFECT_NONE);
  EXPECT_EQ(log_->Count(kFolderCtrlDragOverQuery), 0u);
  EXPECT_EQ(log_->Count(kFolderCtrlDrop), 0u);
}

TEST_F(FolderCtrlTest, AFolderTheOwnerRefusesOrAnEscapeTakesNoDrop) {
  SelectRowsSevenNineTwelve();
  log_->allowDrop = false;
  EXPECT_EQ(driver_->DragTo(RowPath(9), EntryPoint(work_)), kDROPEFFECT_NONE);
  // The owner allows again, so the Escape alone accounts for the second refusal.
  log_->allowDrop = true;
  EXPECT_EQ(driver_->DragTo(RowPath(9), EntryPoint(work_), 0, kPWDragEndEscape), kDROPEFFECT_NONE);
  EXPECT_EQ(log_->Count(kFolderCtrlDrop), 0u);
}

TEST_F(FolderCtrlTest, ForeignTruncatedOrOddPayloadsGetEffectNoneAndNoIds) {
  // The third word is the byte length the buffer claims, and ids start after six words, 24 bytes:
  // 28 means one id. So 36 claims three ids where 32 bytes hold two, 27 leaves 3 bytes, less than
  // an id, 4 ends inside the header, and 0xFFFFFFF0 is so large that adding 16 wraps a DWORD to 0.
  // The size field says how many bytes are really handed over.
  struct Case {
    const char* name;
    std::vector<DWORD> words;
    size_t size;
  } cases[] = {
      {"two bytes", {103}, 2},
      {"foreign first word", {5, 0, 28, 0, 0, 0, 7}, 28},
      {"truncated ids", {103, 0, 36, 0, 0, 0, 7, 9}, 32},
      {"odd length", {103, 0, 27, 0, 0, 0, 7}, 28},
      {"length below the header", {103, 0, 4, 0, 0, 0, 7}, 28},
      {"huge length", {103, 0, 0xFFFFFFF0u, 0, 0, 0, 7}, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->events.clear();
    EXPECT_EQ(DragOverAndDrop(work_, DataHolding(CollectDragFormat(), WordBytes(c.words, c.size))), kDROPEFFECT_NONE);
    EXPECT_EQ(log_->Count(kFolderCtrlDrop), 0u);
  }
  // A data object without the format is refused too, and a whole buffer is taken.
  CKWComPtr<IKWDataObject> empty;
  Shell::Ole::CreateDataObject(&empty);
  EXPECT_EQ(DragOverAndDrop(work_, empty), kDROPEFFECT_NONE);
  log_->events.clear();
  // Accepting this one shows that the refusals above come from the payloads and not from the way
  // the events are raised.
  EXPECT_EQ(DragOverAndDrop(work_, DataHolding(CollectDragFormat(), BuildCollectDragBuffer({4}))), kDROPEFFECT_MOVE);
  EXPECT_EQ(log_->Count(kFolderCtrlDrop), 1u);
}

}  // namespace
