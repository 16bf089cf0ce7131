// The text and unknown list items over their inner row, and the avatar head's grid.
#include <gtest/gtest.h>

#include "client/pw/PWCanvas.h"
#include "items/rows/IKWRowItems.h"
#include "tests/items/RowTestSupport.h"
#include "testing/client/PWDriver.h"

namespace {

using RowItemsTest = RowFixture;

// The item's height follows its summary: each line adds kPWLineHeight to a fixed 36. The item
// keeps no row data of its own, so the id it reports is the 8 given to the inner row.
TEST_F(RowItemsTest, ATextItemIsItsSummaryPlusThirtySixHighAndForwardsTheRow) {
  CKWComPtr<IKWCollectionTextItem> item = MakeInList<IKWCollectionTextItem>(60, ItemData(8, 1));
  ASSERT_TRUE(item);
  DWORD id = 0;
  item->GetItemId(&id);
  EXPECT_EQ(id, 8u) << "row operations reach the inner row";
  ASSERT_EQ(item->SetSummaryText(u"one\ntwo"), S_OK);
  CKWComPtr<IKWMeasurableItem> measure = item.As<IKWMeasurableItem>();
  PWSize size{};
  // The width reported is the list's 300 and not that of the text, even though -1 is passed for
  // both sizes.
  ASSERT_EQ(measure->CalcSize(-1, -1, &size), S_OK);
  EXPECT_EQ(size.cy, 2 * kPWLineHeight + 36);
  EXPECT_EQ(size.cx, 300) << "the list's width";
  // One line less must take exactly one line height off, which shows the size is worked out again
  // after the text changes.
  item->SetSummaryText(u"one");
  measure->CalcSize(-1, -1, &size);
  EXPECT_EQ(size.cy, kPWLineHeight + 36);

  CKWComPtr<IPWElement> summary;
  ASSERT_EQ(item->FindChild(u"summary", &summary), S_OK);
  PWRect rc{};
  summary.As<IPWFrame>()->GetRect(&rc);
  EXPECT_EQ(rc.left, 45);
  EXPECT_EQ(rc.top, 28);
  // The summary runs from 45 at the left to 8 short of the list's width, so 300 - 8 = 292.
  EXPECT_EQ(rc.right, 300 - 8);

  // Selection goes through to the row, which tells the list of the item itself.
  CKWComPtr<IKWSelectableItem> selectable = item.As<IKWSelectableItem>();
  // It starts as TRUE, so the check needs the answer to be written by the inner row.
  BOOL selected = TRUE;
  EXPECT_EQ(selectable->IsSelected(&selected), S_OK);
  EXPECT_FALSE(selected);
}

// Refresh opens an update bracket only when none is open. Inside a caller's bracket it must leave
// the item alone, and on its own it must close what it opened and cause a single layout.
TEST_F(RowItemsTest, ATextItemRefreshesInsideOneBracketOfItsOwnOnly) {
  CKWComPtr<IKWCollectionTextItem> item = MakeInList<IKWCollectionTextItem>(60, ItemData(8, 1));
  item->SetUserName(u"Alice");
  item->SetSummaryText(u"sum");
  item->BeginUpdate();
  // The children are released first, so a Refresh that wrongly worked inside the open bracket
  // would be noticed by the summary coming back.
  ASSERT_EQ(item->ReleaseChildren(), S_OK);
  item->Refresh();
  CKWComPtr<IPWElement> summary;
  EXPECT_NE(item->FindChild(u"summary", &summary), S_OK) << "an open bracket: nothing changes";
  item->EndUpdate();

  item->SetSummaryText(u"sum");
  // The count is taken right before Refresh, so layouts caused by the setup above do not enter the
  // comparison.
  DWORD before = Util::PW::GetLayoutCount(list_);
  ASSERT_EQ(item->Refresh(), S_OK);
  BOOL open = TRUE;
  item->IsInUpdate(&open);
  EXPECT_FALSE(open) << "the bracket it opened is closed";
  EXPECT_EQ(Util::PW::GetLayoutCount(list_), before + 1) << "laid out once, when the bracket closed";
  CKWStringW name, text;
  item->GetUserName(&name);
  item->GetSummaryText(&text);
  // The name was not set again after the children were released, so it has to survive both that
  // and the refresh.
  EXPECT_EQ(name.str(), u"Alice");
  EXPECT_EQ(text.str(), u"sum");
}

// The placeholder in the registered text is replaced by name, time and summary with spaces between
// them. The time 0xFFFFFFFF gives no text, which leaves the two spaces in "A  S".
TEST_F(RowItemsTest, ATextItemDescribesItselfInTheSelectionText) {
  client().SetText(u"Trovary_ItemSel", u"selected: $CoolectinText$");
  CKWComPtr<IKWCollectionTextItem> item = MakeInList<IKWCollectionTextItem>(60, ItemData(8, 1));
  item->SetUserName(u"A");
  item->SetCollectionTime(0xFFFFFFFFu);
  item->SetSummaryText(u"S");
  CKWStringW text;
  // The call answers S_FALSE although it fills the text, so a caller must not take anything but
  // S_OK to mean that there is no text.
  EXPECT_EQ(item->GetDescriptionText(&text), S_FALSE);
  EXPECT_EQ(text.str(), u"selected: A  S");
}

TEST_F(RowItemsTest, AnUnknownItemShowsItsPanelAndIsThePanelPlusFortyHigh) {
  // This item is never placed in a list, so it has no panel. Its setters must accept the call and
  // return S_OK instead of failing.
  CKWComPtr<IKWCollectionUnknownItem> early;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionUnknownItem), &early), S_OK);
  EXPECT_EQ(early->SetSummary(u"x"), S_OK) << "no panel yet: nothing to change";
  EXPECT_EQ(early->SetImage(u"x.png"), S_OK);
  early->Destroy();

  CKWComPtr<IKWCollectionUnknownItem> item = MakeInList<IKWCollectionUnknownItem>(60, ItemData(9, 42));
  ASSERT_TRUE(item);
  // The name becomes the first part of the driver's paths below, such as "unknown/Image".
  item->SetName(u"unknown");
  ASSERT_EQ(item->SetSummary(u"cannot show this"), S_OK);
  ASSERT_EQ(item->SetImage(u"unknown.png"), S_OK);
  PWDriver driver(list_);
  CKWComPtr<IPWStatic> summary = driver.FindAs<IPWStatic>(u"unknown/Summary");
  CKWComPtr<IPWImage> image = driver.FindAs<IPWImage>(u"unknown/Image");
  ASSERT_TRUE(summary && image);
  CKWStringW text, picture;
  summary->GetStaticText(&text);
  image->GetImage(&picture);
  EXPECT_EQ(text.str(), u"cannot show this");
  EXPECT_EQ(picture.str(), u"unknown.png");
  CKWComPtr<IPWFrame> panel = driver.FindFrame(u"unknown/Image");
  CKWComPtr<IPWFrame> holder;
  // The position is checked on the parent of the image, the panel that holds both image and
  // summary, because the item's height is derived from that panel.
  panel->GetParent(&holder);
  PWRect rc{};
  holder->GetRect(&rc);
  EXPECT_EQ(rc.left, 45);
  EXPECT_EQ(rc.top, 30);
  PWSize size{};
  ASSERT_EQ(item.As<IKWMeasurableItem>()->CalcSize(-1, -1, &size), S_OK);
  // With the panel 20 high the item comes to 20 + 40 = 60.
  EXPECT_EQ(size.cy, rc.Height() + 40);
  EXPECT_EQ(rc.Height(), 20);
}

