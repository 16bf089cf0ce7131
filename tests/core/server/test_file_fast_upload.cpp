// The fast upload of chat files against the loopback server: the request built from the item's
// chat keys, the server's record or its refusal kept in the item (in the cache and in ty3.db),
// and every failure reaching the caller's callback once.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/CountingLogicHelpers.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace logictest;

// Reported once when the server refuses the file or sends an entry without a result.
constexpr char16_t kFileResultFailed[] = u"0x80055CE";
constexpr char16_t kFileResultNotSent[] = u"0x80055D0";
// Larger than 32 bits can hold. Cut to 32 bits it would become 705032704, so a size that is
// narrowed anywhere on its way fails the comparison.
constexpr UINT64 kBigSize = 5000000000ull;

// The parts of a reply head that a test wants to choose. The defaults mean success without any
// message, which is what an empty initializer gives.
struct ScriptedHead {
  int32_t retcode = 0;
  std::string retmsg;
  std::string promptmsg;
};

// A framed reply to `request` with a head of our choosing and the given reply body.
KWCommandReply FramedReply(const KWDecodedCommand& request, const ScriptedHead& h, const nimbra::RspMsg_body& rsp) {
  nimbra::MsgHead head;
  head.set_cmd(request.Cmd());
  // Command and sequence number are echoed from the request, so the reply belongs to exactly that
  // request.
  head.set_seq(request.head.seq());
  head.set_retcode(h.retcode);
  head.set_retmsg(h.retmsg);
  head.set_promptmsg(h.promptmsg);
  nimbra::MsgBody body;
  *body.mutable_rspmsg_body() = rsp;
  return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), body.SerializeAsString()));
}

// Builds a reply body with a single file entry and lets the caller fill it in. The function runs
// before this one returns, so a lambda may capture locals by reference.
nimbra::RspMsg_body OneFileResult(const std::function<void(nimbra::FileUploadResult*)>& fill) {
  nimbra::RspMsg_body rsp;
  fill(rsp.mutable_fastuploadresourcemsgrsp_body()->mutable_file_result_list()->add_item());
  return rsp;
}

// Fixture for the fast upload, run without a manager. Its helpers create a chat file, upload it
// and read its Content back from both the cache and the database, so that a test can compare the
// two.
class FileFastUploadTest : public CountingLogicTest {
 protected:
  void SetUp() override {
    CountingLogicTest::SetUp();
    // These tests run without a collection manager.
    mgr_.reset();
  }
  void TearDown() override {
    // The logic goes first, while the log and the store are still there, and the recorded items
    // are let go before the base takes down the rest.
    logic_.reset();
    log_->outcomes.clear();
    CountingLogicTest::TearDown();
  }

  // Each callback writes to the same log_, so the destroyed count adds up over all uploads of a
  // test.
  CKWComPtr<IKWLogicCallback> NewCallback() { return NewRecordingLogicCallback(log_); }

  // A stored file item as the collect path leaves it; `fidKey` names the key of the file id.
  DWORD AddChatFileItem(const char* fidKey = "bsFid  ") {
    CKWComPtr<IKWData> item = storetest::NewRecord(ItemType_File, u"report.pdf");
    storetest::SetStatus(item, 1);
    CKWComPtr<IKWData> content;
    // Gives the Content record that belongs to the item, so the keys set on it below are stored
    // along with the item.
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetDWord("dwFromUin", 20002);
    // The key is a parameter because its exact spelling, trailing blanks included, decides whether
    // the upload finds the file id.
    content->SetString(fidKey, u"fid-7c1e");
    content->SetString(ItemKey::strFileName, u"季度报告.pdf");
    content->SetTime64("size", kBigSize);
    content->SetDWord("fileSrcType", 3);
    content->SetDWord("bid", 102);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_File, item, TRUE));
    // Read after the item was added, so that it is the id the store knows the item by.
    return item->GetDWord(ItemKey::dwId);
  }

  // Reads through the store's cache. Returns null when the item is gone or has no Content, so
  // callers check the result or know that the item is there.
  CKWComPtr<IKWData> ContentOf(DWORD lid) {
    CKWComPtr<IKWData> item;
    CKWComPtr<IKWData> content;
    if (SUCCEEDED(store_->GetItemData(lid, &item)) && item) item->GetData(ItemKey::Content, &content);
    return content;
  }

  // The Content of the item's row in ty3.db (what a restart would read).
  CKWComPtr<IKWData> StoredContent(DWORD lid) {
    CppSQLite3DB db;
    // Opens the database file on its own, past the store's cache, so only what was really written
    // can be seen.
    db.open(storetest::StoreFile(client().DataFolder()).c_str());
    CKWComPtr<IKWData> record = storetest::RowRecord(db, lid);
    CKWComPtr<IKWData> content;
    if (record) record->GetData(ItemKey::Content, &content);
    return content;
  }

  // Starts an upload and waits for its end. True means that the job finished, not that the server
  // accepted the file; the result is in the log.
  bool Upload(DWORD lid) {
    const size_t before = logic_->completions;
    // A failed start returns at once, since no completion would follow and the wait would only run
    // out.
    if (FAILED(logic_->FastUploadFile(lid, NewCallback()))) return false;
    return loop_->PumpUntil([&] { return logic_->completions > before; });
  }

  // Lists the ids of all usage reports in the order they came. Within this fixture the name hides
  // the form that takes an id and returns a count.
  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : events_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }

  // gtest creates a new fixture object for each test, so each one starts with an empty log.
  std::shared_ptr<KWLogicCallbackLog> log_ = std::make_shared<KWLogicCallbackLog>();
};

