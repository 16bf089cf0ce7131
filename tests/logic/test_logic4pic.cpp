// The picture logic's items: gallery records from the server, pictures from chat data, and a
// collected picture handed on as a note.
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/logic/test_logic4pic_fixture.h"

namespace {

using namespace pictest;

TEST_F(Logic4PicTest, ProviderAnswersContentTypeThreeWithTheClassItself) { EXPECT_EQ(3u, ProvidedType()); }

TEST_F(Logic4PicTest, GalleryRecordBecomesASynchronisedItemWithItsPictureList) {
  const ServerPic first = HeldPic("p-1", "first");
  const ServerPic second = HeldPic("p-2", "second picture");
  const DWORD lid = StoreGallery("srv-g1", {first, second});
  ASSERT_NE(0u, lid);

  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_Pic), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(item));
  EXPECT_EQ(u"srv-g1", item->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1700000001000ull, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(20002u, item->GetDWord(ItemKey::dwAuthorUin));
  CKWComPtr<IKWArray> pics = Pics(item, ItemKey::Summary);
  ASSERT_TRUE(pics);
  ASSERT_EQ(2u, pics->GetCount());
  // The list must keep the server's order, since entry i is compared with the i-th picture sent.
  const ServerPic* expected[] = {&first, &second};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CKWComPtr<IKWData> pic = At(pics, i);
    EXPECT_EQ(CKWStringW::FromUtf8(expected[i]->id), pic->GetString(ItemKey::strPicGuid));
    EXPECT_EQ(CKWStringW::FromUtf8(expected[i]->name), pic->GetString(ItemKey::PicName));
    EXPECT_TRUE(pic->GetBool(ItemKey::bAtServer));
    CKWComPtr<IKWData> custom = Sub(pic, ItemKey::CustomeData);
    ASSERT_TRUE(custom);
    EXPECT_EQ(CKWStringW::FromUtf8(expected[i]->uri), custom->GetString(ItemKey::strUrl));
    EXPECT_EQ(expected[i]->size, custom->GetDWord(ItemKey::dwPicSize));
    EXPECT_EQ(64u, custom->GetDWord(ItemKey::dwPicWidth));
    EXPECT_EQ(48u, custom->GetDWord(ItemKey::dwPicHeight));
    EXPECT_EQ(4u, custom->GetDWord(ItemKey::dwSrcType));
    CKWComPtr<IKWBuffer> md5;
    ASSERT_EQ(S_OK, custom->GetBuffer(ItemKey::bufPicMd5, &md5));
    // The digest is kept as its 16 raw bytes; written out as hex text it would take 32.
    EXPECT_EQ(16u, md5->GetSize());
  }
  // Both lists must exist even though they are empty. A synchronised gallery owns no files yet and
  // asks for no downloads at this point.
  ASSERT_TRUE(Arr(item, ItemKey::RelatedFiles));
  EXPECT_EQ(0u, Arr(item, ItemKey::RelatedFiles)->GetCount());
  ASSERT_TRUE(Arr(item, ItemKey::ToDownFiles));
  EXPECT_EQ(0u, Arr(item, ItemKey::ToDownFiles)->GetCount());
  EXPECT_FALSE(Sub(item, ItemKey::Content)) << "the full pictures come when the item is opened";
}

TEST_F(Logic4PicTest, GalleryRecordWithoutPictureListStillGivesAnItemWithNoPictures) {
  // The number in summary picks the form of record GalleryRecord builds. Only the first two forms
  // log a missing summary; a gallery that merely lacks its list is decoded quietly.
  struct Case {
    const char* what;
    int summary;
    bool logged;
  } cases[] = {
      {"no summary", 0, true},
      {"a summary of another kind", 1, true},
      {"a gallery without list", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the last case, which expects no log line, would find the one left by the cases
    // before it.
    client().ClearLog();
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(GalleryRecord("srv-e", {HeldPic("x", "x")}, c.summary), &item));
    ASSERT_TRUE(item);
    EXPECT_EQ(DWORD(ItemType_Pic), item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(u"srv-e", item->GetString(ItemKey::uuidId).str());
    // An item without pictures has a picture list of length 0, not a missing one, so readers need
    // no separate null check.
    ASSERT_TRUE(Pics(item, ItemKey::Summary));
    EXPECT_EQ(0u, Pics(item, ItemKey::Summary)->GetCount());
    ASSERT_TRUE(Arr(item, ItemKey::RelatedFiles));
    ASSERT_TRUE(Arr(item, ItemKey::ToDownFiles));
    EXPECT_EQ(c.logged, client().HasLogLine("图片项server同步解头:summary为空"));
  }
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &item));
  EXPECT_FALSE(item);
  EXPECT_TRUE(client().HasLogLine("图片项server同步解头:参数为空"));
  // Nothing reaches the store from a null record.
  DWORD count = 0;
  // The number of items is compared before and after, so the check does not depend on the store
  // being empty at the start.
  ASSERT_EQ(S_OK, store_->GetItemCount(&count));
  EXPECT_EQ(E_FAIL, logic_->AddFromServer(nullptr, 0));
  DWORD after = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&after));
  EXPECT_EQ(count, after);
}