TEST_F(RowItemsTest, AnItemWithoutItsInnerRowAnswersEFail) {
  // The old registration must be gone before the new one is made. Assigning directly would
  // construct the new one while the old one is still in force.
  classes_.reset();
  // The last argument names the class to leave out, here the inner row. The text item itself can
  // still be created, but every forwarded call then has nothing to reach and answers E_FAIL.
  classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses(),
                                                  std::vector<CLSID>{KW_IID(IKWCollectionItem)});
  CKWComPtr<IKWCollectionTextItem> item;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionTextItem), &item), S_OK);
  DWORD id = 0;
  EXPECT_EQ(item->GetItemId(&id), E_FAIL);
  EXPECT_EQ(item->SetStatus(1, nullptr), E_FAIL);
  EXPECT_EQ(item.As<IKWSelectableItem>()->SetSelected(TRUE), E_FAIL);
  EXPECT_EQ(item->FinalDestroy(), E_FAIL);
}

// These tests paint a head on its own and compare the recorded draw calls, so both the order of
// the pictures and their rectangles are checked.
class GridHeadTest : public RowFixture {
 protected:
  // Makes a head of 64 by 64 outside any list and lays it out, since the cell rectangles follow
  // from its size. It is also kept in heads_ so that TearDown can destroy it.
  CKWComPtr<IKWCollectionGridHead> Head() {
    CKWComPtr<IKWCollectionGridHead> head;
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionGridHead), &head), S_OK);
    head->OnCreate(nullptr, nullptr);
    head->SetName(u"head");
    head->SetSize(64, 64);
    head->Layout();
    heads_.push_back(head);
    return head;
  }
  // Builds a list of n entries named from 1, so Files(3) holds p1.png, p2.png and p3.png. Files(0)
  // is a valid empty list, which is a different case from a null one.
  static CKWComPtr<IKWArray> Files(int n) {
    CKWComPtr<IKWArray> list;
    Util::Data::CreateKWArray(&list);
    for (int i = 1; i <= n; ++i) {
      CKWComPtr<IKWData> entry;
      Util::Data::CreateKWData(&entry);
      entry->SetString("strFile", (u"p" + CKWStringW::FromUtf8(std::to_string(i)).str() + u".png").c_str());
      list->Add(KWValue::FromData(entry));
    }
    return list;
  }
  // The heads have no parent that would destroy them, so this happens here, before the base
  // fixture goes down.
  void TearDown() override {
    for (auto& h : heads_) h->Destroy();
    heads_.clear();
    RowFixture::TearDown();
  }
  std::vector<CKWComPtr<IKWCollectionGridHead>> heads_;
};

