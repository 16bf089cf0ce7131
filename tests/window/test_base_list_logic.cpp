// The base list logic on a real list control in a window: rows kept in the order of their
// records, batch and single inserts, removal and replacement, the window events it turns the
// control's events into, and the item events that update, re-sort and re-insert rows.
#include <gtest/gtest.h>

#include "core/base/KWCoreServices.h"
#include "items/base/UiEventIds.h"
#include "public/IKWListViewLogic.h"
#include "tests/window/ListLogicSupport.h"
#include "window/list/ListCtrlEvents.h"

namespace {

// Drives the base list logic from three sides: direct calls on logic_, item events sent through
// handler_, and clicks and keys on the list control. handler_ is another interface of the same
// object, so calls and events work on the same rows. Results are read from the row order, the
// current row and the window event log. Rows run from the largest TextItem time down to the
// smallest, and AddThree gives the order 1, 2, 3 that many tests start from.
class BaseListLogicTest : public ListLogicFixture {
 protected:
  void SetUp() override {
    ListLogicFixture::SetUp();
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWBaseListViewLogic), &logic_));
    ASSERT_EQ(logic_->Attach(list_.As<IPWFrame>(), nullptr), S_OK);
    handler_ = logic_.As<IKWEventHandler>();
  }
  void TearDown() override {
    // Both references to the logic are dropped before the base fixture's tear-down runs.
    handler_ = nullptr;
    logic_ = nullptr;
    ListLogicFixture::TearDown();
  }
  void Add(const std::vector<CKWComPtr<IKWData>>& items) { ASSERT_EQ(logic_->AddItems(ArrayOfItems(items)), S_OK); }
  // Rows 1 (300 s), 2 (200 s), 3 (100 s).
  void AddThree() { Add({TextItem(2, 200), TextItem(3, 100), TextItem(1, 300)}); }
  bool Contains(DWORD id) {
    // Starts as FALSE, so a call that fails without writing the flag reads as not contained.
    BOOL has = FALSE;
    logic_->ContainsItem(id, &has);
    return has != FALSE;
  }

  CKWComPtr<IKWBaseListViewLogic> logic_;
  CKWComPtr<IKWEventHandler> handler_;
};

TEST_F(BaseListLogicTest, ABatchShowsItsRowsInListOrderAndAnItemWithoutASummaryStaysKnownWithoutARow) {
  // At 250 s item 4 would stand between 2 (300) and 3 (200). It gets no row, so RowOrder leaves it
  // out although it is asked for.
  CKWComPtr<IKWData> bare = TextItem(4, 250, false);
  Add({TextItem(1, 100), bare, TextItem(2, 300), TextItem(3, 200)});
  EXPECT_EQ(RowOrder({1, 2, 3, 4}), (std::vector<DWORD>{2, 3, 1}));
  EXPECT_FALSE(Contains(4));
  // Known: adding it again changes nothing, in a batch it leaves the caller's array.
  EXPECT_EQ(logic_->AddItem(4, TextItem(4, 250)), S_OK);
  EXPECT_FALSE(Contains(4));
  CKWComPtr<IKWArray> again = ArrayOfItems({TextItem(2, 300), TextItem(5, 50)});
  ASSERT_EQ(logic_->AddItems(again), S_OK);
  // Item 2 was known, so the count falls from 2 to 1. Item 5, at 50 s, then goes below item 1 at
  // 100 s.
  EXPECT_EQ(again->GetCount(), 1u);
  EXPECT_EQ(RowOrder({1, 2, 3, 5}), (std::vector<DWORD>{2, 3, 1, 5}));
  DWORD first = 0, last = 0;
  BOOL has = FALSE;
  logic_->GetFirstId(&first, &has);
  // The flag pointer may be null when the caller wants just the id.
  logic_->GetLastId(&last, nullptr);
  EXPECT_TRUE(has);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 5u);
}

TEST_F(BaseListLogicTest, ASingleItemGoesToItsPlaceInTheOrder) {
  AddThree();
  ASSERT_EQ(logic_->AddItem(4, TextItem(4, 250)), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3, 4}), (std::vector<DWORD>{1, 4, 2, 3}));
}

TEST_F(BaseListLogicTest, AnUpdateThatChangesTheTimesMovesTheRow) {
  AddThree();
  // Item 3 goes from 100 s to 400 s, past item 1 at 300 s, so its row moves from last to first.
  ASSERT_EQ(handler_->OnEvent(kUiItemRequestKind5, 3, u"", TextItem(3, 400)), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3}), (std::vector<DWORD>{3, 1, 2}));
  list_->SelectRow(3);
  DWORD next = 0;
  ASSERT_EQ(logic_->SelectNextItem(0, &next), S_OK);
  // In the old order nothing came after 3. Getting 1 shows that the order used for stepping moved
  // along with the row.
  EXPECT_EQ(next, 1u);
}

