// The edges of the failure path: where transfer failures end and server failures begin, replies
// that cannot be read (which end their request as a failure instead of dropping its job), and a
// failed list page that leaves the other direction running and its own direction free.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "testing/server/KWServerItems.h"
#include "tests/core/server/test_request_failure_helpers.h"

namespace {

using namespace failtest;

// Feeds the logic object replies that fail in different ways and checks what is left behind: the
// item's status, the caller's callback, the window events, the error and usage reports and the
// log. The first two tests run a table of cases through one pattern of clearing the records,
// setting up a reply, sending, pumping until idle and comparing. The last test has two list pulls
// under way at once, so it waits for event counts instead of idleness. Fixture and store live on
// through the cases of a test, so each case has to clear or mark what it counts.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
// Expected when a reply arrives but cannot be read. It is reported with kind 0 and status 0, as a
// server failure is, although no server sent this code.
constexpr DWORD kPacketIncomplete = 500000;

class RequestFailureEdgesTest : public RequestFailureTest {};

// The three replies are the same HTTP 500 without a body, so the header alone decides the outcome.
// With 999 the record keeps kind 1 and status 500; with 1000 it turns to kind 0 and the HTTP
// status is reported as 0. Without the header the code is 0, which falls below the limit as well.
TEST_F(RequestFailureEdgesTest, CodesBelow1000AreTransferFailuresWithTheirHttpStatus) {
  struct Case {
    const char* name;
    const char* returnCode;  // the "User-ReturnCode" header, or none
    DWORD code;
    DWORD errType;
    DWORD status;
    const char16_t* usage;
  } cases[] = {
      {"999", "999", 999, 1, 500, u"0x8003A13"},
      {"1000", "1000", 1000, 0, 0, u"0x8003A14"},
      {"no body and no return code", nullptr, 0, 1, 500, u"0x8003A13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    client().ClearLog();
    KWCommandReply reply = KWCommandReply::HttpStatus(500);
    if (c.returnCode) reply.WithHeader("User-ReturnCode", c.returnCode);
    protocol_.QueueReply(TrovaryCmd::AddText, reply);
    // Operation reports are not cleared between cases, so this count marks where the records of
    // this case begin.
    const size_t before = OpReports().size();
    const DWORD lid = AddUploading(ItemType_Text);
    ASSERT_TRUE(SendPerType(TrovaryCmd::AddText, NewContext(lid, nullptr), BaseTime(1000)));
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_EQ(ItemStatus_UploadFailed, Status(lid));
    // For "999" the record is {1, 1, 999, text, 500}, for "1000" it is {1, 0, 1000, text, 0}.
    EXPECT_EQ((std::vector<OpError>{{1, c.errType, c.code, u"text", c.status}}), OpErrorsSince(before));
    EXPECT_EQ(std::vector<std::u16string>{c.usage}, DataReports());
    EXPECT_EQ(1u, LogCount("文本类型保存到服务器,服务器回包失败,错误码dwErrorCode=" + std::to_string(c.code) +
                           ", dwStatCode=" + std::to_string(c.status) + "！"));
    // Expected on both sides of the limit, because it depends on the empty body and not on the
    // code.
    EXPECT_EQ(1u, LogCount("估计包为空,dwErroCode = " + std::to_string(c.code)));
    EXPECT_EQ(0u, Fail().PendingRequestCount());
  }
}

// A reply whose head reads but that is no frame the logic base accepts, or one whose head does
// not parse.
std::string HeadNotParsing() { return KWCollectionProtocol::Frame(std::string("\xff\xff\xff", 3), std::string()); }

// Runs five jobs through four unreadable forms, twenty rounds in all. What a job does to its item
// and its caller is checked by the job itself; the reports and the log depend on the form and are
// checked in the loop.
TEST_F(RequestFailureEdgesTest, UnreadableReplyEndsItsRequestAsAFailureOfItsCommand) {
  struct Form {
    const char* name;
    std::function<KWCommandReply()> reply;  // none: a sound reply whose file is gone before it is read
    // True when bytes reach the unpacking step and fail there. That adds a second error record and
    // decides which of two log lines is written.
    bool frame;
  };
  const std::vector<Form> forms = {
      {"garbage", [] { return KWCommandReply::Raw("not a packet at all"); }, true},
      {"frame that does not fit", [] { return KWCommandReply::Truncated(20); }, true},
      {"head that does not parse", [] { return KWCommandReply::Raw(HeadNotParsing()); }, true},
      {"reply file gone", nullptr, false},
  };

  // opType is more than an expected value: two jobs share FastUploadResource, and the loop tells
  // them apart by 9 for pictures and 19 for a file when it picks the item to store.
  struct Job {
    const char* name;
    DWORD cmd;
    DWORD opType;
    const char16_t* desc;
    const char16_t* usage;  // the usage report of a server failure, or none
    std::function<void(DWORD lid, RecordedLogicCallback& cb)> send;
    std::function<void(DWORD lid, RecordedLogicCallback& cb)> check;
  };
  std::vector<Job> jobs;
  jobs.push_back({"delete", TrovaryCmd::DelCollection, 2, u"", u"0x8003A08",
                  [this](DWORD lid, RecordedLogicCallback&) { Fail().DeleteItem(lid); },
                  [this](DWORD lid, RecordedLogicCallback&) {
                    const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
                    ASSERT_EQ(1u, done.size());
                    // The event's own number is 0 even though the delete failed. The failure shows
                    // in nRspCode and in the item's record.
                    EXPECT_EQ(0, done[0].Number(0));
                    EXPECT_EQ(kPacketIncomplete, done[0].Data(1)->GetDWord("nRspCode"));
                    EXPECT_EQ((ResultRecords{{lid, kEntryFailed}}), RecordsOf(done[0].Data(1)));
                    EXPECT_EQ(ItemStatus_Synced, Status(lid));
                  }});
  jobs.push_back({"add text", TrovaryCmd::AddText, 1, u"text", u"0x8003A14",
                  [this](DWORD lid, RecordedLogicCallback& cb) {
                    ASSERT_TRUE(SendPerType(TrovaryCmd::AddText, NewContext(lid, cb.Hand()), BaseTime(1000)));
                  },
                  [this](DWORD lid, RecordedLogicCallback& cb) {
                    EXPECT_EQ(ItemStatus_UploadFailed, Status(lid));
                    // The callback is handed over but hears nothing; for this command the failure
                    // shows in the item's status, and the callback is merely released.
                    EXPECT_TRUE(cb.Outcomes().empty());
                  }});
  jobs.push_back({"user information", TrovaryCmd::GetCollectorUserInfo, 0, u"UnknownCmd:20020", nullptr,
                  [this](DWORD, RecordedLogicCallback& cb) { ASSERT_EQ(S_OK, Fail().FetchUserInfo(cb.Hand(), nullptr)); },
                  [](DWORD, RecordedLogicCallback& cb) {
                    ASSERT_EQ(1u, cb.Outcomes().size());
                    EXPECT_EQ(-1, cb.Outcomes()[0].result);
                    EXPECT_EQ(6, cb.Outcomes()[0].kind);
                    // The request was sent with null custom data, yet the outcome still has to
                    // carry a data object.
                    EXPECT_TRUE(cb.Outcomes()[0].data);
                  }});
  jobs.push_back({"picture batch", TrovaryCmd::FastUploadResource, 9, u"", u"0x8003AC4",
                  [this](DWORD lid, RecordedLogicCallback& cb) { ASSERT_EQ(S_OK, Fail().UploadItemPictures(lid, cb.Hand())); },
                  [this](DWORD lid, RecordedLogicCallback& cb) {
                    ASSERT_EQ(1u, cb.Outcomes().size());
                    EXPECT_EQ(-1, cb.Outcomes()[0].result);
                    EXPECT_EQ(1, cb.Outcomes()[0].kind);
                    EXPECT_EQ(ItemStatus_UploadFailed, Status(lid));
                  }});
  jobs.push_back({"file fast upload", TrovaryCmd::FastUploadResource, 19, u"", u"0x80055CE",
                  [this](DWORD lid, RecordedLogicCallback& cb) { ASSERT_EQ(S_OK, Fail().FastUploadFile(lid, cb.Hand())); },
                  [](DWORD lid, RecordedLogicCallback& cb) {
                    ASSERT_EQ(1u, cb.Outcomes().size());
                    EXPECT_EQ(-1, cb.Outcomes()[0].result);
                    EXPECT_EQ(lid, cb.Outcomes()[0].data->GetDWord("dwId"));
                  }});

  // Counts on across the forms, giving cid-broken-1 to cid-broken-4. A failed delete leaves its
  // item in the store, so a repeated server id would meet the one from the form before.
  int serial = 0;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // Set before anything is sent and kept for all jobs of the form. With it on, the logic object
    // deletes the downloaded reply just before the base class opens it.
    Fail().spoilReplyFile = !form.reply;
    for (const Job& job : jobs) {
      SCOPED_TRACE(job.name);
      events_->Clear();
      client().ClearLog();
      if (form.reply) protocol_.QueueReply(job.cmd, form.reply());
      DWORD lid = 0;
      // A delete needs an item with a server id, the picture batch one with a picture file, and
      // the others an item whose upload is under way. The user information job ignores the item it
      // gets.
      if (job.cmd == TrovaryCmd::DelCollection)
        lid = AddItem(CKWStringW::FromUtf8("cid-broken-" + std::to_string(++serial)).c_str());
      else if (job.cmd == TrovaryCmd::FastUploadResource && job.opType == 9)
        lid = AddPicItem();
      else
        lid = AddUploading(job.opType == 19 ? ItemType_File : ItemType_Text);
      const size_t before = OpReports().size();
      RecordedLogicCallback cb;
      job.send(lid, cb);
      // Gives up the test's own hold on the callback. The count of 1 destroyed below then proves
      // that the request let go of it too.
      cb.Drop();
      ASSERT_TRUE(PumpUntilIdle());

      job.check(lid, cb);
      EXPECT_EQ(1, cb.log->destroyed);
      EXPECT_EQ(0u, Fail().PendingRequestCount());
      // The order counts, since whole vectors are compared. Add text with garbage gives {1, 0,
      // 500000, text, 0} and then {0, 0, 500000, pbcmd:packet uncomplete, 0}; with the reply file
      // gone only the first is sent.
      std::vector<OpError> expected = {{job.opType, 0, kPacketIncomplete, job.desc, 0}};
      if (form.frame) expected.push_back({0, 0, kPacketIncomplete, u"pbcmd:packet uncomplete", 0});
      EXPECT_EQ(expected, OpErrorsSince(before));
      if (job.usage) {
        EXPECT_EQ(std::vector<std::u16string>{job.usage}, DataReports());
      } else {
        EXPECT_TRUE(DataReports().empty());
      }
      EXPECT_EQ(form.frame ? 1u : 0u, LogCount("无法反串行化包，估计包不完整！"));
      EXPECT_EQ(form.frame ? 0u : 1u, LogCount("回包文件无法读取"));
    }
  }
}

// Holds a descending page at the server while an ascending pull fails, so that both directions are
// in use when the failure is handled. The first argument of PullList picks the direction: 0
// descending, 1 ascending.
TEST_F(RequestFailureEdgesTest, FailedAscendingPageLeavesTheDescendingPullRunningAndTheNextAscendingPullWorks) {
  KWServerItems items;
  items.AddTexts(3);
  struct Case {
    const char* name;
    KWCommandReply bad;
  } cases[] = {
      {"HTTP 500", KWCommandReply::HttpStatus(500)},
      {"garbage", KWCommandReply::Raw("no list here")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    std::atomic<int> ascPages{0};
    std::atomic<int> descPages{0};
    protocol_.SetScript(TrovaryCmd::GetCollectionList, [&](const KWDecodedCommand& request) {
      const bool asc = request.body.reqmsg_body().getcollectionlistmsgreq_body().sync_policy() == 0;
      // Only the first ascending page of a case is bad; later ones are answered from the three
      // stored texts, which lets the second ascending pull complete.
      if (asc) return ascPages++ == 0 ? c.bad : items.Answer(request);
      KWCommandReply page = items.Answer(request);
      if (descPages++ == 0) page.Held();
      return page;
    });
    ASSERT_EQ(S_OK, store_->SetStartTimes(1000, ~UINT64(0)));

    ASSERT_EQ(S_OK, Fail().PullList(0, 50, kAll, 0, CKWStringW()));
    // Without this wait the ascending pull could fail before the descending request had reached
    // the server, and the overlap would go untested.
    ASSERT_TRUE(server_.WaitForHeld(1));
    ASSERT_EQ(S_OK, Fail().PullList(1, 0xFFFFFFFFu, kAll, 0, CKWStringW()));
    // Waiting for idleness would not end here, because the held descending request keeps the
    // running count above 0.
    ASSERT_TRUE(loop_->PumpUntil([&] { return events_->Count("OnUpdateListEvent") == 1; }));

    std::vector<KWRecordedEvent> updates = events_->Named("OnUpdateListEvent");
    // The event's number is 2 for a failed pull and 1 for a completed one, as the two later events
    // show.
    EXPECT_EQ(2, updates[0].Number(0));
    EXPECT_TRUE(updates[0].Data(1)->GetBool("bAsc"));
    EXPECT_EQ(0u, Fail().AscPull().bRunning);
    EXPECT_EQ(1u, Fail().DescPull().bRunning);
    // The failure may clear the request of its own direction only; losing this one would leave the
    // held page without its pull.
    EXPECT_NE(nullptr, Fail().DescPull().pRequest);

    // The failed direction is free again: its next pull starts and completes.
    ASSERT_EQ(S_OK, Fail().PullList(1, 0xFFFFFFFFu, kAll, 0, CKWStringW()));
    ASSERT_TRUE(loop_->PumpUntil([&] { return events_->Count("OnUpdateListEvent") == 2; }));
    updates = events_->Named("OnUpdateListEvent");
    EXPECT_EQ(1, updates[1].Number(0));
    EXPECT_TRUE(updates[1].Data(1)->GetBool("bAsc"));
    EXPECT_EQ(1u, Fail().DescPull().bRunning);

    server_.ReleaseHeld();
    ASSERT_TRUE(loop_->PumpUntil([&] { return events_->Count("OnUpdateListEvent") == 3; }));
    updates = events_->Named("OnUpdateListEvent");
    EXPECT_EQ(1, updates[2].Number(0));
    EXPECT_FALSE(updates[2].Data(1)->GetBool("bAsc"));
    EXPECT_EQ(0u, Fail().DescPull().bRunning);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(0u, Fail().PendingRequestCount());
    // The script refers to this case's counters.
    protocol_.SetReply(TrovaryCmd::GetCollectionList, KWCommandReply::Ok());
  }
}

}  // namespace
