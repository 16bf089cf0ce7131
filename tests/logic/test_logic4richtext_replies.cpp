// The AddRichMedia and ModCollection replies from the loopback server: the status each sets, the
// usage and operation-error reports, the UploadFinish event, drafts kept for a note edited while
// its request was out, and a modified note that the server no longer has, which is added anew.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/logic/logic4richtext_fixture.h"

namespace {

using namespace richtexttest;

// Stands for the time of the last sync of a note that is already on the server. It differs from
// kReplyTime, so an item that shows kReplyTime must have taken it from the reply and not kept its
// old value.
constexpr uint64_t kServerTime = 1700000000000ull;
constexpr uint64_t kReplyTime = 1700000777000ull;

// An empty cid still creates the reply body, because the mutable accessor marks it as present.
// That keeps "accepted without server id" apart from "retcode 0 without the reply body", which
// uses a bare Ok().
KWCommandReply AddAccepted(const char* cid) {
  KWCommandReply r = KWCommandReply::Ok();
  r.body.mutable_addrichmediacollectionmsgrsp_body()->set_cid(cid);
  r.body.mutable_addrichmediacollectionmsgrsp_body()->set_collect_time(kReplyTime);
  return r;
}

// The reply carries no cid. After an accepted modify the id checks therefore expect the "srv-m"
// that StoreSendingNote gave the note.
KWCommandReply ModifyAccepted() {
  KWCommandReply r = KWCommandReply::Ok();
  r.body.mutable_modcollectionmsgrsp_body()->set_modify_time(kReplyTime);
  return r;
}

// One row holds the reply to queue, the state of the note around it and what RunCase must find
// afterwards. The order of the fields matters, since the tables fill them by position.
struct ReplyCase {
  const char* what;
  // A function rather than a ready reply, so that RunCase builds the reply at the moment it queues
  // it.
  std::function<KWCommandReply()> reply;
  bool drafts;
  bool edited;  // the note's local time moves on while the request is out
  // Says whether the outcome counts as success, which is not the same as retcode 0: an add
  // answered with 0 but without a server id has false here.
  bool accepted;
  DWORD status;
  // Compared as a whole with the kinds recorded for the note, so order and count matter as well:
  // {1, 5} fails if 5 comes first or 1 comes twice.
  std::vector<DWORD> refreshed;
  const char16_t* report;            // none: no usage report
  // Optional because 0 is a code that does get reported: an add accepted without a server id
  // expects a report with error code 0, while nullopt expects no report.
  std::optional<DWORD> opErrorCode;  // none: no operation-error report
};

// RunCase drives one round trip: it stores the note, queues the server's answer, sends, possibly
// moves the local time, pumps until the command has been answered and then compares the item,
// events and reports with the row.
class RichTextReplyTest : public RichTextTest {
 protected:
  // An HTML note with its working copy, optionally with a draft, status 1; on the server for a
  // modify.
  DWORD StoreSendingNote(bool drafts, bool onServer) {
    CKWComPtr<IKWData> note = HtmlNote(u"<p>working copy</p>");
    if (drafts) {
      CKWComPtr<IKWData> draft;
      CKWComPtr<IKWData> original;
      note->GetOrCreateData(ItemKey::Drafts, &draft);
      draft->SetString(ItemKey::strTitle, u"draft title");
      // The draft keeps its own copy of the record to upload under originalUIAndTransData. RunCase
      // later looks there for the server time, and after an add for the server id, when the draft
      // outlives the reply.
      draft->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
      original->SetString(ItemKey::strTitle, u"draft title");
    }
    // The draft is put in before the note is stored, so the stored item already has it when it is
    // sent.
    const DWORD lid = Store(note);
    if (onServer) {
      // Gives the note the id and server time that make it a server item, and sets the uploading
      // status that a send in progress has. A note for an add skips this and has no server id.
      store_->UpdateItemState(lid, u"srv-m", kServerTime, ItemStatus_Uploading);
    }
    return lid;
  }

