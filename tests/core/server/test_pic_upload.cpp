// The picture upload of an item against the loopback collection server: fast uploads in
// batches, direct uploads with their retries, the server's ids written into PicInfos, and jobs
// that end exactly once, whatever goes wrong, without leaving a context behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/protocol/ServerRecordMap.h"
#include "tests/core/server/test_pic_transfer_helpers.h"

namespace {

using namespace pictest;

// Codes the tests count with Reports(). The counts differ in what they stand for: in the test of
// 23 pictures a fast upload that succeeds is counted per batch (3), a hit and an accepted upload
// per picture (4 and 19). Refused and transport failures are counted per picture given up, not per
// attempt.
constexpr char16_t kFastUploadHit[] = u"0x8003AC5";
constexpr char16_t kUploadOk[] = u"0x8003A09";
constexpr char16_t kUploadRefused[] = u"0x8003A0B";
constexpr char16_t kUploadTransfer[] = u"0x8003A0A";
constexpr char16_t kFastUploadOk[] = u"0x8003AC2";
constexpr char16_t kFastUploadFailed[] = u"0x8003AC4";

// Adds the state and the log counting that the upload tests need on top of the shared fixture. A
// new picture has no id and goes through the fast upload first, so a test about direct uploads
// calls NameAtServer to skip that step.
class PicUploadTest : public PicTransferTest {
 protected:
  // Gives the picture a server id without confirmation, so it goes up directly.
  void NameAtServer(DWORD lid, size_t index, const std::string& pid) {
    // The entry is the one held in the stored item, so the change is seen by the job started
    // afterwards. Both fields matter: with bAtServer true the picture would count as done and no
    // upload would start.
    CKWComPtr<IKWData> pic = Pic(lid, index);
    ASSERT_TRUE(pic);
    pic->SetString(ItemKey::strPicGuid, CKWStringW::FromUtf8(pid).c_str());
    pic->SetBool(ItemKey::bAtServer, false);
  }
  // Counts lines, not occurrences, so a line that has the fragment twice adds one. A test that
  // runs several cases clears the log between them to get the count of one case.
  size_t LogCount(const std::string& fragment) {
    size_t n = 0;
    for (const KWLogLine& line : client().LogLines())
      if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(PicUploadTest, TwentyThreeNewPicturesGoUpInBatchesOfTenTenAndThree) {
  const DWORD lid = AddPicItem(23);
  // Held pictures fall into each batch: 0 and 4 in the first (0-9), 12 in the second (10-19), 22
  // in the third (20-22). Four hits out of 23 leave 19 direct uploads. They are registered before
  // the job starts because AnswerFastUpload looks them up when the command arrives.
  for (int held : {0, 4, 12, 22}) ServerHolds(held);
  RecordedLogicCallback cb;

  ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
  // The test lets go of its own hold on the callback first. WaitForJobEnd waits for the callback
  // to be gone, which then shows that the job released it too.
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));

  std::vector<KWDecodedCommand> batches = FastUploads();
  ASSERT_EQ(3u, batches.size());
  // The batches run at once and reach the server in any order; their heads' sequence numbers
  // give the order they were sent in.
  std::sort(batches.begin(), batches.end(),
            [](const KWDecodedCommand& a, const KWDecodedCommand& b) { return a.head.seq() < b.head.seq(); });
  std::vector<std::string> sent;
  std::vector<int> sizes;
  for (const KWDecodedCommand& c : batches) {
    const nimbra::PicRecordList& list = c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list();
    sizes.push_back(list.item_size());
    for (const nimbra::PicRecord& pic : list.item()) sent.push_back(pic.pic_id());
  }
  EXPECT_EQ((std::vector<int>{10, 10, 3}), sizes);
  ASSERT_EQ(23u, sent.size());
  // Joined in sending order, the batches must give the pictures in the order of PicInfos, with
  // none left out or sent twice.
  for (int i = 0; i < 23; ++i) EXPECT_EQ(PicKey(i), sent[i]) << i;

