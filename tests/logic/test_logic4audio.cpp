// The voice-clip logic against the loopback server: a clip collected from a chat is copied into
// the store's Audio folder and sent as AddAudio with its duration and bytes; the reply decides
// its status; a full store reads the capacity first; clips from the server are decoded from
// their records, refreshed by newer ones and fetched with their bytes into ".amr" files.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/media/AmrDuration.h"
#include "core/records/ShowNames.h"
#include "logic/Logic4Audio.h"
#include "tests/logic/voice_location_fixture.h"

namespace {

using namespace voicetest;

// Add-audio usage reports by result (0 accepted, 1 server failure, 2 other failure, 3 not sent);
// content fetch results (0, 1).
constexpr char16_t kAddOk[] = u"0x8003ABF";
constexpr char16_t kAddServerFailure[] = u"0x8003AC1";
constexpr char16_t kAddOtherFailure[] = u"0x8003AC0";
constexpr char16_t kAddNotSent[] = u"0x8003C31";
constexpr char16_t kContentOk[] = u"0x8003A03";
constexpr char16_t kContentFailed[] = u"0x8003A04";
constexpr char16_t kAudioFolder[] = u"TrovaryAudioPath:";

// An AMR narrow-band file of 20 ms frames (mode 7, 32 bytes each).
std::string Amr(size_t frames) {
  // Each frame stands for 20 ms, so 50 frames make a second: Amr(350) is 7 s long and takes 6 +
  // 350 * 32 = 11206 bytes.
  std::string bytes = "#!AMR\n";
  for (size_t i = 0; i < frames; ++i) {
    bytes += '\x3C';
    // The filler letter changes from frame to frame and repeats after 26, so a copy with a lost or
    // swapped frame would normally fail the byte comparison.
    bytes.append(31, static_cast<char>('a' + i % 26));
  }
  return bytes;
}

class Logic4AudioTest : public VoiceLocationLogicTest {
 protected:
  Logic4AudioTest() : VoiceLocationLogicTest(CLogic4Audio::kCLSID) {}

  // The cast is unchecked; it holds because the constructor asks the base fixture for this very
  // class id. Tests go through it for calls such as OnCollectionCmdReply and FreeContext.
  CLogic4Audio& Audio() { return *static_cast<CLogic4Audio*>(logic_.get()); }

