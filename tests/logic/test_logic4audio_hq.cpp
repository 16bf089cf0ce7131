// The high-quality audio logic, the voice-clip logic's twin: its clips go as AddHQAudio (20019)
// without the client's codec, the server's answer is applied whichever add command heads it, no
// add-result report is sent for its type, and server clips become ".aac" files.
#include <string>
#include <vector>

#include "logic/Logic4HQAudio.h"
#include "tests/logic/voice_location_fixture.h"

namespace {

using namespace voicetest;

constexpr char16_t kAudioFolder[] = u"TrovaryAudioPath:";

class Logic4HQAudioTest : public VoiceLocationLogicTest {
 protected:
  Logic4HQAudioTest() : VoiceLocationLogicTest(CLogic4HQAudio::kCLSID) {}

  // The length is passed in because the tests write plain text as clip bytes, from which no
  // duration could be read. Codec 3 is set so that its absence from the stored item shows it was
  // dropped.
  CKWComPtr<IKWData> ClipData(const CKWStringW& clipPath, DWORD seconds) {
    CKWComPtr<IKWData> d = ChatData();
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    content->SetDWord(ItemKey::dwAudioTime, seconds);
    content->SetString(ItemKey::strFilePath, clipPath);
    content->SetDWord(ItemKey::dwCodec, 3);
    return d;
  }
  // The add-result reports that a voice clip would send (0 to 3).
  size_t AddResultReports() const {
    // The sum is compared with 0, so it shows at once that none of the four results was reported.
    return Reports(u"0x8003ABF") + Reports(u"0x8003AC1") + Reports(u"0x8003AC0") + Reports(u"0x8003C31");
  }
};

TEST_F(Logic4HQAudioTest, ProviderAnswersContentTypeSeven) { EXPECT_EQ(7u, ProvidedType()); }

// Collects one clip per case and changes only the command in the head of the reply. The request
// must go out as AddHQAudio both times, and both replies must lead to the same synced item.
TEST_F(Logic4HQAudioTest, AClipGoesAs20019WithoutCodecAndTheAnswerIsAppliedWhicheverAddHeadsIt) {
  struct Case {
    const char* what;
    DWORD replyCmd;
  } cases[] = {{"headed with its own command", TrovaryCmd::AddHQAudio},
               {"headed as a voice clip's add", TrovaryCmd::AddAudio}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mgr_->Clear();
    const std::string cid = "srv-hq-" + std::to_string(n);
    const DWORD replyCmd = c.replyCmd;
    // The script runs later, while the loop is pumped, so it holds its own copies of the server id
    // and the command. The reply is built from a copy of the request with another command in its
    // head, so the other head fields still match the request.
    protocol_.SetScript(TrovaryCmd::AddHQAudio, [cid, replyCmd](const KWDecodedCommand& request) {
      KWDecodedCommand headed = request;
      headed.head.set_cmd(replyCmd);
      return KWCommandReply::Raw(KWCollectionProtocol::ReplyPacket(headed, Accepting(cid, 1700000006000ull)));
    });
    const std::string clip = "high quality clip " + std::to_string(n);
    // Sent commands add up over the two cases; the check below expects exactly one more than this.
    const size_t commandsBefore = protocol_.Commands().size();
    ASSERT_EQ(S_OK, logic_->CollectFromClient(
                        ClipData(WriteFile("chat/hq" + std::to_string(n++) + ".aac", clip), 12), nullptr));
    const DWORD lid = LastCollectedLid();
    ASSERT_NE(0u, lid);
    // As with voice clips, the lid field of this notification holds the content type, here 7.
    EXPECT_EQ(7u, mgr_->Named("NotifyItemAdded").back().lid);
    CKWComPtr<IKWData> content = Sub(Item(lid), ItemKey::Content);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->HasField(ItemKey::dwCodec));
    EXPECT_TRUE(IsFileIn(content->GetString(ItemKey::strFilePath), kAudioFolder));

    ASSERT_TRUE(PumpUntilSettled(lid));
    const std::vector<KWDecodedCommand> commands = protocol_.Commands();
    ASSERT_EQ(commandsBefore + 1, commands.size());
    EXPECT_EQ(DWORD(TrovaryCmd::AddHQAudio), commands.back().Cmd());
    const nimbra::AddAudioCollectionMsgReq_body& body =
        commands.back().body.reqmsg_body().addaudiocollectionmsgreq_body();
    // The 12 s given by the client are sent as 12000 ms.
    EXPECT_EQ(12000u, body.summary().duration());
    EXPECT_EQ(clip, body.content().data());

    EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
    EXPECT_EQ(CKWStringW::FromUtf8(cid), Item(lid)->GetString(ItemKey::uuidId));
    EXPECT_EQ(1700000006000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));
    EXPECT_EQ((std::vector<DWORD>{1, 5}), RefreshKinds(lid));
  }
  // Checked after both cases, so neither way of heading the accepted reply may have led to an add
  // result.
  EXPECT_EQ(0u, AddResultReports());
}

