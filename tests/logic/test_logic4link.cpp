// The link logic's collecting and uploading: links built from chat data, collected, their
// pictures uploaded and the item sent with AddLink against the loopback server (the request's
// link summary, the replies, storage full, the capacity read first, sends that fail), and a
// store that refuses the item.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "core/records/ShowNames.h"
#include "logic/LogicClass.h"
#include "testing/module/FakeCollectionLogic.h"
#include "tests/logic/test_logic4link_fixture.h"

namespace {

using namespace linktest;

// Takes links from chat data to the server and checks the stages: the item HandData builds, its
// pictures copied into the store, the AddLink request, and the status, refreshes and reports that
// follow a reply. The helper here builds the reply of a server that accepted the link. Tests queue
// replies and set the capacity answer before they collect or re-upload, because the send follows
// without further calls; then they pump the loop until the item has settled. Recorded calls and
// requests pile up within a test, so looped cases clear them or count from a baseline.
KWCommandReply Accepted(const std::string& cid) {
  KWCommandReply r = KWCommandReply::Ok();
  r.body.mutable_addlinkcollectionmsgrsp_body()->set_cid(cid);
  r.body.mutable_addlinkcollectionmsgrsp_body()->set_collect_time(1700000009000ull);
  return r;
}

const LinkFields kBareUrl{u"https://www.example.com/page?id=1", {}, {}, {}, {}, {}, true};
const LinkFields kFullLink{u"http://news.example.org/a", u"A title", u"What the page says", u"Example News",
                           u"http://news.example.org/a.mp4", 2, false};

// Offers two ways into the store: Collect goes through the client entry point and so starts an
// upload, while StoreLocalLink places a failed item directly, ready for ReUpload.
class Logic4LinkCollectTest : public Logic4LinkTest {
 protected:
  // The link collected through the class; its local id (0 when none was announced).
  DWORD Collect(IKWData* clientData) {
    // Announcements from earlier cases may still be in the recorder, so a refused collect is
    // recognised by a count that did not grow.
    const size_t before = mgr_->Count("NotifyItemAdded");
    EXPECT_EQ(S_OK, logic_->CollectFromClient(clientData, nullptr));
    const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
    if (added.size() == before) return 0;
    // For NotifyItemAdded the recorder's lid field holds the item type and its kind field the
    // local id, the reverse of what the names say.
    EXPECT_EQ(DWORD(ItemType_Link), added.back().lid);
    return added.back().kind;
  }
  // A link in the store that the server does not have.
  DWORD StoreLocalLink(const LinkFields& f) {
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(ChatLink(f), &item));
    // HandData marks the item as uploading. Setting it to failed before it is stored gives a link
    // with no upload under way, which ReUpload can then pick up.
    ItemRecord::SetStatus(item, ItemStatus_UploadFailed);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Link, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
};

TEST_F(Logic4LinkCollectTest, ProviderAnswersContentTypeTwoWithTheClassItself) {
  EXPECT_EQ(2u, ProvidedType());
  // A link has no server content to decode.
  CKWComPtr<IKWData> out;
  EXPECT_EQ(S_OK, logic_->DecodeServerContent(nullptr, &out, nullptr));
  EXPECT_FALSE(out);
}

TEST_F(Logic4LinkCollectTest, ChatDataBecomesALinkWithTitleAndPublisherFallbacks) {
  CKWStringW author;
  GetAuthorShowName(author, 1, kFriend, kFriend);
  struct Case {
    const char* what;
    LinkFields fields;
    std::u16string title;      // of Summary and Content
    std::u16string publisher;  // of Summary and Content
    std::u16string itemTitle;  // the row's title line
  } cases[] = {
      {"address only", kBareUrl, kBareUrl.url.value(), u"example.com", author.str()},
      {"every field", kFullLink, u"A title", u"Example News", u"A title"},
      {"no address either", LinkFields{}, u"", u"", author.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> data = ChatLink(c.fields);
    Sub(data, ItemKey::Content)->SetString("strClientKey", u"kept");
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->HandData(data, &item));
    ASSERT_TRUE(item);
    EXPECT_EQ(DWORD(ItemType_Link), item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(DWORD(ItemStatus_Uploading), ItemRecord::GetStatus(item));
    EXPECT_EQ(c.itemTitle, item->GetString(ItemKey::strTitle).str());
    EXPECT_EQ(u"friend", item->GetString(ItemKey::strSrc).str());
    CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
    CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
    ASSERT_TRUE(summary);
    ASSERT_TRUE(content);
    const std::u16string url = c.fields.url.value_or(u"");
    const std::u16string brief = c.fields.brief.value_or(u"");
    for (IKWData* part : {summary.get(), content.get()}) {
      EXPECT_EQ(url, part->GetString(ItemKey::strUrl).str());
      EXPECT_EQ(c.title, part->GetString(ItemKey::strTitle).str());
      EXPECT_EQ(c.publisher, part->GetString(ItemKey::strPublisher).str());
      EXPECT_EQ(c.fields.resourceUrl.value_or(u""), part->GetString(ItemKey::strResourceUrl).str());
      // The default -1 tells a missing key from a stored 0: an unset type has to be written as 0.
      EXPECT_EQ(c.fields.linkType.value_or(0), part->GetInt(ItemKey::nLinkType, -1));
      EXPECT_EQ(0u, Arr(part, ItemKey::PicInfos)->GetCount());
    }
    EXPECT_EQ(brief, summary->GetString(ItemKey::strAbstract).str());
    EXPECT_EQ(brief, content->GetString(ItemKey::strBrief).str());
    EXPECT_EQ(c.fields.onlyUrl, content->GetBool(ItemKey::bIsOnlyUrl));
    EXPECT_EQ(u"kept", content->GetString("strClientKey").str());
    EXPECT_EQ(0u, Arr(item, ItemKey::RelatedFiles)->GetCount());
  }
  EXPECT_TRUE(client().HasLogLine("Link项添加--HandData:图片为空"));

  // Data without Content still gives an item, with nothing but its (empty) files.
  CKWComPtr<IKWData> bare = ChatLink({});
  bare->Remove(ItemKey::Content);
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic_->HandData(bare, &item));
  EXPECT_FALSE(Sub(item, ItemKey::Summary));
  EXPECT_FALSE(Sub(item, ItemKey::Content));
  ASSERT_TRUE(Arr(item, ItemKey::RelatedFiles));
  EXPECT_TRUE(client().HasLogLine("Link项添加--HandDatd:内容为空"));

  // item still held the bare link before this call, so a failure leaves no earlier result behind
  // for the caller.
  EXPECT_EQ(E_FAIL, logic_->HandData(nullptr, &item));
  EXPECT_FALSE(item);
  EXPECT_TRUE(client().HasLogLine("Link项添加:HandData使用参数为空"));
}

// Three pictures go in and two come out, so b.png moves up to index 1 in the content, the summary
// and RelatedFiles alike; the three lists must stay in step.
TEST_F(Logic4LinkCollectTest, ChatPicturesAreCopiedIntoTheStoreAndOneThatIsGoneIsLeftOut) {
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic_->HandData(ChatLink(kFullLink, {"a.png", "missing.png", "b.png"}), &item));
  CKWComPtr<IKWArray> contentPics = Pics(item, ItemKey::Content);
  CKWComPtr<IKWArray> summaryPics = Pics(item, ItemKey::Summary);
  ASSERT_EQ(2u, contentPics->GetCount());
  ASSERT_EQ(2u, summaryPics->GetCount());
  const std::vector<std::u16string> related = Strings(Arr(item, ItemKey::RelatedFiles));
  ASSERT_EQ(2u, related.size());
  const char* names[] = {"a.png", "b.png"};
  for (size_t i = 0; i < 2; ++i) {
    const CKWStringW stored = At(contentPics, i)->GetString(ItemKey::PicRealPath);
    EXPECT_EQ(stored.str(), related[i]);
    EXPECT_EQ(std::string("bytes of ") + names[i], ReadFile(Plain(stored)));
    // A different path with the same bytes shows a copy, so the item does not depend on the chat's
    // file staying where it was.
    EXPECT_NE(client().PathIn(names[i]), Plain(stored));
    // The summary holds copies of the same pictures, not the same entries.
    EXPECT_EQ(stored, At(summaryPics, i)->GetString(ItemKey::PicRealPath));
    // Separate entries let the summary's picture change, as when a preview is downloaded, without
    // touching the content's.
    EXPECT_NE(At(contentPics, i).get(), At(summaryPics, i).get());
  }
}