  // What the client hands over for a voice message of the chat: the clip's file, its length as
  // the AMR header says, and the codec.
  CKWComPtr<IKWData> ClipData(const CKWStringW& clipPath, DWORD codec = 2) {
    CKWComPtr<IKWData> d = ChatData();
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    // The result of GetAmrDuration is ignored on purpose of use: the helper must also build data
    // for a path with no file behind it, and the start value keeps the field defined then.
    DWORD seconds = 0;
    GetAmrDuration(clipPath, &seconds);
    content->SetDWord(ItemKey::dwAudioTime, seconds);
    content->SetString(ItemKey::strFilePath, clipPath);
    content->SetDWord(ItemKey::dwCodec, codec);
    return d;
  }
  // A stored clip never sent (status 4).
  DWORD StoreLocalClip(const std::string& name, size_t frames) {
    // HandData builds the item directly instead of going through CollectFromClient, so no request
    // is sent and the status has to be set by hand before the item enters the store.
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(ClipData(WriteFile("chat/" + name, Amr(frames))), &item));
    ItemRecord::SetStatus(item, ItemStatus_UploadFailed);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Audio, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  // A clip the server has, without its bytes.
  DWORD StoreServerClip(const char16_t* cid, uint64_t serverTime) {
    // The duration of 3000 ms becomes 3 s in the stored item, the value later tests compare with.
    // AddFromServer hands back no local id, so the id is looked up by the server id.
    CKWComPtr<IKWData> record = ServerRecord(cid, 4, serverTime);
    CKWComPtr<IKWData> summary;
    CKWComPtr<IKWData> audio;
    record->GetOrCreateData("summary", &summary);
    summary->GetOrCreateData("audio_summary", &audio);
    audio->SetDWord("duration", 3000);
    EXPECT_EQ(S_OK, logic_->AddFromServer(record, 0));
    DWORD lid = 0;
    EXPECT_EQ(S_OK, store_->GetLidByCid(cid, &lid));
    return lid;
  }
  // Without a duration the record gets no summary at all, and stt and note are then ignored. An
  // empty optional is therefore not the same as a duration of 0.
  static CKWComPtr<IKWData> AudioRecord(const char16_t* cid, uint64_t modifyTime, std::optional<DWORD> durationMs,
                                        const char16_t* stt, const char16_t* note) {
    CKWComPtr<IKWData> record = ServerRecord(cid, 4, modifyTime);
    if (!durationMs) return record;
    CKWComPtr<IKWData> summary;
    CKWComPtr<IKWData> audio;
    record->GetOrCreateData("summary", &summary);
    summary->GetOrCreateData("audio_summary", &audio);
    audio->SetDWord("duration", *durationMs);
    audio->SetString("stt", stt);
    audio->SetString("note", note);
    return record;
  }
};

TEST_F(Logic4AudioTest, ProviderAnswersContentTypeSixAndThereAreNoPreviewPictures) {
  EXPECT_EQ(6u, ProvidedType());
  // The call succeeds without doing anything: the id 1 needs no stored item, and no command may go
  // out.
  EXPECT_EQ(S_OK, logic_->DownloadPreviewPictures(1));
  EXPECT_TRUE(CommandsSent().empty());
}

// Follows one clip from the chat to the accepted reply. The checks before PumpUntilSettled see the
// item as stored and waiting, those after it see what the reply changed.
TEST_F(Logic4AudioTest, CollectedClipIsCopiedIntoTheAudioFolderAndSentWithItsDurationAndBytes) {
  const std::string clip = Amr(350);  // 7 s
  const CKWStringW source = WriteFile("chat/voice.amr", clip);
  // The reply is queued before the clip is collected, so the server has its answer ready when the
  // request arrives.
  protocol_.QueueReply(TrovaryCmd::AddAudio, Accepting("srv-voice", 1700000007000ull));

  // Codec 5 differs from the helper's default of 2, so finding 5 in the stored item shows that the
  // client's value was taken over.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ClipData(source, 5), nullptr));
  const DWORD lid = LastCollectedLid();
  ASSERT_NE(0u, lid);
  const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
  ASSERT_EQ(1u, added.size());
  // For this notification the recorded lid field holds the content type, 6 for voice clips, and
  // not the local id of the item.
  EXPECT_EQ(6u, added[0].lid);
  EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));

  CKWComPtr<IKWData> item = Item(lid);
  ASSERT_TRUE(item);
  EXPECT_EQ(DWORD(ItemType_Audio), item->GetDWord(ItemKey::dwItemType));
  ExpectChatSourceLines(item, 20002);
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ(7u, content->GetDWord(ItemKey::dwAudioTime));
  EXPECT_EQ(5u, content->GetDWord(ItemKey::dwCodec));
  const CKWStringW stored = content->GetString(ItemKey::strFilePath);
  EXPECT_TRUE(IsFileIn(stored, kAudioFolder)) << stored.ToUtf8();
  EXPECT_EQ(clip, ReadFile(stored));
  EXPECT_EQ(clip, BufferAt(content, ItemKey::bufAudioContent));
  // The list holds exactly one path, that of the copy. The chat's own file must not be listed as
  // belonging to the item.
  EXPECT_EQ((std::vector<std::u16string>{stored.str()}), Strings(item, ItemKey::RelatedFiles));
  EXPECT_EQ(clip, ReadFile(source)) << "the chat's file stays where it was";

  ASSERT_TRUE(PumpUntilSettled(lid));
  const std::vector<KWDecodedCommand> commands = protocol_.Commands();
  ASSERT_EQ(1u, commands.size());
  const KWDecodedCommand& sent = commands[0];
  EXPECT_EQ(DWORD(TrovaryCmd::AddAudio), sent.Cmd());
  EXPECT_EQ(30243, sent.head.appid());
  ASSERT_TRUE(sent.body.reqmsg_body().has_addaudiocollectionmsgreq_body());
  const nimbra::AddAudioCollectionMsgReq_body& body = sent.body.reqmsg_body().addaudiocollectionmsgreq_body();
  EXPECT_EQ(20002u, body.comm_info().author().num_id());
  // The item counts whole seconds and the request milliseconds: 7 s are sent as 7000.
  EXPECT_EQ(7000u, body.summary().duration());
  EXPECT_EQ(clip, body.content().data());

  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  // The item is read from the store again, because the server id and server time arrive only with
  // the reply.
  item = Item(lid);
  EXPECT_EQ(u"srv-voice", item->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1700000007000ull, item->GetTime64(ItemKey::u64ServerTime));
  // An accepted clip gives refresh kind 1 and then 5; a refused one gives 1 alone, as the table of
  // replies in the next test expects.
  EXPECT_EQ((std::vector<DWORD>{1, 5}), RefreshKinds(lid));
  EXPECT_EQ(1u, Reports(kAddOk));
  // The log texts are matched literally, so rewording a message in the logic breaks these two
  // checks.
  EXPECT_TRUE(client().HasLogLine("audio项添加Server回报,dwLocalId ="));
  EXPECT_TRUE(client().HasLogLine("保存服务器成功,类型Audio serverID = srv-voice"));
}

