/*
 * Checks the item record helpers and the stored form of a record. FullNote builds one tree holding
 * many kinds of value, which is serialized, read back and compared as a whole. The other tests
 * start from an empty tree and check one rule each: which types are recognised, which states count
 * as unsynced, what a new local item starts with, and that a status change marks the tree as
 * modified.
 */
#include <gtest/gtest.h>

#include "client/basalt/KWDataSerializer.h"
#include "core/records/ItemRecord.h"
#include "testing/client/KWClientFixture.h"

namespace {

class ItemRecordTest : public KWClientFixture {
 protected:
  CKWComPtr<IKWData> NewTree() {
    CKWComPtr<IKWData> d;
    EXPECT_EQ(S_OK, Util::Data::CreateKWData(&d));
    return d;
  }

  // A note with every kind of value an item record carries.
  CKWComPtr<IKWData> FullNote() {
    CKWComPtr<IKWData> item = NewTree();
    item->SetDWord(ItemKey::dwId, 42);
    item->SetString(ItemKey::uuidId, u"c1d2-\u6536\u85cf");
    item->SetDWord(ItemKey::dwItemType, ItemType_RichText);
    item->SetDWord(ItemKey::dwCategory, 3);
    item->SetTime64(ItemKey::u64LocalTime, 1767225600123ull);
    item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
    // A negative value shows that the sign survives storage.
    item->SetInt(ItemKey::nChatType, -1);
    ItemRecord::SetStatus(item, ItemStatus_DraftSaved);

    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    // The emoji lies outside the 16-bit range and takes two char16_t units, so it tests that
    // surrogate pairs are kept together.
    content->SetString(ItemKey::strHtml, u"<p>\U0001F600 note</p>");
    content->SetBool(ItemKey::bIsZip, false);
    content->SetDouble(ItemKey::ddLatitude, 31.2304);
    CKWComPtr<IKWArray> pics;
    // An array of trees inside a tree, with another tree inside its entry, so that nesting is
    // stored at several depths.
    content->GetOrCreateArray(ItemKey::PicInfos, &pics);
    CKWComPtr<IKWData> pic;
    pics->AddNewData(&pic);
    pic->SetString(ItemKey::PicName, u"a.png");
    pic->SetGuid(ItemKey::ImageGuid, KWGuidLiteral("01234567-89AB-CDEF-0123-456789ABCDEF"));
    pic->SetByte("Type", 7);
    CKWComPtr<IKWData> custom;
    pic->GetOrCreateData(ItemKey::CustomeData, &custom);
    // The bytes include a zero in the middle, so the buffer survives only if its length is stored
    // and not searched for.
    const BYTE md5[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    custom->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
    custom->SetDWord(ItemKey::dwPicWidth, 640);

    CKWComPtr<IKWData> file;
    item->GetOrCreateData("FileInfo", &file);
    // The largest 64-bit value would be damaged by a detour through a signed, 32-bit or
    // floating-point type.
    file->SetUin64("uid", 0xFFFFFFFFFFFFFFFFull);

    CKWComPtr<IKWArray> related;
    item->GetOrCreateArray(ItemKey::RelatedFiles, &related);
    related->AddString(u"/data/Trovary/image/a.png");

    CKWComPtr<IKWData> drafts;
    item->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strTitle, u"draft");
    return item;
  }
};

TEST_F(ItemRecordTest, FullRecordSurvivesTheStoredFormUnchanged) {
  CKWComPtr<IKWData> item = FullNote();
  std::vector<uint8_t> bytes;
  ASSERT_EQ(S_OK, KWSerializeData(item, &bytes));
  CKWComPtr<IKWData> back;
  ASSERT_EQ(S_OK, KWDeserializeData(bytes.data(), bytes.size(), &back));
  EXPECT_TRUE(Util::Data::Equal(item, back));
  EXPECT_EQ(ItemStatus_DraftSaved, ItemRecord::GetStatus(back));
  // Read on its own as well as through Equal, so the check of this value does not depend on how
  // Equal compares. The lambda keeps the sub-tree referenced while it is read.
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, [&] {
    CKWComPtr<IKWData> f;
    back->GetData("FileInfo", &f);
    return f->GetUin64("uid");
  }());
}

// Only 1 to 8 are passed through. 9 is the first value above the range, and a record with no type
// at all also reads as unknown.
TEST_F(ItemRecordTest, TypesOutsideTheKnownRangeReadAsUnknown) {
  const struct {
    DWORD stored;
    DWORD read;
  } cases[] = {{0, ItemType_Unknown}, {1, ItemType_Text},  {5, ItemType_RichText}, {8, ItemType_Location},
               {9, ItemType_Unknown}, {12, ItemType_Unknown}, {0xFFFFFFFF, ItemType_Unknown}};
  for (const auto& c : cases) {
    CKWComPtr<IKWData> item = NewTree();
    item->SetDWord(ItemKey::dwItemType, c.stored);
    EXPECT_EQ(c.read, ItemRecord::GetItemType(item)) << c.stored;
  }
  EXPECT_EQ(ItemType_Unknown, ItemRecord::GetItemType(NewTree()));
}

TEST_F(ItemRecordTest, OnlyFailedDraftChangedAndFullStatesCountAsUnsynced) {
  // Runs two past 8 and includes 0, so the states around the unsynced ones are checked too.
  for (DWORD s = 0; s <= 10; ++s) {
    bool expected = s == 4 || s == 5 || s == 6 || s == 9;
    EXPECT_EQ(expected, ItemRecord::IsUnsynced(s)) << s;
  }
}

TEST_F(ItemRecordTest, NewLocalItemStartsUnsyncedAndKeepsItsGivenSource) {
  CKWComPtr<IKWData> item = NewTree();
  // The server time is set beforehand to show that it is overwritten with the never-synced mark,
  // while the application id set next must be kept.
  item->SetTime64(ItemKey::u64ServerTime, 5);
  item->SetDWord(ItemKey::dwAppId, 777);
  ASSERT_EQ(S_OK, ItemRecord::InitNewLocalItem(item, ItemType_Text));
  EXPECT_EQ(ItemType_Text, ItemRecord::GetItemType(item));
  // The second argument is the value returned for a missing key. Here and for the upload count it
  // differs from the expected one, so the checks prove that the keys were really written.
  EXPECT_EQ(CKWStringW(u""), item->GetString(ItemKey::uuidId, u"x"));
  EXPECT_TRUE(ItemRecord::IsNeverSynced(item));
  EXPECT_EQ(0u, item->GetDWord(ItemKey::dwAutoReUploadCount, 9));
  EXPECT_EQ(ItemStatus_Uploading, ItemRecord::GetStatus(item));
  EXPECT_EQ(777u, item->GetDWord(ItemKey::dwAppId));
  EXPECT_EQ(ItemRecord::kBidClient, item->GetDWord(ItemKey::dwBid));
}

TEST_F(ItemRecordTest, SettingStatusMarksTheItemChanged) {
  CKWComPtr<IKWData> item = NewTree();
  // Clears the flag first, so that only SetStatus can have raised it.
  item->SetModified(false);
  ItemRecord::SetStatus(item, ItemStatus_Synced);
  EXPECT_TRUE(item->IsModified());
  EXPECT_EQ(ItemStatus_Synced, ItemRecord::GetStatus(item));
  EXPECT_FALSE(ItemRecord::HasDrafts(item));
}

}  // namespace
