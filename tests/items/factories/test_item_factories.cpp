// The item factories: the row each business kind and content type becomes (its interface,
// height and anchor text), the fill each category gets on creation and on refill, the social-
// space variants, and the log lines of types the factory does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/pixora/KWPicture.h"

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/IKWTypedItems.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

using ItemFactoryTest = ItemFactoryFixture;

// Drives the factory through the fixture's Create and Update and checks which row comes out and
// how it is filled. Tests about the kind of row ask it for an interface by IID, with the helper
// here, and some also read its height and anchor. Tests about the fill register recording rows and
// look for calls in their lists, while the last two read the elements of real rows. Where a refill
// is checked after a creation, the list or log is cleared in between if old entries could be
// mistaken for new ones.
bool Answers(IUnknown* row, const IID& iid) {
  CKWComPtr<IUnknown> p;
  return row && SUCCEEDED(row->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p;
}
int32_t Height(IKWCollectionItem* row) {
  PWSize size{};
  row->GetSize(&size);
  return size.cy;
}
std::u16string Anchor(IKWCollectionItem* row) {
  CKWStringW anchor;
  row->GetAnchor(&anchor);
  return anchor.str();
}
bool Has(const std::vector<std::string>& calls, const std::string& prefix) {
  // rfind from position 0 can match only at the start, which makes this a prefix test:
  // "Publisher(" finds "Publisher(Plaza)" whatever the argument.
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

TEST_F(ItemFactoryTest, EveryContentTypeBecomesItsRowWithItsHeightAndAnchor) {
  // Types 4, 6 and 7 are served by recording rows here; the other types in the table get the
  // suite's own classes.
  RecordPendingRows();
  // The anchor is compared as text, so the space after the comma counts: types 2, 3 and 4 have it,
  // the others do not. Types 0 and 9 expect the unknown row.
  struct Case {
    DWORD type;
    IID iid;
    int32_t height;
    const char16_t* anchor;
  } cases[] = {
      {1, KW_IID(IKWCollectionTextItem), 80, u"TOPLEFT,RIGHT"},
      {2, KW_IID(IKWLinkItem), 105, u"TOPLEFT, RIGHT"},
      {3, KW_IID(IKWPictureItem), 110, u"TOPLEFT, RIGHT"},
      {4, KW_IID(IKWFileItem), 110, u"TOPLEFT, RIGHT"},
      {5, KW_IID(IKWRichTextItem), 100, u"TOPLEFT,RIGHT"},
      {6, KW_IID(IKWAudioItem), 70, u"TOPLEFT,RIGHT"},
      {7, KW_IID(IKWHQAudioItem), 110, u"TOPLEFT,RIGHT"},
      {8, KW_IID(IKWLocationItem), 110, u"TOPLEFT,RIGHT"},
      {0, KW_IID(IKWCollectionUnknownItem), 110, u"TOPLEFT,RIGHT"},
      {9, KW_IID(IKWCollectionUnknownItem), 110, u"TOPLEFT,RIGHT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CKWComPtr<IKWCollectionItem> row = Create(c.type, Item(1));
    ASSERT_TRUE(row);
    EXPECT_TRUE(Answers(row, c.iid));
    EXPECT_EQ(c.height, Height(row));
    EXPECT_EQ(c.anchor, Anchor(row));
    CKWStringW style;
    EXPECT_EQ(S_OK, row->GetAttribute("skinstyle", &style));
    EXPECT_EQ(u"CollectionItem", style.str());
  }
}

TEST_F(ItemFactoryTest, OnlyBusinessKindsOneAndTwoGetTheRowOfTheirType) {
  // kNoBiz leaves the field out, 0 and 3 store it. Type 1 would be a text row of height 80, so 110
  // shows that the business kind overruled the type.
  for (DWORD biz : {kNoBiz, 0u, 3u}) {
    SCOPED_TRACE(biz);
    CKWComPtr<IKWCollectionItem> row = Create(1, Item(biz));
    ASSERT_TRUE(row);
    EXPECT_TRUE(Answers(row, KW_IID(IKWCollectionUnknownItem)));
    EXPECT_EQ(110, Height(row));
  }
  EXPECT_TRUE(Answers(Create(1, Item(1)), KW_IID(IKWCollectionTextItem)));
  EXPECT_TRUE(Answers(Create(1, Item(2)), KW_IID(IKWCollectionTextItem)));
}

TEST_F(ItemFactoryTest, PlazaNoteWithoutSummaryIsShownAsAPictureRow) {
  // Type 5 under business kind 2 hinges on the summary: without one the row is a picture row of
  // 110, with one a rich text row of 100.
  CKWComPtr<IKWCollectionItem> bare = Create(5, Item(2));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(Answers(bare, KW_IID(IKWPictureItem)));
  EXPECT_FALSE(Answers(bare, KW_IID(IKWRichTextItem)));
  EXPECT_EQ(110, Height(bare));

  CKWComPtr<IKWData> summed = Item(2);
  summed->SetString("strSummary", u"a note");
  CKWComPtr<IKWCollectionItem> row = Create(5, summed);
  ASSERT_TRUE(row);
  EXPECT_TRUE(Answers(row, KW_IID(IKWRichTextItem)));
  EXPECT_EQ(100, Height(row));
}

TEST_F(ItemFactoryTest, TypesTheFactoryDoesNotKnowAreLoggedAndShownUnknown) {
  // Type 6 is an audio row under business kind 1 but unknown under kind 2, so the kind is part of
  // the decision.
  CKWComPtr<IKWCollectionItem> plazaVoice = Create(6, Item(2));
  EXPECT_TRUE(Answers(plazaVoice, KW_IID(IKWCollectionUnknownItem)));
  EXPECT_TRUE(client().HasLogLine("CKWBaseItemFactory::CreateCollectionPlazaItem!不认识的类型[type=6]"));

  CKWComPtr<IKWCollectionItem> nine = Create(9, Item(1));
  EXPECT_TRUE(Answers(nine, KW_IID(IKWCollectionUnknownItem)));
  EXPECT_TRUE(client().HasLogLine("CKWBaseItemFactory::CreateCollectionItem!暂不支持的类型??[type=9]"));

  // Refills log under the Update names; clearing first makes sure the lines found below come from
  // them.
  client().ClearLog();
  Update(9, Item(1), nine);
  EXPECT_TRUE(client().HasLogLine("CKWBaseItemFactory::UpdateCollectionItem!暂不支持的类型??[type=9]"));
  Update(6, Item(2), plazaVoice);
  EXPECT_TRUE(client().HasLogLine("CKWBaseItemFactory::UpdateCollectionPlazaItem!不认识的类型[type=6]"));
}

TEST_F(ItemFactoryTest, MissingDataOrOutPointerMakesNoRowAndStillAnswersSuccess) {
  DWORD type = 1;
  CKWComPtr<IKWCollectionItem> row;
  // Without data there is no business kind: at most the unknown row.
  EXPECT_EQ(S_OK, factory_->CreateItem(&type, nullptr, nullptr, &row));
  EXPECT_TRUE(!row || Answers(row, KW_IID(IKWCollectionUnknownItem)));
  // This row bypassed Create, so the fixture does not hold it and the test destroys it itself.
  if (row) row->Destroy();
  EXPECT_EQ(S_OK, factory_->CreateItem(&type, Item(1), nullptr, nullptr));
  EXPECT_EQ(S_OK, factory_->UpdateItem(&type, Item(1), nullptr));
}

TEST_F(ItemFactoryTest, RichTextCategoryChoosesTheFillOnCreationAndOnRefill) {
  RecordAllRows();
  // Tells the loop to leave dwCategory out; it is one below 0xFFFFFFFF, which the table uses as a
  // stored category.
  const DWORD kMissing = 0xFFFFFFFEu;
  struct Case {
    DWORD category;
    const char* created;   // a call only that fill makes
    const char* refilled;  // null: the row is left as it was
  } cases[] = {
      {kMissing, "SummaryLines(", "SummaryLines("},
      {1, "SummaryLines(", "SummaryLines("},
      {2, "SummaryLines(", "SummaryLines("},
      {3, "Publisher(", "Publisher("},
      {4, "Publisher(", "Publisher("},
      {0xFFFFFFFFu, "Begin", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    CKWComPtr<IKWData> data = Item(1);
    if (c.category != kMissing) data->SetDWord("dwCategory", c.category);
    data->SetString("strTitle", u"T");
    CKWComPtr<IKWCollectionItem> row = Create(5, data);
    ASSERT_TRUE(row);
    std::vector<std::string>& calls = Recorder(row)->Calls();
    EXPECT_TRUE(Has(calls, c.created));
    // The untitled fill clears nothing; the others start from an empty panel.
    EXPECT_EQ(c.category != 0xFFFFFFFFu, Has(calls, "Clear"));
    // Without this the calls from the creation would satisfy the refill checks.
    calls.clear();
    Update(5, data, row);
    if (c.refilled) {
      EXPECT_TRUE(Has(calls, c.refilled));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(ItemFactoryTest, LinkRowsGetTheIconWhenMadeAndPlazaLinksGetTheLabelToo) {
  RecordAllRows();
  const std::string icon = "platformres:Misc\\Trovary\\LinkIcon.png";
  CKWComPtr<IKWData> own = Item(1);
  AddPicture(own, u"/pics/a.png");
  CKWComPtr<IKWCollectionItem> row = Create(2, own);
  ASSERT_TRUE(row);
  // A new row gets the icon after the item's own picture, hence 2 entries.
  EXPECT_TRUE(Has(Recorder(row)->Calls(), "Pictures(2:/pics/a.png|" + icon + ")"));

  // The first fill put the icon into the item's own array, so reusing that tree would log 2
  // pictures; a fresh one has 1.
  CKWComPtr<IKWData> fresh = Item(1);
  AddPicture(fresh, u"/pics/a.png");
  Recorder(row)->Calls().clear();
  Update(2, fresh, row);
  EXPECT_TRUE(Has(Recorder(row)->Calls(), "Pictures(1:/pics/a.png)"));

  CKWComPtr<IKWData> plaza = Item(2);
  CKWComPtr<IKWCollectionItem> plazaRow = Create(2, plaza);
  ASSERT_TRUE(plazaRow);
  // The label has to be the last call: it comes after the fill's closing bracket and so overrides
  // the source set inside it.
  EXPECT_EQ("Source(Plaza)", Recorder(plazaRow)->Calls().back());
  Recorder(plazaRow)->Calls().clear();
  // This item has no pictures, so even a refill shows the icon, as the only entry.
  Update(2, Item(2), plazaRow);
  EXPECT_TRUE(Has(Recorder(plazaRow)->Calls(), "Pictures(1:" + icon + ")"));
  EXPECT_EQ("Source(Plaza)", Recorder(plazaRow)->Calls().back());

  CKWComPtr<IKWCollectionItem> plazaPicture = Create(3, Item(2));
  ASSERT_TRUE(plazaPicture);
  EXPECT_EQ("Source(Plaza)", Recorder(plazaPicture)->Calls().back());
}

TEST_F(ItemFactoryTest, NewNoteWithTwoPicturesShowsPlaceholderAndCountThenItsCover) {
  const std::string folder = client().PathIn("pics");
  std::filesystem::create_directories(folder);
  // The smaller picture comes first in the array, yet the cover expected at the end is the larger
  // one, so the choice is not simply the first entry.
  KWBitmap small{40, 30, std::vector<uint8_t>(40 * 30 * 4, 200)};
  KWBitmap large{90, 80, std::vector<uint8_t>(90 * 80 * 4, 100)};
  ASSERT_EQ(S_OK, KWPicture::Encode(small, KWPictureFormat::Png, folder + "/small.png"));
  ASSERT_EQ(S_OK, KWPicture::Encode(large, KWPictureFormat::Png, folder + "/large.png"));
  CKWComPtr<IKWData> data = Item(1);
  data->SetDWord("dwCategory", 1);
  data->SetBool("bShowPic", true);
  AddPicture(data, CKWStringW::FromUtf8(folder + "/small.png"));
  AddPicture(data, CKWStringW::FromUtf8(folder + "/large.png"));

  CKWComPtr<IKWCollectionItem> row = Create(5, data);
  ASSERT_TRUE(row);
  CKWComPtr<IKWRichTextItem> note = row.As<IKWRichTextItem>();
  CKWStringW image;
  note->GetImagePath(&image);
  // On creation the row shows the placeholder even though both files exist; the cover appears with
  // the refill.
  EXPECT_EQ(u"platformres:Misc\\Trovary\\mountaintop50.png", image.str());
  CKWComPtr<IPWStatic> summary;
  ASSERT_TRUE(FindChildStatic(row, u"Summary", &summary));
  CKWStringW text;
  summary->GetStaticText(&text);
  // With neither title nor summary, the picture count goes into the $NUM$ text set up by the
  // fixture.
  EXPECT_EQ(u"2 pictures", text.str());
  CKWComPtr<IPWFrame> summaryFrame = summary.As<IPWFrame>();
  DWORD colour = 0;
  summaryFrame->GetTextColor(&colour);
  EXPECT_EQ(0xFF000000u, colour);
  BOOL hidden = TRUE;
  summaryFrame->IsHidden(&hidden);
  EXPECT_FALSE(hidden);
  CKWStringW lines;
  summaryFrame->GetAttribute("maxlines", &lines);
  EXPECT_EQ(u"2", lines.str());

  Update(5, data, row);
  note->GetImagePath(&image);
  EXPECT_EQ(CKWStringW::FromUtf8(folder + "/large.png").str(), image.str());
}

TEST_F(ItemFactoryTest, UpdatingAnUntitledNoteLeavesItsRowAsItWas) {
  CKWComPtr<IKWData> data = Item(1);
  data->SetDWord("dwCategory", 0xFFFFFFFFu);
  data->SetString("strSummary", u"first");
  CKWComPtr<IKWCollectionItem> row = Create(5, data);
  ASSERT_TRUE(row);
  CKWComPtr<IPWStatic> summary;
  ASSERT_TRUE(FindChildStatic(row, u"Summary", &summary));
  // Both a content field and a common field change, so the checks cover the whole fill and not the
  // summary alone.
  data->SetString("strSummary", u"second");
  data->SetString("strUserName", u"Bob");
  Update(5, data, row);
  CKWStringW text, name;
  summary->GetStaticText(&text);
  row->GetUserName(&name);
  EXPECT_EQ(u"first", text.str());
  EXPECT_EQ(u"Ann", name.str());
}

}  // namespace