// Runs the same collection against each kind of reply. Retcodes from 1000 up count as server
// failures; 999, negative codes and a 0 without a usable server id count as other failures. The
// retcode -3 would be 4294967293 if read as unsigned and would land in the wrong group, so the
// comparison has to be signed.
TEST_F(Logic4AudioTest, TheAddReplyDecidesTheStatusAndTheReports) {
  const AddReplyCase cases[] = {
      {"accepted", [] { return Accepting("srv-ok", 1700000001000ull); }, ItemStatus_Synced, kAddOk, std::nullopt},
      {"retcode 999", [] { return KWCommandReply::Retcode(999); }, ItemStatus_UploadFailed, kAddOtherFailure, 999u},
      {"retcode 1000", [] { return KWCommandReply::Retcode(1000); }, ItemStatus_UploadFailed, kAddServerFailure,
       1000u},
      {"storage full", [] { return KWCommandReply::Retcode(215021); }, ItemStatus_UploadFailed, kAddServerFailure,
       215021u},
      {"negative retcode", [] { return KWCommandReply::Retcode(-3); }, ItemStatus_UploadFailed, kAddOtherFailure,
       static_cast<DWORD>(-3)},
      {"retcode 0 without body", [] { return KWCommandReply::Ok(); }, ItemStatus_UploadFailed, kAddOtherFailure, 0u},
      {"accepted without server id", [] { return Accepting("", 1700000001000ull); }, ItemStatus_UploadFailed,
       kAddOtherFailure, 0u},
  };
  int n = 0;
  for (const AddReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    mgr_->Clear();
    // The operation reports are not cleared between cases, so the count from before is kept and
    // only the new ones are judged.
    const size_t opReportsBefore = OpReports().size();
    protocol_.QueueReply(TrovaryCmd::AddAudio, c.reply());
    // The counter gives each case its own source file, so no case works with a file left by an
    // earlier one.
    ASSERT_EQ(S_OK, logic_->CollectFromClient(ClipData(WriteFile("chat/v" + std::to_string(n++) + ".amr", Amr(50))),
                                              nullptr));
    const DWORD lid = LastCollectedLid();
    ASSERT_TRUE(PumpUntilSettled(lid));

    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(c.status == ItemStatus_Synced ? (std::vector<DWORD>{1, 5}) : (std::vector<DWORD>{1}), RefreshKinds(lid));
    EXPECT_EQ(1u, Reports(c.report));
    // The line before proves that the expected report came once; this sum proves that no second
    // add result came with it.
    EXPECT_EQ(1u, Reports(kAddOk) + Reports(kAddServerFailure) + Reports(kAddOtherFailure) + Reports(kAddNotSent))
        << "one add result";
    // An empty opErrCode stands for no refusal report. A 0 is a real expectation: a reply with
    // retcode 0 but no body or no server id is still reported as refused.
    ExpectAddRefusalReport(opReportsBefore, c.opErrCode, u"audio");
    if (c.opErrCode) {
      EXPECT_TRUE(client().HasLogLine("保存服务器失败,类型Audio dwLocalID = "));
    }
  }
}

