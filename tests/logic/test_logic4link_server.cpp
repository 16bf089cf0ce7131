// The link logic and the server's data: link records decoded with their fallbacks and stored,
// a link collected as a bare address taking the server's details over (keeping what is the
// item's own), the detail built from the summary with its pictures fetched, and addresses that
// are not web or ftp addresses never being fetched.
#include <algorithm>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "tests/logic/test_logic4link_fixture.h"

namespace {

using namespace linktest;

// Feeds server records to the link logic and checks what it stores, announces and downloads. Items
// come in two ways: a server record added through AddFromServer, or a chat link put together by
// HandData and then given a cid, times, a folder and a draft before it is stored. Picture files
// arrive through the loop, so it is pumped until idle before they are examined. The bare-address
// flag in the content is one of the conditions for taking a later server record over.
constexpr char kBareAddress[] = "https://www.example.com/page?id=1";

class Logic4LinkServerTest : public Logic4LinkTest {
 protected:
  // Finds the new item's local id through the record's cid, so each record in a test needs a cid
  // of its own. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  DWORD StoreServerLink(const ServerLink& s) {
    EXPECT_EQ(S_OK, logic_->AddFromServer(LinkRecord(s), 0));
    DWORD lid = 0;
    EXPECT_EQ(S_OK, store_->GetLidByCid(CKWStringW::FromUtf8(s.cid), &lid));
    return lid;
  }
  // A link collected from a chat as a bare address (with one picture of its own), which the
  // server has under `cid`; the user filed it in folder 7 and began a draft.
  DWORD StoreCollectedBareLink(const std::string& cid, bool onlyUrl = true) {
    // Only the address is set, so the summary's title falls back to it. A title still equal to
    // kBareAddress later shows that no server details came in.
    LinkFields f;
    f.url = CKWStringW::FromUtf8(kBareAddress).str();
    f.onlyUrl = onlyUrl;
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(ChatLink(f, {"own.png"}), &item));
    item->SetString(ItemKey::uuidId, CKWStringW::FromUtf8(cid).c_str());
    // Four seconds older than the default modifyTime of ServerLink (1700000005000), so a record
    // with the defaults counts as newer.
    item->SetTime64(ItemKey::u64ServerTime, 1700000001000ull);
    item->SetTime64(ItemKey::u64LocalTime, 1700000000123ull);
    item->SetDWord(ItemKey::dwFolderId, 7);
    ItemRecord::SetStatus(item, ItemStatus_ChangedSinceUpload);
    CKWComPtr<IKWData> drafts;
    item->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strTitle, u"my draft");
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Link, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  ServerLink PageDetails(const std::string& cid) {
    ServerLink s;
    s.cid = cid;
    s.uri = kBareAddress;
    s.title = "The page";
    s.brief = "What it is about";
    s.resourceUri = "https://www.example.com/clip.mp4";
    s.type = 1;
    s.pics = {HeldPic("pv-" + cid)};
    return s;
  }
};

