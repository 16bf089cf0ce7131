// The group voice logic: a collected clip sent whole with its duration in milliseconds, the
// list's durations read back in whole seconds, refusals without a capacity status, and a fetched
// clip stored into the group store's voice folder.
#include <filesystem>

#include "group/logic/GroupLogic4Audio.h"
#include "tests/group/test_group_logic_fixture.h"

namespace {

using namespace grouplogictest;

// Follows voice clips in both directions between chat, group store and server. A collected clip
// goes from a local file into the store and out as a request, answered by a reply that the test
// queued beforehand; the test then pumps until the item has changed and the logic is idle. Server
// records pass through DecodeServerHead for the summary and DecodeServerContent for the sound.
// Items hold durations in seconds, server messages in milliseconds.
class GroupAudioTest : public GroupLogicTest {
 protected:
  GroupAudioTest() : GroupLogicTest(CGroupLogic4Audio::kCLSID) {}
  CGroupLogic4Audio& Audio() { return *static_cast<CGroupLogic4Audio*>(logic_.get()); }
  // Waiting and running requests are counted apart, so the logic is idle only when both counts are
  // zero.
  bool Idle() { return Audio().PendingRequestCount() == 0 && Audio().RunningRequestCount() == 0; }
  CKWComPtr<IKWData> ClipContent(DWORD seconds, const std::string& file) {
    CKWComPtr<IKWData> content;
    Util::Data::CreateKWData(&content);
    const std::string path = client().PathIn(file);
    // The clip has to exist on disk, because collecting it reads the file's bytes.
    WriteFile(path, "amr bytes");
    content->SetDWord(ItemKey::dwAudioTime, seconds);
    content->SetString(ItemKey::strFilePath, CKWStringW::FromUtf8(path));
    content->SetDWord(ItemKey::dwCodec, 7);
    return content;
  }
  CKWComPtr<IKWData> AudioRecord(const std::string& cid, uint32_t durationMs) {
    nimbra::Collection c = Record(cid, 6);
    nimbra::AudioSummary* audio = c.mutable_summary()->mutable_audio_summary();
    // The wire value is in milliseconds, unlike dwAudioTime in ClipContent.
    audio->set_duration(durationMs);
    audio->set_stt("said");
    audio->set_note("note");
    return Parsed(c);
  }
};

TEST_F(GroupAudioTest, CollectedClipOfThreeSecondsIsSentWithDuration3000AndSaved) {
  // The reply is queued before the clip is collected, so it is ready whenever the request goes
  // out.
  protocol_.QueueReply(20106, AudioAccepted("g-srv-audio"));
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(ClipContent(3, "clip.amr")), nullptr));
  const DWORD lid = LastAddedLid();
  ASSERT_NE(0u, lid);
  // The second change alone might be seen while a request is still running, so the wait also asks
  // for idle queues.
  ASSERT_TRUE(PumpUntil([&] { return ChangeKinds(lid).size() >= 2 && Idle(); }));
  EXPECT_EQ((std::vector<DWORD>{1, 5}), ChangeKinds(lid));
  EXPECT_EQ(3u, Status(lid));
  EXPECT_EQ(u"g-srv-audio", Item(lid)->GetString(ItemKey::uuidId).str());

  const std::vector<KWDecodedCommand> sent = CommandsOf(20106);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(kGroup, sent[0].head.group_code());
  const nimbra::Group_AddAudioCollectionMsgReq_body& body = sent[0].body.reqmsg_body().group_addaudiocollectionmsgreq_body();
  // 3 seconds times 1000 gives 3000.
  EXPECT_EQ(3000u, body.summary().duration());
  EXPECT_EQ("amr bytes", body.content().data());
  // The clip brought no recognised text and no note, so both fields must be absent and not merely
  // empty.
  EXPECT_FALSE(body.summary().has_stt());
  EXPECT_FALSE(body.summary().has_note());
  // The clip travels from the store's copy, not from the chat's file.
  CKWComPtr<IKWData> content;
  ASSERT_EQ(S_OK, Item(lid)->GetData(ItemKey::Content, &content));
  EXPECT_NE(client().PathIn("clip.amr"), Plain(content->GetString(ItemKey::strFilePath)));
  EXPECT_EQ("amr bytes", ReadFile(Plain(content->GetString(ItemKey::strFilePath))));
}