// Follows one collect to its end: store, picture upload, AddLink, then the preview download. The
// title and publisher fallbacks stay local: the item shows them, but the request leaves title,
// publisher and brief unset. Type and resource address are sent even though the link is otherwise
// a bare address.
TEST_F(Logic4LinkCollectTest, CollectingABareAddressStoresUploadsAndSendsAddLinkWithoutPageDetails) {
  AnswerCapacity(TRUE);
  protocol_.QueueReply(TrovaryCmd::AddLink, Accepted("srv-link"));
  LinkFields fields = kBareUrl;
  fields.resourceUrl = u"https://www.example.com/clip.mp4";
  fields.linkType = 3;

  const DWORD lid = Collect(ChatLink(fields, {"shot.png"}));
  ASSERT_NE(0u, lid);
  EXPECT_TRUE(client().HasLogLine("Client 收藏成功--类型Link,dwLocalID = "));
  // A link is stored as a link: nothing is handed to the notes.
  EXPECT_EQ(0u, mgr_->Count("CollectItem"));
  CKWComPtr<IKWData> item = Item(lid);
  ASSERT_TRUE(item);
  EXPECT_EQ(kBareUrl.url.value(), Sub(item, ItemKey::Summary)->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"example.com", Sub(item, ItemKey::Summary)->GetString(ItemKey::strPublisher).str());

  // The preview is the last step: the cover in the link's preview size.
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 2) && Idle(); }));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  EXPECT_EQ(u"srv-link", Item(lid)->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1700000009000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ((std::vector<DWORD>{1, 5, 2}), RefreshKinds(lid));
  // The picture goes first because AddLink names it by the id it has on the server.
  EXPECT_EQ((std::vector<DWORD>{TrovaryCmd::FastUploadResource, TrovaryCmd::AddLink}), CommandsSent());
  ASSERT_EQ(1u, server_.RequestsTo(KWLoopbackServer::kUploadPath).size());

  const std::vector<nimbra::AddLinkCollectionMsgReq_body> sent = AddLinks();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(kFriend, sent[0].comm_info().author().num_id());
  const nimbra::LinkSummary& link = sent[0].link_summary();
  EXPECT_EQ("https://www.example.com/page?id=1", link.uri());
  EXPECT_FALSE(link.has_title());
  EXPECT_FALSE(link.has_publisher());
  EXPECT_FALSE(link.has_brief());
  EXPECT_EQ(3u, link.type());
  EXPECT_EQ("https://www.example.com/clip.mp4", link.resource_uri());
  ASSERT_EQ(1, link.pic_list().item_size());
  const std::string picId = link.pic_list().item(0).pic_id();
  EXPECT_EQ(0u, picId.rfind("srv", 0)) << picId;
  EXPECT_EQ(server_.PictureUrl(picId), link.pic_list().item(0).uri());

  const std::vector<std::string> gets = PictureGets();
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ(std::string(KWLoopbackServer::kPicturePrefix) + picId + "/140", gets[0]);
  CKWComPtr<IKWData> cover = At(Pics(Item(lid), ItemKey::Summary), 0);
  EXPECT_EQ(140u, cover->GetDWord(ItemKey::dwDownloadSize));
  EXPECT_EQ("bytes of shot.png", ReadFile(Plain(cover->GetString(ItemKey::PicRealPath))));
  EXPECT_EQ(1u, Reports(kAddOk));
  EXPECT_TRUE(client().HasLogLine("保存服务器成功,类型Link serverID = srv-link,dwLocalID = "));
  EXPECT_TRUE(client().HasLogLine("保存到服务器,服务器回报成功--类型:Link,dwLocalId ="));
}

