// The tree control: entries inserted after siblings, the entry and part under a point, entry
// rectangles, states, pictures, has-children, and entries drawn by their owner.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWCanvas.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Checks a tree control that fills a window of 300 by 200 and holds one small tree: All, with
// Inbox, Trips and Work below it. Rows are 24 high, so a point or rectangle can be worked out by
// hand. The fixture builds the tree before each test; the tests then ask it directly, paint it
// through a driver or send it mouse events. Sinks registered on the control see a draw or click
// before the tree acts on it, and setting handled keeps the tree from doing its own part.
std::vector<DWORD> Items(IKWArray* array) {
  std::vector<DWORD> out;
  for (size_t i = 0; i < array->GetCount(); ++i) out.push_back(array->GetDWord(i));
  return out;
}

class PWTreeCtrlTest : public KWUiFixture {
 protected:
  // The derived SetUp must have made window_. The window is destroyed and both pointers are
  // released while the base fixture still stands, so the base TearDown comes last.
  void TearDown() override {
    window_->Destroy();
    window_ = nullptr;
    frame_ = nullptr;
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWTreeCtrl> Tree() { return frame_.As<IPWTreeCtrl>(); }
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWFrame> frame_;
};

// The frame is made as a tree control (by the tree's class id).
class PWTreeCtrlFixture : public PWTreeCtrlTest {
 protected:
  // Work goes in first, then Inbox at the front and Trips behind Inbox, so the order shown differs
  // from the order of the calls. With All unfolded the rows are All 0 to 24, Inbox 24 to 48, Trips
  // 48 to 72 and Work 72 to 96.
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({0, 0, 300, 200});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWTreeCtrl), &frame_), S_OK);
    frame_->SetName(u"Folders");
    // Takes the whole window, so rows are 300 wide and the window's client points are also the
    // tree's.
    frame_->SetAnchor(u"fill");
    frame_->SetStyle(kPWTreeStyleButtons | kPWTreeStylePictures);
    window_->AddChild(frame_);
    window_->Show();
    CKWComPtr<IPWTreeCtrl> t = Tree();
    t->InsertTreeItem(kPWTreeRoot, u"All", 0, &all_);
    t->InsertTreeItem(all_, u"Work", 1, &work_);
    t->InsertTreeItemAfter(all_, kPWTreeFirst, u"Inbox", 2, &inbox_);
    t->InsertTreeItemAfter(all_, inbox_, u"Trips", 3, &trips_);
    // The children have rows only while All is unfolded.
    t->ExpandTreeItem(all_, TRUE);
  }
  // Filled by SetUp; the tests name entries through these and not through fixed numbers.
  DWORD all_ = 0, inbox_ = 0, trips_ = 0, work_ = 0;
};

TEST_F(PWTreeCtrlFixture, EntriesAreInsertedAfterTheirSiblingAndKnowTheirNeighbours) {
  CKWComPtr<IKWArray> children;
  ASSERT_EQ(Tree()->GetTreeChildren(all_, &children), S_OK);
  EXPECT_EQ(Items(children), (std::vector<DWORD>{inbox_, trips_, work_}));
  // Starts at a number that is not expected, so the 0 for a first child has to be written by the
  // call.
  DWORD prev = 99;
  EXPECT_EQ(Tree()->GetPrevSiblingItem(trips_, &prev), S_OK);
  EXPECT_EQ(prev, inbox_);
  EXPECT_EQ(Tree()->GetPrevSiblingItem(inbox_, &prev), S_FALSE);
  EXPECT_EQ(prev, 0u);
  DWORD parent = 0;
  EXPECT_EQ(Tree()->GetParentItem(work_, &parent), S_OK);
  EXPECT_EQ(parent, all_);
  DWORD item = 0;
  EXPECT_EQ(Tree()->InsertTreeItemAfter(all_, all_, u"x", 0, &item), E_INVALIDARG);  // not a sibling
  // Removing the middle child leaves its neighbours in order.
  ASSERT_EQ(Tree()->DeleteTreeItem(trips_), S_OK);
  ASSERT_EQ(Tree()->GetTreeChildren(all_, &children), S_OK);
  EXPECT_EQ(Items(children), (std::vector<DWORD>{inbox_, work_}));
}