TEST_F(Logic4AudioTest, WithoutFreeCapacityTheUserInformationGoesFirst) {
  int n = 0;
  for (const CapacityCase& c : CapacityCases(TrovaryCmd::AddAudio)) {
    SCOPED_TRACE(c.what);
    server_.ApplyToStringTable();
    mgr_->Clear();
    protocol_.QueueReply(TrovaryCmd::AddAudio, Accepting("srv-room", 1700000002000ull));
    // Commands and requests add up over the cases, so both counts are taken before the clip is
    // collected and compared with later.
    const size_t commandsBefore = protocol_.Commands().size();
    const size_t requestsBefore = server_.RequestCount();
    FillStoreFor(c);

    // Collecting answers S_OK in every case, even when there is no room; the outcome shows only in
    // the item's status and in what was sent.
    ASSERT_EQ(S_OK, logic_->CollectFromClient(
                        ClipData(WriteFile("chat/full" + std::to_string(n++) + ".amr", Amr(100))), nullptr));
    const DWORD lid = LastCollectedLid();
    ASSERT_NE(0u, lid);
    // Cases without a usedAfter value end at once: the status is final without pumping the loop,
    // and the server sees no new request.
    if (!c.usedAfter) {
      EXPECT_EQ(c.status, Status(lid));
      EXPECT_EQ(requestsBefore, server_.RequestCount());
      EXPECT_EQ(0u, Reports(kAddNotSent)) << "nothing was tried";
      continue;
    }
    // Stored and announced, but only the user information went out.
    EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
    ExpectCapacityOutcome(c, lid, commandsBefore);
  }
}

TEST_F(Logic4AudioTest, AClipThatCannotBeCopiedIsStoredWithoutContentAndReportedAsNotSent) {
  // Nothing is written to this path, so the copy into the Audio folder has no source.
  CKWComPtr<IKWData> data = ClipData(CKWStringW::FromUtf8(client().PathIn("chat/gone.amr")));
  // A failed copy does not fail the call. The item is stored all the same, so the user can see it,
  // and the status is already UploadFailed without waiting for the loop.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(data, nullptr));
  const DWORD lid = LastCollectedLid();
  ASSERT_NE(0u, lid);
  EXPECT_FALSE(Sub(Item(lid), ItemKey::Content));
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(lid));
  EXPECT_EQ((std::vector<DWORD>{1}), RefreshKinds(lid));
  EXPECT_EQ(1u, Reports(kAddNotSent));
  EXPECT_TRUE(CommandsSent().empty());

  CKWComPtr<IKWData> item;
  // Called directly, HandData does refuse missing data or data without Content, and it leaves the
  // output pointer empty.
  EXPECT_EQ(E_FAIL, logic_->HandData(nullptr, &item));
  EXPECT_EQ(E_FAIL, logic_->HandData(ChatData(), &item)) << "no Content";
  EXPECT_FALSE(item);
}