TEST_F(BaseListLogicTest, ReSortingOnAnUploadNoticeKeepsRowsAndOrderInStep) {
  AddThree();
  // Item 3 was uploaded and got a newer server time: its record and its row move together.
  ASSERT_EQ(handler_->OnEvent(kUiItemRequestKind1, 3, u"", TextItem(3, 400)), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3}), (std::vector<DWORD>{3, 1, 2}));
  // A later insert lands where the order says, and previous/next follow the rows.
  ASSERT_EQ(logic_->AddItem(4, TextItem(4, 250)), S_OK);
  // The times now read 400, 300, 250, 200, which puts item 4 between 1 and 2.
  EXPECT_EQ(RowOrder({1, 2, 3, 4}), (std::vector<DWORD>{3, 1, 4, 2}));
  list_->SelectRow(1);
  DWORD prev = 0;
  ASSERT_EQ(logic_->SelectPrevItem(0, &prev), S_OK);
  EXPECT_EQ(prev, 3u);
}

TEST_F(BaseListLogicTest, AnUploadNoticeWithTheSameTimesLeavesTheRowWhereItIs) {
  Add({TextItem(1, 300), TextItem(2, 300), TextItem(3, 300)});
  // The test does not fix how three equal times are ordered, just that the notices leave that
  // order alone.
  const std::vector<DWORD> before = RowOrder({1, 2, 3});
  for (DWORD id : {1u, 2u, 3u}) ASSERT_EQ(handler_->OnEvent(kUiItemRequestKind1, id, u"", TextItem(id, 300)), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3}), before);
  // An equal newcomer goes above them; previous/next still follow the rows.
  ASSERT_EQ(logic_->AddItem(4, TextItem(4, 300)), S_OK);
  const std::vector<DWORD> rows = RowOrder({1, 2, 3, 4});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], 4u);
  // Walks each neighbouring pair: with one row selected, the logic's next must be the row right
  // below it. A tie ordered differently in the records than on the control would show here.
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    list_->SelectRow(rows[i]);
    DWORD next = 0;
    logic_->SelectNextItem(0, &next);
    EXPECT_EQ(next, rows[i + 1]);
  }
}

TEST_F(BaseListLogicTest, SelectionMovesStopAtTheEnds) {
  AddThree();
  list_->SelectRow(1);
  // 77 is a marker. At either end the move returns S_OK but leaves the out value untouched, so
  // S_OK alone does not tell a caller that the selection moved.
  DWORD id = 77;
  EXPECT_EQ(logic_->SelectPrevItem(0, &id), S_OK);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(Current(), 1u);
  list_->SelectRow(3);
  EXPECT_EQ(logic_->SelectNextItem(0, &id), S_OK);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(Current(), 3u);
}

TEST_F(BaseListLogicTest, RemovingTheSelectedRowSelectsTheOneTheControlNames) {
  AddThree();
  list_->SelectRow(2);
  ASSERT_EQ(logic_->RemoveItem(2), S_OK);
  EXPECT_FALSE(Contains(2));
  EXPECT_EQ(Current(), 3u);
  // Id 9 was never added. RemoveItems cuts the caller's array down to the ids it removed, here
  // just 1.
  CKWComPtr<IKWArray> ids = ArrayOfIds({1, 9});
  ASSERT_EQ(logic_->RemoveItems(ids), S_OK);
  EXPECT_EQ(DWords(ids), (std::vector<DWORD>{1}));
  EXPECT_EQ(RowOrder({1, 2, 3}), (std::vector<DWORD>{3}));
}

TEST_F(BaseListLogicTest, ReplacingTheCurrentRowSelectsTheNewOne) {
  AddThree();
  list_->SelectRow(2);
  // Item 7 at 150 s falls between 300 and 100, the place item 2 had, and takes over the selection
  // because 2 was current.
  ASSERT_EQ(logic_->ReplaceItem(2, 7, TextItem(7, 150)), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3, 7}), (std::vector<DWORD>{1, 7, 3}));
  EXPECT_EQ(Current(), 7u);
  ASSERT_EQ(logic_->ReplaceItem(3, 8, TextItem(8, 50)), S_OK);
  EXPECT_EQ(RowOrder({1, 3, 7, 8}), (std::vector<DWORD>{1, 7, 8}));
}

TEST_F(BaseListLogicTest, ClearEmptiesTheListAndFiresEvenWhenEmpty) {
  AddThree();
  // Set to another state first, so that finding no footer after Clear proves a reset.
  list_->SetFooterState(kListFooterMore);
  ASSERT_EQ(logic_->Clear(), S_OK);
  EXPECT_EQ(Footer(), kListFooterNone);
  EXPECT_EQ(RowOrder({1, 2, 3}), (std::vector<DWORD>{}));
  ASSERT_EQ(logic_->Clear(), S_OK);
  EXPECT_EQ(windowLog_->Ids(), (std::vector<DWORD>{kUiListCleared, kUiListCleared}));
}

