// The group link logic against the loopback server: a collected link's whole road (pictures, fast
// upload, the group add, the reply, the preview), the add request's fields, the replies that
// refuse, the list records and the detail made from the summary.
#include "group/logic/GroupLogic4Link.h"
#include "tests/group/test_group_logic_fixture.h"

namespace {

using namespace grouplogictest;

class GroupLinkTest : public GroupLogicTest {
 protected:
  GroupLinkTest() : GroupLogicTest(CGroupLogic4Link::kCLSID) {}
  CGroupLogic4Link& Link() { return *static_cast<CGroupLogic4Link*>(logic_.get()); }
  bool Idle() { return Link().PendingRequestCount() == 0 && Link().RunningRequestCount() == 0; }
  std::vector<nimbra::Group_AddLinkCollectionMsgReq_body> AddLinks() {
    std::vector<nimbra::Group_AddLinkCollectionMsgReq_body> out;
    for (const KWDecodedCommand& c : CommandsOf(20104))
      out.push_back(c.body.reqmsg_body().group_addlinkcollectionmsgreq_body());
    return out;
  }
  // A stored link with content, as a collect leaves it before the upload.
  DWORD StoredLink(bool onlyUrl) {
    CKWComPtr<IKWData> content = LinkContent(u"https://www.example.com/a", u"A page", {});
    content->SetString(ItemKey::strPublisher, u"pub");
    content->SetString(ItemKey::strBrief, u"brief");
    content->SetInt(ItemKey::nLinkType, 3);
    if (onlyUrl) content->SetBool(ItemKey::bIsOnlyUrl, true);
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 2, 0);
    item->SetData(ItemKey::Content, content);
    EXPECT_EQ(S_OK, store_->AddItemToDc(2, item));
    return item->GetDWord(ItemKey::dwId);
  }
};

TEST_F(GroupLinkTest, CollectedLinkGoesPicturesFastUploadAddLinkSavedThenPreviewAt140) {
  protocol_.QueueReply(20104, LinkAccepted("g-srv-link"));
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(LinkContent(u"https://www.example.com/p", nullptr, {"shot.png"})),
                                            nullptr));
  const DWORD lid = LastAddedLid();
  ASSERT_NE(0u, lid);
  EXPECT_EQ((std::vector<DWORD>{kGroup, 2, lid}), Mgr().Named("NotifyItemAdded").back().values);
  // Without a title the address is the summary's title and the author stays the item's.
  CKWComPtr<IKWData> summary;
  ASSERT_EQ(S_OK, Item(lid)->GetData(ItemKey::Summary, &summary));
  EXPECT_EQ(u"https://www.example.com/p", summary->GetString(ItemKey::strTitle).str());
  EXPECT_NE(u"https://www.example.com/p", Item(lid)->GetString(ItemKey::strTitle).str());

  ASSERT_TRUE(PumpUntil([&] { return ChangeKinds(lid).size() >= 3 && Idle(); }));
  EXPECT_EQ((std::vector<DWORD>{1, 5, 2}), ChangeKinds(lid));
  EXPECT_EQ(3u, Status(lid));
  EXPECT_EQ(u"g-srv-link", Item(lid)->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1700000009000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));

  // Pictures first: the fast upload and the bytes, then the add, each in the group's head.
  std::vector<uint32_t> cmds;
  for (const KWDecodedCommand& c : protocol_.Commands()) cmds.push_back(c.Cmd());
  EXPECT_EQ((std::vector<uint32_t>{20010, 20104}), cmds);
  for (const KWDecodedCommand& c : protocol_.Commands()) EXPECT_EQ(kGroup, c.head.group_code());
  EXPECT_EQ(1u, server_.RequestsTo(KWLoopbackServer::kUploadPath).size());
  const std::vector<nimbra::Group_AddLinkCollectionMsgReq_body> sent = AddLinks();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("https://www.example.com/p", sent[0].link_summary().uri());
  ASSERT_EQ(1, sent[0].link_summary().pic_list().item_size());

  // The preview: one download of the cover in size 140.
  CKWComPtr<IKWArray> downloads;
  ASSERT_EQ(S_OK, Item(lid)->GetArray(ItemKey::ToDownFiles, &downloads));
  bool preview = false;
  for (size_t i = 0; i < downloads->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    downloads->GetData(i, &entry);
    if (entry->GetDWord(ItemKey::dwSize, 0) == 140) preview = true;
  }
  EXPECT_TRUE(preview);
  bool asked140 = false;
  for (const KWServerRequest& r : server_.Requests())
    if (r.path.size() > 3 && r.path.compare(r.path.size() - 3, 3, "140") == 0) asked140 = true;
  EXPECT_TRUE(asked140);
}