TEST_F(Logic4LinkServerTest, ServerRecordDecodesWithTheTitlePublisherAndSourceFallbacks) {
  struct Case {
    const char* what;
    std::string title, brief, uri, publisher;
    uint32_t authorType;
    uint64_t authorUin;
    std::string authorName;
    std::u16string wantTitle, wantPublisher, wantSource;
  } cases[] = {
      {"all given", "T", "B", "http://a.example/x", "P", 1, kFriend, "", u"T", u"P", u"friend"},
      {"title from the brief", "", "B", "http://a.example/x", "P", 1, kFriend, "", u"B", u"P", u"friend"},
      {"title from the address, publisher from the host", "", "", "https://www.site.example/p", "", 1, kFriend,
       "", u"https://www.site.example/p", u"site.example", u"friend"},
      {"no chat: the author's public name", "T", "", "http://a.example/x", "P", 0, kFriend, "", u"T", u"P",
       u"friend"},
      {"no public name: the author's shown name", "T", "", "http://a.example/x", "P", 0, 30003, "someone", u"T",
       u"P", u"someone"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerLink s;
    s.cid = "srv-" + std::to_string(n++);
    s.title = c.title;
    s.brief = c.brief;
    s.uri = c.uri;
    s.publisher = c.publisher;
    s.resourceUri = "http://a.example/r";
    s.type = 2;
    s.authorType = c.authorType;
    s.authorUin = c.authorUin;
    s.authorName = c.authorName;
    s.pics = {{"pid-1", "http://a.example/pic/1/"}};
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(LinkRecord(s), &item));
    EXPECT_EQ(DWORD(ItemType_Link), item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(item));
    EXPECT_EQ(c.wantSource, item->GetString(ItemKey::strSrc).str());
    CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
    ASSERT_TRUE(summary);
    EXPECT_EQ(c.wantTitle, summary->GetString(ItemKey::strTitle).str());
    EXPECT_EQ(c.wantPublisher, summary->GetString(ItemKey::strPublisher).str());
    EXPECT_EQ(CKWStringW::FromUtf8(c.brief), summary->GetString(ItemKey::strAbstract));
    EXPECT_EQ(CKWStringW::FromUtf8(c.uri), summary->GetString(ItemKey::strUrl));
    EXPECT_EQ(u"http://a.example/r", summary->GetString(ItemKey::strResourceUrl).str());
    EXPECT_EQ(2, summary->GetInt(ItemKey::nLinkType));
    CKWComPtr<IKWData> pic = At(Arr(summary, ItemKey::PicInfos), 0);
    ASSERT_TRUE(pic);
    EXPECT_EQ(u"pid-1", pic->GetString(ItemKey::strPicGuid).str());
    EXPECT_TRUE(pic->GetBool(ItemKey::bAtServer));
    EXPECT_EQ(u"http://a.example/pic/1/", Sub(pic, ItemKey::CustomeData)->GetString(ItemKey::strUrl).str());
    EXPECT_TRUE(Arr(item, ItemKey::RelatedFiles));
    EXPECT_TRUE(Arr(item, ItemKey::ToDownFiles));
    // Decoding the head builds no content; that comes later, from FetchDetail or from the update
    // of a bare address.
    EXPECT_FALSE(Sub(item, ItemKey::Content));
  }

  // Records without their link summary still give items, with the fallbacks of nothing.
  for (int summary : {0, 1}) {
    SCOPED_TRACE(summary);
    ServerLink s;
    s.cid = "srv-bare-" + std::to_string(summary);
    s.summary = summary;
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(LinkRecord(s), &item));
    CKWComPtr<IKWData> decoded = Sub(item, ItemKey::Summary);
    ASSERT_TRUE(decoded);
    // The default x separates an empty title from a missing one, which would give x.
    EXPECT_EQ(u"", decoded->GetString(ItemKey::strTitle, u"x").str());
    EXPECT_EQ(0u, Arr(decoded, ItemKey::PicInfos)->GetCount());
  }
  EXPECT_TRUE(client().HasLogLine("Link 类型头部失败summary为空"));
  EXPECT_TRUE(client().HasLogLine("Link 类型头部失败link_summary为空"));
  CKWComPtr<IKWData> none;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &none));
  EXPECT_TRUE(client().HasLogLine("Link项server同步解头:参数错误"));
}

TEST_F(Logic4LinkServerTest, ServerRecordIsStoredAsASynchronisedLink) {
  ServerLink s = PageDetails("srv-add");
  const DWORD lid = StoreServerLink(s);
  ASSERT_NE(0u, lid);
  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_Link), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  EXPECT_EQ(u"The page", Sub(item, ItemKey::Summary)->GetString(ItemKey::strTitle).str());
  // Nothing read: the manager is told, and keeps the record whole.
  EXPECT_EQ(E_FAIL, logic_->AddFromServer(nullptr, 0));
}