TEST_F(FileFastUploadTest, RequestCarriesTheChatFileRecordWhichTheItemKeeps) {
  struct Case {
    const char* fidKey;
    const char* fid;
  } cases[] = {
      {"bsFid  ", "fid-7c1e"},
      // Without its two blanks the key is another one: no file id.
      {"bsFid", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fidKey);
    const DWORD lid = AddChatFileItem(c.fidKey);
    // Commands pile up over the passes, so the check below compares with the count from before
    // this upload.
    const size_t sent = protocol_.Commands().size();
    ASSERT_TRUE(Upload(lid));
    const std::vector<KWDecodedCommand> commands = protocol_.Commands();
    ASSERT_EQ(sent + 1, commands.size());
    // Refers into the local copy of the commands, which has to stay in scope for the checks on
    // body and f.
    const KWDecodedCommand& command = commands.back();
    EXPECT_EQ(TrovaryCmd::FastUploadResource, command.Cmd());
    const nimbra::FastUploadResourceMsgReq_body& body = command.body.reqmsg_body().fastuploadresourcemsgreq_body();
    // The request can carry pictures as well as files; a file item must fill the file list only.
    EXPECT_EQ(0, body.pic_info_list().item_size());
    ASSERT_EQ(1, body.file_info_list().item_size());
    const nimbra::FileRecord& f = body.file_info_list().item(0);
    EXPECT_EQ(20002u, f.uid());
    EXPECT_EQ(102u, f.bid());
    // Empty in the second case: the value is in the item, but under a key without the blanks, and
    // the request still goes out.
    EXPECT_EQ(c.fid, f.fid());
    EXPECT_EQ(3u, f.src());
    EXPECT_EQ("季度报告.pdf", f.name());
    EXPECT_EQ(kBigSize, f.size());

    CKWComPtr<IKWData> src;
    ASSERT_EQ(S_OK, ContentOf(lid)->GetData(ItemKey::srcFileInfo, &src));
    // The sender's number was stored as a DWORD in Content, while the kept record holds it in the
    // Uin64 kind. A reader has to use the matching getter.
    EXPECT_EQ(KWDataKind::Uin64, src->GetKind("uid"));
    EXPECT_EQ(20002u, src->GetUin64("uid"));
    EXPECT_EQ(CKWStringW::FromUtf8(c.fid), src->GetString("fid"));
    EXPECT_EQ(kBigSize, src->GetTime64("size"));
  }
  EXPECT_TRUE(client().HasLogLine("申请秒传文件 UID:20002,BID:102,FID:fid-7c1e,SRC:3,NAME:季度报告.pdf"));
}

