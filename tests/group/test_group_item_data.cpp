// Group item records and their files: new items from a chat, the group filter, picture paths and
// download plans, the end of an upload, voice files and who may delete an item.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWContact.h"
#include "group/records/GroupItemRecords.h"
#include "group/stored/GroupItemData.h"
#include "tests/group/test_group_helpers.h"

namespace {

using namespace grouptest;
namespace fs = std::filesystem;

using GroupItemDataTest = GroupStoreFixture;

// Runs the group item functions against a live store and real files, then checks the records,
// paths and notices they leave. Most tests that need a stored item build it with NewGroupItem,
// hand it to AddItemToDc and read the assigned dwId from the same record. Each test gets a fresh
// fixture, so ids start again at 1 and a few tests rely on that. Stored picture paths begin with
// GroupCollectionImagePath: and need FS::ConvertToPureFile before they name a file on disk.
TEST_F(GroupItemDataTest, ChatContextWithoutOptionalKeysGivesTheDefaults) {
  CKWComPtr<IKWData> context;
  Util::Data::CreateKWData(&context);
  context->SetDWord(ItemKey::dwGroupId, 4242);
  context->SetDWord(ItemKey::dwAuthorUin, 777);
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, NewGroupItemDataFromChat(ItemType_Link, context, &item));
  EXPECT_EQ(4242u, item->GetDWord(ItemKey::dwGroupId));
  // The context has no chat type, and -1 marks that.
  EXPECT_EQ(-1, item->GetInt(ItemKey::nChatType));
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwCategory));
  EXPECT_EQ(30243u, item->GetDWord(ItemKey::dwAppId));
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwBid));
  // The fallback of 9 would show through if the field were missing, so this proves that a 0 was
  // really stored.
  EXPECT_EQ(0u, item->GetDWord(ItemKey::dwAutoReUploadCount, 9));
  EXPECT_EQ(ItemStatus_Uploading, ItemRecord::GetStatus(item));
  // A new item carries the largest signed 64-bit number as its server time, so a real server time
  // compares lower.
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_FALSE(item->HasField(ItemKey::dwFolderId));
  CKWComPtr<IKWData> none;
  // A null context is refused and the output pointer stays null.
  EXPECT_EQ(E_FAIL, NewGroupItemDataFromChat(ItemType_Link, nullptr, &none));
  EXPECT_FALSE(none);
}

TEST_F(GroupItemDataTest, GroupFilterPassesOnlyItemsOfTheGroup) {
  CKWComPtr<IKWData> ofFive = NewGroupItem(5, ItemType_Link, 1, u"needle");
  CKWComPtr<IKWData> ofSix = NewGroupItem(6, ItemType_Link, 1, u"needle");
  CKWComPtr<IKWData> noGroup = NewGroupItem(0, ItemType_Link, 1, u"needle");
  noGroup->Remove(ItemKey::dwGroupId);
  // Every row uses the same third argument and keyword, so the group alone decides. A record
  // without dwGroupId counts as group 0: it fails for 5 and passes for 0. A null item fails even
  // for 0.
  const struct {
    IKWData* item;
    DWORD group;
    BOOL passes;
  } kCases[] = {
      {ofFive, 5, TRUE}, {ofSix, 5, FALSE}, {noGroup, 5, FALSE}, {noGroup, 0, TRUE}, {nullptr, 0, FALSE},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.passes, GroupItemMatchFilter(c.item, c.group, 0x80000000u, u"needle"));

  CKWComPtr<IKWArray> items;
  Util::Data::CreateKWArray(&items);
  for (IKWData* item : {ofSix.get(), ofFive.get(), noGroup.get()}) items->AddData(item);
  CKWComPtr<IKWArray> passed;
  // Only the second of the three input records belongs to group 5, so the output array is shorter
  // than the input and positions do not carry over.
  ASSERT_EQ(S_OK, FilterGroupItems(items, &passed, 5, 0, CKWStringW()));
  ASSERT_EQ(1u, passed->GetCount());
  CKWComPtr<IKWArray> empty;
  Util::Data::CreateKWArray(&empty);
  CKWComPtr<IKWArray> untouched;
  // S_FALSE is a success code, yet no output array is made for empty input, so a caller has to
  // test the pointer and not just SUCCEEDED.
  EXPECT_EQ(S_FALSE, FilterGroupItems(empty, &untouched, 5, 0, CKWStringW()));
  EXPECT_FALSE(untouched);
}

