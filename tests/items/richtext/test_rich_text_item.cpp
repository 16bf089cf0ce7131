// The rich-text row: its title, summary and publisher lines, line modes and colours, the
// picture with its default, the height it reports and the rebuild of its panel.
#include <gtest/gtest.h>

#include "tests/items/factories/element_reads.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// The path reported by both GetImagePath and the ImageView element after a picture failed to load.
constexpr char16_t kDefaultPicture[] = u"platformres:Misc\\Trovary\\mountaintop50.png";

// The setters here are mostly called without checking their results; the tests judge them by the
// state of the elements afterwards.
class RichTextItemTest : public ItemFactoryFixture {
 protected:
  CKWComPtr<IKWRichTextItem> Make() { return MakeItem<IKWRichTextItem>(Item(1), 100); }
};

TEST_F(RichTextItemTest, AnEmptyTextHidesItsLineAndKeepsTheOldText) {
  auto item = Make();
  ASSERT_TRUE(item);
  item->SetTitle(u"Hello");
  EXPECT_TRUE(Shown(item, u"Title"));
  EXPECT_EQ(u"Hello", TextOf(item, u"Title"));
  // An empty title hides the line but leaves "Hello" in the element. ClearContent further down
  // goes further and empties the text as well, so the two are not interchangeable.
  item->SetTitle(u"");
  EXPECT_FALSE(Shown(item, u"Title"));
  EXPECT_EQ(u"Hello", TextOf(item, u"Title"));
  item->SetPublisher(u"Pub");
  EXPECT_TRUE(Shown(item, u"Publisher"));
  item->SetSummary(u"sum");
  item->SetSummaryColor(0xFF6E6E6D);
  EXPECT_EQ(0xFF6E6E6Du, Colour(item, u"Summary"));

  // Clearing empties and hides every line and the picture and resets the summary's colour.
  item->ClearContent();
  for (const char16_t* line : {u"Title", u"Summary", u"Publisher", u"ImageView"}) EXPECT_FALSE(Shown(item, line));
  EXPECT_EQ(u"", TextOf(item, u"Summary"));
  // The colour set above must not survive the clearing, or the next content put into the row would
  // inherit it.
  EXPECT_EQ(0xFF000000u, Colour(item, u"Summary"));
  EXPECT_EQ(u"2 multi", Lines(item, u"Title"));
}

// Both 0 and 1 lead to "1 single", and 3 leads to "3 multi". Zero thus means one line, not an
// unlimited number or a hidden line.
TEST_F(RichTextItemTest, LineCountsOfZeroAndOneAreOneSingleLine) {
  auto item = Make();
  const std::pair<DWORD, const char16_t*> cases[] = {{0, u"1 single"}, {1, u"1 single"}, {3, u"3 multi"}};
  for (const auto& [lines, mode] : cases) {
    SCOPED_TRACE(lines);
    item->SetTitleLines(lines);
    item->SetSummaryLines(lines);
    EXPECT_EQ(mode, Lines(item, u"Title"));
    EXPECT_EQ(mode, Lines(item, u"Summary"));
  }
}

// SetImage returns S_OK for a missing file because the row falls back to the default picture. The
// stored path changes too: GetImagePath gives the default's path, not the one requested.
TEST_F(RichTextItemTest, APictureThatDoesNotLoadShowsTheDefaultPicture) {
  auto item = Make();
  ASSERT_EQ(S_OK, item->SetImage(u"/nowhere/missing.png"));
  CKWStringW path;
  ASSERT_EQ(S_OK, item->GetImagePath(&path));
  EXPECT_EQ(kDefaultPicture, path.str());
  EXPECT_EQ(kDefaultPicture, PictureOf(item, u"ImageView"));
  EXPECT_TRUE(Shown(item, u"ImageView"));
  // With the picture shown, the text panel keeps a left margin of 10 and no other margin.
  EXPECT_EQ((PWRect{10, 0, 0, 0}), MarginsOf(item, u"SummaryPanel"));
  EXPECT_EQ(E_FAIL, item->GetImagePath(nullptr));

  const CKWStringW real = WritePicture("cover.png", 120, 90);
  // A later picture that does load replaces the default in both places, so the fallback is not
  // permanent.
  item->SetImage(real.c_str());
  item->GetImagePath(&path);
  EXPECT_EQ(real.str(), path.str());
  EXPECT_EQ(real.str(), PictureOf(item, u"ImageView"));
}