TEST_F(GroupLinkTest, AddRequestOfABareAddressCarriesNoPageDetails) {
  for (bool onlyUrl : {false, true}) {
    SCOPED_TRACE(onlyUrl);
    protocol_.QueueReply(20104, LinkAccepted("g-srv"));
    const size_t before = AddLinks().size();
    const DWORD lid = StoredLink(onlyUrl);
    ASSERT_TRUE(Link().SaveToServer(Item(lid)));
    ASSERT_TRUE(PumpUntil([&] { return AddLinks().size() > before && Idle(); }));
    const std::vector<nimbra::Group_AddLinkCollectionMsgReq_body> sent = AddLinks();
    const nimbra::LinkSummary& link = sent.back().link_summary();
    EXPECT_EQ("https://www.example.com/a", link.uri());
    EXPECT_EQ(3u, link.type());
    EXPECT_EQ(!onlyUrl, link.has_title());
    EXPECT_EQ(!onlyUrl, link.has_publisher());
    EXPECT_EQ(!onlyUrl, link.has_brief());
  }
}

// The refusals: 4, or 9 when the server storage is full, and one status notice.
TEST_F(GroupLinkTest, RefusedAddRepliesLeaveFailedOrCapacityStatus) {
  struct Case {
    KWCommandReply reply;
    DWORD status;
  };
  const Case cases[] = {
      {KWCommandReply::Retcode(215021), 9},
      {KWCommandReply::Retcode(1000), 4},
      {KWCommandReply::Retcode(5), 4},
      // An acceptance without a server id could never be found on the server again.
      {KWCommandReply::Ok(), 4},
  };
  for (const Case& c : cases) {
    protocol_.QueueReply(20104, c.reply);
    const DWORD lid = StoredLink(false);
    Mgr().Clear();
    ASSERT_TRUE(Link().SaveToServer(Item(lid)));
    ASSERT_TRUE(PumpUntil([&] { return !ChangeKinds(lid).empty() && Idle(); }));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ((std::vector<DWORD>{1}), ChangeKinds(lid));
  }
}

// A link stored without content has nothing to send: it fails at once instead of going out
// empty, and its detail cannot be made.
TEST_F(GroupLinkTest, LinkWithoutContentIsNotSentAndHasNoDetail) {
  CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 2, 0);
  item->Remove(ItemKey::Summary);
  ASSERT_EQ(S_OK, store_->AddItemToDc(2, item));
  const DWORD lid = item->GetDWord(ItemKey::dwId);
  CKWComPtr<IKWBuffer> packet;
  EXPECT_EQ(E_FAIL, Link().BuildAddRequest(Item(lid), &packet));
  EXPECT_FALSE(packet);
  EXPECT_FALSE(Link().SaveToServer(Item(lid)));
  EXPECT_EQ(4u, Status(lid));
  EXPECT_EQ((std::vector<DWORD>{1}), ChangeKinds(lid));
  EXPECT_EQ(E_FAIL, logic_->FetchDetail(lid));
  EXPECT_EQ(E_FAIL, logic_->FetchDetail(0xFFFFFF));
  EXPECT_TRUE(CommandsOf(20104).empty());
}

TEST_F(GroupLinkTest, ServerLinkIsStoredWithItsSummaryAndQueuesOnePreviewWithoutTransfer) {
  nimbra::Collection c = Record("g-link-1", 2);
  nimbra::LinkSummary* link = c.mutable_summary()->mutable_link_summary();
  link->set_uri("https://news.example.org/x");
  link->set_brief("the brief");
  nimbra::PicRecord* pic = link->mutable_pic_list()->add_item();
  pic->set_pic_id("p1");
  pic->set_name("p1.jpg");
  pic->set_uri(server_.PictureUrl("p1"));
  pic->set_width(64);
  pic->set_height(48);

  ASSERT_EQ(S_OK, logic_->AddFromServer(kGroup, Parsed(c), 0));
  const DWORD lid = LidOf(u"g-link-1");
  ASSERT_NE(0u, lid);
  CKWComPtr<IKWData> summary;
  ASSERT_EQ(S_OK, Item(lid)->GetData(ItemKey::Summary, &summary));
  // An empty title takes the brief; an empty publisher the host name.
  EXPECT_EQ(u"the brief", summary->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"news.example.org", summary->GetString(ItemKey::strPublisher).str());
  CKWComPtr<IKWArray> downloads;
  ASSERT_EQ(S_OK, Item(lid)->GetArray(ItemKey::ToDownFiles, &downloads));
  ASSERT_EQ(1u, downloads->GetCount());
  CKWComPtr<IKWData> entry;
  downloads->GetData(0, &entry);
  EXPECT_EQ(140u, entry->GetDWord(ItemKey::dwSize, 0));
  EXPECT_TRUE(server_.Requests().empty());

  CKWComPtr<IKWData> out;
  EXPECT_EQ(S_OK, logic_->DecodeServerContent(Parsed(c), &out, Item(lid)));
  EXPECT_FALSE(out);
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(kGroup, nullptr, &out));
}

}  // namespace
