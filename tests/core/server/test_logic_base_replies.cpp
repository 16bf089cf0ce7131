// The logic base's reply side against the loopback collection server: the table by command, the
// operation-error reports of failed replies, undecodable replies, the failure path, capacity and
// the lifetime of contexts.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/LogicBaseTestHelpers.h"

namespace {

using namespace logictest;

using LogicBaseRepliesTest = LogicBaseTest;

// One row is one request shape sent through the logic base, not one command: the expectations here
// are compared with the two recorded calls and with the newest operation report. A new row needs
// no code in the test itself.
struct RouteCase {
  DWORD cmd;
  const char* handler;
  DWORD opType;
  // False means the handler is expected to see a null context even though the test sends one with
  // every row. The context must still be freed in that case.
  bool takesContext;
  bool fileUpload;
  // A prefix, to which the return code is appended before the log search: the FastUploadResource
  // text with code 5 must end in "nRspCode = 5". A null pointer skips the log check for that row.
  const char* doneLog;
};

// FastUploadResource appears twice because its operation type depends on the request's custom
// data: 9 without bFileUpload and 19 with it. The handler is the same in both rows, so only the
// report of a failed reply tells them apart.
const RouteCase kRoutes[] = {
    {TrovaryCmd::GetCollectionList, "OnListReply", 3, false, false, nullptr},
    {TrovaryCmd::GetCollectionContent, "OnContentReply", 5, true, false, "拉取详情已回包,nRspCode = "},
    {TrovaryCmd::DelCollection, "OnDelCollectionReply", 2, true, false, "删除项已回包,nRspCode = "},
    {TrovaryCmd::FastUploadResource, "OnFastUploadReply", 9, true, false, "秒传已回包,nRspCode = "},
    {TrovaryCmd::FastUploadResource, "OnFastUploadReply", 19, true, true, "秒传已回包,nRspCode = "},
    {TrovaryCmd::GetCollectionSummary, "OnSummaryReply", 4, false, false, nullptr},
    {TrovaryCmd::GetCompatibleCollectionInfo, "OnCompatibleInfoReply", 6, true, false, nullptr},
    {TrovaryCmd::GetCollectorUserInfo, "OnUserInfoReply", 11, true, false, nullptr},
    {TrovaryCmd::GetCustomGroup, "OnFoldersReply", 12, false, false, nullptr},
    {TrovaryCmd::AddCustomGroup, "OnAddFolderReply", 13, false, false, nullptr},
    {TrovaryCmd::ModCustomGroup, "OnModifyFolderReply", 14, false, false, nullptr},
    {TrovaryCmd::DelCustomGroup, "OnDelFolderReply", 15, false, false, nullptr},
    {TrovaryCmd::ModCollectionGroup, "OnMoveToFolderReply", 16, true, false, nullptr},
    {TrovaryCmd::GetCollectionGroupList, "OnMovementsReply", 17, false, false, nullptr},
};

TEST_F(LogicBaseRepliesTest, TableCommandGoesToItsHandlerAndAFailedOneToOneOpErrorReport) {
  // Every row runs with both codes: 0 must leave the reports unchanged, and 5 must add exactly
  // one.
  for (int32_t retcode : {0, 5}) {
    for (const RouteCase& c : kRoutes) {
      SCOPED_TRACE(std::to_string(c.cmd) + (c.fileUpload ? " file" : "") + " retcode " +
                   std::to_string(retcode));
      // Reports pile up over the iterations, so each pass compares with its own starting count.
      // The log is cleared for a similar reason: the two FastUploadResource rows expect the same
      // text, and the second would otherwise pass on the line left by the first.
      const size_t reportsBefore = OpReports().size();
      client().ClearLog();
      protocol_.QueueReply(c.cmd, KWCommandReply::Retcode(retcode));
      CTestLogic& logic = NewLogic();
      TracedContext traced(12);
      CKWComPtr<IKWData> custom;
      Util::Data::CreateKWData(&custom);
      // Set on every row, also when false, since this flag is what selects between types 9 and 19
      // for the same command.
      custom->SetBool(RequestKey::bFileUpload, c.fileUpload);
      CKWHttpDownload* request = nullptr;
      ASSERT_TRUE(logic.SendCommand(Packet(logic, c.cmd), traced.context, custom, &request));
      ASSERT_TRUE(PumpUntilCompleted(logic, 1));

      // Offered to the class first, with the reply's head.
      ASSERT_EQ(2u, logic.calls.size());
      const HandlerCall& offered = logic.calls[0];
      EXPECT_EQ("OnCollectionCmdReply", offered.name);
      EXPECT_EQ(c.cmd, offered.cmd);
      EXPECT_EQ(retcode, offered.retcode);
      // Pointer equality: the very object given to SendCommand has to come back, not a copy with
      // the same fields.
      EXPECT_EQ(custom.get(), offered.customData.get());
      ASSERT_TRUE(offered.head);
      EXPECT_EQ(c.cmd, offered.head->GetDWord("cmd"));

      // The table's handler comes second, after the class has been offered the reply and has not
      // claimed it. This order holds for failed replies as well.
      const HandlerCall& handled = logic.calls[1];
      EXPECT_EQ(c.handler, handled.name);
      EXPECT_TRUE(handled.body);
      EXPECT_EQ(c.takesContext ? traced.address : nullptr, handled.context);
      if (c.cmd == TrovaryCmd::GetCollectionList) {
        EXPECT_EQ(request, handled.request);
      }
      // Checked for every row, so a handler that is given no context does not exempt the logic
      // base from freeing it.
      EXPECT_TRUE(traced.Freed());

      if (c.doneLog) {
        EXPECT_TRUE(client().HasLogLine(c.doneLog + std::to_string(retcode)));
      }
      const std::vector<KWOpReportRecord> reports = OpReports();
      ASSERT_EQ(reportsBefore + (retcode ? 1 : 0), reports.size());
      if (retcode) {
        // The newest report belongs to this pass, because the count above has just grown by
        // exactly one.
        const KWOpReportRecord& r = reports.back();
        ASSERT_TRUE(r.decoded);
        EXPECT_EQ(c.opType, r.decoded->GetByte("cOpType"));
        EXPECT_EQ(0u, r.decoded->GetByte("cErrType"));
        // The literal matches the only nonzero code in the outer loop. Another failing code added
        // there would need this line to compare with retcode instead.
        EXPECT_EQ(5u, r.decoded->GetDWord("dwErrCode"));
        EXPECT_EQ(CKWStringW(), r.decoded->GetString("sErrDesc"));
        EXPECT_EQ(0u, r.decoded->GetDWord("dwReserved3"));
      }
    }
  }
}

TEST_F(LogicBaseRepliesTest, ClaimedReplyNeverReachesTheTableAndAnUnknownCommandOnlyFreesItsContext) {
  // AddText and ApplyDownloadFile have no row in kRoutes, while GetCollectionContent has one. The
  // claimed GetCollectionContent row therefore shows that a claim holds back a handler that
  // exists, and the unclaimed rows show that a missing one is tolerated.
  struct Case {
    DWORD cmd;
    bool claimed;
  } cases[] = {
      {TrovaryCmd::AddText, true},
      {TrovaryCmd::GetCollectionContent, true},
      {TrovaryCmd::AddText, false},
      {TrovaryCmd::ApplyDownloadFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cmd) + (c.claimed ? " claimed" : " unclaimed"));
    const size_t reportsBefore = OpReports().size();
    // Code 5 is chosen because the table would turn it into an operation report, as the previous
    // test shows. With code 0 the unchanged report count at the end would prove nothing.
    protocol_.QueueReply(c.cmd, KWCommandReply::Retcode(5));
    CTestLogic& logic = NewLogic();
    // Has to be in place before the reply is pumped. It answers true only for the command of a
    // claimed row.
    logic.claim = [&](DWORD cmd) { return c.claimed && cmd == c.cmd; };
    TracedContext traced(3);
    ASSERT_TRUE(logic.SendCommand(Packet(logic, c.cmd), traced.context, nullptr));
    ASSERT_TRUE(PumpUntilCompleted(logic, 1));
    ASSERT_EQ(1u, logic.calls.size());
    EXPECT_EQ("OnCollectionCmdReply", logic.calls[0].name);
    EXPECT_EQ(traced.address, logic.calls[0].context);
    // Exactly one free in each case, whether the reply was claimed or simply had nowhere to go.
    EXPECT_EQ(1, traced.Frees());
    EXPECT_EQ(reportsBefore, OpReports().size());
  }
}