TEST_F(GroupItemDataTest, PicturesArePlannedIntoTheGroupImageFolder) {
  CKWComPtr<IKWArray> pics;
  Util::Data::CreateKWArray(&pics);
  CKWComPtr<IKWData> pic;
  pics->AddNewData(&pic);
  CKWComPtr<IKWData> custom;
  pic->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strPicName, u"photo");
  custom->SetString(ItemKey::strUrl, u"http://127.0.0.1/p");
  // The source type comes back as dwPicType 3 in the planned download.
  custom->SetDWord(ItemKey::dwSrcType, 3);
  CKWComPtr<IKWArray> toDown;
  Util::Data::CreateKWArray(&toDown);
  // The last argument is the wanted size, which becomes dwSize 2 in the download entry.
  ASSERT_EQ(S_OK, BuildGroupPicDownloadList(pics, toDown, 2));
  ASSERT_EQ(1u, toDown->GetCount());
  CKWComPtr<IKWData> download;
  toDown->GetData(0, &download);
  const std::string target = download->GetString(ItemKey::strLocalPathToSave).ToUtf8();
  EXPECT_EQ(0u, target.rfind("GroupCollectionImagePath:", 0)) << target;
  // A source without suffix gives a name without a point.
  EXPECT_EQ(std::string::npos, target.find('.'));
  EXPECT_EQ(u"http://127.0.0.1/p", download->GetString(ItemKey::strUrl));
  EXPECT_EQ(2u, download->GetDWord(ItemKey::dwSize));
  EXPECT_EQ(3u, download->GetDWord(ItemKey::dwPicType));
  // Planning leaves PicRealPath empty, because the target path stands only in the download entry
  // until the file has arrived.
  EXPECT_TRUE(pic->GetString(ItemKey::PicRealPath).IsEmpty());
  // The planned size stands on the entry, where the matcher of finished downloads looks.
  EXPECT_EQ(2u, pic->GetDWord(ItemKey::dwDownloadSize));

  CKWComPtr<IKWArray> assigned;
  EXPECT_EQ(E_FAIL, AssignGroupStorePathsToPics(nullptr, &assigned));
  pic->SetString(ItemKey::PicName, u"x.jpg");
  // Paths are assigned on copies. The copy gets a store path ending in .jpg, the suffix of PicName
  // x.jpg, while the source picture keeps its empty PicRealPath.
  ASSERT_EQ(S_OK, AssignGroupStorePathsToPics(pics, &assigned));
  CKWComPtr<IKWData> copy;
  assigned->GetData(0, &copy);
  const std::string path = copy->GetString(ItemKey::PicRealPath).ToUtf8();
  EXPECT_EQ(0u, path.rfind("GroupCollectionImagePath:", 0));
  EXPECT_EQ(".jpg", path.substr(path.size() - 4));
  EXPECT_TRUE(pic->GetString(ItemKey::PicRealPath).IsEmpty());
}

