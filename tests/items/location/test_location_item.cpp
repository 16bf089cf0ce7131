// The location row: which of its lines show by whether the note and the place name are empty,
// their line modes and the address's colour, the icon, and the height it reports.
#include <gtest/gtest.h>

#include "tests/items/factories/element_reads.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// Tests set all four texts with one SetLocation call and then read each line by element name. Note
// and Source share the first line, so exactly one of them is expected to be visible.
class LocationItemTest : public ItemFactoryFixture {
 protected:
  CKWComPtr<IKWLocationItem> Make() { return MakeItem<IKWLocationItem>(Item(1), 110); }
};

TEST_F(LocationItemTest, LinesFollowTheNoteAndThePlaceName) {
  // The two inputs act independently. The note decides the first line and the address colour:
  // 0xFF6E6E6D with a note, 0xFF000000 without. The place name decides whether PathAbs shows and
  // how many lines the address gets: one beside a place name, two without it.
  struct Case {
    const char* name;
    const char16_t* note;
    const char16_t* place;
    bool noteShown;
    bool placeShown;
    const char16_t* addressLines;
    DWORD addressColour;
  } cases[] = {
      {"no note, a place", u"", u"Station", false, true, u"1 single", 0xFF000000},
      {"no note, no place", u"", u"", false, false, u"2 multi", 0xFF000000},
      {"a note and a place", u"Meet here", u"Station", true, true, u"1 single", 0xFF6E6E6D},
      {"a note, no place", u"Meet here", u"", true, false, u"2 multi", 0xFF6E6E6D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new row for each case keeps texts and visibility of the previous case from leaking into
    // this one.
    auto item = Make();
    ASSERT_EQ(S_OK, item->SetLocation(c.note, c.place, u"1 Main St", u"From chat"));
    EXPECT_EQ(c.noteShown, Shown(item, u"Note"));
    EXPECT_EQ(!c.noteShown, Shown(item, u"Source"));
    // The visible one of the two elements must carry the matching text: for "Meet here" that is
    // Note, for an empty note it is Source with "From chat".
    EXPECT_EQ(c.noteShown ? c.note : u"From chat", TextOf(item, c.noteShown ? u"Note" : u"Source"));
    EXPECT_EQ(u"1 single", Lines(item, c.noteShown ? u"Note" : u"Source"));
    EXPECT_EQ(c.placeShown, Shown(item, u"PathAbs"));
    // The line mode of PathAbs is checked just for cases that show it.
    if (c.placeShown) {
      EXPECT_EQ(u"1 single", Lines(item, u"PathAbs"));
    }
    EXPECT_TRUE(Shown(item, u"PathDetail"));
    EXPECT_EQ(u"1 Main St", TextOf(item, u"PathDetail"));
    EXPECT_EQ(c.addressLines, Lines(item, u"PathDetail"));
    EXPECT_EQ(c.addressColour, Colour(item, u"PathDetail"));
  }
}

// Works on one row through place, no place, place again, so it covers the switch in both
// directions, which the table of fresh rows does not.
TEST_F(LocationItemTest, LosingThePlaceNameHidesItsLineAndGivesTheAddressTwoLines) {
  auto item = Make();
  item->SetLocation(u"", u"Station", u"1 Main St", u"src");
  EXPECT_EQ(u"1 single", Lines(item, u"PathDetail"));
  item->SetLocation(u"", u"", u"1 Main St", u"src");
  EXPECT_FALSE(Shown(item, u"PathAbs"));
  // Hiding the line does not clear it: the old "Station" is still in the element. Visibility, not
  // text, tells whether a place name is in force.
  EXPECT_EQ(u"Station", TextOf(item, u"PathAbs"));
  EXPECT_EQ(u"2 multi", Lines(item, u"PathDetail"));
  item->SetLocation(u"", u"Harbour", u"1 Main St", u"src");
  EXPECT_TRUE(Shown(item, u"PathAbs"));
  EXPECT_EQ(u"1 single", Lines(item, u"PathDetail"));
}

// With note and source both empty the first line falls to Source, even though it has nothing to
// display. The earlier note stays as text in the hidden Note element.
TEST_F(LocationItemTest, AnEmptySourceStillTakesTheFirstLine) {
  auto item = Make();
  item->SetLocation(u"note", u"", u"addr", u"");
  item->SetLocation(u"", u"", u"addr", u"");
  EXPECT_TRUE(Shown(item, u"Source"));
  EXPECT_FALSE(Shown(item, u"Note"));
  EXPECT_EQ(u"note", TextOf(item, u"Note"));
}

TEST_F(LocationItemTest, IconShowsWhenItDecodesAndOtherwiseStaysAsItWas) {
  auto item = Make();
  const CKWStringW icon = WritePicture("location.png", 40, 40);
  EXPECT_EQ(S_OK, item->SetIcon(icon.c_str()));
  EXPECT_EQ(icon.str(), PictureOf(item, u"LocationImage"));
  EXPECT_TRUE(Shown(item, u"LocationImage"));
  // A path that fails to load still returns S_OK and keeps the previous icon, unlike a row that
  // swaps in a default picture.
  EXPECT_EQ(S_OK, item->SetIcon(u"/nowhere/x.png"));
  EXPECT_EQ(icon.str(), PictureOf(item, u"LocationImage"));
}

TEST_F(LocationItemTest, IsFortyTallerThanItsPanel) {
  auto item = Make();
  // The panel's 70 plus 40 gives 110.
  EXPECT_EQ(70 + 40, Measured(item));
  // The row keeps its panel when the list drops the row's own children.
  item->ReleaseChildren();
  EXPECT_TRUE(Child(item, u"PathDetail"));
}

}  // namespace

namespace {

using rowtest::Child;

// The panel's bracket opens and closes with the row's, for the location and the picture rows.
TEST_F(LocationItemTest, UpdateBracketsReachTheContentPanel) {
  // Both kinds of row are held through their common interface, so one loop can check them. Each
  // has an element named Source, which is the starting point for finding the panel.
  CKWComPtr<IKWCollectionItem> rows[] = {CKWComPtr<IKWCollectionItem>(Make().get()),
                                         CKWComPtr<IKWCollectionItem>(MakeItem<IKWPictureItem>(Item(1), 110).get())};
  for (const auto& item : rows) {
    CKWComPtr<IPWFrame> panel;
    ASSERT_TRUE(Child(item, u"Source"));
    Child(item, u"Source")->GetParent(&panel);
    // Up to the child of the row itself: the content panel.
    for (;;) {
      CKWComPtr<IPWFrame> up;
      if (!panel || FAILED(panel->GetParent(&up)) || !up) break;
      // Both sides are converted to IPWElement before comparing, since pointers to different
      // interfaces of one object need not be equal. On a match, panel is still the child just
      // below the row.
      if (up.As<IPWElement>().get() == item.As<IPWElement>().get()) break;
      panel = up;
    }
    ASSERT_TRUE(panel);
    // Starts as FALSE, so the TRUE expected inside the bracket must have been written by the
    // panel. After EndUpdate the same variable has to go back to FALSE.
    BOOL open = FALSE;
    item->BeginUpdate();
    EXPECT_EQ(S_OK, item->PrepareUpdate());
    panel->IsInUpdate(&open);
    EXPECT_TRUE(open);
    item->EndUpdate();
    panel->IsInUpdate(&open);
    EXPECT_FALSE(open);
  }
}

}  // namespace