TEST_F(PWTreeCtrlFixture, AHitTestNamesTheEntryUnderAPointWhatOfItAndItsRectangle) {
  // Rows of 24 from the top: All, then its children indented by one step.
  struct Case {
    PWPoint pt;
    DWORD* item;
    DWORD flags;
  } cases[] = {
      {{2, 5}, &all_, kPWTreeHitOnButton},   // All has children: its button
      {{20, 5}, &all_, kPWTreeHitOnIcon},
      {{31, 5}, &all_, kPWTreeHitOnLabel},
      {{200, 5}, &all_, kPWTreeHitOnRight},
      {{5, 30}, &inbox_, kPWTreeHitOnIndent},
      {{20, 30}, &inbox_, kPWTreeHitOnIndent},  // no children: no button to hit
      {{50, 80}, &work_, kPWTreeHitOnLabel},
  };
  // y picks the row: 30 / 24 is 1 for Inbox and 80 / 24 is 3 for Work. x picks the part: at 20 All
  // has its picture, while Inbox, one step further in, has no picture there yet.
  for (const Case& c : cases) {
    DWORD flags = 0, item = 0;
    ASSERT_EQ(Tree()->HitTestTree(c.pt, &flags, &item), S_OK) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(item, *c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // The 7 must be overwritten: a miss clears the item.
  DWORD flags = 0, item = 7;
  // The last row ends at 96, so 150 is below it.
  EXPECT_EQ(Tree()->HitTestTree({50, 150}, &flags, &item), S_FALSE);
  EXPECT_EQ(item, 0u);
  EXPECT_EQ(flags, kPWTreeHitNowhere | kPWTreeHitBelow);

  PWRect row{}, text{};
  ASSERT_EQ(Tree()->GetTreeItemRect(work_, FALSE, &row), S_OK);
  // Work is the fourth row, and 3 * 24 is 72. The whole row starts at 0 in spite of the indent.
  EXPECT_EQ(row, (PWRect{0, 72, 300, 96}));
  ASSERT_EQ(Tree()->GetTreeItemRect(work_, TRUE, &text), S_OK);
  // The text alone starts at 46, behind indent, button and picture, and is four characters wide.
  EXPECT_EQ(text, (PWRect{46, 72, 46 + 4 * kPWCharWidth, 96}));
  // A folded parent hides its entries: no rectangle, and the rows close up.
  Tree()->ExpandTreeItem(all_, FALSE);
  EXPECT_EQ(Tree()->GetTreeItemRect(work_, FALSE, &row), E_FAIL);
  // Inbox was here before; now All's row, which ends at 24, is the last one.
  ASSERT_EQ(Tree()->HitTestTree({50, 30}, &flags, &item), S_FALSE);
}

TEST_F(PWTreeCtrlFixture, StatesPicturesAndChildrenAreKeptPerEntry) {
  DWORD state = 0;
  ASSERT_EQ(Tree()->GetTreeItemState(all_, kPWTreeStateExpanded, &state), S_OK);
  EXPECT_EQ(state, kPWTreeStateExpanded);
  Tree()->SelectTreeItem(work_);
  // Two states are asked for, but Work is not unfolded, so just the selected one comes back.
  ASSERT_EQ(Tree()->GetTreeItemState(work_, kPWTreeStateExpanded | kPWTreeStateSelected, &state), S_OK);
  EXPECT_EQ(state, kPWTreeStateSelected);
  ASSERT_EQ(Tree()->SetTreeItemPictures(work_, u"folder.png", u"folder_open.png"), S_OK);
  CKWStringW normal, selected;
  ASSERT_EQ(Tree()->GetTreeItemPictures(work_, &normal, &selected), S_OK);
  EXPECT_EQ(normal.str(), u"folder.png");
  EXPECT_EQ(selected.str(), u"folder_open.png");
  BOOL has = TRUE;
  Tree()->TreeItemHasChildren(work_, &has);
  EXPECT_FALSE(has);
  // No child is added: the flag alone makes the entry count as having children.
  Tree()->SetTreeItemHasChildren(work_, TRUE);  // filled when it unfolds
  Tree()->TreeItemHasChildren(work_, &has);
  EXPECT_TRUE(has);
  Tree()->TreeItemHasChildren(all_, &has);
  EXPECT_TRUE(has);
  // A number that names no entry is refused, not answered with empty states.
  EXPECT_EQ(Tree()->GetTreeItemState(12345, kPWTreeStateExpanded, &state), E_INVALIDARG);

  // What an owner that draws entries itself draws with: the skin's pictures, or nothing.
  CKWStringW picture;
  PWSize size{};
  // No button picture is set yet, so there is nothing to give.
  EXPECT_EQ(Tree()->GetTreeButtonPicture(TRUE, &picture, &size), E_FAIL);
  CKWComPtr<IKWData> attrs;
  Util::Data::CreateKWData(&attrs);
  attrs->SetString("expandedButton", u"Misc\\open.png");
  attrs->SetString("collapsedButton", u"Misc\\closed.png");
  attrs->SetString("selectedBackground", u"#FFCCE4F7");
  frame_->SetAttributes(attrs);
  // FALSE asks for the folded state, so the collapsedButton value comes back.
  ASSERT_EQ(Tree()->GetTreeButtonPicture(FALSE, &picture, &size), S_OK);
  EXPECT_EQ(picture.str(), u"Misc\\closed.png");
  EXPECT_EQ(size, (PWSize{kPWTreeButtonWidth, kPWTreeButtonWidth}));
  ASSERT_EQ(Tree()->GetTreeSelectedBackground(&picture), S_OK);
  EXPECT_EQ(picture.str(), u"#FFCCE4F7");
  ASSERT_EQ(Tree()->GetTreePictureSize(&size), S_OK);
  EXPECT_EQ(size, (PWSize{kPWTreePictureWidth, kPWTreePictureWidth}));
}

// Draws the entries it is asked to as "<text>!" ("*" when selected), but leaves one to the tree.
class EntryPainter : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD, IPWElement* sender, PWEventArgs* args) override {
    // Returns with handled untouched, so the tree draws this entry itself.
    if (args->item == skip) return S_OK;
    CKWStringW text;
    // sender is the tree being painted, so the painter needs no pointer of its own to it.
    CKWComPtr<IPWElement>(sender).As<IPWTreeCtrl>()->GetTreeItemText(args->item, &text);
    // param is not 0 for the selected entry, which gives it the star.
    args->canvas->DrawText(args->rect, (text.str() + (args->param ? u"*" : u"!")).c_str(), 0xFF2786E4u);
    // Without this the tree would draw the entry as well.
    args->handled = TRUE;
    return S_OK;
  }
  // 0 names no entry, so by default the painter draws whatever it is asked to.
  DWORD skip = 0;
};