  // Only the pictures the server lacked went up, each under the id the server gave it.
  const std::vector<KWServerRequest> uploads = Uploads();
  EXPECT_EQ(19u, uploads.size());
  for (int i = 0; i < 23; ++i) {
    const std::string pid = ServerPicId(PicKey(i));
    CKWComPtr<IKWData> pic = Pic(lid, i);
    ASSERT_TRUE(pic);
    EXPECT_EQ(CKWStringW::FromUtf8(pid), pic->GetString(ItemKey::strPicGuid)) << i;
    EXPECT_TRUE(pic->GetBool(ItemKey::bAtServer)) << i;
    CKWComPtr<IKWData> custom;
    ASSERT_EQ(S_OK, pic->GetData(ItemKey::CustomeData, &custom));
    EXPECT_EQ(CKWStringW::FromUtf8(server_.PictureUrl(pid)), custom->GetString(ItemKey::strUrl));
    // Width and height can come only from the fast-upload answer, which gives 64 by 48 for each
    // picture; the files hold plain text and have no dimensions to read.
    EXPECT_EQ(64u, custom->GetDWord(ItemKey::dwPicWidth));
    EXPECT_EQ(48u, custom->GetDWord(ItemKey::dwPicHeight));
    // AddLocalPic wrote 1 here, so 0 shows that the job rewrote the source type. The fallback 9
    // keeps an absent field from passing as 0.
    EXPECT_EQ(0u, custom->GetDWord(ItemKey::dwSrcType, 9));
    std::string bytes;
    const bool held = i == 0 || i == 4 || i == 12 || i == 22;
    // A hit is confirmed without its bytes being sent. ServerHolds records just the key, so the
    // loopback server has bytes for a picture only if the job uploaded them.
    EXPECT_EQ(!held, server_.GetPicture(pid, &bytes)) << i;
    if (!held) {
      EXPECT_EQ(PicBytes(i), bytes);
    }
  }
  for (const KWServerRequest& r : uploads) EXPECT_EQ("30243", r.Cookie("appid"));

  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(0, cb.Outcomes()[0].result);
  EXPECT_EQ(1, cb.Outcomes()[0].kind);
  ASSERT_TRUE(cb.Outcomes()[0].data);
  EXPECT_EQ(lid, cb.Outcomes()[0].data->GetDWord(ItemKey::dwId));
  EXPECT_EQ(4u, Reports(kFastUploadHit));
  EXPECT_EQ(19u, Reports(kUploadOk));
  EXPECT_EQ(3u, Reports(kFastUploadOk));
  ExpectNoSecretsLogged();
}

// Two ways to have nothing to do: an item without pictures, and one whose two pictures have an id
// and are confirmed. The outcome is checked right after the call, without pumping the loop,
// because success must be told synchronously and the callback released by then.
TEST_F(PicUploadTest, AnItemWithNothingToUploadSucceedsBeforeTheCallReturns) {
  const DWORD empty = AddPicItem(0);
  const DWORD confirmed = AddPicItem(2);
  for (size_t i = 0; i < 2; ++i) {
    Pic(confirmed, i)->SetString(ItemKey::strPicGuid, u"known");
    Pic(confirmed, i)->SetBool(ItemKey::bAtServer, true);
  }
  for (DWORD lid : {empty, confirmed}) {
    RecordedLogicCallback cb;
    ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
    cb.Drop();
    ASSERT_EQ(1u, cb.Outcomes().size());
    EXPECT_EQ(0, cb.Outcomes()[0].result);
    EXPECT_EQ(lid, cb.Outcomes()[0].data->GetDWord(ItemKey::dwId));
    EXPECT_TRUE(cb.log->Gone());
  }
  EXPECT_EQ(0u, server_.RequestCount());
  EXPECT_EQ(0u, logic_->PendingRequestCount());
  EXPECT_TRUE(client().HasLogLine("没有上传的图片，直接成功!"));
}

// No item with id 4242 was added. The failure is told twice over, by the return value and by one
// callback, so a caller that handles both must not count it as two failures.
TEST_F(PicUploadTest, AnItemTheStoreDoesNotHoldFailsWithItemGone) {
  RecordedLogicCallback cb;
  EXPECT_EQ(E_FAIL, logic_->UploadItemPictures(4242, cb.Hand()));
  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  EXPECT_EQ(500003u, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
}

TEST_F(PicUploadTest, ARefusedUploadIsTriedAtMostFourTimes) {
  struct Case {
    size_t refusals;
    size_t attempts;
    bool confirmed;
  };
  // One first attempt and three retries make four. Two refusals are followed by success on attempt
  // 3, three by success on attempt 4. With four refusals the attempts are used up, and with nine
  // the job still stops at 4.
  for (const Case& c : {Case{2, 3, true}, Case{3, 4, true}, Case{4, 4, false}, Case{9, 4, false}}) {
    SCOPED_TRACE(c.refusals);
    // Requests and log lines are counted per case, and the cases share the id pidA, so what an
    // earlier case left behind would add to this one's counts.
    server_.ClearRequests();
    client().ClearLog();
    const DWORD lid = AddPicItem(1);
    NameAtServer(lid, 0, "pidA");
    // The server's own code, 77, shows up in the log line alone. The callback gets 1, the job's
    // code for a refusal.
    server_.RefuseUploads(c.refusals, 77);
    RecordedLogicCallback cb;

    ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
    cb.Drop();
    ASSERT_TRUE(WaitForJobEnd(cb));

    EXPECT_EQ(c.attempts, Uploads().size());
    for (const KWServerRequest& r : Uploads()) EXPECT_EQ("pidA", r.Cookie("pid"));
    EXPECT_EQ(c.attempts - 1, LogCount("图片：pidA，重试上传第"));
    ASSERT_EQ(1u, cb.Outcomes().size());
    EXPECT_EQ(c.confirmed ? 0 : -1, cb.Outcomes()[0].result);
    EXPECT_EQ(c.confirmed, Pic(lid, 0)->GetBool(ItemKey::bAtServer));
    if (!c.confirmed) {
      EXPECT_EQ(1u, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
      EXPECT_TRUE(client().HasLogLine("图片上传已回包,上传错误：dwErrorCode=77！"));
    }
    // The case with nine refusals uses four of them. The five left over must be taken back or they
    // would hit later uploads.
    server_.RefuseUploads(0, 0);
  }
  // The four cases see 2 + 3 + 4 + 4 = 13 refusals but report two: one for each picture given up,
  // none for a refusal that a retry made good.
  EXPECT_EQ(2u, Reports(kUploadRefused));
  ExpectNoSecretsLogged();
}

TEST_F(PicUploadTest, AWholeFastUploadFailureGivesStorageFullOrRefused) {
  struct Case {
    KWCommandReply reply;
    DWORD errCode;
  };
  // Return code 215021 becomes 500004, storage full; the other failures become 1. The code is
  // decided before any results are looked at, as the third case shows.
  const std::vector<Case> cases = {
      {KWCommandReply::Retcode(215021), 500004},
      {KWCommandReply::Retcode(5), 1},
      // A refusal that still carries results is a refusal.
      {[] {
         KWCommandReply r = KWCommandReply::Retcode(215021);
         r.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list()->add_item()->set_result(0);
         return r;
       }(),
       500004},
      // Return code 0 without results.
      {KWCommandReply::Ok(), 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const DWORD lid = AddPicItem(3);
    // One queued reply is enough for a job, since three pictures fit in one batch. It is used in
    // place of the script installed by SetUp.
    protocol_.QueueReply(TrovaryCmd::FastUploadResource, cases[i].reply);
    RecordedLogicCallback cb;
    ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
    cb.Drop();
    ASSERT_TRUE(WaitForJobEnd(cb));
    ASSERT_EQ(1u, cb.Outcomes().size());
    EXPECT_EQ(-1, cb.Outcomes()[0].result);
    EXPECT_EQ(cases[i].errCode, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
    EXPECT_EQ(lid, cb.Outcomes()[0].data->GetDWord(ItemKey::dwId));
    // The failure data carries the local time the item had when the job began, 5000 from
    // NewPicItem, beside its id.
    EXPECT_EQ(5000u, cb.Outcomes()[0].data->GetTime64("uBaseLocalTime"));
    // A batch that failed as a whole must not write ids into the entries.
    EXPECT_TRUE(Pic(lid, 0)->GetString(ItemKey::strPicGuid).IsEmpty());
  }
  EXPECT_TRUE(Uploads().empty());
}

// Both pictures have an id, so no fast upload comes first and the missing file is met inside the
// call. All four tries happen there too, which is why the test checks the outcome without waiting
// for the loop. The second picture is not tried once the first is given up.
TEST_F(PicUploadTest, AMissingFileIsTriedFourTimesThenTheJobStops) {
  const DWORD lid = AddPicItem(2);
  NameAtServer(lid, 0, "pidGone");
  NameAtServer(lid, 1, "pidNext");
  ASSERT_TRUE(FS::DeleteFileW(Pic(lid, 0)->GetString(ItemKey::PicRealPath)));
  RecordedLogicCallback cb;

  EXPECT_EQ(E_FAIL, logic_->UploadItemPictures(lid, cb.Hand()));
  cb.Drop();

  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  EXPECT_EQ(500002u, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
  EXPECT_EQ(4u, LogCount("本地图片上传失败!图片不存在"));
  EXPECT_EQ(3u, LogCount("图片：pidGone，重试上传第"));
  EXPECT_EQ(0u, LogCount("pidNext"));
  // Nothing else of the job can arrive: it is over and its context went with the call.
  EXPECT_TRUE(cb.log->Gone());
  EXPECT_EQ(0u, logic_->PendingRequestCount());
  loop_->PumpUntil([] { return true; });
  EXPECT_TRUE(Uploads().empty());
}

// A framed 20010 reply whose head reads but whose body does not.
std::string UnreadableBodyReply() {
  nimbra::MsgHead head;
  head.set_cmd(TrovaryCmd::FastUploadResource);
  head.set_retcode(0);
  // In the protobuf wire format 0x0a opens field 1 as length-delimited and 0x05 promises five
  // bytes, but two follow, so parsing fails. The literal is split because a and b are hexadecimal
  // digits and would otherwise be read as part of the escape.
  return KWCollectionProtocol::Frame(head.SerializeAsString(), std::string("\x0a\x05" "ab", 4));
}

// Each case breaks the job at another point and expects one failure callback and no pending
// request. A request that cannot be sent gives code 3 and E_FAIL from the call itself; a failure
// that arrives later gives S_OK first, then code 2 for transport or 1 for a refused or unusable
// reply.
TEST_F(PicUploadTest, JobsThatUsedToHangEndOnceWithFailure) {
  KWRefusingPort refusing;
  const std::u16string refusingUrl = CKWStringW::FromUtf8(refusing.Url("/x")).str();
  struct Case {
    const char* name;
    std::function<void(DWORD lid)> arrange;
    DWORD errCode;
    HRESULT started;
  };
  const std::vector<Case> cases = {
      {"fast upload not sent", [&](DWORD) { client().SetText(u"URL_Trovary_CMD", u"not a url"); }, 3, E_FAIL},
      {"fast upload transport failure",
       [&](DWORD) { client().SetText(u"URL_Trovary_CMD", refusingUrl.c_str()); }, 2, S_OK},
      {"upload transport failure",
       [&](DWORD lid) {
         // With all three pictures named, the job skips the fast upload and each one fails in its
         // own direct upload. These are the three transport reports counted at the end.
         for (size_t i = 0; i < 3; ++i) NameAtServer(lid, i, "pid" + std::to_string(i));
         client().SetText(u"URL_Trovary_Upload", refusingUrl.c_str());
       },
       2, S_OK},
      {"upload not sent",
       [&](DWORD lid) {
         // Just the last picture is named, so one job has pictures for both ways: 0 and 1 need a
         // fast upload, 2 goes up directly and cannot be sent.
         NameAtServer(lid, 2, "pid2");
         client().SetText(u"URL_Trovary_Upload", u"not a url");
       },
       3, E_FAIL},
      {"whole reply failure",
       [&](DWORD) { protocol_.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Retcode(9)); }, 1, S_OK},
      {"unreadable body",
       [&](DWORD) {
         protocol_.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Raw(UnreadableBodyReply()));
       },
       1, S_OK},
      {"fewer results than pictures",
       [&](DWORD) {
         KWCommandReply r = KWCommandReply::Ok();
         nimbra::PicUploadResult* one =
             r.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list()->add_item();
         // The single result is a success, yet three pictures were asked about. An answer that
         // leaves pictures without a result fails the job as refused.
         one->set_result(0);
         one->mutable_pic_info()->set_pic_id("only");
         protocol_.QueueReply(TrovaryCmd::FastUploadResource, r);
       },
       1, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the server addresses that an earlier case replaced. It has to run before arrange,
    // which may replace them again.
    server_.ApplyToStringTable();
    const DWORD lid = AddPicItem(3);
    c.arrange(lid);
    RecordedLogicCallback cb;
    EXPECT_EQ(c.started, logic_->UploadItemPictures(lid, cb.Hand()));
    cb.Drop();
    ASSERT_TRUE(WaitForJobEnd(cb));
    // Later completions of the same job, if any, must not call again.
    loop_->PumpUntil([&] { return logic_->RunningRequestCount() == 0; });
    ASSERT_EQ(1u, cb.Outcomes().size());
    EXPECT_EQ(-1, cb.Outcomes()[0].result);
    EXPECT_EQ(1, cb.Outcomes()[0].kind);
    EXPECT_EQ(c.errCode, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
    EXPECT_EQ(0u, logic_->PendingRequestCount());
  }
  // Each of the three pictures that failed in transport, once its retries were used up.
  EXPECT_EQ(3u, Reports(kUploadTransfer));
  // A lower bound, because several of the cases fail in the fast upload and the test does not fix
  // how many of them report it.
  EXPECT_LE(1u, Reports(kFastUploadFailed));
  ExpectNoSecretsLogged();
}

TEST_F(PicUploadTest, ABatchRefusedWholeEndsTheJobOnceTheOtherBatchIsDone) {
  const DWORD lid = AddPicItem(12);
  // The first batch is answered normally, the second refused as a whole.
  protocol_.SetScript(TrovaryCmd::FastUploadResource, [this](const KWDecodedCommand& c) {
    const int count = c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list().item_size();
    // Twelve pictures make batches of 10 and 2. Telling them apart by size, not by arrival, keeps
    // the test steady when the second batch reaches the server first. This script replaces the one
    // from SetUp.
    return count == 10 ? AnswerFastUpload(c) : KWCommandReply::Retcode(3);
  });
  RecordedLogicCallback cb;
  ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));
  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  // The pictures of the answered batch still reached the server and stay confirmed.
  EXPECT_EQ(10u, Uploads().size());
  for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(Pic(lid, i)->GetBool(ItemKey::bAtServer)) << i;
  EXPECT_FALSE(Pic(lid, 11)->GetBool(ItemKey::bAtServer));
}

TEST_F(PicUploadTest, AnItemEditedDuringTheJobFailsOnceAndTheJobStillEnds) {
  const DWORD lid = AddPicItem(4);
  RecordedLogicCallback cb;
  ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
  cb.Drop();
  // Moves the local time from 5000 to 6000 after the job has started but before the test pumps the
  // loop. The job takes an item with another local time for a different one and ends with 500003,
  // as for an item that is gone, and it uploads nothing.
  Item(lid)->SetTime64(ItemKey::u64LocalTime, 6000);
  ASSERT_TRUE(WaitForJobEnd(cb));
  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  EXPECT_EQ(500003u, cb.Outcomes()[0].data->GetDWord("dwErrCode"));
  EXPECT_TRUE(Uploads().empty());
}

TEST_F(PicUploadTest, AnErrorPageWithoutReturnCodeIsNoAcceptedPicture) {
  const DWORD lid = AddPicItem(1);
  NameAtServer(lid, 0, "pidE");
  // SetReply, unlike a queued reply, answers each request, so all four attempts get the error
  // page. The page has no return code, and that must count as a failed attempt, not as code 0.
  server_.SetReply("POST", KWLoopbackServer::kUploadPath, KWServerReply::Status(500));
  RecordedLogicCallback cb;
  ASSERT_EQ(S_OK, logic_->UploadItemPictures(lid, cb.Hand()));
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));
  EXPECT_EQ(4u, Uploads().size());
  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  EXPECT_FALSE(Pic(lid, 0)->GetBool(ItemKey::bAtServer));
}

}  // namespace