TEST_F(Logic4LinkCollectTest, AddLinkRepliesDecideTheStatusAndTheReports) {
  // Each row pairs a reply with the resulting status, the report counted and the error code
  // expected in the refusal report, none for success. 215021 and 1000 count as server failures and
  // 7 as another failure; of the three only 215021 gives the storage-full status. Code 0 is not
  // enough for success: without a body or a server id the link still ends as failed, with code 0.
  const AddReplyCase cases[] = {
      {"accepted", [] { return Accepted("srv-new"); }, ItemStatus_Synced, kAddOk, std::nullopt},
      {"storage full", [] { return KWCommandReply::Retcode(215021); }, ItemStatus_StorageFull, kAddServerFailure,
       215021u},
      {"server code 1000", [] { return KWCommandReply::Retcode(1000); }, ItemStatus_UploadFailed, kAddServerFailure,
       1000u},
      {"small code", [] { return KWCommandReply::Retcode(7); }, ItemStatus_UploadFailed, kAddOtherFailure, 7u},
      {"retcode 0 without body", [] { return KWCommandReply::Ok(); }, ItemStatus_UploadFailed, kAddOtherFailure, 0u},
      {"accepted without server id",
       [] {
         KWCommandReply r = Accepted("");
         r.body.mutable_addlinkcollectionmsgrsp_body()->clear_cid();
         return r;
       },
       ItemStatus_UploadFailed, kAddOtherFailure, 0u},
  };
  AnswerCapacity(TRUE);
  for (const AddReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    mgr_->Clear();
    // Op reports and sent requests are not cleared between cases, so each case counts from where
    // the last one stopped.
    const size_t opReportsBefore = OpReports().size();
    const size_t sentBefore = AddLinks().size();
    const DWORD lid = StoreLocalLink(kFullLink);
    protocol_.QueueReply(TrovaryCmd::AddLink, c.reply());

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading && Idle(); }));
    EXPECT_EQ(c.status, Status(lid));

    // A link with its page details sends them all.
    const std::vector<nimbra::AddLinkCollectionMsgReq_body> sent = AddLinks();
    ASSERT_EQ(sentBefore + 1, sent.size());
    const nimbra::LinkSummary& link = sent.back().link_summary();
    EXPECT_EQ("http://news.example.org/a", link.uri());
    EXPECT_EQ("A title", link.title());
    EXPECT_EQ("Example News", link.publisher());
    EXPECT_EQ("What the page says", link.brief());
    EXPECT_EQ(2u, link.type());
    EXPECT_EQ("http://news.example.org/a.mp4", link.resource_uri());
    // The list is sent even when it has no pictures: present, with zero items.
    EXPECT_TRUE(link.has_pic_list());
    EXPECT_EQ(0, link.pic_list().item_size());

    if (c.status == ItemStatus_Synced) {
      EXPECT_EQ(u"srv-new", Item(lid)->GetString(ItemKey::uuidId).str());
      EXPECT_EQ((std::vector<DWORD>{1, 1, 5}), RefreshKinds(lid));
    } else {
      EXPECT_EQ(u"", Item(lid)->GetString(ItemKey::uuidId).str());
      EXPECT_EQ((std::vector<DWORD>{1, 1}), RefreshKinds(lid));
      EXPECT_TRUE(client().HasLogLine("保存服务器失败,类型Link dwLocalID = "));
    }
    EXPECT_EQ(1u, Reports(c.report));
    ExpectAddRefusalReport(opReportsBefore, c.opErrCode, u"link");
  }
  // An id the store does not know is left alone.
  mgr_->Clear();
  EXPECT_EQ(S_OK, logic_->ReUpload(4242));
  EXPECT_EQ(0u, mgr_->Count("RefreshItem"));
}