TEST_F(Logic4PicTest, ServerPictureAddressesAreKeptOnlyForWebAndFtpSchemes) {
  struct Case {
    std::string uri;
    bool kept;
  } cases[] = {
      {"http://127.0.0.1:1/trovary/pic/a/", true},
      {"HTTPS://pics.example.test/a/", true},
      {"ftp://files.example.test/a.jpg", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"trovary/pic/a/", false},
      {"http:///no-host", false},
      {"gopher://old.example.test/", false},
  };
  std::vector<ServerPic> pics;
  for (size_t i = 0; i < std::size(cases); ++i)
    pics.push_back(ServerPic{"id" + std::to_string(i), "n.jpg", cases[i].uri, 10, 1, 1});
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(GalleryRecord("srv-u", pics), &item));
  CKWComPtr<IKWArray> decoded = Pics(item, ItemKey::Summary);
  // All eight pictures come through: a refused address costs the picture its address, not its
  // place in the list, so index i still matches the table.
  ASSERT_EQ(std::size(cases), decoded->GetCount());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].uri);
    CKWComPtr<IKWData> custom = Sub(At(decoded, i), ItemKey::CustomeData);
    ASSERT_TRUE(custom);
    // A refused address leaves the field out instead of storing an empty one, so HasField is what
    // tells the two apart.
    EXPECT_EQ(cases[i].kept, custom->HasField(ItemKey::strUrl));
    // The rest of the record stays.
    EXPECT_EQ(10u, custom->GetDWord(ItemKey::dwPicSize));
  }
}

TEST_F(Logic4PicTest, ChatPictureBecomesAnItemWhosePictureIsCopiedIntoTheStore) {
  CKWComPtr<IKWData> chat = ChatPicture("chat.png", "chat picture bytes");
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic_->HandData(chat, &item));
  ASSERT_TRUE(item);
  EXPECT_EQ(DWORD(ItemType_Pic), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(20002u, item->GetDWord(ItemKey::dwAuthorUin));
  EXPECT_EQ(DWORD(ItemStatus_Uploading), ItemRecord::GetStatus(item));

  CKWComPtr<IKWArray> content = Pics(item, ItemKey::Content);
  CKWComPtr<IKWArray> summary = Pics(item, ItemKey::Summary);
  ASSERT_TRUE(content);
  ASSERT_TRUE(summary);
  ASSERT_EQ(1u, content->GetCount());
  ASSERT_EQ(1u, summary->GetCount());
  CKWComPtr<IKWData> pic = At(content, 0);
  const CKWStringW stored = pic->GetString(ItemKey::PicRealPath);
  ASSERT_FALSE(stored.IsEmpty());
  // The stored path goes through Plain before it is compared or read, while RelatedFiles and the
  // pack below hold it as stored.
  EXPECT_NE(client().PathIn("chat.png"), Plain(stored));
  EXPECT_EQ("chat picture bytes", ReadFile(Plain(stored)));
  EXPECT_EQ("chat picture bytes", ReadFile(client().PathIn("chat.png"))) << "the chat's file stays";
  // The default is true, so a missing field fails the check as well: the item has to say outright
  // that the picture is not at the server.
  EXPECT_FALSE(pic->GetBool(ItemKey::bAtServer, true));
  // "chat picture bytes" is 18 characters long, so the size comes from the file's contents.
  EXPECT_EQ(18u, Sub(pic, ItemKey::CustomeData)->GetDWord(ItemKey::dwPicSize));
  // The list's copy is its own tree with the same content.
  CKWComPtr<IKWData> listPic = At(summary, 0);
  // Two different objects with equal contents: a later change to the picture in the summary must
  // not reach the one in the content.
  EXPECT_NE(pic.get(), listPic.get());
  EXPECT_TRUE(Util::Data::Equal(pic, listPic));

  CKWComPtr<IKWArray> related = Arr(item, ItemKey::RelatedFiles);
  ASSERT_TRUE(related);
  ASSERT_EQ(1u, related->GetCount());
  EXPECT_EQ(stored, related->GetString(0));
  EXPECT_EQ((std::vector<std::u16string>{stored.str()}), PackPaths(Sub(item, ItemKey::Content)));
}