TEST_F(PWTreeCtrlFixture, EntriesAreDrawnByTheirOwnerIntoTheRecordedCanvas) {
  CKWComPtr<IPWElementEventSink> sink;
  KWCreateObject<EntryPainter>(&sink);
  // The cast down holds because the object was made as an EntryPainter just above.
  static_cast<EntryPainter*>(sink.get())->skip = all_;
  CKWComPtr<IKWData> attrs;
  Util::Data::CreateKWData(&attrs);
  attrs->SetString("expandedButton", u"open.png");
  frame_->SetAttributes(attrs);
  frame_.As<IPWElementEvents>()->AdviseEvent(kPWEventDrawEntry, sink);
  Tree()->SelectTreeItem(trips_);
  Tree()->SetTreeItemPictures(all_, u"all.png", nullptr);
  PWDriver driver(window_);
  std::vector<PWDrawCall> calls = driver.Paint();
  std::vector<std::u16string> texts;
  PWRect workRect{};
  std::vector<std::pair<std::u16string, PWRect>> pictures;
  for (const PWDrawCall& c : calls) {
    if (c.kind == kPWDrawText) texts.push_back(c.text);
    // The mark tells the painter's text from the tree's own, which would be plain Work.
    if (c.kind == kPWDrawText && c.text == u"Work!") workRect = c.rect;
    if (c.kind == kPWDrawPicture) pictures.emplace_back(c.text, c.rect);
  }
  // Top to bottom: All is skipped and stays plain, Trips is selected and has the star.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"All", u"Inbox!", u"Trips*", u"Work!"}));
  // The owner gets the whole row from 0 on, not the text's part from 46, so the indent is left to
  // the owner.
  EXPECT_EQ(workRect, (PWRect{0, 72, 300, 96}));
  // The tree's own drawing of All: its expand button (it has children), its picture, its text.
  EXPECT_EQ(pictures, (std::vector<std::pair<std::u16string, PWRect>>{
                          {u"open.png", {0, 0, kPWTreeButtonWidth, 24}},
                          {u"all.png", {kPWTreeButtonWidth, 0, kPWTreeButtonWidth + kPWTreePictureWidth, 24}}}));
  frame_.As<IPWElementEvents>()->UnadviseAllEvents(sink);
}