  void RunCase(const ReplyCase& c, bool modify) {
    // The rows of a table share one fixture, so events and manager calls of the previous row are
    // dropped here. Operation reports are not cleared, which is why they are counted from
    // opBefore.
    events_->Clear();
    mgr_->Clear();
    const size_t opBefore = OpReports().size();
    const DWORD lid = StoreSendingNote(c.drafts, modify);
    const uint64_t localTime = Item(lid)->GetTime64(ItemKey::u64LocalTime);
    // The reply has to be queued before the send, so that the server has this answer ready when
    // the command arrives.
    protocol_.QueueReply(modify ? TrovaryCmd::ModCollection : TrovaryCmd::AddRichMedia, c.reply());
    const size_t before = protocol_.Commands().size();

    ASSERT_TRUE(modify ? Rich().SendModify(Item(lid)) : Rich().SendAdd(Item(lid)));
    // The edit falls between sending and pumping, so the reply finds a local time other than the
    // one the note was sent with. With a local time of 1000 at sending, the handler meets 1005.
    if (c.edited) store_->SetItemLocalTime(lid, localTime + 5);
    ASSERT_TRUE(PumpUntilCommands(before + 1));

    CKWComPtr<IKWData> item = Item(lid);
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(c.refreshed, RefreshKinds(lid));
    // Each report id goes in once per occurrence. Comparing the list with a one-element or empty
    // vector thus checks in one step that the right report came, that it came once and that no
    // other of the six came with it.
    std::vector<std::u16string> resultReports;
    for (const char16_t* id :
         {kAddOk, kAddServerFailure, kAddOtherFailure, kModifyOk, kModifyServerFailure, kModifyOtherFailure})
      for (size_t i = 0; i < Reports(id); ++i) resultReports.push_back(id);
    EXPECT_EQ(c.report ? std::vector<std::u16string>{c.report} : std::vector<std::u16string>{}, resultReports);
    const std::vector<KWOpReportRecord> ops = OpReports();
    // An ASSERT, because the lines below read ops.back() and need the new entry to be there. Rows
    // without an error code expect the count to stay at opBefore.
    ASSERT_EQ(opBefore + (c.opErrorCode ? 1 : 0), ops.size());
    if (c.opErrorCode) {
      ASSERT_TRUE(ops.back().decoded);
      // The operation type tells the two requests apart in the report: 10 for a modify, 1 for an
      // add. The error type and description are the same for both.
      EXPECT_EQ(modify ? 10u : 1u, ops.back().decoded->GetByte("cOpType"));
      EXPECT_EQ(0u, ops.back().decoded->GetByte("cErrType"));
      EXPECT_EQ(*c.opErrorCode, ops.back().decoded->GetDWord("dwErrCode"));
      EXPECT_EQ(CKWStringW(u"richmedia"), ops.back().decoded->GetString("sErrDesc"));
    }
    // A modify reply always ends the upload; an add reply only for a draft.
    EXPECT_EQ(modify || c.drafts ? 1u : 0u, UploadFinishes(lid));

    const bool accepted = c.accepted;
    CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
    // An accepted reply removes the HTML working copy even if the note was edited meanwhile. A
    // failed one keeps it, and an HTML add needs it to be sent.
    EXPECT_EQ(!accepted, content->HasField(ItemKey::strHtmlClone));
    // A draft survives the reply when the note was edited while the request was out, whether the
    // reply was accepted or failed. An accepted draft that was not edited is gone.
    EXPECT_EQ(c.drafts && c.edited, item->HasField(ItemKey::Drafts));
    CKWComPtr<IKWData> original = Sub(Sub(item, ItemKey::Drafts), ItemKey::originalUIAndTransData);
    // The surviving draft must learn what the server just confirmed. Its original record takes the
    // reply's time and, after an add, the new id "srv-a"; otherwise it would still describe a note
    // unknown to the server.
    if (accepted && c.edited) {
      ASSERT_TRUE(original);
      EXPECT_EQ(kReplyTime, original->GetTime64(ItemKey::u64ServerTime));
      if (!modify) {
        EXPECT_EQ(u"srv-a", original->GetString(ItemKey::uuidId).str());
      }
    }
    // The item's own id and time are checked for synced notes. For a note edited meanwhile the
    // check above looks at the draft's original record instead.
    if (c.status == ItemStatus_Synced) {
      EXPECT_EQ(modify ? u"srv-m" : u"srv-a", item->GetString(ItemKey::uuidId).str());
      EXPECT_EQ(kReplyTime, item->GetTime64(ItemKey::u64ServerTime));
    }
  }
};

// The rows show how the code picks the status: 215021 gives StorageFull, while 215001, 7 and a 0
// without a server id give UploadFailed. The report follows another split: 215021 is reported as
// kAddOk, 215001 as a server failure, 7 and 0 as other failures.
TEST_F(RichTextReplyTest, AddRepliesSetTheStatusOfTheirOutcomeAlsoForADraftEditedMeanwhile) {
  // The id must be "srv-a", since RunCase compares the item and the draft's original record with
  // that text.
  const auto accepted = [] { return AddAccepted("srv-a"); };
  const ReplyCase cases[] = {
      {"accepted", accepted, false, false, true, ItemStatus_Synced, {1, 5}, kAddOk, std::nullopt},
      {"accepted, draft not edited", accepted, true, false, true, ItemStatus_Synced, {1, 5}, kAddOk, std::nullopt},
      {"accepted, draft edited meanwhile", accepted, true, true, true, ItemStatus_Uploading, {}, nullptr, std::nullopt},
      {"storage full",
       [] { return KWCommandReply::Retcode(215021); },
       false,
       false,
       false,
       ItemStatus_StorageFull,
       {1},
       kAddOk,
       215021u},
      {"server failure",
       [] { return KWCommandReply::Retcode(215001); },
       false,
       false,
       false,
       ItemStatus_UploadFailed,
       {1},
       kAddServerFailure,
       215001u},
      {"small code",
       [] { return KWCommandReply::Retcode(7); },
       false,
       false,
       false,
       ItemStatus_UploadFailed,
       {1},
       kAddOtherFailure,
       7u},
      {"failed, draft edited meanwhile",
       [] { return KWCommandReply::Retcode(7); },
       true,
       true,
       false,
       ItemStatus_UploadFailed,
       {1},
       kAddOtherFailure,
       7u},
      {"accepted without server id",
       [] { return AddAccepted(""); },
       false,
       false,
       false,
       ItemStatus_UploadFailed,
       {1},
       kAddOtherFailure,
       0u},
      {"retcode 0 without the reply body",
       [] { return KWCommandReply::Ok(); },
       false,
       false,
       false,
       ItemStatus_UploadFailed,
       {1},
       kAddOtherFailure,
       0u},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunCase(c, false);
  }
  // The log is checked once after the loop: the first line belongs to add replies in general, the
  // second to the accepted rows and the third to the failed ones.
  EXPECT_TRUE(client().HasLogLine("RichText项添加Server回报,dwLocalId ="));
  EXPECT_TRUE(client().HasLogLine("保存服务器成功,类型RichText serverID = srv-a"));
  EXPECT_TRUE(client().HasLogLine("保存服务器失败,类型RichText dwLocalID = "));
}

// Unlike a failed add, a failed modify leaves the note as ChangedSinceUpload. Where the note was
// edited meanwhile the status stays Uploading, and a failure then causes no refresh, while an
// accepted reply still refreshes with {1, 5}.
TEST_F(RichTextReplyTest, ModifyRepliesSetTheStatusOfTheirOutcomeAndLeaveANoteEditedMeanwhileAsItIs) {
  const ReplyCase cases[] = {
      {"accepted", ModifyAccepted, true, false, true, ItemStatus_Synced, {1, 5}, kModifyOk, std::nullopt},
      {"accepted, edited meanwhile",
       ModifyAccepted,
       true,
       true,
       true,
       ItemStatus_Uploading,
       {1, 5},
       kModifyOk,
       std::nullopt},
      {"failed",
       [] { return KWCommandReply::Retcode(7); },
       false,
       false,
       false,
       ItemStatus_ChangedSinceUpload,
       {1},
       kModifyOtherFailure,
       7u},
      {"storage full",
       [] { return KWCommandReply::Retcode(215021); },
       false,
       false,
       false,
       ItemStatus_StorageFull,
       {1},
       kModifyOk,
       215021u},
      {"failed, edited meanwhile",
       [] { return KWCommandReply::Retcode(215001); },
       true,
       true,
       false,
       ItemStatus_Uploading,
       {},
       kModifyServerFailure,
       215001u},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunCase(c, true);
  }
  EXPECT_TRUE(client().HasLogLine("ModifRichText项Server回报,dwLocalId ="));
}

TEST_F(RichTextReplyTest, ModifiedNoteThatTheServerNoLongerHasIsAddedAgainWithoutReports) {
  const DWORD lid = StoreSendingNote(true, true);
  // 30300 differs from the 30243 expected below, so the checks of the command head, the item and
  // the database row can show that the app id was replaced for the new add.
  Item(lid)->SetDWord(ItemKey::dwAppId, 30300);
  protocol_.QueueReply(TrovaryCmd::ModCollection, KWCommandReply::Retcode(215016));
  // Holding the add's reply freezes the state between the two answers: the modify has been handled
  // and the note is off the server, but the add has not made it a server item again.
  protocol_.QueueReply(TrovaryCmd::AddRichMedia, AddAccepted("srv-new").Held());
  const size_t opBefore = OpReports().size();
  const size_t before = protocol_.Commands().size();

  ASSERT_TRUE(Rich().SendModify(Item(lid)));
  // The modify's reply is handled, and the add it sent waits at the server.
  ASSERT_TRUE(loop_->PumpUntil([&] { return UploadFinishes(lid) == 1; }));
  ASSERT_TRUE(server_.WaitForHeld(1));
  EXPECT_EQ((std::vector<DWORD>{TrovaryCmd::ModCollection, TrovaryCmd::AddRichMedia}), CommandsSince(before));
  EXPECT_EQ(30243, protocol_.Commands().back().head.appid());

  CKWComPtr<IKWData> item = Item(lid);
  // The fallback "x" tells an id that was stored as empty from a field that is missing: a missing
  // id would come back as "x" and fail.
  EXPECT_EQ(u"", item->GetString(ItemKey::uuidId, u"x").str());
  EXPECT_EQ(ItemRecord::kNeverSynced, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(30243u, item->GetDWord(ItemKey::dwAppId));
  EXPECT_FALSE(item->HasField(ItemKey::Drafts));
  const std::string row = CKWStringW::Formatted(u"SELECT appId FROM Cid2DataTable WHERE lid = %u;", lid).ToUtf8();
  EXPECT_EQ(30243, store_->Engine().Db().execScalar(row.c_str())) << "the written row carries the app id";
  // The modify's failure is not reported as an operation error, and the loop below checks that it
  // gives no usage report either. The kAddOk counted at the end comes from the add's answer alone.
  EXPECT_EQ(opBefore, OpReports().size());
  for (const char16_t* id : {kModifyOk, kModifyServerFailure, kModifyOtherFailure, kAddOk, kAddOtherFailure})
    EXPECT_EQ(0u, Reports(id)) << CKWStringW(id).ToUtf8();
  EXPECT_EQ(1u, UploadFinishes(lid));

  // The add's answer makes it a server item again.
  server_.ReleaseHeld();
  ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) == ItemStatus_Synced; }));
  EXPECT_EQ(u"srv-new", Item(lid)->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1u, Reports(kAddOk));
}