TEST_F(Logic4AudioTest, ReUploadSendsTheStoredClipAgainAndReportsOnlyTheServersAnswer) {
  // 150 frames of 20 ms are 3 s, which the request below carries as 3000 ms.
  const DWORD lid = StoreLocalClip("again.amr", 150);
  protocol_.QueueReply(TrovaryCmd::AddAudio, Accepting("srv-again", 1700000003000ull));
  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
  ASSERT_TRUE(PumpUntilSettled(lid));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  ASSERT_EQ(1u, protocol_.Commands().size());
  EXPECT_EQ(3000u, protocol_.Commands()[0].body.reqmsg_body().addaudiocollectionmsgreq_body().summary().duration());
  // A first collection gives {1, 5}. Sending again adds one more 1 at the front, for an item that
  // is already in the store.
  EXPECT_EQ((std::vector<DWORD>{1, 1, 5}), RefreshKinds(lid));

  // An item without its clip cannot be built into a request: failed again, nothing reported.
  events_->Clear();
  CKWComPtr<IKWData> bare = Item(lid);
  // The removal acts on the stored item itself, with no write back, so the next ReUpload finds no
  // clip.
  bare->Remove(ItemKey::Content);
  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(lid));
  EXPECT_EQ(0u, Reports(kAddNotSent));
  // The one command is still that of the first round; the second attempt ended before anything was
  // sent.
  EXPECT_EQ(1u, protocol_.Commands().size());

  // An unknown id is no error for ReUpload: it answers S_OK and announces nothing.
  EXPECT_EQ(S_OK, logic_->ReUpload(987654));
  EXPECT_TRUE(RefreshKinds(987654).empty());
}