TEST_F(Logic4LinkServerTest, ABareAddressTakesTheServersDetailsOverAndKeepsWhatIsItsOwn) {
  const DWORD lid = StoreCollectedBareLink("srv-bare");
  // Taken before the update, since the list grows once the server's picture is downloaded; own.png
  // gives the single entry.
  const std::vector<std::u16string> ownFiles = Strings(Arr(Item(lid), ItemKey::RelatedFiles));
  ASSERT_EQ(1u, ownFiles.size());
  ServerLink s = PageDetails("srv-bare");
  s.folder = 3;

  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, LinkRecord(s)));
  CKWComPtr<IKWData> item = Item(lid);
  ASSERT_TRUE(item);
  EXPECT_EQ(lid, item->GetDWord(ItemKey::dwId));
  EXPECT_EQ(7u, item->GetDWord(ItemKey::dwFolderId));
  EXPECT_EQ(DWORD(ItemStatus_ChangedSinceUpload), Status(lid));
  EXPECT_EQ(1700000000123ull, item->GetTime64(ItemKey::u64LocalTime));
  EXPECT_EQ(u"my draft", Sub(item, ItemKey::Drafts)->GetString(ItemKey::strTitle).str());
  // The server time does move on to the record's; otherwise the same record would count as newer
  // again next time.
  EXPECT_EQ(1700000005000ull, item->GetTime64(ItemKey::u64ServerTime));
  DWORD byCid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-bare", &byCid));
  EXPECT_EQ(lid, byCid);

  CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
  EXPECT_EQ(u"The page", summary->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"example.com", summary->GetString(ItemKey::strPublisher).str());
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ(CKWStringW::FromUtf8(kBareAddress), content->GetString(ItemKey::strUrl));
  EXPECT_EQ(u"The page", content->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"What it is about", content->GetString(ItemKey::strBrief).str());
  EXPECT_EQ(u"example.com", content->GetString(ItemKey::strPublisher).str());
  // The detail of a refresh carries neither the resource nor the kind, and is no bare address.
  EXPECT_FALSE(content->HasField(ItemKey::strResourceUrl));
  EXPECT_FALSE(content->HasField(ItemKey::nLinkType));
  EXPECT_FALSE(content->GetBool(ItemKey::bIsOnlyUrl));
  // Kind 5 is already announced when the update returns; kinds 4 and 2 are awaited below, while
  // the loop runs the downloads.
  EXPECT_EQ((std::vector<DWORD>{5}), RefreshKinds(lid));

  // The preview (140) and the content's picture (0) arrive; the item's own file stays its own.
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 4) && Refreshed(lid, 2) && Idle(); }));
  // The preview's job and the content's job may both ask for the cover.
  std::vector<std::string> gets = PictureGets();
  // unique drops only neighbouring repeats, so the list is sorted first. Sorting as text also puts
  // the address ending in 0 before the one ending in 140, the order expected below.
  std::sort(gets.begin(), gets.end());
  gets.erase(std::unique(gets.begin(), gets.end()), gets.end());
  const std::string pic = std::string(KWLoopbackServer::kPicturePrefix) + "pv-srv-bare/";
  EXPECT_EQ((std::vector<std::string>{pic + "0", pic + "140"}), gets);
  const CKWStringW detailPath = At(Pics(Item(lid), ItemKey::Content), 0)->GetString(ItemKey::PicRealPath);
  EXPECT_EQ("bytes of pv-srv-bare", ReadFile(Plain(detailPath)));
  const std::vector<std::u16string> related = Strings(Arr(Item(lid), ItemKey::RelatedFiles));
  EXPECT_EQ(ownFiles[0], related[0]);
  EXPECT_NE(related.end(), std::find(related.begin(), related.end(), detailPath.str()));

  // The database's row holds the merged record too.
  store_->FlushDataCenter();
  // The flush has to come first: dropping the cache makes Item load the row, and an unwritten
  // change would be missing from it.
  store_->ClearCache(TRUE);
  CKWComPtr<IKWData> reread = Item(lid);
  ASSERT_TRUE(reread);
  EXPECT_EQ(7u, reread->GetDWord(ItemKey::dwFolderId));
  EXPECT_EQ(u"my draft", Sub(reread, ItemKey::Drafts)->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"The page", Sub(reread, ItemKey::Summary)->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"srv-bare", reread->GetString(ItemKey::uuidId).str());
}