TEST_F(LogicBaseRepliesTest, UndecodableReplyTakesTheFailurePathAndReportsPacketUncomplete) {
  // A packet whose frame fits but whose head is not a head.
  const std::string badHead = KWCollectionProtocol::Frame(std::string("\xff\xff\xff", 3), std::string());
  struct Case {
    const char* name;
    KWCommandReply reply;
  } cases[] = {
      {"cut to a frame that does not fit", KWCommandReply::Truncated(20)},
      {"one byte short", KWCommandReply::Truncated(0)},
      {"garbage", KWCommandReply::Raw("not a packet at all")},
      {"head that does not parse", KWCommandReply::Raw(badHead)},
      {"error page of an HTTP error", KWCommandReply::Raw("<html>oops</html>", 500)},
  };
  // Taken by non-const reference because the "one byte short" row gets its length filled in below.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A keepBytes of 0 marks the row whose cut depends on the encoded size. The packet is built
    // once as a probe and its size less one is kept, so a 60-byte packet would be cut to 59. The
    // row keeps testing the exact boundary if the encoding of a reply changes.
    if (c.reply.form == KWCommandReply::Form::kTruncated && c.reply.keepBytes == 0) {
      KWDecodedCommand probe;
      probe.head.set_cmd(TrovaryCmd::DelCollection);
      c.reply.keepBytes = KWCollectionProtocol::ReplyPacket(probe, c.reply).size() - 1;
    }
    const size_t reportsBefore = OpReports().size();
    client().ClearLog();
    protocol_.QueueReply(TrovaryCmd::DelCollection, c.reply);
    CTestLogic& logic = NewLogic();
    TracedContext traced(44);
    CKWComPtr<IKWData> custom;
    Util::Data::CreateKWData(&custom);
    custom->SetTime64(RequestKey::uBaseLocalTime, 99);
    ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::DelCollection), traced.context, custom));
    ASSERT_TRUE(PumpUntilCompleted(logic, 1));

    // The request ends as on a transfer failure: its command's failure steps, with 500000.
    ASSERT_EQ(2u, logic.calls.size());
    EXPECT_EQ("UpdateUIStatusByNetWorkFailed", logic.calls[0].name);
    EXPECT_EQ(500000u, logic.calls[0].code);
    EXPECT_EQ(0, logic.calls[0].cErrType);
    EXPECT_EQ(traced.address, logic.calls[0].context);
    EXPECT_EQ("ReportRequestFailure", logic.calls[1].name);
    EXPECT_EQ(1, traced.Frees());
    EXPECT_TRUE(client().HasLogLine("无法反串行化包，估计包不完整！"));
    const std::vector<KWOpReportRecord> reports = OpReports();
    ASSERT_EQ(reportsBefore + 1, reports.size());
    ASSERT_TRUE(reports.back().decoded);
    IKWData* r = reports.back().decoded;
    // Zero, not the 2 that a decoded DelCollection failure reports in kRoutes. The error code here
    // is the local 500000 rather than one sent by the server.
    EXPECT_EQ(0u, r->GetByte("cOpType"));
    EXPECT_EQ(0u, r->GetByte("cErrType"));
    EXPECT_EQ(500000u, r->GetDWord("dwErrCode"));
    EXPECT_EQ(CKWStringW(u"pbcmd:packet uncomplete"), r->GetString("sErrDesc"));
  }
}