TEST_F(FileFastUploadTest, AcceptedFileKeepsTheServersRecordInTheStoredItem) {
  // The reply is built from the request when it arrives, because its head repeats the sequence
  // number of that request.
  protocol_.SetScript(TrovaryCmd::FastUploadResource, [](const KWDecodedCommand& c) {
    return FramedReply(c, {}, OneFileResult([](nimbra::FileUploadResult* r) {
                         r->set_result(0);
                         r->mutable_file_info()->set_fid("srv-fid-9");
                         r->mutable_file_info()->set_name("季度报告.pdf");
                         r->mutable_file_info()->set_size(kBigSize);
                         // The reply has a second file record. Its id must not end up in the item,
                         // so a mix-up of the two would show in the check for srv-fid-9.
                         r->mutable_upload_file_info()->set_fid("ignored");
                       }));
  });
  const DWORD lid = AddChatFileItem();
  ASSERT_TRUE(Upload(lid));
  ASSERT_EQ(1u, log_->outcomes.size());
  EXPECT_EQ(0, log_->outcomes[0].result);
  EXPECT_EQ(1, log_->outcomes[0].kind);
  ASSERT_TRUE(log_->outcomes[0].data);
  EXPECT_EQ(lid, log_->outcomes[0].data->GetDWord(ItemKey::dwId));
  // The context went with the job, and the callback with it.
  EXPECT_EQ(1, log_->destroyed);
  EXPECT_EQ(0u, logic_->PendingRequestCount());

  // Written at once: the row holds both records, and no failure keys.
  CKWComPtr<IKWData> content = StoredContent(lid);
  // Stops here if the row is missing, since the checks below would otherwise use a null record.
  ASSERT_TRUE(content);
  CKWComPtr<IKWData> fileInfo;
  CKWComPtr<IKWData> src;
  ASSERT_EQ(S_OK, content->GetData(ItemKey::FileInfo, &fileInfo));
  ASSERT_EQ(S_OK, content->GetData(ItemKey::srcFileInfo, &src));
  EXPECT_EQ(CKWStringW(u"srv-fid-9"), fileInfo->GetString("fid"));
  EXPECT_EQ(kBigSize, fileInfo->GetTime64("size"));
  // The record of the chat file stays as it was sent, next to the server's own record with its
  // different id.
  EXPECT_EQ(CKWStringW(u"fid-7c1e"), src->GetString("fid"));
  EXPECT_FALSE(content->HasField("result"));
}

TEST_F(FileFastUploadTest, RefusalReachesTheCallbackAndStaysInTheItem) {
  struct Case {
    const char* name;
    // Says whether the field is set at all. In the second case it is left out, and the upload must
    // then end with 2 and not with protobuf's default of 0, which would mean success.
    bool hasResult;
    uint32_t result;
    bool hasNotRetransmission;
    int expectedResult;
    int expectedNotRetransmission;
  } cases[] = {
      {"refused with the server's reasons", true, 215021, true, 215021, 1},
      {"an entry without result counts as 2", false, 0, false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->outcomes.clear();
    events_->Clear();
    const size_t opReports = OpReports().size();
    protocol_.SetScript(TrovaryCmd::FastUploadResource, [&c](const KWDecodedCommand& cmd) {
      // The head says success (retcode 0) while the entry refuses, so the outcome has to come from
      // the entry.
      return FramedReply(cmd, {0, "ok", "文件已过期"}, OneFileResult([&c](nimbra::FileUploadResult* r) {
                           if (c.hasResult) r->set_result(c.result);
                           if (c.hasNotRetransmission) r->set_not_retransmission(1);
                           r->set_fail_tips("该文件已过期，无法收藏");
                         }));
    });
    const DWORD lid = AddChatFileItem();
    ASSERT_TRUE(Upload(lid));
    ASSERT_EQ(1u, log_->outcomes.size());
    EXPECT_EQ(c.expectedResult, log_->outcomes[0].result);
    EXPECT_EQ(1, log_->outcomes[0].kind);

    // Checks the cached item and its database row alike, so a refusal that was kept only in memory
    // would fail here.
    for (CKWComPtr<IKWData> content : {ContentOf(lid), StoredContent(lid)}) {
      ASSERT_TRUE(content);
      // The fallback of -1 tells a missing key from a stored 0, which is the value expected here.
      EXPECT_EQ(0, content->GetInt("retcode", -1));
      EXPECT_EQ(CKWStringW(u"ok"), content->GetString("retmsg"));
      EXPECT_EQ(CKWStringW(u"文件已过期"), content->GetString("promptmsg"));
      EXPECT_EQ(c.expectedResult, content->GetInt("result", -1));
      EXPECT_EQ(c.expectedNotRetransmission, content->GetInt("nNotRetransmission", -1));
      EXPECT_EQ(CKWStringW(u"该文件已过期，无法收藏"), content->GetString("strFailTips"));
      // The sent record stays, but the server's record is added only for an accepted file.
      EXPECT_TRUE(content->HasField(ItemKey::srcFileInfo));
      EXPECT_FALSE(content->HasField(ItemKey::FileInfo));
    }
    // The dispatch reports a readable body (0); the job reports the refusal (1) and its error.
    const std::vector<std::u16string> reports = Reports();
    EXPECT_EQ(1, std::count(reports.begin(), reports.end(), std::u16string(kFileResultFailed)));
    const std::vector<KWOpReportRecord> ops = OpReports();
    ASSERT_EQ(opReports + 1, ops.size());
    EXPECT_EQ(19u, ops.back().decoded->GetByte("cOpType"));
    EXPECT_EQ(0u, ops.back().decoded->GetByte("cErrType"));
    EXPECT_EQ(0u, ops.back().decoded->GetDWord("dwErrCode"));

    // A later accepted upload adds the server's record and leaves the reasons.
    log_->outcomes.clear();
    protocol_.SetScript(TrovaryCmd::FastUploadResource, [](const KWDecodedCommand& cmd) {
      return FramedReply(cmd, {}, OneFileResult([](nimbra::FileUploadResult* r) {
                           r->set_result(0);
                           r->mutable_file_info()->set_fid("srv-fid-1");
                         }));
    });
    // Uploads the same item again, so its Content still holds the keys of the refusal.
    ASSERT_TRUE(Upload(lid));
    ASSERT_EQ(1u, log_->outcomes.size());
    EXPECT_EQ(0, log_->outcomes[0].result);
    CKWComPtr<IKWData> stored = StoredContent(lid);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->HasField(ItemKey::FileInfo));
    // The old result, 215021 or 2, is still there after the success. A stored result alone
    // therefore does not say that the last upload failed; FileInfo has to be looked at too.
    EXPECT_EQ(c.expectedResult, stored->GetInt("result", -1));
  }
  // This line comes from the second case: 2 for the result that was left out, and 0 for the flag
  // that was not set.
  EXPECT_TRUE(client().HasLogLine("retcode:0 retmsg:ok prompmsg:文件已过期 nResult:2 dwNotReTrans:0 faitip:该文件已过期，无法收藏"));
}