TEST_F(BaseListLogicTest, LeftAndRightClicksFireTheSameTwoEventsWithTheItem) {
  AddThree();
  driver_->Paint();
  ASSERT_TRUE(driver_->Click(RowPath(2)));
  ASSERT_TRUE(driver_->RightClick(RowPath(1)));
  std::vector<DWORD> clicks;
  for (const auto& e : windowLog_->events)
    if (e.id == kUiRowClickedBefore || e.id == kUiRowClickedAfter) clicks.push_back(e.p2 * 100 + e.id);
  // Each number is the item id times 100 plus the event id: 201 and 202 are the two events of the
  // left click on item 2, 101 and 102 those of the right click on item 1.
  EXPECT_EQ(clicks, (std::vector<DWORD>{201, 202, 101, 102}));
  const WindowEventLog::Event* after = windowLog_->Last(kUiRowClickedAfter);
  ASSERT_TRUE(after && after->data);
  EXPECT_EQ(after->p3, u"cid-b");
  EXPECT_EQ(after->data->GetDWord(ItemKey::dwId), 1u);
  ASSERT_TRUE(driver_->DoubleClick(RowPath(3)));
  EXPECT_TRUE(windowLog_->Last(kUiRowDoubleClicked));
}

TEST_F(BaseListLogicTest, ReShowingAnItemPutsItsRowBackAtTheSameIndexAndSelectsIt) {
  AddThree();
  CKWComPtr<IKWData> changed = TextItem(2, 200);
  // The time stays 200 s, so the row's place between 300 and 100 is still the right one.
  ASSERT_EQ(handler_->OnEvent(kUiShowContent, 2, u"", changed), S_OK);
  EXPECT_EQ(RowOrder({1, 2, 3}), (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(Current(), 2u);
  // Events for items without a row are ignored.
  EXPECT_EQ(handler_->OnEvent(kUiOpenNewDraft, 9, u"", nullptr), S_OK);
}

TEST_F(BaseListLogicTest, WithoutAListControlTheRowOperationsFail) {
  CKWComPtr<IKWBaseListViewLogic> bare;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWBaseListViewLogic), &bare));
  EXPECT_EQ(bare->Clear(), E_FAIL);
  EXPECT_EQ(bare->SelectItem(1), E_FAIL);
  // S_OK here does not mean that a row exists: UpdateItem for the same id fails right after.
  EXPECT_EQ(bare->AddItem(1, TextItem(1, 1)), S_OK);
  EXPECT_EQ(bare->UpdateItem(1, TextItem(1, 1)), E_FAIL);
  CKWComPtr<IPWFrame> none;
  EXPECT_EQ(bare->GetEntity(&none), E_FAIL);
  // A null frame not only fails, it also leaves the logic without the list attached in SetUp, as
  // the GetEntity call below shows.
  EXPECT_EQ(logic_->Attach(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(logic_->GetEntity(&none), E_FAIL);
}

TEST_F(BaseListLogicTest, TheControlsOtherEventsBecomeWindowEvents) {
  AddThree();
  driver_->Paint();
  list_->SelectRow(2);
  const WindowEventLog::Event* changed = windowLog_->Last(kUiCurrentItemChanged);
  ASSERT_TRUE(changed && changed->data);
  EXPECT_EQ(changed->data->GetDWord("dwNewItemID"), 2u);

  PWEventArgs enter;
  enter.id = kPWEventKeyDown;
  enter.key = 13;  // Enter
  // The key is raised on row 3 while row 2 is current; the event names the row that got the key.
  driver_->FindFrame(RowPath(3))->RaiseEvent(&enter);
  ASSERT_TRUE(windowLog_->Last(kUiEnterOnRow));
  EXPECT_EQ(windowLog_->Last(kUiEnterOnRow)->p2, 3u);

  // A click below the rows names the current row.
  ASSERT_TRUE(driver_->ClickAt({150, 350}));
  ASSERT_TRUE(windowLog_->Last(kUiClickOutsideRows));
  EXPECT_EQ(windowLog_->Last(kUiClickOutsideRows)->p2, 2u);
  EXPECT_EQ(windowLog_->Last(kUiClickOutsideRows)->p3, u"cid-c");

  list_->SetFooterState(kListFooterMore);
  ASSERT_TRUE(driver_->Click(u"MoreCtrl"));
  EXPECT_TRUE(windowLog_->Last(kUiMoreButtonClicked));

  // The arrow keys move the selection through the order.
  PWEventArgs down;
  down.id = kPWEventKeyDown;
  down.key = 40;  // the down arrow
  driver_->FindFrame(RowPath(2))->RaiseEvent(&down);
  EXPECT_EQ(Current(), 3u);
}

}  // namespace