TEST_F(LogicBaseRepliesTest, RequestWithoutUsableReplyTakesTheFailurePathOfItsCommand) {
  // Lives outside the loop so that its port stays refused while the request that uses it runs.
  KWRefusingPort refusing;
  // The expected code, cErrType and status must reach both failure steps unchanged. In the 404 row
  // the status tells the story and the code stays 0. In the last row the code 1234 is taken from
  // the User-ReturnCode header, and the status is expected as 0 although the server answered 200.
  struct Case {
    const char* name;
    std::optional<KWCommandReply> reply;  // none: the connection is refused
    DWORD code;
    BYTE cErrType;
    DWORD status;
    const char* log;
  } cases[] = {
      {"refused", std::nullopt, KWHTTP_RESULT_REFUSED, 1, 0,
       "OnDownloadComplete发现错误：dwErrorCode=2, dwStatCode=0！"},
      {"dropped", KWCommandReply::Drop(), KWHTTP_RESULT_BROKEN, 1, 200, "dwErrorCode=4"},
      {"cut", KWCommandReply::Cut(10), KWHTTP_RESULT_BROKEN, 1, 200, "dwErrorCode=4"},
      {"empty 404", KWCommandReply::HttpStatus(404), 0, 1, 404,
       "服务器回报错误:原因无法获取回包内容的文件路径!估计包为空,dwErroCode = 0"},
      {"empty with the server's code", KWCommandReply::HttpStatus(200).WithHeader("User-ReturnCode", "1234"),
       1234, 0, 0, "dwErroCode = 1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client().ClearLog();
    // Puts the real endpoints back before each row. The refused row overwrites the command URL,
    // and without this the rows after it would also go to the refusing port.
    server_.ApplyToStringTable();
    // Only the refused row has no reply. It queues nothing, since a reply that is never fetched
    // would stay queued for the next row.
    if (c.reply)
      protocol_.QueueReply(TrovaryCmd::ModCollectionGroup, *c.reply);
    else
      KWStringTable::Set(u"URL_Trovary_CMD", CKWStringW::FromUtf8(refusing.Url("/cmd")).c_str());
    CTestLogic& logic = NewLogic();
    TracedContext traced(5);
    ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::ModCollectionGroup), traced.context, nullptr));
    ASSERT_TRUE(PumpUntilCompleted(logic, 1));

    ASSERT_EQ(2u, logic.calls.size());
    // Both failure steps are held to the same values, so a change that passes the numbers to one
    // of them only is noticed here.
    for (const HandlerCall& step : logic.calls) {
      SCOPED_TRACE(step.name);
      EXPECT_EQ(TrovaryCmd::ModCollectionGroup, step.cmd);
      EXPECT_EQ(c.code, step.code);
      EXPECT_EQ(c.cErrType, step.cErrType);
      EXPECT_EQ(c.status, step.status);
      ASSERT_TRUE(step.requestData);
      EXPECT_EQ(kHttpTypeCommand, step.requestData->GetDWord(RequestKey::dwHttpType));
    }
    EXPECT_EQ("UpdateUIStatusByNetWorkFailed", logic.calls[0].name);
    // The context is asserted on the first step only, while it is still owned by the request. The
    // count of frees below covers its end.
    EXPECT_EQ(traced.address, logic.calls[0].context);
    EXPECT_EQ("ReportRequestFailure", logic.calls[1].name);
    EXPECT_EQ(1, traced.Frees());
    EXPECT_TRUE(client().HasLogLine(c.log));
  }
}

