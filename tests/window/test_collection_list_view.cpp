// The item list control in a window: lazy filling, row order and the view kept in place, removal,
// Ctrl and Shift selection, keys, clicks outside rows, and the footer's animation.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/window/ListWindowFixture.h"
#include "window/list/ListCtrlEvents.h"
#include "window/list/ListShiftSelection.h"

namespace {

// Drives the list control with real clicks, keys, wheel turns and paints, and checks it through
// three records: the rows the factory created and filled, the events in the log, and the places of
// the rows on the screen. Rows are created on insertion but normally filled at paint, so a test
// must call Paint before it looks at filled rows or heights. Logs are often cleared midway, so
// that the next check sees the last action alone.
constexpr DWORD kKeyEnter = 13;

using CollectionListViewTest = ListWindowFixture;

// Used where the set of ids matters and their order does not; it sorts a copy, so the record
// itself keeps its order.
std::vector<DWORD> Sorted(std::vector<DWORD> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(CollectionListViewTest, EveryRowIsMadeButOnlyTheRowsInViewAreFilledAtPaint) {
  InsertRange(1, 50);
  EXPECT_EQ(factory_->created, 50u);
  EXPECT_TRUE(factory_->filled.empty());
  driver_->Paint();
  // 400 pixels of 60-pixel rows: seven rows meet the view.
  EXPECT_EQ(Sorted(factory_->filled), (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7}));
  // A second paint of the same view must not fill anything again, so the count stays at seven.
  driver_->Paint();
  EXPECT_EQ(factory_->filled.size(), 7u);
}

TEST_F(CollectionListViewTest, ScrollingFillsTheRowsThatComeIntoView) {
  InsertRange(1, 50);
  driver_->Paint();
  factory_->filled.clear();
  ScrollView()->SetScrollPos(600);
  driver_->Paint();
  // Rows 11 to 17 lie in 600..1000.
  EXPECT_EQ(Sorted(factory_->filled), (std::vector<DWORD>{11, 12, 13, 14, 15, 16, 17}));
  factory_->filled.clear();
  // The view is now 630..1030. Row 11 still reaches down to 660, and row 18 starts at 1020, so 18
  // is the one row in view that was not filled before.
  ScrollView()->SetScrollPos(630);
  driver_->Paint();
  EXPECT_EQ(factory_->filled, (std::vector<DWORD>{18}));
}

TEST_F(CollectionListViewTest, ARowFilledAtOnceByUpdateIsNotFilledAgainAtPaint) {
  InsertRange(1, 3);
  ASSERT_EQ(list_->UpdateRow(2, ItemTree(2)), S_OK);
  // The update has already filled row 2; clearing the record leaves just what the paint adds.
  factory_->filled.clear();
  driver_->Paint();
  EXPECT_EQ(Sorted(factory_->filled), (std::vector<DWORD>{1, 3}));
}

TEST_F(CollectionListViewTest, InsertingARowWhoseIdIsShownChangesNothing) {
  InsertRange(1, 3);
  // A repeated id is not an error: the call returns S_OK but makes no fourth row. Missing item
  // data is an error, as the last check shows.
  ASSERT_EQ(list_->InsertRow(1, 2, ItemTree(2), 0), S_OK);
  EXPECT_EQ(factory_->created, 3u);
  EXPECT_EQ(list_->InsertRow(1, 9, nullptr, 0), E_FAIL);
}

TEST_F(CollectionListViewTest, RowsInsertedAboveTheCurrentRowKeepItInPlace) {
  InsertRange(1, 20);
  ASSERT_EQ(list_->SelectRow(5), S_OK);
  // Row 5 starts at 240. Two rows of 60 above it move it to 360 in the panel, so the view has to
  // scroll by 120 to keep it at 240 on the screen; the three rows inserted together add another
  // 180.
  const int32_t before = ScreenTopOf(5);
  ASSERT_EQ(list_->InsertRow(1, 100, ItemTree(100), 0), S_OK);
  ASSERT_EQ(list_->InsertRow(1, 101, ItemTree(101), 1), S_OK);
  EXPECT_EQ(ScreenTopOf(5), before);
  InsertRows({200, 201, 202}, 0);
  EXPECT_EQ(ScreenTopOf(5), before);
  EXPECT_EQ(Current(), 5u);
}

TEST_F(CollectionListViewTest, RemovingTheCurrentRowNamesTheRowBelowOrAboveWhenLast) {
  InsertRange(1, 4);
  list_->SelectRow(2);
  DWORD next = 0;
  ASSERT_EQ(list_->RemoveRow(2, &next), S_OK);
  EXPECT_EQ(next, 3u);
  // Rows 1, 3 and 4 are left, so 4 has nothing below it and the row above, 3, is named.
  list_->SelectRow(4);
  ASSERT_EQ(list_->RemoveRow(4, &next), S_OK);
  EXPECT_EQ(next, 3u);
  BOOL has = TRUE;
  list_->HasRow(4, &has);
  EXPECT_FALSE(has);
  // Removing another row leaves the next id on the current one.
  list_->SelectRow(1);
  ASSERT_EQ(list_->RemoveRow(3, &next), S_OK);
  EXPECT_EQ(next, 1u);
  // The only row: the next id stays.
  ASSERT_EQ(list_->RemoveRow(1, &next), S_OK);
  EXPECT_EQ(next, 1u);
  // The list is already empty here, and emptying it again still succeeds.
  EXPECT_EQ(list_->RemoveAllRows(), S_OK);
}

TEST_F(CollectionListViewTest, RemovedRowsLeaveTheLayoutWithoutGaps) {
  InsertRange(1, 5);
  DWORD next = 0;
  CKWComPtr<IKWArray> ids;
  Util::Data::CreateKWArray(&ids);
  ids->Add(KWValue::FromDWord(2));
  ids->Add(KWValue::FromDWord(3));
  ASSERT_EQ(list_->RemoveRows(ids, &next), S_OK);
  // Rows 2 and 3 leave in one call, so row 4 must now start exactly one row height below row 1.
  EXPECT_EQ(ScreenTopOf(4) - ScreenTopOf(1), RecordingItemFactory::kRowHeight);
  EXPECT_EQ(ScreenTopOf(5) - ScreenTopOf(4), RecordingItemFactory::kRowHeight);
}

TEST_F(CollectionListViewTest, ShiftSelectionFollowsTheRunFromTheCurrentRow) {
  InsertRange(1, 10);
  EnableMultiSelect();
  ASSERT_TRUE(driver_->Click(RowPath(1)));
  ASSERT_TRUE(driver_->Click(RowPath(4), kPWModShift));
  EXPECT_EQ(Selected(), (std::vector<DWORD>{1, 2, 3, 4}));
  EXPECT_EQ(Current(), 4u);
  EXPECT_EQ(log_->Count(kListCtrlMultiSelBegan), 1u);
  // The current row is 4, the end of the run 1 to 4. A click back inside the run keeps the part
  // from the clicked row to that end, which drops row 1.
  ASSERT_TRUE(driver_->Click(RowPath(2), kPWModShift));
  EXPECT_EQ(Sorted(Selected()), (std::vector<DWORD>{2, 3, 4}));
  // Row 1 left the selection and is shown normal again.
  BYTE state = 9;
  // The state starts at 9 so that a call that writes nothing cannot pass for a normal row.
  driver_->FindAs<IKWCollectionItem>(RowPath(1))->GetState(&state);
  EXPECT_EQ(state, kRowStateNormal);
  driver_->FindAs<IKWCollectionItem>(RowPath(3))->GetState(&state);
  EXPECT_EQ(state, kRowStatePressed);
  // A plain click ends the mode: 17, then 12 and 0.
  log_->events.clear();
  ASSERT_TRUE(driver_->Click(RowPath(7)));
  EXPECT_EQ(log_->Ids(), (std::vector<DWORD>{kListCtrlMultiSelEnded, kListCtrlCurrentChanged, kListCtrlRowClicked}));
  EXPECT_EQ(Selected(), (std::vector<DWORD>{7}));
}

TEST_F(CollectionListViewTest, ShiftFromOneToSixSelectsOneToSix) {
  InsertRange(1, 10);
  EnableMultiSelect();
  driver_->Click(RowPath(1));
  driver_->Click(RowPath(4), kPWModShift);
  // The second click made row 4 current, so this one starts there, yet rows 1 to 3 stay selected
  // because the run grows from its other end.
  driver_->Click(RowPath(6), kPWModShift);
  EXPECT_EQ(Selected(), (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));
}

// The numbers are places from the top, not ids, and the order of the result counts as well. With
// {2, 3, 4}, current 2 and a click on 6, the current row is the start of the run, so its other
// end, 4, holds and the new run is 4 to 6. When the current row lies inside the run, that row
// itself holds: current 3 and a click on 6 give 3 to 6.
TEST(ListShiftSelection, TheTableOfRunsAndClicks) {
  struct Case {
    std::vector<size_t> selection;
    size_t current, clicked;
    std::vector<size_t> expected;
  } cases[] = {
      {{0}, 0, 3, {0, 1, 2, 3}},               // a run of one, growing down
      {{0, 1, 2, 3}, 3, 1, {1, 2, 3}},         // from its end back into the run
      {{0, 1, 2, 3}, 3, 5, {0, 1, 2, 3, 4, 5}},
      {{2, 3, 4}, 2, 3, {2, 3}},               // from its start into the run
      {{2, 3, 4}, 2, 6, {5, 6, 4}},            // from its start past its end
      {{2, 3, 4}, 3, 6, {3, 4, 5, 6}},         // from inside the run
      {{5}, 5, 2, {5, 2, 3, 4}},               // a run of one, growing up
      {{2, 3, 4}, 4, 0, {0, 1, 2}},            // from its end past its start
      {{2, 3, 4}, 3, 0, {0, 1, 2, 3}},         // from inside, upwards
      {{1, 4}, 4, 2, {2, 3, 4}},               // scattered: the span
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShiftSelection(c.selection, c.current, c.clicked), c.expected) << c.current << "->" << c.clicked;
}

TEST_F(CollectionListViewTest, TheFiftyFirstCtrlClickIsRefusedWithEvent18) {
  InsertRange(1, 60);
  EnableMultiSelect();
  // Fifty selected rows are still accepted without a refusal; the limit is met by the next one.
  for (DWORD id = 1; id <= 50; ++id) ASSERT_TRUE(driver_->Click(RowPath(id), kPWModCtrl));
  EXPECT_EQ(Selected().size(), 50u);
  EXPECT_EQ(log_->Count(kListCtrlSelectionRefused), 0u);
  log_->events.clear();
  ASSERT_TRUE(driver_->Click(RowPath(51), kPWModCtrl));
  // The refusal is reported first and the two usual click events still follow, but neither the
  // selection nor the current row, 50, changes.
  EXPECT_EQ(log_->Ids(), (std::vector<DWORD>{kListCtrlSelectionRefused, kListCtrlCurrentChanged, kListCtrlRowClicked}));
  EXPECT_EQ(Selected().size(), 50u);
  EXPECT_EQ(Current(), 50u);
}

TEST_F(CollectionListViewTest, CtrlClickOnTheOnlySelectedRowKeepsIt) {
  InsertRange(1, 3);
  EnableMultiSelect();
  driver_->Click(RowPath(2));
  // Ctrl on a selected row would normally take it out; here that would leave nothing selected, so
  // the row stays.
  driver_->Click(RowPath(2), kPWModCtrl);
  EXPECT_EQ(Selected(), (std::vector<DWORD>{2}));
}

TEST_F(CollectionListViewTest, EnterOnARowFires14AndGoesNoFurther) {
  InsertRange(1, 3);
  PWEventArgs key;
  key.id = kPWEventKeyDown;
  key.key = kKeyEnter;
  // The key goes straight to row 2 without any focus, so the id in the event must come from the
  // row that received it.
  driver_->FindFrame(RowPath(2))->RaiseEvent(&key);
  EXPECT_TRUE(key.handled);
  ASSERT_EQ(log_->Count(kListCtrlEnterOnRow), 1u);
  EXPECT_EQ(log_->Last(kListCtrlEnterOnRow)->GetDWord("dwItemID"), 2u);
  // Through the keyboard: the focused row.
  driver_->FindFrame(RowPath(3))->SetFocus();
  ASSERT_TRUE(driver_->KeyToFocus(kKeyEnter));
  EXPECT_EQ(log_->Last(kListCtrlEnterOnRow)->GetDWord("dwItemID"), 3u);
}

TEST_F(CollectionListViewTest, ClicksOutsideTheRowsFire13AndTheMoreButton15) {
  InsertRange(1, 2);
  list_->SetFooterState(kListFooterMore);
  ASSERT_TRUE(driver_->Click(u"MoreCtrl"));
  EXPECT_EQ(log_->Count(kListCtrlMoreClicked), 1u);
  // The two rows end at 120, so this point lies well below them. The count of one afterwards also
  // shows that the click on the more button did not pass for a click outside the rows.
  ASSERT_TRUE(driver_->ClickAt({150, 350}));
  EXPECT_EQ(log_->Count(kListCtrlClickOutsideRows), 1u);
  EXPECT_EQ(log_->Count(kListCtrlRowClicked), 0u);
}

TEST_F(CollectionListViewTest, SelectRowFiresTheChangeAndTheRowEventWithoutPoint) {
  InsertRange(1, 20);
  ASSERT_EQ(list_->SelectRow(15), S_OK);
  EXPECT_EQ(log_->Ids(), (std::vector<DWORD>{kListCtrlCurrentChanged, kListCtrlRowClicked}));
  // A selection made from code has no mouse position, so the event carries no nX field.
  EXPECT_FALSE(log_->Last(kListCtrlRowClicked)->HasField("nX"));
  // The row was scrolled into view.
  int32_t pos = 0;
  ScrollView()->GetScrollPos(&pos);
  // The list scrolls just far enough: row 15 ends at 900, and 900 - 400 = 500 puts its lower edge
  // on the view's lower edge.
  EXPECT_EQ(pos, 15 * RecordingItemFactory::kRowHeight - 400);
}

TEST_F(CollectionListViewTest, FooterLoadingCyclesEightFramesEveryHundredMilliseconds) {
  ASSERT_EQ(list_->SetFooterState(kListFooterLoading), S_OK);
  CKWComPtr<IPWImage> picture = driver_->FindAs<IPWImage>(u"LoadCtrl");
  ASSERT_TRUE(picture);
  auto frame = [&] {
    CKWStringW image;
    picture->GetImage(&image);
    const std::u16string& s = image.str();
    const size_t dot = s.rfind(u".png");
    // Cuts the file name out of the path, so one ending in "\3.png" gives "3". Without a backslash
    // the unsigned sums wrap round to a start of 0 and a length of dot, which is the whole name.
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : s.substr(s.rfind(u'\\') + 1, dot - s.rfind(u'\\') - 1);
  };
  EXPECT_EQ(frame(), u"1");
  for (char16_t f = u'2'; f <= u'8'; ++f) {
    PWDriver::Advance(100);
    EXPECT_EQ(frame(), std::u16string(1, f));
  }
  PWDriver::Advance(100);
  EXPECT_EQ(frame(), u"1");
  // Half a period must not move the picture on.
  PWDriver::Advance(50);
  EXPECT_EQ(frame(), u"1");
  ASSERT_EQ(list_->SetFooterState(kListFooterMore), S_OK);
  EXPECT_FALSE(driver_->IsVisible(u"LoadCtrl"));
  EXPECT_TRUE(driver_->IsVisible(u"MoreCtrl"));
  // Three periods pass with the loading part hidden; the picture stays at 1, so the animation has
  // stopped and is not just out of sight.
  PWDriver::Advance(300);
  EXPECT_EQ(frame(), u"1");
  // The value 7 is stored and read back, while the more button shown before stays visible.
  ASSERT_EQ(list_->SetFooterState(7), S_OK);
  DWORD state = 0;
  list_->GetFooterState(&state);
  EXPECT_EQ(state, 7u);
  EXPECT_TRUE(driver_->IsVisible(u"MoreCtrl"));
}

TEST_F(CollectionListViewTest, RowsThatGrowWhenFilledPushTheRowsBelowThemDown) {
  // Rows are made 60 pixels high and reach 100 only when the paint fills them, so each fill has to
  // move the rows below.
  factory_->filledHeight = 100;
  InsertRange(1, 3);
  driver_->Paint();
  struct Case {
    DWORD id;
    int32_t top, bottom;
  } cases[] = {{1, 0, 100}, {2, 100, 200}, {3, 200, 300}};
  for (const Case& c : cases) {
    PWRect rc{};
    driver_->FindFrame(RowPath(c.id))->GetRect(&rc);
    EXPECT_EQ(rc.top, c.top) << c.id;
    EXPECT_EQ(rc.bottom, c.bottom) << c.id;
  }
  PWRect panel{};
  driver_->FindFrame(u"ListPanel")->GetRect(&panel);
  // The panel must follow the new heights too: three rows of 100 make 300, not the 180 they had
  // before filling.
  EXPECT_EQ(panel.Height(), 300);
}

// Each footer state shows its part from the skin, with its look, inside the scroll panel and
// under the rows.
TEST_F(CollectionListViewTest, EachFooterPartComesFromTheSkinAndLiesUnderTheRowsInsideTheScrollPanel) {
  InsertRange(1, 2);
  struct Case {
    DWORD state;
    const char16_t* part;
    const char16_t* text;  // what it shows of its own, or null
  } cases[] = {
      {kListFooterMore, u"MoreCtrl", u"MoreCtrl"},
      {kListFooterLoading, u"LoadCtrl", nullptr},
      {kListFooterSearching, u"SearchStatCtrl", nullptr},
      {kListFooterSearchingNet, u"SearchStatCtrl", nullptr},
      {kListFooterServerPanel, u"GoSvrPanel", u"GoSvrPanel/GoSvrCtrl"},
      {kListFooterNoData, u"JustStatCtrl", nullptr},
  };
  for (const Case& c : cases) {
    // Names the state in a failure, since two of the searching states show the same part.
    SCOPED_TRACE(c.state);
    ASSERT_EQ(list_->SetFooterState(c.state), S_OK);
    ASSERT_TRUE(driver_->IsVisible(c.part));
    PWRect footer{}, scrollPanel{}, part{};
    driver_->FindFrame(u"ListFooter")->GetRect(&footer);
    driver_->FindFrame(u"ScrollPanel")->GetRect(&scrollPanel);
    driver_->FindFrame(c.part)->GetRect(&part);
    // The footer's rect counts from the scroll panel and the part's rect from the footer, which is
    // why edges are compared with the parent's width and height. Two rows of 60 put the footer's
    // top at 120.
    EXPECT_EQ(footer.top, 2 * RecordingItemFactory::kRowHeight);
    EXPECT_LE(footer.bottom, scrollPanel.Height());
    EXPECT_GT(part.Width(), 0);
    EXPECT_GT(part.Height(), 0);
    EXPECT_GE(part.left, 0);
    EXPECT_GE(part.top, 0);
    EXPECT_LE(part.right, footer.Width());
    EXPECT_LE(part.bottom, footer.Height());
    if (c.text) {
      CKWStringW text;
      ASSERT_TRUE(driver_->FindFrame(c.text));
      driver_->FindFrame(c.text)->GetText(&text);
      EXPECT_FALSE(text.IsEmpty()) << "the skin part's text";
    }
  }
  ASSERT_EQ(list_->SetFooterState(kListFooterNone), S_OK);
  PWRect scrollPanel{};
  driver_->FindFrame(u"ScrollPanel")->GetRect(&scrollPanel);
  EXPECT_EQ(scrollPanel.Height(), 2 * RecordingItemFactory::kRowHeight) << "no room is kept for a hidden footer";
  // The scroll view takes its look from its style: it fills the list.
  PWRect view{};
  driver_->FindFrame(u"ListScrollView")->GetRect(&view);
  EXPECT_EQ(view, (PWRect{0, 0, 300, 400}));
}

}  // namespace