TEST_F(GroupItemDataTest, RichEditPictureIsCopiedIntoTheGroupStore) {
  const std::string source = client().PathIn("chat/pic.png");
  fs::create_directories(fs::path(source).parent_path());
  std::ofstream(source, std::ios::binary) << "not really a png";
  CKWComPtr<IKWData> entry;
  Util::Data::CreateKWData(&entry);
  entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(source));
  CKWComPtr<IKWData> pic;
  CKWStringW stored;
  // The file is copied, not moved. The store path comes back both in stored and in PicRealPath,
  // while PicName goes on naming the chat's file.
  ASSERT_EQ(S_OK, GroupPics::HandEntryPic2UIPicData(2, 4242, entry, &pic, stored, FALSE));
  EXPECT_EQ(0u, stored.ToUtf8().rfind("GroupCollectionImagePath:", 0));
  EXPECT_EQ(CKWStringW::FromUtf8(source), pic->GetString(ItemKey::PicName));
  EXPECT_EQ(stored, pic->GetString(ItemKey::PicRealPath));
  EXPECT_TRUE(fs::exists(source));
  EXPECT_TRUE(fs::exists(FS::ConvertToPureFile(stored).ToUtf8()));
  CKWComPtr<IKWData> custom;
  ASSERT_EQ(S_OK, pic->GetData(ItemKey::CustomeData, &custom));
  // The second argument arrives as the author's uin and the first as the author type.
  EXPECT_EQ(4242u, custom->GetDWord(ItemKey::dwAuthorUin));
  EXPECT_EQ(2u, custom->GetDWord(ItemKey::dwAuthorType));
  // The size is the file's byte count: the text written above has 16 characters and no line end.
  EXPECT_EQ(16u, custom->GetDWord(ItemKey::dwPicSize));
  EXPECT_EQ(0xFFu, custom->GetDWord(ItemKey::NBRichEdit_ImageType));

  entry->SetString(ItemKey::PicName, u"/no/such/file.png");
  // stored still holds the path from the first call. A failed copy must empty it, or a caller
  // could take the old picture for the new one.
  EXPECT_EQ(E_FAIL, GroupPics::HandEntryPic2UIPicData(2, 4242, entry, &pic, stored, FALSE));
  EXPECT_TRUE(stored.IsEmpty());
  EXPECT_TRUE(client().HasLogLine("AddFileIntoDc失败"));
}

TEST_F(GroupItemDataTest, UploadEndLeavesAnItemEditedSinceAlone) {
  CGroupDataCenter* store = GetGroupDataCenter();
  // The base is compared with the item's local time of 1000. With 1000 the draft finishes with
  // status 6; with 999 it counts as edited since, so it keeps the uploading status 1 and no notice
  // goes out. The plain item finishes although its base is 0, so a differing base does not hold it
  // back. The draft without a server id ends in 4, like the plain item.
  const struct {
    const char* name;
    bool drafts;
    const char16_t* cid;
    UINT64 base;
    DWORD expected;
    size_t notices;
  } kCases[] = {
      {"plain item", false, u"srv-1", 0, 4, 1},
      {"draft, not edited since", true, u"srv-2", 1000, 6, 1},
      {"draft without server id", true, u"", 1000, 4, 1},
      {"draft edited since", true, u"srv-3", 999, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Notices left from the previous row would otherwise be counted in this one.
    Mgr().Clear();
    CKWComPtr<IKWData> item = NewGroupItem(5, ItemType_RichText, 100);
    item->SetString(ItemKey::uuidId, c.cid);
    ItemRecord::SetStatus(item, ItemStatus_Uploading);
    if (c.drafts) {
      // The presence of the Drafts child is what makes the item a draft; its content stays empty
      // here.
      CKWComPtr<IKWData> drafts;
      item->GetOrCreateData(ItemKey::Drafts, &drafts);
    }
    // The store keeps this very record and not a copy, which is why the id and the later status
    // can be read from item.
    store->AddItemToDc(ItemType_RichText, item);
    EXPECT_EQ(S_OK, GroupUploadFinish(item->GetDWord(ItemKey::dwId), c.base));
    EXPECT_EQ(c.expected, ItemRecord::GetStatus(item));
    ASSERT_EQ(c.notices, Mgr().Named("NotifyItemChanged").size());
    if (c.notices) {
      // The recorded values are the group, the item's id and the change kind, in that order.
      EXPECT_EQ((std::vector<DWORD>{5, item->GetDWord(ItemKey::dwId), 1}), Mgr().Named("NotifyItemChanged")[0].values);
    }
  }
  // An id that no item has is answered with S_OK and not with an error.
  EXPECT_EQ(S_OK, GroupUploadFinish(999, 0));
}

TEST_F(GroupItemDataTest, VoiceItemSoundIsWrittenWhole) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> voice = NewGroupItem(5, ItemType_Audio, 100);
  CKWComPtr<IKWData> content;
  voice->GetOrCreateData(ItemKey::Content, &content);
  // The zero byte in the middle catches code that treats the sound as a C string: it would write 5
  // of the 8 bytes.
  const BYTE bytes[] = {'#', '!', 'A', 'M', 'R', 0, 1, 2};
  content->SetBytes(ItemKey::bufAudioContent, bytes, sizeof(bytes));
  store->AddItemToDc(ItemType_Audio, voice);
  store->AddItemToDc(ItemType_Link, NewGroupItem(5, ItemType_Link, 100));
  const std::string path = client().PathIn("voice.amr");
  // In a fresh store the voice item added first has id 1 and the link has id 2.
  EXPECT_TRUE(SaveGroupAudioFile(0, 1, CKWStringW::FromUtf8(path)));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)),
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // An item of another type and an unknown id both give FALSE.
  EXPECT_FALSE(SaveGroupAudioFile(0, 2, CKWStringW::FromUtf8(client().PathIn("link.amr"))));
  EXPECT_FALSE(SaveGroupAudioFile(0, 9, CKWStringW::FromUtf8(client().PathIn("none.amr"))));
}