TEST_F(LogicBaseRepliesTest, RefusedPictureTransfersTakeTheFailurePathWithTheirKind) {
  KWRefusingPort refusing;
  // An upload finds its endpoint through the string table, so the table has to point at the
  // refusing port. A download is given its URL directly and needs no such setting.
  KWStringTable::Set(u"URL_Trovary_Upload", CKWStringW::FromUtf8(refusing.Url("/up")).c_str());
  CTestLogic& logic = NewLogic();
  TracedContext traced(8);
  CKWComPtr<IKWBuffer> bytes;
  Util::Data::CreateKWBuffer("xy", 2, &bytes);
  ASSERT_TRUE(logic.SendPictureUpload(u"pid", bytes, traced.context, nullptr));
  ASSERT_TRUE(logic.SendDownload(CKWStringW::FromUtf8(refusing.Url("/pic")), nullptr, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(logic, 2));

  const std::vector<HandlerCall> steps = logic.Named("UpdateUIStatusByNetWorkFailed");
  ASSERT_EQ(2u, steps.size());
  // A bit set rather than a sequence, because either transfer may fail first. Each step sets the
  // bit of its transfer type. If both steps carried the same type, one bit would be missing and
  // the final comparison would fail.
  DWORD kinds = 0;
  for (const HandlerCall& step : steps) {
    EXPECT_EQ(KWHTTP_RESULT_REFUSED, step.code);
    kinds |= 1u << step.requestData->GetDWord(RequestKey::dwHttpType);
    DWORD cmd = 0;
    // Picture transfers carry no command number, so the failure path has to tell them apart by
    // dwHttpType and not by command.
    EXPECT_FALSE(GetRequestCmd(step.requestData, &cmd));
    // Only the upload was sent with a context, so the download's step must see null and not the
    // other request's context.
    EXPECT_EQ(
        step.requestData->GetDWord(RequestKey::dwHttpType) == kHttpTypePicUpload ? traced.address : nullptr,
        step.context);
  }
  EXPECT_EQ((1u << kHttpTypePicUpload) | (1u << kHttpTypePicDownload), kinds);
  EXPECT_EQ(2u, logic.Named("ReportRequestFailure").size());
  EXPECT_EQ(1, traced.Frees());
}

TEST_F(LogicBaseRepliesTest, CapacityInAReplyHeadIsStoredOnlyWhenBothValuesArePresent) {
  // The values lie above 4294967295, so a capacity squeezed through 32 bits would not compare
  // equal. Both half-filled rows are needed, since either value could be the one that is wrongly
  // stored alone.
  struct Case {
    std::optional<uint64_t> used;
    std::optional<uint64_t> total;
    bool stored;
  } cases[] = {
      {7000000000ull, 9000000000ull, true},
      {7000000000ull, std::nullopt, false},
      {std::nullopt, 9000000000ull, false},
      {std::nullopt, std::nullopt, false},
  };
  CKWCollectDataCenter* store = GetCollectDataCenter();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.used.value_or(0)) + "/" + std::to_string(c.total.value_or(0)));
    // Known values that no reply uses. When a reply must not be stored, reading back 1 and 2
    // proves that neither half was touched and that nothing remains from the previous row.
    ASSERT_EQ(S_OK, store->SetCapacity(1, 2));
    protocol_.QueueReply(TrovaryCmd::GetCollectorUserInfo, KWCommandReply::Ok().WithSpace(c.used, c.total));
    CTestLogic& logic = NewLogic();
    ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectorUserInfo), nullptr, nullptr));
    ASSERT_TRUE(PumpUntilCompleted(logic, 1));
    UINT64 used = 0;
    UINT64 total = 0;
    ASSERT_EQ(S_OK, store->GetCapacity(&used, &total));
    // The optional is read only in the stored row, where both values are present.
    EXPECT_EQ(c.stored ? *c.used : 1u, used);
    EXPECT_EQ(c.stored ? *c.total : 2u, total);
  }
}