TEST_F(Logic4AudioTest, TheReplyHookTakesOnlyAddAudioAndIgnoresItemsTheStoreLost) {
  TracedContext other(1);
  PendingRequest* held = other.Held(Audio());
  // A result of false means the reply was not taken and the context still belongs to the caller,
  // which is why it is released by hand below.
  EXPECT_FALSE(Audio().OnCollectionCmdReply(TrovaryCmd::AddText, held, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(Audio().OnCollectionCmdReply(TrovaryCmd::AddHQAudio, held, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(other.Freed());
  Audio().FreeContext(held);

  TracedContext lost(424242);
  // Here the hook takes the reply and with it the context, which it must free exactly once
  // although item 424242 does not exist. Retcode 1000 would produce failure reports for a stored
  // item, so their absence shows that the lost item stops the handling first.
  EXPECT_TRUE(Audio().OnCollectionCmdReply(TrovaryCmd::AddAudio, lost.Held(Audio()), nullptr, 1000, nullptr, nullptr));
  EXPECT_EQ(1, lost.Frees());
  EXPECT_EQ(0u, events_->Count("OnReport"));
  EXPECT_TRUE(OpReports().empty());
  EXPECT_TRUE(RefreshKinds(424242).empty());
}

TEST_F(Logic4AudioTest, ServerRecordsGiveVoiceItemsWithWholeSeconds) {
  struct Case {
    std::optional<DWORD> durationMs;  // none: the record has no summary
    DWORD seconds;
  } cases[] = {{999, 0}, {1999, 1}, {7000, 7}, {std::nullopt, 0}};
  // Milliseconds are cut down to whole seconds, not rounded: 999 gives 0 and 1999 gives 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durationMs ? std::to_string(*c.durationMs) : "no summary");
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(AudioRecord(u"srv-d", 1700000004000ull, c.durationMs, u"hello", u"n"),
                                             &item));
    ASSERT_TRUE(item);
    EXPECT_EQ(DWORD(ItemType_Audio), item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(u"srv-d", item->GetString(ItemKey::uuidId).str());
    EXPECT_FALSE(Sub(item, ItemKey::Summary)) << "voice clips keep no summary";
    CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
    ASSERT_TRUE(content);
    // HasField tells a missing duration from a duration of 0. The 999 ms record has the field with
    // value 0, the record without summary has no field, and GetDWord reads 0 for both.
    EXPECT_EQ(c.durationMs.has_value(), content->HasField(ItemKey::dwAudioTime));
    EXPECT_EQ(c.seconds, content->GetDWord(ItemKey::dwAudioTime));
    EXPECT_EQ(c.durationMs ? u"hello" : u"", content->GetString(ItemKey::strSTT).str());
    EXPECT_EQ(c.durationMs ? u"n" : u"", content->GetString(ItemKey::strNote).str());
    CKWStringW title;
    // The expected title comes from the same naming function instead of a fixed text, so the check
    // holds whatever name it gives for author 20002.
    GetAuthorShowName(title, 1, 0, 20002);
    EXPECT_EQ(title, item->GetString(ItemKey::strTitle));
  }
  CKWComPtr<IKWData> none;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &none));

  // The same decoding seen through the store: 2500 ms become 2 s, and an item that comes from the
  // server starts out as Synced.
  ASSERT_EQ(S_OK, logic_->AddFromServer(AudioRecord(u"srv-add", 1700000005000ull, 2500, u"", u""), 0));
  CKWComPtr<IKWData> stored;
  ASSERT_EQ(S_OK, store_->GetItemDataByCid(u"srv-add", &stored));
  EXPECT_EQ(DWORD(ItemType_Audio), stored->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(stored));
  EXPECT_EQ(2u, Sub(stored, ItemKey::Content)->GetDWord(ItemKey::dwAudioTime));
}

TEST_F(Logic4AudioTest, ANewerServerRecordRefreshesDurationSpeechTextAndNote) {
  const DWORD lid = StoreServerClip(u"srv-u", 1700000000000ull);
  ASSERT_NE(0u, lid);

  // The same time: nothing changes, nobody is told.
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, AudioRecord(u"srv-u", 1700000000000ull, 9000, u"x", u"y")));
  // Still the 3 s of the first record. The 9000 ms of the second would have given 9, so a record
  // must be strictly newer to be applied.
  EXPECT_EQ(3u, Sub(Item(lid), ItemKey::Content)->GetDWord(ItemKey::dwAudioTime));
  EXPECT_TRUE(RefreshKinds(lid).empty());

  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, AudioRecord(u"srv-u", 1700000009000ull, 9500, u"words", u"mine")));
  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  EXPECT_EQ(9u, content->GetDWord(ItemKey::dwAudioTime));
  EXPECT_EQ(u"words", content->GetString(ItemKey::strSTT).str());
  EXPECT_EQ(u"mine", content->GetString(ItemKey::strNote).str());
  EXPECT_EQ(1700000009000ull, item->GetTime64(ItemKey::u64ServerTime));
  // Only one refresh of kind 4 is recorded for the two updates so far, which confirms that the
  // first was dropped.
  EXPECT_EQ((std::vector<DWORD>{4}), RefreshKinds(lid));

  // A record without summary, or a stored item without Content, keeps the voice fields.
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, AudioRecord(u"srv-u", 1700000010000ull, std::nullopt, u"", u"")));
  EXPECT_EQ(u"mine", Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strNote).str());
  Item(lid)->Remove(ItemKey::Content);
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, AudioRecord(u"srv-u", 1700000011000ull, 1000, u"", u"")));
  // The server time moves on even when there is no Content to fill, so the same record would not
  // count as newer a second time.
  EXPECT_EQ(1700000011000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));

  // Unlike ReUpload, an update for an unknown local id is an error.
  EXPECT_EQ(E_FAIL, logic_->UpdateFromServer(987654, AudioRecord(u"srv-u", 1, 1000, u"", u"")));
}