TEST_F(Logic4LinkServerTest, UpdateFromServerLeavesLinksAloneThatNeedNoRefresh) {
  // Each row fails one condition for a refresh and meets the others: no bare-address flag, bid 2
  // instead of 1, or a modify time equal to the 1700000001000 that StoreCollectedBareLink sets.
  struct Case {
    const char* what;
    bool onlyUrl;
    uint32_t bid;
    uint64_t modifyTime;
  } cases[] = {
      {"collected with its page details", false, 1, 1700000005000ull},
      {"a social-space record", true, 2, 1700000005000ull},
      {"the server time it already has", true, 1, 1700000001000ull},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mgr_->Clear();
    const std::string cid = "srv-same-" + std::to_string(n++);
    const DWORD lid = StoreCollectedBareLink(cid, c.onlyUrl);
    ServerLink s = PageDetails(cid);
    s.bid = c.bid;
    s.modifyTime = c.modifyTime;
    ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, LinkRecord(s)));
    EXPECT_EQ(CKWStringW::FromUtf8(kBareAddress), Sub(Item(lid), ItemKey::Summary)->GetString(ItemKey::strTitle));
    // In the first two rows the record is newer (1700000005000), yet its time is not taken over
    // either.
    EXPECT_EQ(1700000001000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));
    EXPECT_TRUE(RefreshKinds(lid).empty());
  }
  EXPECT_EQ(E_FAIL, logic_->UpdateFromServer(4242, LinkRecord(PageDetails("srv-none"))));
  // Lets any queued download run first; otherwise the check for no picture requests would prove
  // nothing.
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(PictureGets().empty());
}

TEST_F(Logic4LinkServerTest, FetchDetailBuildsTheContentFromTheSummaryAndFetchesItsPictures) {
  struct Case {
    const char* what;
    bool refused;
    const char16_t* report;
  } cases[] = {{"pictures arrive", false, kContentOk}, {"the server refuses the picture", true, kContentFailed}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mgr_->Clear();
    events_->Clear();
    const std::string cid = "srv-detail-" + std::to_string(n++);
    ServerLink s = PageDetails(cid);
    if (c.refused) server_.RefusePicture(s.pics[0].id, 404);
    const DWORD lid = StoreServerLink(s);

    ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
    CKWComPtr<IKWData> content = Sub(Item(lid), ItemKey::Content);
    ASSERT_TRUE(content);
    EXPECT_EQ(u"The page", content->GetString(ItemKey::strTitle).str());
    EXPECT_EQ(u"What it is about", content->GetString(ItemKey::strBrief).str());
    // Unlike the refresh of a bare address, a detail built here carries the resource address and
    // the kind. The default -1 keeps a missing kind from passing for a real one.
    EXPECT_EQ(u"https://www.example.com/clip.mp4", content->GetString(ItemKey::strResourceUrl).str());
    EXPECT_EQ(1, content->GetInt(ItemKey::nLinkType, -1));
    // The report's code differs by outcome, so waiting for the expected one also ends the wait
    // after a refusal, when no refresh is announced.
    ASSERT_TRUE(loop_->PumpUntil([&] { return Reports(c.report) == 1 && Idle(); }));
    const CKWStringW path = At(Pics(Item(lid), ItemKey::Content), 0)->GetString(ItemKey::PicRealPath);
    if (c.refused) {
      EXPECT_TRUE(RefreshKinds(lid).empty());
      EXPECT_FALSE(FS::IsFileExist(path));
    } else {
      EXPECT_EQ((std::vector<DWORD>{3}), RefreshKinds(lid));
      EXPECT_EQ("bytes of " + s.pics[0].id, ReadFile(Plain(path)));
      const std::vector<std::u16string> related = Strings(Arr(Item(lid), ItemKey::RelatedFiles));
      EXPECT_NE(related.end(), std::find(related.begin(), related.end(), path.str()));
    }
  }
  EXPECT_EQ(E_FAIL, logic_->FetchDetail(4242));
}