namespace {

TEST_F(CollectionListViewTest, AMovedRowTakesItsNewPlaceAndTheOthersCloseUp) {
  InsertRange(1, 4);
  // The order becomes 4 1 2 3, so row 1 follows row 4 directly and rows 2 and 3 stay neighbours.
  ASSERT_EQ(list_->MoveRow(4, 0), S_OK);
  EXPECT_LT(ScreenTopOf(4), ScreenTopOf(1));
  EXPECT_EQ(ScreenTopOf(1) - ScreenTopOf(4), RecordingItemFactory::kRowHeight);
  EXPECT_EQ(ScreenTopOf(3) - ScreenTopOf(2), RecordingItemFactory::kRowHeight);
  // An index past the rows moves nothing.
  ASSERT_EQ(list_->MoveRow(1, 9), S_OK);
  EXPECT_EQ(ScreenTopOf(1) - ScreenTopOf(4), RecordingItemFactory::kRowHeight);
}

// What depends on a row's place (Shift runs, the row named next) follows the order that moves,
// inserts in the middle and removals left, and a list emptied at once takes rows again.
TEST_F(CollectionListViewTest, PlacesFollowMovesInsertsAndRemovals) {
  InsertRange(1, 6);
  ASSERT_EQ(list_->MoveRow(6, 0), S_OK);                   // 6 1 2 3 4 5
  ASSERT_EQ(list_->InsertRow(1, 9, ItemTree(9), 2), S_OK);  // 6 1 9 2 3 4 5
  DWORD next = 0;
  ASSERT_EQ(list_->RemoveRow(3, &next), S_OK);  // 6 1 9 2 4 5
  EnableMultiSelect();
  ASSERT_TRUE(driver_->Click(RowPath(6)));
  ASSERT_TRUE(driver_->Click(RowPath(2), kPWModShift));
  // The run follows the places and not the ids: rows 1 and 9 stand between 6 and 2, while 4 and 5
  // lie beyond.
  EXPECT_EQ(Selected(), (std::vector<DWORD>{6, 1, 9, 2}));
  list_->SelectRow(4);
  ASSERT_EQ(list_->RemoveRow(4, &next), S_OK);
  EXPECT_EQ(next, 5u);
  list_->SelectRow(5);
  // Row 5 is now the last of 6 1 9 2 5, so the row above it is named, which is 2 and not the lower
  // id 4.
  ASSERT_EQ(list_->RemoveRow(5, &next), S_OK);
  EXPECT_EQ(next, 2u);
  // Row 6 is at place 0 and row 2 at place 3, so 180 pixels lie between their tops.
  EXPECT_EQ(ScreenTopOf(2) - ScreenTopOf(6), 3 * RecordingItemFactory::kRowHeight);
  ASSERT_EQ(list_->RemoveAllRows(), S_OK);
  for (DWORD id : {6u, 1u, 9u, 2u}) {
    BOOL has = TRUE;
    list_->HasRow(id, &has);
    EXPECT_FALSE(has);
  }
  // Rows 1 and 2 were in the list when it was emptied. If their ids were still known, these
  // inserts would count as repeats and be ignored.
  InsertRange(1, 3);
  list_->SelectRow(3);
  ASSERT_EQ(list_->RemoveRow(3, &next), S_OK);
  EXPECT_EQ(next, 2u);
}

TEST_F(CollectionListViewTest, TheWheelDownAtTheEndFires9EachTimeAndUpAtTheTop8) {
  InsertRange(1, 20);
  // This asks for 1200, although 1200 - 400 = 800 already shows the last row at the bottom of the
  // view.
  ScrollView()->SetScrollPos(20 * RecordingItemFactory::kRowHeight);
  ASSERT_TRUE(driver_->Wheel(RowPath(20), -1));
  ASSERT_TRUE(driver_->Wheel(RowPath(20), -1));
  // Neither turn can scroll any further, and each one still fires its own event.
  EXPECT_EQ(log_->Count(kListCtrlAtBottom), 2u);
  ScrollView()->SetScrollPos(0);
  ASSERT_TRUE(driver_->Wheel(RowPath(1), 1));
  EXPECT_EQ(log_->Count(kListCtrlAtTop), 1u);
}

TEST_F(CollectionListViewTest, ARightClickMakesTheRowCurrentAndFires1) {
  InsertRange(1, 3);
  ASSERT_TRUE(driver_->RightClick(RowPath(2)));
  EXPECT_EQ(Current(), 2u);
  // The row becomes current before the right-click event, so a handler opening a menu already
  // finds it as the current row. No ordinary row click is fired.
  EXPECT_EQ(log_->Ids(), (std::vector<DWORD>{kListCtrlCurrentChanged, kListCtrlRowRightClicked}));
  EXPECT_EQ(log_->Last(kListCtrlRowRightClicked)->GetDWord("dwItemID"), 2u);
}

}  // namespace