TEST_F(RichTextReplyTest, GoneNoteEditedMeanwhileIsOnlyTakenOffTheServer) {
  const DWORD lid = StoreSendingNote(true, true);
  protocol_.QueueReply(TrovaryCmd::ModCollection, KWCommandReply::Retcode(215016));
  const size_t before = protocol_.Commands().size();
  ASSERT_TRUE(Rich().SendModify(Item(lid)));
  // Moves the local time after the send and before the loop handles the 215016 reply. This is the
  // one step that makes the outcome differ from the test above, where the note is added again.
  store_->SetItemLocalTime(lid, Item(lid)->GetTime64(ItemKey::u64LocalTime) + 5);
  ASSERT_TRUE(PumpUntilCommands(before + 1));
  // Lets queued work finish before the commands are counted, so an add sent late would still show
  // up in the count.
  client().RunLoopsUntilIdle();

  EXPECT_EQ(before + 1, protocol_.Commands().size()) << "no add";
  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(u"", item->GetString(ItemKey::uuidId, u"x").str());
  EXPECT_EQ(ItemRecord::kNeverSynced, item->GetTime64(ItemKey::u64ServerTime));
  // The draft stays and the status remains Uploading, since the note was edited after the request
  // went out. The test without an edit expects the draft to be gone.
  EXPECT_TRUE(item->HasField(ItemKey::Drafts));
  EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
}

