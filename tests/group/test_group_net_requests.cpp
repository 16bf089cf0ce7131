// The group envelope on the wire as the loopback server reads it with the generated classes: the
// frame, the head with the group's code, the group bodies, the cookies of commands, uploads and
// downloads, and the fetches that cannot go out.
#include <set>
#include <string>

#include "client/granite/KWContact.h"
#include "client/granite/KWVersion.h"
#include "tests/group/test_group_net_helpers.h"

namespace {

using namespace groupnettest;

// The head a group request must carry, field by field, serialised the generated classes' way.
std::string ExpectedHead(uint32_t seq, uint32_t cmd) {
  nimbra::MsgHead head;
  head.set_uin(Util::Contact::GetSelfUin());
  head.set_seq(seq);
  head.set_type(1);
  head.set_cmd(cmd);
  head.set_appid(30243);
  head.set_version(static_cast<int32_t>(Version::GetBuildVer()));
  head.set_nettype(4);
  head.set_encrypt(0);
  head.set_keytype(1);
  head.set_encryptkey(logictest::kLoginKey);
  head.set_major_version(Version::GetMajorVer());
  head.set_minor_version(Version::GetMinorVer());
  head.set_group_code(kGroup);
  return head.SerializeAsString();
}

TEST_F(GroupNetTest, GroupRequestFrameAndHeadAreByteExactAndEachObjectCountsItsOwnRequests) {
  StoreItem(u"g-cid-1", 100);
  net_->FetchSummary(u"g-cid-1");
  net_->FetchSummary(u"g-cid-1");
  CTestGroupNet other;
  other.FetchSummary(u"g-cid-1");
  ASSERT_TRUE(loop_->PumpUntil([&] { return net_->completions >= 2 && other.completions >= 1; }));

  const std::vector<KWDecodedCommand> sent = CommandsOf(20115);
  ASSERT_EQ(3u, sent.size());
  for (const KWDecodedCommand& c : sent) {
    ASSERT_TRUE(c.framed);
    EXPECT_EQ(0x20130329u, c.frame.magic);
    EXPECT_EQ(1u, c.frame.version);
    EXPECT_EQ(c.http.body.size(), c.frame.totalLength);
    // The length at offset 10 is the body's, for the group frames as for the personal ones.
    EXPECT_EQ(c.bodyBytes.size(), c.frame.bodyLength);
    EXPECT_EQ(0u, c.frame.reserved);
    const nimbra::Group_GetCollectionSummaryMsgReq_body& body =
        c.body.reqmsg_body().group_getcollectionsummarymsgreq_body();
    ASSERT_EQ(1, body.cid_list().item_size());
    EXPECT_EQ("g-cid-1", body.cid_list().item(0));
    EXPECT_EQ(kGroup, body.group_code());
    const std::string cookie = "uin=" + std::to_string(Util::Contact::GetSelfUin()) + ";vt=1;vi=" + logictest::kLoginKey;
    EXPECT_EQ(cookie, c.http.Header("Cookie"));
  }
  // The requests of one object count 1, 2; a new object starts at 1 again.
  std::multiset<uint32_t> seqs;
  for (const KWDecodedCommand& c : sent) seqs.insert(c.head.seq());
  EXPECT_EQ((std::multiset<uint32_t>{1, 1, 2}), seqs);
  for (const KWDecodedCommand& c : sent) EXPECT_EQ(ExpectedHead(c.head.seq(), 20115), c.headBytes);
}

TEST_F(GroupNetTest, GroupBodiesCarryTheirFieldsUnderTheGroupNames) {
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(S_OK, net_->BuildGetListRequest(1, 2, 123456, &packet, kGroup));
  KWDecodedCommand list;
  ASSERT_TRUE(KWCollectionProtocol::Decode(std::string(reinterpret_cast<const char*>(packet->GetData()), packet->GetSize()), &list));
  EXPECT_EQ(20100u, list.Cmd());
  const nimbra::Group_GetCollectionListMsgReq_body& q = list.body.reqmsg_body().group_getcollectionlistmsgreq_body();
  EXPECT_EQ(123456u, q.start_time());
  EXPECT_EQ(1u, q.sync_policy());
  EXPECT_EQ(2u, q.order_type());
  EXPECT_EQ(50u, q.page_size());
  EXPECT_TRUE(q.has_type() && q.has_bid() && q.has_category() && q.has_start_pos());

  const DWORD lid = StoreItem(u"g-cid-2", 100);
  const DWORD bare = StoreItem(u"", 0);
  packet = nullptr;
  ASSERT_EQ(S_OK, net_->BuildCompatibleInfoRequest(kGroup, lid, &packet));
  KWDecodedCommand compat;
  ASSERT_TRUE(KWCollectionProtocol::Decode(std::string(reinterpret_cast<const char*>(packet->GetData()), packet->GetSize()), &compat));
  // The compatible information keeps the personal number and body; the head names the group.
  EXPECT_EQ(20016u, compat.Cmd());
  EXPECT_EQ(kGroup, compat.head.group_code());
  const nimbra::GetCompatibleCollectionInfoMsgReq_body& c =
      compat.body.reqmsg_body().getcompatiblecollectioninfomsgreq_body();
  EXPECT_EQ("g-cid-2", c.cid());
  EXPECT_TRUE(c.need_resource_list());
  EXPECT_TRUE(c.need_summary());
  EXPECT_EQ(0u, c.clean_level());

  // Without a server id nothing is built.
  packet = nullptr;
  EXPECT_EQ(E_FAIL, net_->BuildContentRequest(kGroup, bare, &packet));
  EXPECT_FALSE(packet);
}

TEST_F(GroupNetTest, ContentFetchWithoutAServerIdSendsNothingAndReportsNotSent) {
  const DWORD bare = StoreItem(u"", 0);
  std::shared_ptr<CRecordingCallback::Log> log;
  net_->FetchDetail(bare, NewCallback(log));
  EXPECT_TRUE(protocol_.Commands().empty());
  EXPECT_TRUE(log->calls.empty());
  EXPECT_EQ(1, log->ended);
  const std::vector<KWOpReportRecord> reports = OpReports();
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(105u, reports[0].decoded->GetByte("cOpType"));
  EXPECT_EQ(2u, reports[0].decoded->GetByte("cErrType"));
  EXPECT_EQ(500001u, reports[0].decoded->GetDWord("dwErrCode"));
}

// The compatible information may come back under 20016 or 20116: either reaches its reader.
TEST_F(GroupNetTest, CompatibleInfoReplyReachesItsReaderUnderEitherCommandNumber) {
  for (uint32_t replyCmd : {20016u, 20116u}) {
    protocol_.SetScript(20016, [replyCmd](const KWDecodedCommand& request) {
      nimbra::MsgHead head;
      head.set_cmd(replyCmd);
      head.set_seq(request.head.seq());
      head.set_retcode(0);
      head.set_group_code(request.head.group_code());
      nimbra::MsgBody body;
      body.mutable_rspmsg_body()->mutable_group_getcompatiblecollectioninfomsgrsp_body()->set_html_content("<p>x</p>");
      return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), body.SerializeAsString()));
    });
    const DWORD lid = StoreItem(u"g-compat", 100);
    std::shared_ptr<CRecordingCallback::Log> log;
    const size_t before = net_->completions;
    net_->FetchCompatibleInfo(lid, NewCallback(log));
    ASSERT_TRUE(PumpUntilCompleted(before + 1));
    ASSERT_EQ(1u, log->calls.size()) << replyCmd;
    EXPECT_EQ(0, log->calls[0].result);
    EXPECT_EQ(3, log->calls[0].kind);
    EXPECT_EQ(lid, log->calls[0].data->GetDWord("dwId"));
    EXPECT_TRUE(log->calls[0].data->GetBool("IsCompatibleData"));
    EXPECT_EQ(u"<p>x</p>", std::u16string(log->calls[0].data->GetString("html_content").c_str()));
    EXPECT_EQ(1, log->ended);
    store_->DeleteItem(lid, 0, FALSE);
  }
}

// A request still running when its network object goes is cancelled with it: nothing reaches the
// destroyed sink, and the context (with its callback) goes once.
TEST_F(GroupNetTest, DestroyedNetworkObjectCancelsItsRequestsInFlight) {
  protocol_.SetReply(20101, KWCommandReply::Ok().Held());
  const DWORD lid = StoreItem(u"g-held", 100);
  std::shared_ptr<CRecordingCallback::Log> log;
  net_->FetchDetail(lid, NewCallback(log));
  ASSERT_TRUE(server_.WaitForHeld(1));
  net_.reset();
  EXPECT_EQ(1, log->ended);
  server_.ReleaseHeld();
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(log->calls.empty());
}

}  // namespace