TEST_F(Logic4HQAudioTest, ARefusedClipFailsWithTheAudioErrorReportAndNoAddResult) {
  // Retcode 1200 would count as a server failure for a voice clip and be reported as an add
  // result. Here only the operation report may appear, with the code and the same "audio"
  // description.
  protocol_.QueueReply(TrovaryCmd::AddHQAudio, KWCommandReply::Retcode(1200));
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ClipData(WriteFile("chat/no.aac", "bytes"), 1), nullptr));
  const DWORD lid = LastCollectedLid();
  ASSERT_TRUE(PumpUntilSettled(lid));
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(lid));
  const std::vector<KWOpReportRecord> reports = OpReports();
  ASSERT_EQ(1u, reports.size());
  ASSERT_TRUE(reports[0].decoded);
  EXPECT_EQ(1200u, reports[0].decoded->GetDWord("dwErrCode"));
  EXPECT_EQ(CKWStringW(u"audio"), reports[0].decoded->GetString("sErrDesc"));

  // Not sent at all: still no add result for this type.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ClipData(CKWStringW::FromUtf8(client().PathIn("gone.aac")), 1), nullptr));
  // The status is read without pumping the loop: with no file to copy, the item fails before a
  // request is made.
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(LastCollectedLid()));
  EXPECT_EQ(0u, AddResultReports());
}

TEST_F(Logic4HQAudioTest, ServerClipsGetAnEmptySummaryAndAreStoredAsGuidAacFiles) {
  // High-quality clips have type 9 in server records, where voice clips have 4.
  CKWComPtr<IKWData> record = ServerRecord(u"srv-hq", 9, 1700000000000ull);
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> audio;
  record->GetOrCreateData("summary", &summary);
  summary->GetOrCreateData("audio_summary", &audio);
  audio->SetDWord("duration", 999);
  audio->SetString("note", u"concert");
  ASSERT_EQ(S_OK, logic_->AddFromServer(record, 0));
  DWORD lid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-hq", &lid));
  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_HQAudio), item->GetDWord(ItemKey::dwItemType));
  CKWComPtr<IKWData> emptySummary = Sub(item, ItemKey::Summary);
  // The Summary is present but has no fields, whereas a voice clip gets no Summary at all. Both
  // conditions are needed to tell the two logics apart.
  ASSERT_TRUE(emptySummary);
  EXPECT_EQ(0u, emptySummary->GetCount());
  // The default of 9 would show up if the field were missing. Reading 0 therefore proves that the
  // 999 ms were stored, cut down to 0 whole seconds.
  EXPECT_EQ(0u, Sub(item, ItemKey::Content)->GetDWord(ItemKey::dwAudioTime, 9));
  EXPECT_EQ(u"concert", Sub(item, ItemKey::Content)->GetString(ItemKey::strNote).str());

  KWCommandReply reply = KWCommandReply::Ok();
  reply.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list()->add_item()
      ->mutable_audio_content()->set_data("aac bytes");
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // The file exists only after the reply has been handled, so the path is read once the refresh
  // has been announced.
  ASSERT_TRUE(loop_->PumpUntil([&] { return !RefreshKinds(lid).empty(); }));
  const CKWStringW path = Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strFilePath);
  EXPECT_TRUE(IsFileIn(path, kAudioFolder)) << path.ToUtf8();
  // The extension comes from the logic and not from the content: the bytes here are plain text,
  // and the file is still named as an .aac clip.
  EXPECT_TRUE(IsGuidName(path, ".aac")) << path.ToUtf8();
  EXPECT_EQ("aac bytes", ReadFile(path));
}

}  // namespace