TEST_F(Logic4PicTest, ChatDataWithoutAUsablePictureGivesNoItem) {
  // Each row makes its data when it is run, and the last two start from a valid chat picture and
  // break one thing, so the log line expected belongs to that fault alone.
  struct Case {
    const char* what;
    std::function<CKWComPtr<IKWData>()> data;
    const char* log;
  } cases[] = {
      {"no data", [] { return CKWComPtr<IKWData>(); }, "图片项添加:HandData使用参数为空"},
      {"no picture",
       [this] {
         CKWComPtr<IKWData> d = ChatPicture("a.png", "a");
         d->Remove(ItemKey::Content);
         return d;
       },
       "图片项添加--HandDatd:内容为空"},
      {"the picture file is gone",
       [this] {
         CKWComPtr<IKWData> d = ChatPicture("b.png", "b");
         // PicName holds the path of the chat's file here. Pointing it at a file that was never
         // written makes the copy into the store fail.
         Sub(d, ItemKey::Content)->SetString(ItemKey::PicName, CKWStringW::FromUtf8(client().PathIn("gone.png")));
         return d;
       },
       "图片项添加--HandDatd:EntryPic2UIPicData失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> item;
    EXPECT_EQ(E_FAIL, logic_->HandData(c.data(), &item));
    // On failure the output stays null, so the caller has nothing to release or store by mistake.
    EXPECT_FALSE(item);
    EXPECT_TRUE(client().HasLogLine(c.log));
  }
}

TEST_F(Logic4PicTest, CollectedPictureGoesToTheRichTextLogicAsANoteWithOnePicture) {
  CKWComPtr<IKWData> d = ChatPicture("c.png", "c");
  // Taken before the call because CollectFromClient rewrites d in place: afterwards Content is the
  // note, and the picture entry sits inside it.
  CKWComPtr<IKWData> entry = Sub(d, ItemKey::Content);
  DWORD before = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&before));

  ASSERT_EQ(S_OK, logic_->CollectFromClient(d, nullptr));
  ExpectHandedOnAsNote(d);
  CKWComPtr<IKWData> content = Sub(d, ItemKey::Content);
  ASSERT_TRUE(content);
  // With true as default, the note must carry the field with the value false; leaving it out is
  // not enough.
  EXPECT_FALSE(content->GetBool(ItemKey::IsHasFace, true));
  CKWComPtr<IKWArray> pics = Arr(content, ItemKey::PicInfos);
  ASSERT_TRUE(pics);
  ASSERT_EQ(1u, pics->GetCount());
  // The entry is moved into the note as the same object and not copied, so the pointers must
  // match.
  EXPECT_EQ(entry.get(), At(pics, 0).get());
  CKWComPtr<IKWArray> sections = Arr(content, ItemKey::RichMedias);
  ASSERT_TRUE(sections);
  ASSERT_EQ(1u, sections->GetCount());
  // In a section, Content is a number and not a tree. The default of 9 makes a missing field fail,
  // so the 0 must really have been written.
  EXPECT_EQ(0u, At(sections, 0)->GetDWord(ItemKey::Content, 9));
  EXPECT_EQ(DWORD(RichMediaType_Pic), At(sections, 0)->GetDWord(ItemKey::RichMediaType));
  // The picture logic itself stores nothing.
  DWORD after = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&after));
  EXPECT_EQ(before, after);

  // Without a manager the note goes nowhere, and the caller hears it.
  mgr_->SetRegistered(false);
  // S_FALSE is still a success code, so a caller that tests only with FAILED would not notice that
  // the note was not taken.
  EXPECT_EQ(S_FALSE, logic_->CollectFromClient(ChatPicture("d.png", "d"), nullptr));
  mgr_->SetRegistered(true);
  EXPECT_EQ(S_OK, logic_->CollectFromClient(nullptr, nullptr));
  // Still one: neither the call without a manager nor the one with null data reached CollectItem.
  EXPECT_EQ(1u, mgr_->Count("CollectItem"));
}

TEST_F(Logic4PicTest, CollectedDataWithoutAPictureCollectsNothingAndSaysSo) {
  struct Case {
    const char* what;
    bool contentAsText;
  } cases[] = {{"no Content", false}, {"Content that is no picture entry", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client().ClearLog();
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    // A marker value: it is read again at the end to show that a refused collect does not alter
    // the caller's data.
    d->SetDWord(ItemKey::dwCategory, 7);
    // Puts a string under the key where a tree is expected, so the field exists but cannot be read
    // as a picture entry.
    if (c.contentAsText) d->SetString(ItemKey::Content, u"just text");
    KWCallbackProbe probe;

    EXPECT_EQ(E_FAIL, logic_->CollectFromClient(d, probe.callback));
    EXPECT_EQ(0u, mgr_->Count("CollectItem"));
    // The whole list is compared, so the callback must be called exactly once, with -3, even
    // though the function itself also returns E_FAIL.
    EXPECT_EQ((std::vector<int>{-3}), probe.Codes()) << "the work was dropped";
    EXPECT_TRUE(client().HasLogLine("图片项收藏:收藏内容为空,未收藏"));
    // The caller's data is left as it was.
    EXPECT_EQ(7u, d->GetDWord(ItemKey::dwCategory));
    EXPECT_EQ(c.contentAsText, d->HasField(ItemKey::Content));
  }
}

}  // namespace