// Missing content does not stop the upload. The request carries a link summary without address or
// title, its type reads 0, and the accepted reply still makes the item synchronised. What fails is
// FetchDetail, which returns E_FAIL and asks for no picture.
TEST_F(Logic4LinkCollectTest, ALinkWithoutContentGoesOutWithAnEmptyLinkSummary) {
  AnswerCapacity(TRUE);
  protocol_.QueueReply(TrovaryCmd::AddLink, Accepted("srv-empty"));
  CKWComPtr<IKWData> data = ChatLink({});
  data->Remove(ItemKey::Content);

  const DWORD lid = Collect(data);
  ASSERT_NE(0u, lid);
  ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) == ItemStatus_Synced && Idle(); }));
  const std::vector<nimbra::AddLinkCollectionMsgReq_body> sent = AddLinks();
  ASSERT_EQ(1u, sent.size());
  const nimbra::LinkSummary& link = sent[0].link_summary();
  EXPECT_FALSE(link.has_uri());
  EXPECT_FALSE(link.has_title());
  EXPECT_FALSE(link.has_resource_uri());
  EXPECT_EQ(0u, link.type());
  EXPECT_EQ(0, link.pic_list().item_size());
  EXPECT_TRUE(client().HasLogLine("Link项封包:链接内容为空"));
  // Its detail has nothing to be built from.
  EXPECT_EQ(E_FAIL, logic_->FetchDetail(lid));
  EXPECT_TRUE(PictureGets().empty());
}

