/*
 * Exercises the functions that translate between the client's item and picture trees, keyed by
 * ItemKey names, and the plain-named records exchanged with the server. Item tests turn a
 * collection entry into an item, and an item into a CommInfo record or a collection key; picture
 * tests do the same for picture entries, upload lists and finished downloads. The fixture fills
 * the contact and group directories before each test, and several expected names come from there.
 * Small helpers build and read the trees, and the last test chains the conversions through the
 * schema's packing and parsing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/granite/KWContact.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/records/ItemRecord.h"
#include "core/protocol/ServerRecordMap.h"
#include "testing/client/KWClientFixture.h"

namespace {

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  // gtest's ASSERT macros can only be used in functions returning void, so a failed creation is
  // recorded with EXPECT and the pointer is returned anyway.
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  return t;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> a;
  EXPECT_EQ(S_OK, Util::Data::CreateKWArray(&a));
  return a;
}

// The result is the subtree held by the parent, not a copy, so tests can fill nested data by
// writing through it.
CKWComPtr<IKWData> Sub(IKWData* tree, const char* key) {
  CKWComPtr<IKWData> sub;
  tree->GetData(key, &sub);
  return sub;
}

CKWComPtr<IKWData> At(IKWArray* array, size_t index) {
  CKWComPtr<IKWData> entry;
  array->GetData(index, &entry);
  return entry;
}

// A buffer that can't be read becomes an empty vector, so a missing key fails the comparison with
// the expected bytes instead of dereferencing a null buffer.
std::vector<uint8_t> BufferAt(IKWData* tree, const char* key) {
  CKWComPtr<IKWBuffer> buf;
  if (FAILED(tree->GetBuffer(key, &buf))) return {};
  return std::vector<uint8_t>(buf->GetData(), buf->GetData() + buf->GetSize());
}

std::string Utf8(const CKWStringW& s) { return s.ToUtf8(); }

// Directory entries the chat and author names come from.
class ServerRecordMapTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    Util::Contact::Directory::SetPublicName(12345, u"Ana");
    Util::Contact::Directory::SetPublicName(777, u"Bo");
    // One group has two numbers: records carry 4321, while its members are registered under
    // 880001. Finding a member's name from a record therefore means going from 4321 to 880001
    // first.
    Util::Group::Directory::AddGroup(880001, 4321, u"Climbers");
    // 777 now has two names, so a result shows which directory was asked.
    Util::Group::Directory::SetGroupMember(880001, 777, u"Bo in group");
    Util::Group::Directory::AddDiscuss(555, u"Weekend");
  }
};

CKWComPtr<IKWData> FullEntry() {
  CKWComPtr<IKWData> entry = NewTree();
  entry->SetString("cid", u"cid-1");
  // The two times differ so that swapping them would be noticed: sequence becomes the item's local
  // time, modify_time its server time.
  entry->SetTime64("sequence", 1767225600123ull);
  entry->SetTime64("modify_time", 1767225609999ull);
  entry->SetDWord("bid", 1);
  entry->SetDWord("src_app_id", 30243);
  entry->SetDWord("original_app_id", 7);
  entry->SetDWord("custom_group_id", 42);
  entry->SetDWord("category", 2);
  CKWComPtr<IKWData> author = NewTree();
  author->SetDWord("type", 2);
  author->SetUin64("num_id", 777);
  author->SetUin64("group_id", 4321);
  author->SetString("str_id", u"bo@chat");
  // Differs from the directory's "Climbers" for group 4321, so the source text shows which of the
  // two was chosen.
  author->SetString("group_name", u"Our group");
  entry->SetData("author", author);
  return entry;
}

TEST_F(ServerRecordMapTest, CollectionEntryBecomesASynchronisedItem) {
  CKWComPtr<IKWData> item;
  // The item type comes from the argument; the entry has no field for it.
  ASSERT_EQ(S_OK, CommInfoToItemData(ItemType_Link, FullEntry(), &item));
  // Each row gives an item key, the kind it must be stored as and its value widened to 64 bits.
  // The author's type 2 becomes nChatType, an Int, and dwAutoReUploadCount must be 0 although the
  // entry has nothing for it.
  struct Field {
    const char* key;
    KWDataKind kind;
    uint64_t value;
  } fields[] = {
      {ItemKey::u64LocalTime, KWDataKind::Time64, 1767225600123ull},
      {ItemKey::u64ServerTime, KWDataKind::Time64, 1767225609999ull},
      {ItemKey::dwBid, KWDataKind::DWord, 1},
      {ItemKey::dwAppId, KWDataKind::DWord, 30243},
      {ItemKey::dwOriginalAppId, KWDataKind::DWord, 7},
      {ItemKey::dwFolderId, KWDataKind::DWord, 42},
      {ItemKey::dwCategory, KWDataKind::DWord, 2},
      {ItemKey::dwItemType, KWDataKind::DWord, ItemType_Link},
      {ItemKey::nChatType, KWDataKind::Int, 2},
      {ItemKey::dwAuthorUin, KWDataKind::DWord, 777},
      {ItemKey::dwChatFrameId, KWDataKind::DWord, 4321},
      {ItemKey::dwAutoReUploadCount, KWDataKind::DWord, 0},
  };
  for (const Field& f : fields) {
    // GetTime64 also reads the DWord and Int rows, so the value alone would not reveal a wrong
    // kind. The fallback 0xDEAD equals no expected value, so an absent key fails even where 0 is
    // expected.
    EXPECT_EQ(f.kind, item->GetKind(f.key)) << f.key;
    EXPECT_EQ(f.value, item->GetTime64(f.key, 0xDEAD)) << f.key;
  }
  EXPECT_EQ("cid-1", Utf8(item->GetString(ItemKey::uuidId)));
  EXPECT_EQ("Our group", Utf8(item->GetString(ItemKey::strSrc)));
  EXPECT_EQ("bo@chat", Utf8(item->GetString(ItemKey::strAuthorUin)));
  EXPECT_EQ(ItemStatus_Synced, ItemRecord::GetStatus(item));
}

TEST_F(ServerRecordMapTest, EntryWithoutFieldsLeavesKeysAbsentAndUsesDefaults) {
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, CommInfoToItemData(ItemType_Text, NewTree(), &item));
  // These six are copied only when the entry has them, so a reader can tell "not sent" from 0.
  for (const char* key : {ItemKey::uuidId, ItemKey::dwBid, ItemKey::dwAppId, ItemKey::dwOriginalAppId,
                          ItemKey::dwFolderId, ItemKey::dwCategory})
    EXPECT_FALSE(item->HasField(key)) << key;
  // From here on the keys are written even without input. The fallback 9 differs from the expected
  // 0 and -1, which proves that the value was stored.
  EXPECT_EQ(0u, item->GetTime64(ItemKey::u64LocalTime, 9));
  EXPECT_EQ(0u, item->GetTime64(ItemKey::u64ServerTime, 9));
  EXPECT_EQ(-1, item->GetInt(ItemKey::nChatType, 9));
  EXPECT_EQ(0u, item->GetDWord(ItemKey::dwAuthorUin, 9));
  EXPECT_EQ(0u, item->GetDWord(ItemKey::dwChatFrameId, 9));
  EXPECT_TRUE(item->HasField(ItemKey::strSrc));
  EXPECT_TRUE(item->GetString(ItemKey::strSrc).IsEmpty());
  EXPECT_EQ(ItemStatus_Synced, ItemRecord::GetStatus(item));
}

// The choice of strSrc depends on the author's type. Type 1 takes str_id, then the contact's
// public name, and ignores group_name. Type 2 takes group_name, then the group's directory name,
// and ignores str_id. Type 3 with no text of its own uses the discussion's name.
TEST_F(ServerRecordMapTest, SourceLineFallsBackToTheChatName) {
  // Worked rows: 0x100003039 is 4294979641, and its low half 0x3039 is 12345, so the name is still
  // "Ana". In the last row group 9999 is not registered, so the source is empty while author 777
  // is kept.
  struct Case {
    DWORD type;
    uint64_t numId;
    uint64_t groupId;
    const char16_t* strId;
    const char16_t* groupName;
    const char* source;
    DWORD authorUin;
  } cases[] = {
      {1, 12345, 0, u"", u"ignored", "Ana", 12345},   {1, 12345, 0, u"ana@chat", u"", "ana@chat", 12345},
      {1, 0x100003039ull, 0, u"", u"", "Ana", 12345},  // only the low 32 bits count
      {2, 777, 4321, u"x", u"", "Climbers", 777},     {2, 777, 4321, u"", u"Named", "Named", 777},
      {3, 777, 555, u"", u"", "Weekend", 777},        {2, 777, 9999, u"", u"", "", 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CKWComPtr<IKWData> entry = NewTree();
    CKWComPtr<IKWData> author = NewTree();
    author->SetDWord("type", c.type);
    author->SetUin64("num_id", c.numId);
    author->SetUin64("group_id", c.groupId);
    author->SetString("str_id", c.strId);
    author->SetString("group_name", c.groupName);
    entry->SetData("author", author);
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, CommInfoToItemData(ItemType_Text, entry, &item));
    EXPECT_EQ(c.source, Utf8(item->GetString(ItemKey::strSrc)));
    EXPECT_EQ(c.authorUin, item->GetDWord(ItemKey::dwAuthorUin));
    EXPECT_EQ(static_cast<int>(c.type), item->GetInt(ItemKey::nChatType));
  }
}

TEST_F(ServerRecordMapTest, CommInfoNamesAuthorAndChatAndCarriesTheLocalTimeTwice) {
  CKWComPtr<IKWData> item = NewTree();
  item->SetDWord(ItemKey::dwAuthorUin, 777);
  item->SetDWord(ItemKey::dwChatFrameId, 4321);
  item->SetInt(ItemKey::nChatType, 2);
  item->SetTime64(ItemKey::u64LocalTime, 1767225600555ull);
  item->SetDWord(ItemKey::dwBid, 1);
  item->SetDWord(ItemKey::dwCategory, 3);
  // Folder 0 is a value like any other and must be sent; only an absent folder is left out, as the
  // bare item below shows.
  item->SetDWord(ItemKey::dwFolderId, 0);
  item->SetString(ItemKey::uuidId, u"not sent");

  CKWComPtr<IKWData> info;
  ASSERT_EQ(S_OK, ItemDataToCommInfo(item, &info));
  CKWComPtr<IKWData> author = Sub(info, "author");
  ASSERT_TRUE(author);
  EXPECT_EQ(KWDataKind::DWord, author->GetKind("type"));
  EXPECT_EQ(2u, author->GetDWord("type"));
  EXPECT_EQ(KWDataKind::Uin64, author->GetKind("num_id"));
  EXPECT_EQ(777u, author->GetUin64("num_id"));
  EXPECT_EQ(KWDataKind::Uin64, author->GetKind("group_id"));
  EXPECT_EQ(4321u, author->GetUin64("group_id"));
  // The member name wins over the public name "Bo": 4321 leads to group 880001, whose entry for
  // 777 is "Bo in group".
  EXPECT_EQ("Bo in group", Utf8(author->GetString("str_id")));
  EXPECT_EQ("Climbers", Utf8(author->GetString("group_name")));
  EXPECT_EQ(1u, info->GetDWord("bid", 9));
  EXPECT_EQ(3u, info->GetDWord("category", 9));
  EXPECT_TRUE(info->HasField("custom_group_id"));
  EXPECT_EQ(KWDataKind::Time64, info->GetKind("create_time"));
  EXPECT_EQ(1767225600555ull, info->GetTime64("create_time"));
  EXPECT_EQ(1767225600555ull, info->GetTime64("sequence"));
  // The six are author, bid, category, custom_group_id, create_time and sequence, so uuidId was
  // not passed on.
  EXPECT_EQ(6u, info->GetCount());  // no server id, no type

  CKWComPtr<IKWData> bare = NewTree();
  bare->SetInt(ItemKey::nChatType, 1);
  bare->SetDWord(ItemKey::dwAuthorUin, 12345);
  ASSERT_EQ(S_OK, ItemDataToCommInfo(bare, &info));
  // An item without a local time sends kNeverSynced in both time fields instead of leaving them
  // out.
  EXPECT_EQ(ItemRecord::kNeverSynced, info->GetTime64("create_time"));
  EXPECT_EQ(ItemRecord::kNeverSynced, info->GetTime64("sequence"));
  EXPECT_EQ("Ana", Utf8(Sub(info, "author")->GetString("str_id")));
  // info held the first record before this call, so these checks also show that none of its
  // optional fields carry over.
  for (const char* key : {"bid", "category", "custom_group_id"}) EXPECT_FALSE(info->HasField(key)) << key;
}

TEST_F(ServerRecordMapTest, CollectionKeySendsTheServerTypeCode) {
  // Client item types are mapped to the server's own numbers, for example ItemType_File to 6.
  // ItemType_HQAudio and a missing type both give 0, so that code alone does not tell them apart.
  struct Case {
    bool hasType;
    DWORD itemType;
    DWORD serverType;
  } cases[] = {{true, ItemType_HQAudio, 0}, {true, ItemType_File, 6},     {true, ItemType_RichText, 8},
               {true, ItemType_Audio, 4},   {true, ItemType_Location, 7}, {false, 0, 0}};
  for (const Case& c : cases) {
    CKWComPtr<IKWData> item = NewTree();
    if (c.hasType) item->SetDWord(ItemKey::dwItemType, c.itemType);
    CKWComPtr<IKWData> key;
    ASSERT_EQ(S_OK, ItemDataToCollectionKey(item, &key));
    EXPECT_EQ(KWDataKind::DWord, key->GetKind("type"));
    EXPECT_EQ(c.serverType, key->GetDWord("type", 99)) << c.itemType;
    // type and modify_time are written even when the item lacks them, whereas the three fields
    // below appear only if the item has them.
    EXPECT_EQ(0u, key->GetTime64("modify_time", 9));
    for (const char* k : {"cid", "category", "original_app_id"}) EXPECT_FALSE(key->HasField(k)) << k;
  }

  CKWComPtr<IKWData> item = NewTree();
  item->SetString(ItemKey::uuidId, u"cid-9");
  item->SetDWord(ItemKey::dwCategory, 3);
  item->SetDWord(ItemKey::dwOriginalAppId, 11);
  item->SetTime64(ItemKey::u64ServerTime, 1767225601000ull);
  item->SetDWord(ItemKey::dwItemType, ItemType_RichText);
  CKWComPtr<IKWData> key;
  ASSERT_EQ(S_OK, ItemDataToCollectionKey(item, &key));
  EXPECT_EQ("cid-9", Utf8(key->GetString("cid")));
  EXPECT_EQ(3u, key->GetDWord("category"));
  EXPECT_EQ(11u, key->GetDWord("original_app_id"));
  EXPECT_EQ(KWDataKind::Time64, key->GetKind("modify_time"));
  EXPECT_EQ(1767225601000ull, key->GetTime64("modify_time"));
  // cid, category, original_app_id, modify_time and type make five.
  EXPECT_EQ(5u, key->GetCount());
}

TEST_F(ServerRecordMapTest, ServerPicturesBecomePicInfosAtTheServer) {
  const uint8_t md5[] = {0xAB, 0xCD};
  const uint8_t sha1[] = {1, 2, 3};
  CKWComPtr<IKWData> full = NewTree();
  full->SetString("pic_id", u"g-1");
  full->SetString("name", u"cat.png");
  full->SetString("note", u"a cat");
  full->SetDWord("size", 2048);
  full->SetDWord("width", 640);
  full->SetDWord("height", 480);
  full->SetString("uri", u"http://127.0.0.1/p/1");
  full->SetBytes("md5", md5, sizeof md5);
  full->SetBytes("sha1", sha1, sizeof sha1);
  // The picture and its owner both have a field called type; the values 5 and 1 must end up apart,
  // in dwSrcType and dwAuthorType.
  full->SetDWord("type", 5);
  CKWComPtr<IKWData> owner = NewTree();
  owner->SetDWord("type", 1);
  owner->SetUin64("num_id", 12345);
  owner->SetUin64("group_id", 4321);
  full->SetData("owner", owner);

  CKWComPtr<IKWArray> list = NewArray();
  list->AddData(full);
  list->AddData(NewTree());
  CKWComPtr<IKWArray> infos;
  ASSERT_EQ(S_OK, ServerPicListToPicInfos(list, &infos));
  ASSERT_EQ(2u, infos->GetCount());

  CKWComPtr<IKWData> entry = At(infos, 0);
  EXPECT_EQ("g-1", Utf8(entry->GetString(ItemKey::strPicGuid)));
  // The name is stored twice, here and as strPicName in CustomeData. The conversions back to
  // server records take it from CustomeData.
  EXPECT_EQ("cat.png", Utf8(entry->GetString(ItemKey::PicName)));
  // The conversion sets this flag itself, as the record has no such field. It keeps pictures that
  // came from the server out of GetPicsNotAtServer.
  EXPECT_TRUE(entry->GetBool(ItemKey::bAtServer));
  CKWComPtr<IKWData> custom = Sub(entry, ItemKey::CustomeData);
  ASSERT_TRUE(custom);
  EXPECT_EQ("cat.png", Utf8(custom->GetString(ItemKey::strPicName)));
  EXPECT_EQ("a cat", Utf8(custom->GetString(ItemKey::strPicNote)));
  EXPECT_EQ("http://127.0.0.1/p/1", Utf8(custom->GetString(ItemKey::strUrl)));
  EXPECT_EQ(2048u, custom->GetDWord(ItemKey::dwPicSize));
  EXPECT_EQ(640u, custom->GetDWord(ItemKey::dwPicWidth));
  EXPECT_EQ(480u, custom->GetDWord(ItemKey::dwPicHeight));
  EXPECT_EQ(5u, custom->GetDWord(ItemKey::dwSrcType));
  EXPECT_EQ(1u, custom->GetDWord(ItemKey::dwAuthorType));
  EXPECT_EQ(KWDataKind::DWord, custom->GetKind(ItemKey::dwAuthorUin));
  EXPECT_EQ(12345u, custom->GetDWord(ItemKey::dwAuthorUin));
  EXPECT_EQ(std::vector<uint8_t>(md5, md5 + 2), BufferAt(custom, ItemKey::bufPicMd5));
  EXPECT_EQ(std::vector<uint8_t>(sha1, sha1 + 3), BufferAt(custom, ItemKey::bufPicSha1));

  CKWComPtr<IKWData> bare = At(infos, 1);
  EXPECT_TRUE(bare->GetBool(ItemKey::bAtServer));
  // An empty record still yields an entry, but no guid or name is written for it, not even as an
  // empty string.
  EXPECT_EQ(2u, bare->GetCount());  // bAtServer and an empty CustomeData
  EXPECT_EQ(0u, Sub(bare, ItemKey::CustomeData)->GetCount());
}

// Builds a picture entry in the client's form. The guid key is written even when the text is
// empty. Without withCustom the name is ignored and CustomeData is absent, the case in which the
// list senders skip an entry.
CKWComPtr<IKWData> PicEntry(const char16_t* guid, const char16_t* name, bool withCustom = true) {
  CKWComPtr<IKWData> entry = NewTree();
  entry->SetString(ItemKey::strPicGuid, guid);
  if (!withCustom) return entry;
  CKWComPtr<IKWData> custom = NewTree();
  custom->SetString(ItemKey::strPicName, name);
  entry->SetData(ItemKey::CustomeData, custom);
  return entry;
}

TEST_F(ServerRecordMapTest, PicListRecordsSendTheFileNameAndTheAuthorTwice) {
  const uint8_t md5[] = {0x01, 0xFE};
  CKWComPtr<IKWArray> infos = NewArray();
  // Mixes both separators: the name sent is what follows the last slash or backslash, here
  // "cat.png".
  CKWComPtr<IKWData> full = PicEntry(u"g-1", u"C:\\pics\\dir/cat.png");
  CKWComPtr<IKWData> custom = Sub(full, ItemKey::CustomeData);
  custom->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
  custom->SetDWord(ItemKey::dwPicSize, 99);
  custom->SetDWord(ItemKey::dwSrcType, 2);
  custom->SetDWord(ItemKey::dwAuthorUin, 777);
  custom->SetDWord(ItemKey::dwAuthorType, 1);
  custom->SetDWord(ItemKey::dwPicWidth, 10);
  custom->SetDWord(ItemKey::dwPicHeight, 20);
  custom->SetString(ItemKey::strUrl, u"http://127.0.0.1/u");
  infos->AddData(full);
  infos->AddData(PicEntry(u"g-2", u"", false));
  infos->AddData(PicEntry(u"", u"C:\\a\\b.jpg"));

  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, PicInfosToServerPicList(infos, &list));
  // Three entries give two records: "g-2" has no CustomeData and is dropped, while the third is
  // kept despite its empty guid. Index 1 of the list is therefore index 2 of the input.
  ASSERT_EQ(2u, list->GetCount());

  CKWComPtr<IKWData> pic = At(list, 0);
  EXPECT_EQ("g-1", Utf8(pic->GetString("pic_id")));
  EXPECT_EQ("cat.png", Utf8(pic->GetString("name")));
  EXPECT_EQ("http://127.0.0.1/u", Utf8(pic->GetString("uri")));
  EXPECT_EQ(std::vector<uint8_t>(md5, md5 + 2), BufferAt(pic, "md5"));
  EXPECT_EQ(99u, pic->GetDWord("size"));
  EXPECT_EQ(2u, pic->GetDWord("type"));
  EXPECT_EQ(10u, pic->GetDWord("width"));
  EXPECT_EQ(20u, pic->GetDWord("height"));
  CKWComPtr<IKWData> owner = Sub(pic, "owner");
  EXPECT_EQ(1u, owner->GetDWord("type"));
  EXPECT_EQ(777u, owner->GetUin64("num_id"));
  // The client's entry has a single author number, so it fills both num_id and group_id; the
  // conversion back reads num_id.
  EXPECT_EQ(777u, owner->GetUin64("group_id"));

  CKWComPtr<IKWData> bare = At(list, 1);
  EXPECT_EQ("b.jpg", Utf8(bare->GetString("name")));
  // A missing size, owner number or owner type is sent as 0 and a missing source type as
  // 0xFFFFFFFF, whereas width, height and md5 are left out.
  EXPECT_EQ(0u, bare->GetDWord("size", 9));
  EXPECT_EQ(0xFFFFFFFFu, bare->GetDWord("type"));
  EXPECT_FALSE(bare->HasField("width") || bare->HasField("height") || bare->HasField("md5"));
  EXPECT_EQ(0u, Sub(bare, "owner")->GetUin64("num_id", 9));
  EXPECT_EQ(0u, Sub(bare, "owner")->GetDWord("type", 9));
}

TEST_F(ServerRecordMapTest, FastUploadPicIdComesFromTheChatServersKey) {
  const uint8_t md5[] = {0x0A, 0xB1, 0xFF};
  // The id is the first one available of server path, res id, dwFileId in decimal and the MD5 in
  // upper-case hex. Empty buffers count as absent, but dwFileId counts by presence: a stored 0
  // gives "0" and still beats the MD5. Only without that key do the bytes 0A B1 FF become
  // "0AB1FF".
  struct Case {
    const char* serverPath;
    const char* resId;
    bool hasFileId;
    DWORD fileId;
    const char* picId;
  } cases[] = {
      {"/srv/p.png", "res-1", true, 77, "/srv/p.png"},
      {"", "res-1", true, 77, "res-1"},
      {"", "", false, 0, "0AB1FF"},
      {"", "", true, 77, "77"},
      {"", "", true, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picId);
    // The entry has a guid of its own to show that it is not used as the pic_id here, unlike in
    // PicInfosToServerPicList.
    CKWComPtr<IKWData> entry = PicEntry(u"own-guid", u"x/y.png");
    CKWComPtr<IKWData> custom = Sub(entry, ItemKey::CustomeData);
    custom->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
    custom->SetBytes(ItemKey::bufPicServerPath, c.serverPath, strlen(c.serverPath));
    custom->SetBytes(ItemKey::bufPicResId, c.resId, strlen(c.resId));
    if (c.hasFileId) custom->SetDWord(ItemKey::dwFileId, c.fileId);
    CKWComPtr<IKWData> pic;
    ASSERT_EQ(S_OK, PicInfoToFastUploadPic(entry, &pic));
    EXPECT_EQ(c.picId, Utf8(pic->GetString("pic_id")));
    EXPECT_EQ("y.png", Utf8(pic->GetString("name")));
  }

  CKWComPtr<IKWData> pic;
  // A single entry without CustomeData is an error, but the list version below skips it and still
  // returns S_OK.
  EXPECT_EQ(E_FAIL, PicInfoToFastUploadPic(PicEntry(u"g", u"", false), &pic));
  CKWComPtr<IKWArray> infos = NewArray();
  infos->AddData(PicEntry(u"g", u"", false));
  infos->AddData(PicEntry(u"g", u"a.png"));
  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, PicInfosToFastUploadList(infos, &list));
  ASSERT_EQ(1u, list->GetCount());
  EXPECT_EQ("a.png", Utf8(At(list, 0)->GetString("name")));
}

TEST_F(ServerRecordMapTest, PicturesAreSortedByUploadState) {
  // The last two flags say which result list the picture belongs to. An empty guid puts it in the
  // first, even when it is flagged as being at the server. The second takes pictures that have a
  // guid and whose bAtServer is false or missing, so "a" is in neither.
  struct Pic {
    const char16_t* guid;
    bool hasAtServer;
    bool atServer;
    bool withoutGuid;
    bool notAtServer;
  } pics[] = {
      {u"", false, false, true, false},  {u"a", true, true, false, false}, {u"b", true, false, false, true},
      {u"c", false, false, false, true}, {u"", true, true, true, false},
  };
  CKWComPtr<IKWArray> infos = NewArray();
  std::vector<IKWData*> withoutGuid, notAtServer;
  // Holds a reference to each entry, so the raw pointers stay valid and distinct while they are
  // compared.
  std::vector<CKWComPtr<IKWData>> keep;
  for (const Pic& p : pics) {
    CKWComPtr<IKWData> e = PicEntry(p.guid, u"");
    if (p.hasAtServer) e->SetBool(ItemKey::bAtServer, p.atServer);
    infos->AddData(e);
    if (p.withoutGuid) withoutGuid.push_back(e);
    if (p.notAtServer) notAtServer.push_back(e);
    keep.push_back(e);
  }
  // Comparing addresses shows that the results hold the input's own objects in input order, not
  // copies.
  auto objects = [](IKWArray* a) {
    std::vector<IKWData*> v;
    for (size_t i = 0; i < a->GetCount(); ++i) v.push_back(At(a, i).get());
    return v;
  };
  CKWComPtr<IKWArray> out;
  ASSERT_EQ(S_OK, GetPicsWithoutGuid(infos, &out));
  EXPECT_EQ(withoutGuid, objects(out));
  ASSERT_EQ(S_OK, GetPicsNotAtServer(infos, &out));
  EXPECT_EQ(notAtServer, objects(out));

  EXPECT_FALSE(AllPicsHaveGuid(infos));
  // Having no pictures counts as all having a guid, and null is treated like an empty array here,
  // while the list functions fail on null.
  EXPECT_TRUE(AllPicsHaveGuid(nullptr));
  EXPECT_TRUE(AllPicsHaveGuid(NewArray()));
  CKWComPtr<IKWArray> named = NewArray();
  named->AddData(PicEntry(u"x", u""));
  named->AddData(PicEntry(u"y", u""));
  EXPECT_TRUE(AllPicsHaveGuid(named));
  ASSERT_EQ(S_OK, GetPicsWithoutGuid(NewArray(), &out));
  EXPECT_EQ(0u, out->GetCount());
}

TEST_F(ServerRecordMapTest, ReplaceByGuidCopiesTheFirstMatchingSourceEntry) {
  CKWComPtr<IKWArray> source = NewArray();
  source->AddData(PicEntry(u"a", u"new-a-1"));
  source->AddData(PicEntry(u"a", u"new-a-2"));
  source->AddData(PicEntry(u"", u"new-empty"));
  CKWComPtr<IKWArray> target = NewArray();
  target->AddData(PicEntry(u"b", u"old-b"));
  target->AddData(PicEntry(u"a", u"old-a"));
  target->AddData(PicEntry(u"", u"old-empty"));
  target->AddData(PicEntry(u"a", u"old-a-again"));

  // Each target entry is replaced in place by the first source entry with an equal guid, so order
  // and count stay the same. An empty guid matches an empty guid, and "b", which has no source,
  // keeps its old entry.
  ASSERT_EQ(S_OK, ReplacePicInfosByGuid(source, target));
  const char* expected[] = {"old-b", "new-a-1", "new-empty", "new-a-1"};
  ASSERT_EQ(4u, target->GetCount());
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(expected[i], Utf8(Sub(At(target, i), ItemKey::CustomeData)->GetString(ItemKey::strPicName)))
        << i;
  // Copies: changing the target leaves the source as it was.
  Sub(At(target, 1), ItemKey::CustomeData)->SetString(ItemKey::strPicName, u"changed");
  EXPECT_EQ("new-a-1", Utf8(Sub(At(source, 0), ItemKey::CustomeData)->GetString(ItemKey::strPicName)));
  // One source entry served targets 1 and 3, and neither may share its object.
  EXPECT_NE(At(source, 0).get(), At(target, 3).get());

  // A null on either side means there is nothing to replace, which is a success, not the E_FAIL
  // that the converting functions return.
  EXPECT_EQ(S_OK, ReplacePicInfosByGuid(nullptr, target));
  EXPECT_EQ(S_OK, ReplacePicInfosByGuid(source, nullptr));
  EXPECT_EQ(4u, target->GetCount());
}

// The url lies inside CustomeData, but dwDownloadSize lies on the entry itself and is absent
// without hasSize. The name is there to be overwritten by the local path.
CKWComPtr<IKWData> DownloadPic(const char16_t* url, bool hasSize, DWORD size) {
  CKWComPtr<IKWData> entry = PicEntry(u"g", u"server-name.png");
  Sub(entry, ItemKey::CustomeData)->SetString(ItemKey::strUrl, url);
  if (hasSize) entry->SetDWord(ItemKey::dwDownloadSize, size);
  return entry;
}

// A finished download is flat: url, path and size sit on one level, and the size key is dwSize,
// not the picture's dwDownloadSize.
CKWComPtr<IKWData> Finished(const char16_t* url, const char16_t* path, bool hasSize, DWORD size) {
  CKWComPtr<IKWData> d = NewTree();
  d->SetString(ItemKey::strUrl, url);
  d->SetString(ItemKey::strLocalPathToSave, path);
  if (hasSize) d->SetDWord(ItemKey::dwSize, size);
  return d;
}

TEST_F(ServerRecordMapTest, DownloadsLandOnThePictureOfTheirUrlAndSizeClass) {
  CKWComPtr<IKWArray> infos = NewArray();
  // Two pictures share a url and differ only in size, so the url alone can't identify them.
  infos->AddData(DownloadPic(u"http://127.0.0.1/p", true, 0));
  infos->AddData(DownloadPic(u"http://127.0.0.1/p", true, 2));
  infos->AddData(DownloadPic(u"http://127.0.0.1/q", false, 0));

  CKWComPtr<IKWData> found;
  ASSERT_EQ(S_OK, FindPicByUrlAndSize(infos, u"http://127.0.0.1/p", 2, &found));
  EXPECT_EQ(At(infos, 1).get(), found.get());
  // A picture without dwDownloadSize is found under size 0xFFFFFFFF. That is also how the download
  // of "q", which has no size either, reaches it below.
  ASSERT_EQ(S_OK, FindPicByUrlAndSize(infos, u"http://127.0.0.1/q", 0xFFFFFFFF, &found));
  EXPECT_EQ(At(infos, 2).get(), found.get());
  // The url is known but not with size 1; the search does not settle for another size, and found
  // no longer holds the previous hit.
  EXPECT_EQ(E_FAIL, FindPicByUrlAndSize(infos, u"http://127.0.0.1/p", 1, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(E_FAIL, FindPicByUrlAndSize(infos, u"", 0, &found));
  EXPECT_EQ(E_FAIL, FindPicByUrlAndSize(nullptr, u"http://127.0.0.1/p", 0, &found));

  CKWComPtr<IKWArray> downloads = NewArray();
  // The size 2 download comes first although its picture is second, so matching by position would
  // give wrong results.
  downloads->AddData(Finished(u"http://127.0.0.1/p", u"/d/p-2.png", true, 2));
  downloads->AddData(Finished(u"http://127.0.0.1/p", u"/d/p-0.png", true, 0));
  downloads->AddData(Finished(u"http://127.0.0.1/none", u"/d/none.png", true, 0));
  downloads->AddData(Finished(u"http://127.0.0.1/q", u"/d/q.png", false, 0));
  CKWComPtr<IKWArray> paths;
  ASSERT_EQ(S_OK, ApplyDownloadedPics(infos, downloads, &paths));

  // Paths follow the order of the downloads and include the one that has no picture.
  const char* expectedPaths[] = {"/d/p-2.png", "/d/p-0.png", "/d/none.png", "/d/q.png"};
  ASSERT_EQ(4u, paths->GetCount());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(expectedPaths[i], Utf8(paths->GetString(i))) << i;
  // These are in picture order. The path goes to PicRealPath and also replaces "server-name.png"
  // in strPicName; its directory part is cut off when the picture is sent, so "/d/q.png" would go
  // out as "q.png".
  const char* expectedPics[] = {"/d/p-0.png", "/d/p-2.png", "/d/q.png"};
  for (size_t i = 0; i < 3; ++i) {
    CKWComPtr<IKWData> e = At(infos, i);
    EXPECT_EQ(expectedPics[i], Utf8(e->GetString(ItemKey::PicRealPath))) << i;
    EXPECT_EQ(expectedPics[i], Utf8(Sub(e, ItemKey::CustomeData)->GetString(ItemKey::strPicName))) << i;
  }
}

TEST_F(ServerRecordMapTest, MissingInputsFailWithoutOutput) {
  CKWComPtr<IKWData> tree = NewTree();
  CKWComPtr<IKWArray> array = NewArray();
  CKWComPtr<IKWData> outTree;
  CKWComPtr<IKWArray> outArray;
  EXPECT_EQ(E_FAIL, CommInfoToItemData(1, nullptr, &outTree));
  EXPECT_EQ(E_FAIL, ItemDataToCommInfo(nullptr, &outTree));
  EXPECT_EQ(E_FAIL, ItemDataToCollectionKey(nullptr, &outTree));
  EXPECT_EQ(E_FAIL, ServerPicToPicInfo(nullptr, &outTree));
  EXPECT_EQ(E_FAIL, PicInfoToFastUploadPic(nullptr, &outTree));
  EXPECT_FALSE(outTree);
  EXPECT_EQ(E_FAIL, ServerPicListToPicInfos(nullptr, &outArray));
  EXPECT_EQ(E_FAIL, PicInfosToServerPicList(nullptr, &outArray));
  EXPECT_EQ(E_FAIL, PicInfosToFastUploadList(nullptr, &outArray));
  EXPECT_EQ(E_FAIL, GetPicsWithoutGuid(nullptr, &outArray));
  EXPECT_EQ(E_FAIL, GetPicsNotAtServer(nullptr, &outArray));
  EXPECT_EQ(E_FAIL, ApplyDownloadedPics(nullptr, array, &outArray));
  EXPECT_EQ(E_FAIL, ApplyDownloadedPics(array, nullptr, &outArray));
  EXPECT_FALSE(outArray);

  // With usable input, a null output pointer gives E_POINTER, which sets it apart from the E_FAIL
  // for missing input.
  EXPECT_EQ(E_POINTER, CommInfoToItemData(1, tree, nullptr));
  EXPECT_EQ(E_POINTER, ItemDataToCommInfo(tree, nullptr));
  EXPECT_EQ(E_POINTER, PicInfosToServerPicList(array, nullptr));
  EXPECT_EQ(E_POINTER, GetPicsNotAtServer(array, nullptr));

  // Elements that are not trees are passed over.
  array->AddString(u"not a picture");
  ASSERT_EQ(S_OK, PicInfosToServerPicList(array, &outArray));
  EXPECT_EQ(0u, outArray->GetCount());
  // Here the string is not passed over: it counts as an entry without a guid, so the answer is
  // false, not true as for an empty array.
  EXPECT_FALSE(AllPicsHaveGuid(array));
}

// The records travel under the client's schema: field names and kinds agree with it both ways.
TEST_F(ServerRecordMapTest, RecordsPackAndParseWithTheSchema) {
  CKWComPtr<IKWMsgSchemaService> schema;
  ASSERT_EQ(S_OK, KWCreateMsgSchemaService(&schema));
  // Packs and parses a tree under one message type. If packing fails, Parse is skipped and the
  // empty result fails the caller's own check.
  auto roundTrip = [&](const char* type, IKWData* tree) {
    CKWComPtr<IKWBuffer> buf;
    CKWComPtr<IKWData> back;
    EXPECT_EQ(S_OK, schema->Pack(type, tree, &buf)) << type;
    if (buf) {
      EXPECT_EQ(S_OK, schema->Parse(type, buf->GetData(), buf->GetSize(), &back)) << type;
    }
    return back;
  };

  CKWComPtr<IKWData> entry = roundTrip("nimbra.Collection", FullEntry());
  ASSERT_TRUE(entry);
  CKWComPtr<IKWData> item;
  // Works on the parsed entry, not the one built by hand, so a field lost on the way would show up
  // below as a default value.
  ASSERT_EQ(S_OK, CommInfoToItemData(ItemType_Link, entry, &item));
  EXPECT_EQ(4321u, item->GetDWord(ItemKey::dwChatFrameId));
  EXPECT_EQ(777u, item->GetDWord(ItemKey::dwAuthorUin));
  EXPECT_EQ(1767225609999ull, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ("Our group", Utf8(item->GetString(ItemKey::strSrc)));

  CKWComPtr<IKWData> info;
  ASSERT_EQ(S_OK, ItemDataToCommInfo(item, &info));
  EXPECT_TRUE(roundTrip("nimbra.CommInfo", info));
  CKWComPtr<IKWData> key;
  ASSERT_EQ(S_OK, ItemDataToCollectionKey(item, &key));
  // A key travels as the same message type as a full entry, only with fewer fields.
  EXPECT_TRUE(roundTrip("nimbra.Collection", key));

  const uint8_t md5[] = {1, 2};
  CKWComPtr<IKWData> pic = PicEntry(u"g-1", u"dir/a.png");
  Sub(pic, ItemKey::CustomeData)->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
  Sub(pic, ItemKey::CustomeData)->SetDWord(ItemKey::dwPicWidth, 3);
  CKWComPtr<IKWArray> infos = NewArray();
  infos->AddData(pic);
  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, PicInfosToServerPicList(infos, &list));
  CKWComPtr<IKWData> record = roundTrip("nimbra.PicRecord", At(list, 0));
  ASSERT_TRUE(record);
  CKWComPtr<IKWData> back;
  // Completes the circle from client entry to server record, packed bytes and back, so guid, width
  // and MD5 must survive all the steps.
  ASSERT_EQ(S_OK, ServerPicToPicInfo(record, &back));
  EXPECT_EQ("g-1", Utf8(back->GetString(ItemKey::strPicGuid)));
  EXPECT_EQ(3u, Sub(back, ItemKey::CustomeData)->GetDWord(ItemKey::dwPicWidth));
  EXPECT_EQ(std::vector<uint8_t>(md5, md5 + 2),
            BufferAt(Sub(back, ItemKey::CustomeData), ItemKey::bufPicMd5));
  CKWComPtr<IKWData> fast;
  ASSERT_EQ(S_OK, PicInfoToFastUploadPic(pic, &fast));
  // Fast upload uses the same message type. No server path, res id or dwFileId is set here, so the
  // pic_id is the MD5 text "0102".
  EXPECT_TRUE(roundTrip("nimbra.PicRecord", fast));
}

}  // namespace