TEST_F(LogicBaseRepliesTest, ContextSharedByTwoRequestsGoesWithTheSecondReply) {
  // Only the DelCollection reply is held back, which fixes the order of completion: the content
  // reply ends first although both requests are running.
  protocol_.QueueReply(TrovaryCmd::DelCollection, KWCommandReply::Ok().Held());
  CTestLogic& logic = NewLogic();
  TracedContext traced(9);
  // The raw pointer is used because two sends share one context. Handing over an owning context
  // would empty it on the first send.
  PendingRequest* shared = traced.Held(logic);
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectionContent), shared, nullptr));
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::DelCollection), shared, nullptr));
  EXPECT_EQ(2u, logic.PendingRequestCount());
  // Waits until the second request has reached the server, so that it is surely still open when
  // the first reply is handled.
  ASSERT_TRUE(server_.WaitForHeld(1));
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));
  // The first reply runs its handler but must leave the context alone, since the request still
  // running refers to it.
  EXPECT_FALSE(traced.Freed());
  EXPECT_TRUE(logic.IsContextPending(shared));
  server_.ReleaseHeld();
  // The count is the total for this logic object, so 2 means one more completion after the first.
  ASSERT_TRUE(PumpUntilCompleted(logic, 2));
  EXPECT_EQ(1, traced.Frees());
  EXPECT_EQ(1u, logic.Named("OnContentReply").size());
  EXPECT_EQ(1u, logic.Named("OnDelCollectionReply").size());
  EXPECT_EQ(0u, logic.PendingRequestCount());
}