TEST_F(GroupItemDataTest, AuthorAdminsAndCreatorMayDeleteAnItem) {
  // A group has two numbers. Items and CanDeleteGroupItem use the code, while the directory keeps
  // members under the uin, so the check has to get from one to the other.
  constexpr DWORD kGroupUin = 880001;
  constexpr DWORD kGroupCode = 4242;
  Util::Group::Directory::AddGroup(kGroupUin, kGroupCode, u"a group");
  CGroupDataCenter* store = GetGroupDataCenter();
  const struct {
    const char* name;
    // Being the author is enough by itself: the first row passes with both flags off, while the
    // last row differs from it only in the author and fails.
    DWORD author;
    bool admin;
    bool creator;
    BOOL may;
  } kCases[] = {
      {"author, no longer admin", KWTestClient::kSelfUin, false, false, TRUE},
      {"admin", 555, true, false, TRUE},
      {"creator", 555, false, true, TRUE},
      {"member", 555, false, false, FALSE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The own membership is set again for each row, so rights from the row before do not carry
    // over.
    Util::Group::Directory::SetGroupMember(kGroupUin, KWTestClient::kSelfUin, u"me", c.admin, c.creator);
    CKWComPtr<IKWData> item = NewGroupItem(kGroupCode, ItemType_Link, 100);
    item->SetDWord(ItemKey::dwAuthorUin, c.author);
    store->AddItemToDc(ItemType_Link, item);
    EXPECT_EQ(c.may, CanDeleteGroupItem(kGroupCode, item->GetDWord(ItemKey::dwId)));
  }
  EXPECT_FALSE(CanDeleteGroupItem(kGroupCode, 999));
  // The directory is not part of the fixture, so its entries are removed here and cannot reach a
  // later test.
  Util::Group::Directory::Clear();
}

TEST_F(GroupItemDataTest, PictureIsFoundByItsFileThroughTheManager) {
  CKWComPtr<IKWData> item = NewGroupItem(5, ItemType_Link, 100);
  CKWComPtr<IKWData> content;
  item->GetOrCreateData(ItemKey::Content, &content);
  CKWComPtr<IKWArray> pics;
  content->GetOrCreateArray(ItemKey::PicInfos, &pics);
  // The test asks for the second picture, so a search that stops at the first entry would fail.
  for (const char16_t* path : {u"GroupCollectionImagePath:a.png", u"GroupCollectionImagePath:b.png"}) {
    CKWComPtr<IKWData> pic;
    pics->AddNewData(&pic);
    pic->SetString(ItemKey::PicRealPath, path);
  }
  GetGroupDataCenter()->AddItemToDc(ItemType_Link, item);
  CKWComPtr<IKWData> found;
  ASSERT_EQ(S_OK, FindGroupItemPicByPath(1, u"GroupCollectionImagePath:b.png", &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(u"GroupCollectionImagePath:b.png", found->GetString(ItemKey::PicRealPath));
  // Cleared so that the null check below speaks for the next call and not for the earlier match.
  found = nullptr;
  // A path that matches no picture is still S_OK with a null result, so callers must test the
  // pointer. An empty path, by contrast, is an error.
  EXPECT_EQ(S_OK, FindGroupItemPicByPath(1, u"elsewhere.png", &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(E_FAIL, FindGroupItemPicByPath(1, CKWStringW(), &found));
}

}  // namespace