TEST_F(Logic4AudioTest, AFetchedClipIsSavedAsAGuidAmrFileInTheAudioFolder) {
  const DWORD lid = StoreServerClip(u"srv-f", 1700000000000ull);
  CKWComPtr<IKWArray> earlier;
  Util::Data::CreateKWArray(&earlier);
  // The list starts with an old path so that the check below can tell replacing from appending:
  // afterwards only the new file may be in it.
  earlier->AddString(u"TrovaryAudioPath:old.amr");
  Item(lid)->SetArray(ItemKey::RelatedFiles, earlier);

  const std::string clip = Amr(60);
  KWCommandReply reply = KWCommandReply::Ok();
  reply.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list()->add_item()
      ->mutable_audio_content()->set_data(clip);
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // The bytes arrive with the reply, so the loop runs until the item's refresh is announced;
  // reading the item earlier would show it without a file.
  ASSERT_TRUE(loop_->PumpUntil([&] { return !RefreshKinds(lid).empty(); }));
  EXPECT_EQ((std::vector<DWORD>{4}), RefreshKinds(lid));
  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  const CKWStringW path = content->GetString(ItemKey::strFilePath);
  EXPECT_TRUE(IsFileIn(path, kAudioFolder)) << path.ToUtf8();
  EXPECT_TRUE(IsGuidName(path, ".amr")) << path.ToUtf8();
  EXPECT_EQ(clip, ReadFile(path));
  EXPECT_EQ(clip, BufferAt(content, ItemKey::bufAudioContent));
  EXPECT_EQ((std::vector<std::u16string>{path.str()}), Strings(item, ItemKey::RelatedFiles));
  // The duration stays that of the record. The fetched clip has 60 frames, 1.2 s, so a length
  // taken from the bytes would not give 3.
  EXPECT_EQ(3u, content->GetDWord(ItemKey::dwAudioTime));
  // Once for the reply, once for the clip.
  EXPECT_EQ(2u, Reports(kContentOk));

  // An element of another kind is no clip.
  events_->Clear();
  KWCommandReply text = KWCommandReply::Ok();
  text.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list()->add_item()
      ->mutable_text_content()->set_data("words");
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, text);
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // A failed fetch is awaited by its report. The reply itself is well formed; only the kind of its
  // element makes it fail.
  ASSERT_TRUE(loop_->PumpUntil([&] { return Reports(kContentFailed) == 1; }));
  // The failed fetch leaves the clip of the earlier one in place.
  EXPECT_EQ(path, Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strFilePath));
}

TEST_F(Logic4AudioTest, DecodingContentKeepsTheBytesEvenWhenTheAudioFolderCannotTakeThem) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  CKWComPtr<IKWData> out;

  // No bytes: the item stays as it was.
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(record, &out, item));
  // The output is the very object passed in, not a copy, and nothing was added to it.
  EXPECT_EQ(item.get(), out.get());
  EXPECT_EQ(0u, item->GetCount());
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(nullptr, &out, item));
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(record, &out, nullptr));

  // A file where the Audio folder should be: nothing can be written below it.
  const CKWStringW folder = FS::GetFileSystemDirectory(kAudioFolder);
  // The folder has to go first, since a file cannot be created under the name of an existing
  // directory.
  ASSERT_TRUE(FS::DeleteDirectory(folder));
  CKWComPtr<IKWFile> blocker;
  ASSERT_TRUE(FS::CreateFileW(folder, FS::kFileWrite | FS::kFileCreate, &blocker));
  blocker->Close();
  record->SetBytes("data", "clip", 4);
  // Cleared so that the pointer left by the earlier call cannot pass for the result of the next
  // one.
  out = nullptr;
  // A failed write is no failure of decoding: the bytes stay in the item, while the path and the
  // list of files are left out so that nothing points to a file that was never written.
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(record, &out, item));
  CKWComPtr<IKWData> content = Sub(out, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ("clip", BufferAt(content, ItemKey::bufAudioContent));
  EXPECT_FALSE(content->HasField(ItemKey::strFilePath));
  EXPECT_FALSE(item->HasField(ItemKey::RelatedFiles));
}

}  // namespace