struct Drawn {
  std::u16string picture;
  PWRect rect;
};
// Paints the frame and keeps just the picture calls in the order they were drawn; a later entry
// lies on top of an earlier one.
std::vector<Drawn> Pictures(IPWFrame* frame) {
  std::vector<Drawn> out;
  for (const PWDrawCall& c : PWDriver(frame).Paint())
    if (c.kind == kPWDrawPicture) out.push_back({c.text, c.rect});
  return out;
}
constexpr const char16_t* kCover = u"sysres:Misc\\HeadCover.gft";

TEST_F(GridHeadTest, ThreePicturesSitTopMiddleBottomLeftAndBottomRightUnderTheCover) {
  CKWComPtr<IKWCollectionGridHead> head = Head();
  ASSERT_EQ(head->SetHeadImages(Files(3)), S_OK);
  std::vector<Drawn> drawn = Pictures(head);
  // Cells are 30 wide with a gap of 4, and 30 + 4 + 30 fills the 64. The single top cell is
  // centred: (64 - 30) / 2 = 17, so it runs from 17 to 47.
  const PWRect cells[] = {{17, 0, 47, 30}, {0, 34, 30, 64}, {34, 34, 64, 64}};
  // Each picture is followed by a cover over its cell, and one cover over the whole head comes
  // last: 3 * 2 + 1 = 7.
  ASSERT_EQ(drawn.size(), 7u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[2 * i].picture, u"p" + CKWStringW::FromUtf8(std::to_string(i + 1)).str() + u".png");
    EXPECT_EQ(drawn[2 * i].rect, cells[i]);
    EXPECT_EQ(drawn[2 * i + 1].picture, kCover);
    EXPECT_EQ(drawn[2 * i + 1].rect, cells[i]);
  }
  EXPECT_EQ(drawn[6].picture, kCover);
  EXPECT_EQ(drawn[6].rect, (PWRect{0, 0, 64, 64}));
}

// One head goes through three lists in turn: too many entries, null, and empty. The null list is
// refused and must leave the shown pictures alone, while the empty one replaces them.
TEST_F(GridHeadTest, FiveEntriesShowTheFirstFourInTheCornersAndNoneShowsOnlyTheCover) {
  CKWComPtr<IKWCollectionGridHead> head = Head();
  ASSERT_EQ(head->SetHeadImages(Files(5)), S_OK);
  std::vector<Drawn> drawn = Pictures(head);
  // Only four of the five entries are used, so there are 4 * 2 + 1 = 9 draws.
  ASSERT_EQ(drawn.size(), 9u);
  const PWRect corners[] = {{0, 0, 30, 30}, {34, 0, 64, 30}, {0, 34, 30, 64}, {34, 34, 64, 64}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn[2 * i].rect, corners[i]);
  // Pictures are at the even places, so place 6 is the fourth one, p4.png.
  EXPECT_EQ(drawn[6].picture, u"p4.png");

  EXPECT_EQ(head->SetHeadImages(nullptr), E_FAIL);
  EXPECT_EQ(Pictures(head).size(), 9u) << "the pictures shown remain";

  ASSERT_EQ(head->SetHeadImages(Files(0)), S_OK);
  drawn = Pictures(head);
  // Even without pictures there are two draws, both of them the cover at the full size of the
  // head.
  ASSERT_EQ(drawn.size(), 2u);
  for (const Drawn& d : drawn) {
    EXPECT_EQ(d.picture, kCover);
    EXPECT_EQ(d.rect, (PWRect{0, 0, 64, 64}));
  }
}

}  // namespace