TEST_F(PWTreeCtrlFixture, AClickOnTheTreeCarriesTheEntryUnderIt) {
  CKWComPtr<IPWTreeCtrl> t = Tree();
  struct Catch : IPWElementEventSink, CKWObjectRoot {
    KW_BEGIN_INTERFACE_MAP()
      KW_INTERFACE_ENTRY(IPWElementEventSink)
    KW_END_INTERFACE_MAP()
    HRESULT OnElementEvent(DWORD, IPWElement*, PWEventArgs* args) override {
      // Keeps the last entry seen; the move further down overwrites what the click left.
      item = args->item;
      return S_OK;
    }
    DWORD item = 0;
  };
  CKWComPtr<IPWElementEventSink> sink;
  KWCreateObject<Catch>(&sink);
  frame_.As<IPWElementEvents>()->AdviseEvent(kPWEventClick, sink);
  frame_.As<IPWElementEvents>()->AdviseEvent(kPWEventMouseMove, sink);
  // Moved but not resized: the rows stay where they were in the window, while screen points now
  // differ from client points by 50 and 60.
  window_->SetPlacement({50, 60, 350, 260});
  PWDriver driver(window_);
  ASSERT_TRUE(driver.ClickAt({60, 50}));
  // y 50 falls into the row from 48 to 72.
  EXPECT_EQ(static_cast<Catch*>(sink.get())->item, trips_);
  // A move over the tree: the entry under it, and the cursor where it went (on the screen).
  ASSERT_TRUE(driver.MoveMouseTo({60, 80}));
  // y 80 falls into the row from 72 to 96.
  EXPECT_EQ(static_cast<Catch*>(sink.get())->item, work_);
  // The window's corner is added to the client point: 60 + 50 and 80 + 60.
  EXPECT_EQ(Util::PW::GetCursorPos(), (PWPoint{110, 140}));
  PWPoint client = Util::PW::GetCursorPos();
  // The way back, asked of the frame, which starts where the window's client area does.
  ASSERT_EQ(Util::PW::ScreenPoint2ClientPoint(frame_, &client), S_OK);
  EXPECT_EQ(client, (PWPoint{60, 80}));
  frame_.As<IPWElementEvents>()->UnadviseAllEvents(sink);
}

TEST_F(PWTreeCtrlFixture, ALeftClickSelectsTheEntryUnderItOrOnItsButtonFoldsIt) {
  CKWComPtr<IPWTreeCtrl> t = Tree();
  PWDriver driver(window_);
  // y 50 is Trips' row and x 60 lies past the indent and button, so the click selects.
  ASSERT_TRUE(driver.ClickAt({60, 50}));
  DWORD selected = 0;
  t->GetSelectedTreeItem(&selected);
  EXPECT_EQ(selected, trips_);
  // All's button: the entry folds, the selection stays.
  ASSERT_TRUE(driver.ClickAt({2, 10}));
  // Starts TRUE, so a call that writes nothing fails the check.
  BOOL expanded = TRUE;
  t->IsTreeItemExpanded(all_, &expanded);
  EXPECT_FALSE(expanded);
  t->GetSelectedTreeItem(&selected);
  // Trips has no row now but stays selected.
  EXPECT_EQ(selected, trips_);
  // All is the first row and does not move when it folds, so the same point hits its button again.
  ASSERT_TRUE(driver.ClickAt({2, 10}));
  t->IsTreeItemExpanded(all_, &expanded);
  EXPECT_TRUE(expanded);
  // A click its handler took selects nothing.
  struct Take : IPWElementEventSink, CKWObjectRoot {
    KW_BEGIN_INTERFACE_MAP()
      KW_INTERFACE_ENTRY(IPWElementEventSink)
    KW_END_INTERFACE_MAP()
    HRESULT OnElementEvent(DWORD, IPWElement*, PWEventArgs* args) override {
      // Set while the click is still on its way, before the tree would select.
      args->handled = TRUE;
      return S_OK;
    }
  };
  CKWComPtr<IPWElementEventSink> sink;
  KWCreateObject<Take>(&sink);
  frame_.As<IPWElementEvents>()->AdviseEvent(kPWEventClick, sink);
  ASSERT_TRUE(driver.ClickAt({60, 80}));
  // The click was on Work's row; without the handler Work would be selected now.
  t->GetSelectedTreeItem(&selected);
  EXPECT_EQ(selected, trips_);
  frame_.As<IPWElementEvents>()->UnadviseAllEvents(sink);
}

}  // namespace