// The class calls HandData on its outer object, so the fake can return S_OK with no item and bring
// the store's refusal about. CollectFromClient still answers S_OK; the failure shows in the log
// line and in what does not follow: no announcement, no capacity question, no request.
TEST_F(Logic4LinkCollectTest, AStoreThatRefusesTheItemStopsTheCollectBeforeUploadAndAnnouncement) {
  // An outer object whose HandData answers success without an item: the store gets nothing.
  FakeCollectionLogic outer(ItemType_Link);
  ASSERT_EQ(S_OK, logic_->AttachOuter(outer.Logic()));
  AnswerCapacity(TRUE);
  const size_t requestsBefore = server_.RequestCount();

  EXPECT_EQ(S_OK, logic_->CollectFromClient(ChatLink(kBareUrl), nullptr));
  EXPECT_EQ(1u, outer.Count("HandData"));
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  EXPECT_EQ(0u, mgr_->Count("HasFreeCapacity"));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(requestsBefore, server_.RequestCount());
  EXPECT_TRUE(client().HasLogLine("Client 收藏失败--类型Link"));
  EXPECT_FALSE(client().HasLogLine("Client 收藏成功--类型Link"));
  // The class becomes its own outer again while the fake still lives; the fake is a local of this
  // test and is gone by the time TearDown shuts the class down.
  ASSERT_EQ(S_OK, logic_->AttachOuter(logic_));
}

TEST_F(Logic4LinkCollectTest, AFullStoreReadsTheCapacityFirstAndSendsOnlyWhenThereIsRoom) {
  AnswerCapacityFromStore();
  for (const CapacityCase& c : CapacityCases(TrovaryCmd::AddLink)) {
    SCOPED_TRACE(c.what);
    server_.ApplyToStringTable();
    protocol_.QueueReply(TrovaryCmd::AddLink, Accepted("srv-room"));
    // Commands from earlier cases stay recorded, so the outcome is judged from this count on. The
    // store has to be filled before the collect, as the capacity decides whether AddLink goes out.
    const size_t commandsBefore = protocol_.Commands().size();
    FillStoreFor(c);

    const DWORD lid = Collect(ChatLink(kFullLink));
    ASSERT_NE(0u, lid);
    ExpectCapacityOutcome(c, lid, commandsBefore);
  }
}

// Covers failures before AddLink reaches the server: two at the picture's fast upload, one at the
// send itself. The fast upload's code sets the status as an AddLink reply would, 215021 giving
// storage full and 5 a failed upload, but both are reported as kAddOtherFailure, where AddLink's
// own 215021 counts as kAddServerFailure.
TEST_F(Logic4LinkCollectTest, FailedPictureUploadsAndUnsentRequestsMarkTheItem) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    DWORD status;
    const char16_t* report;
  } cases[] = {
      {"server storage full",
       [this] { protocol_.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Retcode(215021)); },
       ItemStatus_StorageFull, kAddOtherFailure},
      {"fast upload refused",
       [this] { protocol_.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Retcode(5)); },
       ItemStatus_UploadFailed, kAddOtherFailure},
      {"AddLink not sent", [] {}, ItemStatus_UploadFailed, kAddNotSent},
  };
  AnswerCapacity(TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    // Puts the server's addresses back for each case, since the unsent case empties the command
    // address and one placed after it would have nowhere to send.
    server_.ApplyToStringTable();
    c.arrange();
    // Compares pointers, not text, which works because the table holds the very constant named
    // here.
    const bool withPicture = c.report != kAddNotSent;
    // Without a picture the send comes right after the collect; the address is gone by then.
    if (!withPicture) KWStringTable::Set(u"URL_Trovary_CMD", u"");
    const DWORD lid = Collect(ChatLink(kFullLink, withPicture ? std::vector<std::string>{"p.png"}
                                                              : std::vector<std::string>{}));
    ASSERT_NE(0u, lid);
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading && Idle(); }));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(1u, Reports(c.report));
    EXPECT_TRUE(AddLinks().empty());
  }
  EXPECT_TRUE(client().HasLogLine("保存到服务器失败--类型:Link,原因发包失败"));
}

}  // namespace
