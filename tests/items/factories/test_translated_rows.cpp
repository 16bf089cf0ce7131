// Stored records through the summary translation into the factory, as the list does it: the
// keys the translators write are the keys the fills read.
#include <gtest/gtest.h>

#include "core/records/ItemRecord.h"
#include "items/translators/KWItemDataTranslator.h"
#include "tests/items/factories/element_reads.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// A test fills in a raw record, RowOf translates it and hands the result to the factory, and the
// checks read the elements of the finished row. A key spelled differently by translator and
// factory would therefore show as an empty text.
class TranslatedRowsTest : public ItemFactoryFixture {
 protected:
  // Sets the fields shared by the record types and creates the Summary and Content trees, so that
  // Sub finds both of them.
  static CKWComPtr<IKWData> Record(DWORD type, DWORD bid) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwId, 31);
    item->SetDWord(ItemKey::dwItemType, type);
    item->SetDWord(ItemKey::dwBid, bid);
    item->SetDWord(ItemKey::dwFolderId, 4);
    item->SetString(ItemKey::strAuthorUin, u"Ann");
    item->SetTime64(ItemKey::u64ServerTime, 7000000);
    CKWComPtr<IKWData> sub;
    item->GetOrCreateData(ItemKey::Summary, &sub);
    item->GetOrCreateData(ItemKey::Content, &sub);
    return item;
  }
  // What a test writes into the returned tree reaches the record, so it must be filled before
  // RowOf translates the record.
  static CKWComPtr<IKWData> Sub(IKWData* item, const char* key) {
    CKWComPtr<IKWData> sub;
    item->GetData(key, &sub);
    return sub;
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
  // translation gives a null row, which the caller's ASSERT_TRUE then stops on.
  CKWComPtr<IKWCollectionItem> RowOf(DWORD type, IKWData* record) {
    CKWComPtr<IKWData> shown = CKWItemDataTranslator::TranslateSummary(static_cast<int32_t>(type), record);
    EXPECT_TRUE(shown);
    return shown ? Create(type, shown) : nullptr;
  }
};

TEST_F(TranslatedRowsTest, ALinkRecordBecomesALinkRowWithTitleSiteAndTheCommonFields) {
  CKWComPtr<IKWData> link = Record(2, 1);
  CKWComPtr<IKWData> s = Sub(link, ItemKey::Summary);
  s->SetString(ItemKey::strTitle, u"A page");
  s->SetString(ItemKey::strPublisher, u"site.example");
  CKWComPtr<IKWCollectionItem> row = RowOf(2, link);
  ASSERT_TRUE(row);
  ASSERT_TRUE(row.As<IKWLinkItem>());
  EXPECT_EQ(u"A page", TextOf(row, u"Summary"));
  EXPECT_EQ(u"site.example", TextOf(row, u"WebSource"));
  DWORD folder = 0, time = 0, id = 0;
  row->GetFolderId(&folder);
  row->GetCollectionTime(&time);
  row->GetItemId(&id);
  EXPECT_EQ(4u, folder);
  // The record holds 7000000 milliseconds and the row answers in seconds.
  EXPECT_EQ(7000u, time);
  EXPECT_EQ(31u, id);
  CKWStringW name;
  row->GetUserName(&name);
  EXPECT_EQ(u"Ann", name.str());
}

TEST_F(TranslatedRowsTest, ALocationRecordShowsItsNotePlaceAndAddress) {
  CKWComPtr<IKWData> place = Record(8, 1);
  // The location texts are read from Content, whereas the link and note tests fill Summary.
  CKWComPtr<IKWData> c = Sub(place, ItemKey::Content);
  c->SetString(ItemKey::strNote, u"cafe");
  c->SetString(ItemKey::strPathAbs, u"Station");
  c->SetString(ItemKey::strPathDetail, u"1 Main St");
  CKWComPtr<IKWCollectionItem> row = RowOf(8, place);
  ASSERT_TRUE(row);
  EXPECT_EQ(u"cafe", TextOf(row, u"Note"));
  EXPECT_EQ(u"Station", TextOf(row, u"PathAbs"));
  EXPECT_EQ(u"1 Main St", TextOf(row, u"PathDetail"));
  // The colour is ARGB: the leading FF makes the grey fully opaque.
  EXPECT_EQ(0xFF6E6E6Du, Colour(row, u"PathDetail"));
}

TEST_F(TranslatedRowsTest, ANoteRecordWithATitleShowsItInAPlainRichTextRow) {
  CKWComPtr<IKWData> note = Record(5, 1);
  CKWComPtr<IKWData> s = Sub(note, ItemKey::Summary);
  // The title is what this test is about: the element must hold the text and also be visible.
  s->SetString(ItemKey::strTitle, u"Trip");
  s->SetString(ItemKey::strAbstract, u"we went");
  CKWComPtr<IKWCollectionItem> row = RowOf(5, note);
  ASSERT_TRUE(row);
  ASSERT_TRUE(row.As<IKWRichTextItem>());
  EXPECT_EQ(u"Trip", TextOf(row, u"Title"));
  EXPECT_TRUE(Shown(row, u"Title"));
  EXPECT_EQ(100, Measured(row));
}

}  // namespace