// The note is deleted between the send and the handling of the reply. Both handlers must cope with
// a missing item: they may not bring it back or report a result, and the modify must still
// announce UploadFinish.
TEST_F(RichTextReplyTest, ReplyForANoteNoLongerStoredChangesNothingButAModifyStillEndsItsUpload) {
  for (bool modify : {false, true}) {
    SCOPED_TRACE(modify ? "modify" : "add");
    events_->Clear();
    const DWORD lid = StoreSendingNote(false, modify);
    protocol_.QueueReply(modify ? TrovaryCmd::ModCollection : TrovaryCmd::AddRichMedia,
                         modify ? ModifyAccepted() : AddAccepted("srv-late"));
    const size_t before = protocol_.Commands().size();
    ASSERT_TRUE(modify ? Rich().SendModify(Item(lid)) : Rich().SendAdd(Item(lid)));
    // Deleting before the pump is what puts the reply after the deletion. Done after the pump, the
    // reply would find the note and the test would check the ordinary path.
    store_->DeleteItem(lid, FALSE, FALSE);
    ASSERT_TRUE(PumpUntilCommands(before + 1));
    EXPECT_FALSE(Item(lid));
    EXPECT_EQ(modify ? 1u : 0u, UploadFinishes(lid));
    EXPECT_EQ(0u, events_->Named("OnReport").size());
  }
}

}  // namespace
