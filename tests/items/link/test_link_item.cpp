// The link row: title and site lines, the preview picture, the height it reports, and the
// same content again after its panel was dropped and rebuilt.
#include <gtest/gtest.h>

#include "tests/items/factories/element_reads.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// Each test makes its own row, drives it through the setters and reads the named child elements
// back with the rowtest helpers, so a check sees what the row displays and not what a setter was
// handed.
class LinkItemTest : public ItemFactoryFixture {
 protected:
  CKWComPtr<IKWLinkItem> Make() { return MakeItem<IKWLinkItem>(Item(1), 105); }
};

// The title is displayed in the element named Summary. SetSummary answers S_OK but changes nothing
// there: after "A page" and then "ignored", Summary still reads "A page". WebSource starts hidden
// and appears once a source is set.
TEST_F(LinkItemTest, ShowsTitleAndSiteButNoSummary) {
  auto item = Make();
  ASSERT_TRUE(item);
  EXPECT_FALSE(Shown(item, u"WebSource"));
  EXPECT_EQ(S_OK, item->SetTitle(u"A page"));
  EXPECT_EQ(S_OK, item->SetSource(u"site.example"));
  EXPECT_EQ(S_OK, item->SetSummary(u"ignored"));
  EXPECT_EQ(u"A page", TextOf(item, u"Summary"));
  EXPECT_EQ(u"site.example", TextOf(item, u"WebSource"));
  EXPECT_TRUE(Shown(item, u"WebSource"));
}

// A null array is refused with E_FAIL, while an empty array and a path that cannot be loaded both
// return S_OK and leave Image hidden. The return code therefore does not tell whether a picture is
// visible.
TEST_F(LinkItemTest, PicturesShowTheCoverOnlyWhenOneLoads) {
  auto item = Make();
  EXPECT_EQ(E_FAIL, item->SetPictures(nullptr));
  EXPECT_EQ(S_OK, item->SetPictures(Pictures({})));
  EXPECT_FALSE(Shown(item, u"Image"));
  EXPECT_EQ(S_OK, item->SetPictures(Pictures({u"/nowhere/x.png"})));
  EXPECT_FALSE(Shown(item, u"Image"));
  const CKWStringW cover = WritePicture("cover.png", 160, 120);
  EXPECT_EQ(S_OK, item->SetPictures(Pictures({cover})));
  EXPECT_TRUE(Shown(item, u"Image"));
  EXPECT_EQ(cover.str(), PictureOf(item, u"Image"));
}

TEST_F(LinkItemTest, ARebuiltPanelShowsTheSameTitleSourceAndPicture) {
  auto item = Make();
  const CKWStringW cover = WritePicture("cover.png", 160, 120);
  item->SetTitle(u"A page");
  item->SetSource(u"site.example");
  item->SetPictures(Pictures({cover}));
  // Dropping the panel takes its child elements with it, and a second drop fails because nothing
  // is left. The texts and picture found after Refresh must come from what the row itself kept.
  ASSERT_EQ(S_OK, item->ReleaseChildren());
  EXPECT_FALSE(Child(item, u"Summary"));
  EXPECT_EQ(E_FAIL, item->ReleaseChildren());
  ASSERT_EQ(S_OK, item->Refresh());
  EXPECT_EQ(u"A page", TextOf(item, u"Summary"));
  EXPECT_EQ(u"site.example", TextOf(item, u"WebSource"));
  EXPECT_TRUE(Shown(item, u"Image"));
  EXPECT_EQ(cover.str(), PictureOf(item, u"Image"));
  // Starts as TRUE so that the check also fails if IsInUpdate writes nothing. Refresh must leave
  // no update open behind it.
  BOOL inUpdate = TRUE;
  item->IsInUpdate(&inUpdate);
  EXPECT_FALSE(inUpdate);
}

TEST_F(LinkItemTest, IsFortyTallerThanItsPanel) {
  auto item = Make();
  EXPECT_EQ(65 + 40, Measured(item));
}

}  // namespace

namespace {

using rowtest::Child;

// Counts the direct children that answer to IPWPanel. A child that cannot be fetched or is of
// another kind is passed over.
int Panels(IPWFrame* item) {
  DWORD count = 0;
  item->GetChildCount(&count);
  int panels = 0;
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (SUCCEEDED(item->GetChild(i, &child)) && child && child.As<IPWPanel>()) ++panels;
  }
  return panels;
}

// Here Refresh runs without ReleaseChildren before it. The count of panels has to stay at 1, or
// each refresh would stack another panel on the row.
TEST_F(LinkItemTest, ARefreshWithItsPanelInPlaceKeepsOnePanel) {
  auto item = Make();
  item->SetTitle(u"A page");
  EXPECT_EQ(1, Panels(item));
  ASSERT_EQ(S_OK, item->Refresh());
  EXPECT_EQ(1, Panels(item));
  EXPECT_EQ(u"A page", rowtest::TextOf(item, u"Summary"));
}

}  // namespace