TEST_F(LogicBaseRepliesTest, UnreadableReplyFileTakesTheFailurePathAndFreesTheContextOnce) {
  CTestLogic& logic = NewLogic();
  // Removes the downloaded file after the transfer has succeeded and before the completion is
  // handled. The transfer itself reports no error, so the failure comes from reading the file.
  logic.beforeComplete = [](CKWHttpDownload* download, DWORD) {
    CKWStringW path;
    ASSERT_TRUE(download->GetDownloadedFilePath(path));
    std::filesystem::remove(path.ToUtf8());
  };
  TracedContext traced(10);
  const size_t reportsBefore = OpReports().size();
  ASSERT_TRUE(logic.SendCommand(Packet(logic, TrovaryCmd::GetCollectionContent), traced.context, nullptr));
  ASSERT_TRUE(PumpUntilCompleted(logic, 1));
  ASSERT_EQ(2u, logic.calls.size());
  EXPECT_EQ("UpdateUIStatusByNetWorkFailed", logic.calls[0].name);
  EXPECT_EQ(500000u, logic.calls[0].code);
  EXPECT_EQ("ReportRequestFailure", logic.calls[1].name);
  EXPECT_EQ(1, traced.Frees());
  // The code is 500000, as for an undecodable packet, but no operation report is added here. That
  // is the difference between the two cases.
  EXPECT_EQ(reportsBefore, OpReports().size());
}

TEST_F(LogicBaseRepliesTest, CompletionWithoutTransferObjectReportsIt) {
  CTestLogic& logic = NewLogic();
  // Called directly, because a real transfer cannot arrive without its object. The 7 is passed in
  // as the error code and must come out unchanged in dwErrCode.
  logic.OnDownloadComplete(nullptr, 7);
  EXPECT_TRUE(client().HasLogLine("OnDownloadComplete发现错误：pDownload为NULL！"));
  const std::vector<KWOpReportRecord> reports = OpReports();
  // An exact count without a baseline, which relies on the fixture starting each test with no
  // reports.
  ASSERT_EQ(1u, reports.size());
  ASSERT_TRUE(reports[0].decoded);
  EXPECT_EQ(0u, reports[0].decoded->GetByte("cOpType"));
  EXPECT_EQ(2u, reports[0].decoded->GetByte("cErrType"));
  EXPECT_EQ(7u, reports[0].decoded->GetDWord("dwErrCode"));
  EXPECT_EQ(CKWStringW(u"pDownload nil"), reports[0].decoded->GetString("sErrDesc"));
}

}  // namespace