TEST_F(Logic4LinkServerTest, FetchDetailOfABareAddressKeepsItWaitingForTheServersDetails) {
  const DWORD lid = StoreCollectedBareLink("srv-wait");
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  EXPECT_TRUE(Sub(Item(lid), ItemKey::Content)->GetBool(ItemKey::bIsOnlyUrl));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Idle(); }));
  // So the server's details are still taken over later.
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, LinkRecord(PageDetails("srv-wait"))));
  // Had the fetch cleared the flag, the update would have been skipped as for a link collected
  // with its page details, and the title would still be the address.
  EXPECT_EQ(u"The page", Sub(Item(lid), ItemKey::Summary)->GetString(ItemKey::strTitle).str());
}

TEST_F(Logic4LinkServerTest, PictureAddressesThatAreNotWebOrFtpAddressesAreNeverFetched) {
  // The file really exists, so a fetch through the file address would find bytes to copy and the
  // checks below would notice.
  const std::string secret = client().PathIn("secret.txt");
  WriteFile(secret, "not for the collection");
  // The shorter sides are 900, 800 and 48 (HeldPic keeps the default 64 by 48), so the local file
  // is picked as the cover. The endings # and // keep a size appended to the address, such as 0 or
  // 140, from changing what it names.
  ServerLink s = PageDetails("srv-unsafe");
  // The local file is the cover: its shorter side is the longest.
  s.pics = {{"local", "file://" + secret + "#", 900, 900}, {"script", "javascript:alert(1)//", 800, 800},
            HeldPic("fine")};
  const DWORD lid = StoreServerLink(s);

  // Turning the address down is no error for the caller, so the log line is the evidence that the
  // cover was skipped.
  ASSERT_EQ(S_OK, logic_->DownloadPreviewPictures(lid));
  EXPECT_TRUE(client().HasLogLine("Link项下载封面:地址不可访问,不下载"));
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 3) && Idle(); }));
  // No request for size 140 appears, since the preview takes only the cover and does not fall back
  // to another picture.
  EXPECT_EQ((std::vector<std::string>{std::string(KWLoopbackServer::kPicturePrefix) + "fine/0"}), PictureGets());
  // The refused addresses are not queued for download either, though the content still lists all
  // three pictures in the record's order, which puts fine at index 2.
  CKWComPtr<IKWArray> downloads = Arr(Item(lid), ItemKey::ToDownFiles);
  ASSERT_EQ(1u, downloads->GetCount());
  EXPECT_EQ(CKWStringW::FromUtf8(server_.PictureUrl("fine")), At(downloads, 0)->GetString(ItemKey::strUrl));
  CKWComPtr<IKWArray> pics = Pics(Item(lid), ItemKey::Content);
  ASSERT_EQ(3u, pics->GetCount());
  for (size_t i = 0; i < 2; ++i) EXPECT_FALSE(FS::IsFileExist(At(pics, i)->GetString(ItemKey::PicRealPath))) << i;
  EXPECT_EQ("bytes of fine", ReadFile(Plain(At(pics, 2)->GetString(ItemKey::PicRealPath))));
  EXPECT_TRUE(client().HasLogLine("Link项下载图片:地址不可访问,不下载"));
}

}  // namespace