TEST_F(GroupAudioTest, ServerDurationIsReadInWholeSeconds) {
  struct Case {
    uint32_t ms;
    DWORD seconds;
  };
  // The division drops the remainder and does not round: 2999 gives 2 and 999 gives 0.
  for (const Case& c : {Case{2999, 2}, Case{3000, 3}, Case{999, 0}}) {
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(kGroup, AudioRecord("g-a", c.ms), &item));
    CKWComPtr<IKWData> content;
    ASSERT_EQ(S_OK, item->GetData(ItemKey::Content, &content));
    // The fallback of 99 separates a stored 0, as in the 999 row, from a missing field.
    EXPECT_EQ(c.seconds, content->GetDWord(ItemKey::dwAudioTime, 99));
    EXPECT_EQ(u"said", content->GetString(ItemKey::strSTT).str());
    EXPECT_EQ(kGroup, item->GetDWord(ItemKey::dwGroupId, 0));
  }
}

// A record without its audio summary is refused rather than stored as a clip of no length.
TEST_F(GroupAudioTest, RecordWithoutAudioSummaryIsRefused) {
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(kGroup, Parsed(Record("g-x", 6)), &item));
  EXPECT_FALSE(item);
  // AddFromServer answers S_OK although nothing was stored, so its result does not prove that an
  // item exists; the lookup by server id does.
  EXPECT_EQ(S_OK, logic_->AddFromServer(kGroup, Parsed(Record("g-x", 6)), 0));
  EXPECT_EQ(0u, LidOf(u"g-x"));
}

TEST_F(GroupAudioTest, CapacityRefusalLeavesStatus4) {
  protocol_.QueueReply(20106, KWCommandReply::Retcode(215021));
  // Collecting succeeds even though the server will refuse, because the refusal arrives later and
  // shows only in the item's status.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(ClipContent(1, "c.amr")), nullptr));
  const DWORD lid = LastAddedLid();
  ASSERT_TRUE(PumpUntil([&] { return !ChangeKinds(lid).empty() && Idle(); }));
  EXPECT_EQ(4u, Status(lid));
}

TEST_F(GroupAudioTest, FetchedClipIsStoredAndAFileThatCannotBeWrittenStillKeepsTheBytes) {
  // This stores the summary of the clip; the sound itself follows through DecodeServerContent.
  ASSERT_EQ(S_OK, logic_->AddFromServer(kGroup, AudioRecord("g-a1", 4000), 0));
  const DWORD lid = LidOf(u"g-a1");
  ASSERT_NE(0u, lid);
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  CKWComPtr<IKWBuffer> bytes;
  Util::Data::CreateKWBuffer(&bytes);
  bytes->Append(reinterpret_cast<const BYTE*>("sound"), 5);
  record->SetBuffer("data", bytes);

  CKWComPtr<IKWData> out;
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(record, &out, Item(lid)));
  // The content is filled into the item passed as the third argument, and that same object is
  // handed back.
  ASSERT_EQ(Item(lid).get(), out.get());
  CKWComPtr<IKWData> clip;
  ASSERT_EQ(S_OK, out->GetData(ItemKey::Content, &clip));
  const CKWStringW path = clip->GetString(ItemKey::strFilePath);
  EXPECT_EQ("sound", ReadFile(Plain(path)));
  EXPECT_NE(std::string::npos, path.ToUtf8().find(".amr"));

  // Without a voice folder the file cannot be made: the bytes stay, the related files too.
  CKWComPtr<IKWArray> related;
  ASSERT_EQ(S_OK, out->GetArray(ItemKey::RelatedFiles, &related));
  // Remembered to show that the failed second write does not replace the path of the first.
  const CKWStringW before = related->GetString(0);
  std::filesystem::remove_all(std::filesystem::path(Plain(path)).parent_path());
  // Emptied so that the second call has to fill it again.
  out = nullptr;
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(record, &out, Item(lid)));
  ASSERT_EQ(S_OK, out->GetArray(ItemKey::RelatedFiles, &related));
  EXPECT_EQ(before, related->GetString(0));
  ASSERT_EQ(S_OK, out->GetData(ItemKey::Content, &clip));
  CKWComPtr<IKWBuffer> kept;
  ASSERT_EQ(S_OK, clip->GetBuffer(ItemKey::bufAudioContent, &kept));
  // All 5 bytes of the sound stay in the record when no file could be written.
  EXPECT_EQ(5u, kept->GetSize());
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(nullptr, &out, Item(lid)));
}

}  // namespace