// The SummaryPanel is 62 high, and 62 + 38 = 100.
TEST_F(RichTextItemTest, ReportsThePanelHeightPlusThirtyEight) {
  auto item = Make();
  EXPECT_EQ(62, SizeOf(item, u"SummaryPanel").cy);
  EXPECT_EQ(100, Measured(item));
}

// The count is worked out from the present text: "one\ntwo" gives 2, and the shorter title brings
// it back down to 1.
TEST_F(RichTextItemTest, TitleLineCountFollowsTheTitlesHeight) {
  auto item = Make();
  item->SetTitle(u"one\ntwo");
  int32_t lines = 0;
  item->GetTitleLineCount(&lines);
  EXPECT_EQ(2, lines);
  item->SetTitle(u"one");
  item->GetTitleLineCount(&lines);
  EXPECT_EQ(1, lines);
}

TEST_F(RichTextItemTest, RefreshInsideAnOpenUpdateChangesNothing) {
  auto item = Make();
  item->SetTitle(u"kept");
  // Holding this pointer keeps the old element alive, so a new element cannot be given the same
  // address and the comparisons below remain meaningful.
  CKWComPtr<IPWFrame> before = Child(item, u"Title");
  item->BeginUpdate();
  EXPECT_EQ(S_OK, item->Refresh());
  // The same element as before proves that no rebuild happened; equal text alone could also come
  // from a panel that was filled again.
  EXPECT_EQ(before.get(), Child(item, u"Title").get());
  EXPECT_EQ(u"kept", TextOf(item, u"Title"));
  item->EndUpdate();

  // Outside an update the panel is built anew, empty, for the factory to fill again, in place
  // of the old one rather than over it.
  DWORD beforeRefresh = 0, afterRefresh = 0;
  item->GetChildCount(&beforeRefresh);
  EXPECT_EQ(S_OK, item->Refresh());
  item->GetChildCount(&afterRefresh);
  EXPECT_EQ(beforeRefresh, afterRefresh);
  EXPECT_NE(before.get(), Child(item, u"Title").get());
  EXPECT_EQ(u"", TextOf(item, u"Title"));
  DWORD children = 0;
  item->GetChildCount(&children);
  EXPECT_EQ(S_OK, item->ReleaseChildren());
  DWORD after = 0;
  item->GetChildCount(&after);
  // Exactly one direct child goes, the content panel. A second release then fails because it finds
  // no panel.
  EXPECT_EQ(children - 1, after);
  EXPECT_EQ(E_FAIL, item->ReleaseChildren());
}

TEST_F(RichTextItemTest, DescribesItselfByNameTimeAndTitle) {
  // The row replaces the marker between the dollar signs. The format has to contain it in
  // precisely this spelling for the replacement to take place.
  client().SetText(u"Trovary_ItemSel", u"Selected: $CoolectinText$");
  auto item = Make();
  item->SetUserName(u"Ann");
  item->SetTitle(u"Trip");
  CKWStringW time, text;
  // The time is read from the row instead of being written out, so the expected text does not
  // depend on how times are formatted.
  item->GetTimeText(&time);
  // S_FALSE is a success code, and the text is filled in all the same. Callers should not take it
  // as a sign of an empty result.
  EXPECT_EQ(S_FALSE, item->GetDescriptionText(&text));
  // Two spaces follow the name, while nothing is added between the time and the title.
  EXPECT_EQ(u"Selected: Ann  " + time.str() + u"Trip", text.str());
}

}  // namespace