TEST_F(FileFastUploadTest, ReplyWithoutAResultEndsTheJobAsAFailure) {
  struct Case {
    const char* name;
    std::function<KWCommandReply(const KWDecodedCommand&)> reply;
    // Whether the head's code and texts end up in the item. They do when the body could be read,
    // even if it holds no file entry.
    bool headKept;
    const char* log;
  } cases[] = {
      {"a body that is not a body",
       [](const KWDecodedCommand& c) {
         nimbra::MsgHead head;
         head.set_cmd(c.Cmd());
         return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), std::string("\xff\xff\x01", 3)));
       },
       false, "OnFileFastUploadReply!no reply body or item"},
      {"no file_result_list",
       [](const KWDecodedCommand& c) {
         nimbra::RspMsg_body rsp;
         // Creates the command's reply without touching its list, so the body is usable but the
         // list is absent.
         rsp.mutable_fastuploadresourcemsgrsp_body();
         return FramedReply(c, {1234, "busy", "稍后再试"}, rsp);
       },
       true, "反回filelist为空 包头里： retcode:1234 retmsg:busy prompmsg:稍后再试"},
      {"an empty file_result_list",
       [](const KWDecodedCommand& c) {
         nimbra::RspMsg_body rsp;
         // Here the list is present with no entries, which takes another log line than the absent
         // list but must end the same way.
         rsp.mutable_fastuploadresourcemsgrsp_body()->mutable_file_result_list();
         return FramedReply(c, {1234, "busy", "稍后再试"}, rsp);
       },
       true, "retcode:1234 retmsg:busy prompmsg:稍后再试 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->outcomes.clear();
    // The log is shared by all passes and only its outcomes are cleared, so each pass counts from
    // the value it finds.
    const int destroyed = log_->destroyed;
    protocol_.SetScript(TrovaryCmd::FastUploadResource, c.reply);
    const DWORD lid = AddChatFileItem();
    ASSERT_TRUE(Upload(lid));
    ASSERT_EQ(1u, log_->outcomes.size());
    // The caller gets -1 and not the server's 1234; that code is only kept in the item.
    EXPECT_EQ(-1, log_->outcomes[0].result);
    EXPECT_EQ(1, log_->outcomes[0].kind);
    ASSERT_TRUE(log_->outcomes[0].data);
    EXPECT_EQ(lid, log_->outcomes[0].data->GetDWord(ItemKey::dwId));
    EXPECT_EQ(destroyed + 1, log_->destroyed);
    EXPECT_EQ(0u, logic_->PendingRequestCount());
    CKWComPtr<IKWData> content = ContentOf(lid);
    // With headKept the item holds 1234. For the unreadable body the key was never written and the
    // fallback of -1 comes back.
    EXPECT_EQ(c.headKept ? 1234 : -1, content->GetInt("retcode", -1));
    EXPECT_FALSE(content->HasField("result"));
    EXPECT_TRUE(client().HasLogLine(c.log));
  }
}

TEST_F(FileFastUploadTest, ItemThatLeftTheStoreBeforeTheReplyEndsTheJob) {
  // The server holds this reply back, which leaves time to delete the item while the request is
  // under way.
  protocol_.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Ok().Held());
  const DWORD lid = AddChatFileItem();
  ASSERT_EQ(S_OK, logic_->FastUploadFile(lid, NewCallback()));
  // The request has to be at the server before the item is deleted; otherwise the test might catch
  // the start of the upload and not its reply.
  ASSERT_TRUE(server_.WaitForHeld(1));
  ASSERT_EQ(S_OK, store_->DeleteItem(lid, TRUE, FALSE));
  server_.ReleaseHeld();
  ASSERT_TRUE(loop_->PumpUntil([&] { return logic_->completions > 0; }));
  ASSERT_EQ(1u, log_->outcomes.size());
  EXPECT_EQ(-1, log_->outcomes[0].result);
  // The caller is still told of the failure, but there is no item left to hand over, so a callback
  // must accept null data.
  EXPECT_FALSE(log_->outcomes[0].data);
  EXPECT_EQ(1, log_->destroyed);
}

TEST_F(FileFastUploadTest, UploadThatCannotStartFailsAtOnce) {
  struct Case {
    const char* name;
    bool stored;
    bool content;
    bool serverUrl;
    // Whether the callback gets the item: yes as soon as it was found in the store, even if it has
    // no Content.
    bool itemInCallback;
    bool notSentReports;
  } cases[] = {
      {"item not in the store", false, true, true, false, false},
      {"item without Content", true, false, true, true, false},
      {"request not sent", true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->outcomes.clear();
    events_->Clear();
    const size_t opReports = OpReports().size();
    const size_t commands = protocol_.Commands().size();
    // The address is set in each pass, so a case does not depend on what the one before it left
    // behind.
    if (c.serverUrl)
      server_.ApplyToStringTable();
    else
      client().SetText(u"URL_Trovary_CMD", u"");
    // An id that no item in this test has; it stays in use only for the case without a stored
    // item.
    DWORD lid = 999999;
    if (c.stored) {
      lid = AddChatFileItem();
      CKWComPtr<IKWData> item;
      ASSERT_EQ(S_OK, store_->GetItemData(lid, &item));
      // Works on the object that the store hands out, so the upload started below finds the item
      // without its Content.
      if (!c.content) item->Remove(ItemKey::Content);
    }
    // The callback has already run when this call returns, so the outcome is checked without
    // pumping the loop.
    EXPECT_EQ(E_FAIL, logic_->FastUploadFile(lid, NewCallback()));
    ASSERT_EQ(1u, log_->outcomes.size());
    EXPECT_EQ(-1, log_->outcomes[0].result);
    EXPECT_EQ(1, log_->outcomes[0].kind);
    EXPECT_EQ(c.itemInCallback, log_->outcomes[0].data != nullptr);
    EXPECT_EQ(0u, logic_->PendingRequestCount());
    // Gives a command that was sent by mistake the chance to arrive before the commands are
    // counted.
    client().RunLoopsUntilIdle();
    EXPECT_EQ(commands, protocol_.Commands().size());

    const std::vector<std::u16string> reports = Reports();
    const std::vector<KWOpReportRecord> ops = OpReports();
    if (c.notSentReports) {
      // Compares the whole list: the not-sent id must be the only usage report, with no refusal id
      // next to it.
      EXPECT_EQ(std::vector<std::u16string>{kFileResultNotSent}, reports);
      ASSERT_EQ(opReports + 1, ops.size());
      EXPECT_EQ(19u, ops.back().decoded->GetByte("cOpType"));
      EXPECT_EQ(2u, ops.back().decoded->GetByte("cErrType"));
      EXPECT_EQ(500001u, ops.back().decoded->GetDWord("dwErrCode"));
      // The transfer record is kept for the next try, and the upload is over for the item.
      EXPECT_TRUE(ContentOf(lid)->HasField(ItemKey::srcFileInfo));
      CKWComPtr<IKWData> item;
      ASSERT_EQ(S_OK, store_->GetItemData(lid, &item));
      // The start had already marked the item as uploading or left it so; what counts is that it
      // ends as failed and can be tried again.
      EXPECT_EQ(static_cast<DWORD>(ItemStatus_UploadFailed), storetest::StatusOf(item));
      EXPECT_TRUE(client().HasLogLine("妙传离线文件发送请求失败"));
    } else {
      // When the item or its Content is missing, no request is attempted, so neither kind of
      // report is written and only the callback tells of the failure.
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(opReports, ops.size());
    }
  }
}

}  // namespace
