// The editor's upload task for an edited draft: a stale task is answered at once, a fresh one is
// processed on the logic loop and becomes the stored note, whose pictures go up before it is sent
// as ModCollection; a note edited, deleted or not processable meanwhile keeps what it has and the
// task hears why.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/logic/logic4richtext_flow_fixture.h"

namespace {

using namespace richtexttest;

// Is both the stored note's server time and the one in the task. The modify must send this value,
// and the item must show kModifyTime once the reply is handled.
constexpr uint64_t kServerTime = 1767225000000ull;
constexpr uint64_t kModifyTime = 1767225800000ull;
// Used as a local time to move a stored note away from the snapshot that its task holds.
constexpr uint64_t kLaterTime = 1767226999000ull;

std::u16string U(const std::string& s) { return CKWStringW::FromUtf8(s).str(); }

// MakeEditedNote sets up the stored note and the editor's task for it. The tests pass the task to
// OnUITaskComplete, run the loops by hand as far as they need and read the answer from a callback
// probe.
class RichTextTaskTest : public RichTextFlowTest {
 protected:
  // A note on the server with two stored pictures, whose draft keeps the first, drops the
  // second and adds a picture from the editor's folder; and the task's record of it.
  struct EditedNote {
    DWORD lid = 0;
    // The old pictures are kept as the paths the store hands back, while added is the plain path
    // of a file still outside the store.
    CKWStringW old1;
    CKWStringW old2;
    std::string added;
    CKWComPtr<IKWData> task;
  };
  EditedNote MakeEditedNote(DWORD category = ItemRecord::kCategoryChat, bool withPictures = true) {
    EditedNote n;
    CKWComPtr<IKWData> note = HtmlNote(u"<p>before</p>", category);
    // This is the note's own picture array, so what is added to it below ends up in the note
    // without setting it again.
    CKWComPtr<IKWArray> pics = Arr(Sub(note, ItemKey::Content), ItemKey::PicInfos);
    CKWComPtr<IKWArray> related = Array();
    CKWComPtr<IKWArray> all = Array();
    CKWComPtr<IKWArray> fresh = Array();
    std::u16string page = u"<p>after";
    if (withPictures) {
      EXPECT_EQ(S_OK, store_->AddFileIntoDc(2, CKWStringW::FromUtf8(FileIn("old1.png", "old1")), n.old1));
      EXPECT_EQ(S_OK, store_->AddFileIntoDc(2, CKWStringW::FromUtf8(FileIn("old2.png", "old2")), n.old2));
      n.added = TempImageIn("added.png", "added");
      pics->AddData(ServerPicture(u"g1", U(PictureUrl("g1")).c_str(), n.old1.c_str()));
      pics->AddData(ServerPicture(u"g2", U(PictureUrl("g2")).c_str(), n.old2.c_str()));
      related->AddString(n.old1);
      related->AddString(n.old2);
      // The page and the draft's picture lists name files by plain path, while the note's picture
      // list and RelatedFiles keep the store's form. Processing has to match the two forms to see
      // that old1 is kept.
      const CKWStringW plainOld1 = FS::ConvertToPureFile(n.old1);
      // old2 appears neither in the page nor in the lists below, and that is how the draft drops
      // it.
      page += u"<img src='" + plainOld1.str() + u"'><img src='" + U(n.added) + u"'>";
      all->AddData(LocalPicture(plainOld1.ToUtf8()));
      all->AddData(LocalPicture(n.added));
      // The new list names the added picture alone, while the full list has the kept one too. A
      // task that is dropped deletes files by the new list, so old1 must not be in it.
      fresh->AddData(LocalPicture(n.added));
    }
    page += u"</p>";
    note->SetArray(ItemKey::RelatedFiles, related);
    n.lid = Store(note);
    PutOnServer(n.lid, u"srv-7", kServerTime);

    // Copied before Drafts is created below, so the original record does not contain a draft of
    // its own.
    CKWComPtr<IKWData> original = logic4richtext::CopyOf(note);
    CKWComPtr<IKWData> drafts;
    note->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strTitle, u"edited");
    drafts->SetString(ItemKey::strText, u"edited text");
    drafts->SetString(ItemKey::strHtml, page.c_str());
    drafts->SetBool(ItemKey::bIsZip, false);
    drafts->SetArray(ItemKey::allImgList, all);
    if (withPictures) drafts->SetArray(ItemKey::newImgList, fresh);
    drafts->SetData(ItemKey::originalUIAndTransData, original);

    n.task = Tree();
    n.task->SetDWord(ItemKey::dwId, n.lid);
    // The snapshot by which a stale task is recognised: once the stored note has another local
    // time, the task no longer fits it.
    n.task->SetTime64(ItemKey::u64LocalTime, note->GetTime64(ItemKey::u64LocalTime));
    n.task->SetTime64(ItemKey::u64ServerTime, kServerTime);
    // A copy, so a test can damage the task's draft or change its pictures without touching the
    // draft built for the note.
    n.task->SetData(ItemKey::Drafts, logic4richtext::CopyOf(drafts));
    return n;
  }

  // How many files of the store's picture folder hold these bytes.
  static size_t StoredFilesWith(const std::string& bytes) {
    // Counts by content because the name a picture gets in the store is not known to the test.
    // Subfolders are not searched.
    size_t n = 0;
    const std::string folder = FS::ConvertToPureFile(u"TrovaryImagePath:").ToUtf8();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file() && ReadFile(entry.path().string()) == bytes) ++n;
    return n;
  }
};

TEST_F(RichTextTaskTest, FreshTaskBecomesTheStoredNoteWhosePicturesGoUpBeforeItIsSentAsModify) {
  AnswerCapacity(TRUE);
  ServerTakesEveryPicture();
  AcceptNextModify(kModifyTime);
  EditedNote n = MakeEditedNote();
  KWCallbackProbe probe;

  ASSERT_EQ(S_OK, logic_->OnUITaskComplete(n.task, probe.callback));
  // A fresh task is queued and not worked on inside the call: one job waits on the logic loop and
  // the callback has not been called.
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  EXPECT_TRUE(probe.Calls().empty());
  // Waits for both conditions, so that the checks below run when the note is synced and no request
  // is still running.
  ASSERT_TRUE(
      loop_->PumpUntil([&] { return Status(n.lid) == ItemStatus_Synced && Rich().RunningRequestCount() == 0; }));

  ASSERT_EQ(1u, probe.Calls().size());
  // -2 means that the task became the stored note, and reason 0 goes with it. The fallback 99
  // makes a missing reason fail instead of passing as 0.
  EXPECT_EQ(-2, probe.Calls()[0].code);
  ASSERT_TRUE(probe.Calls()[0].data);
  EXPECT_EQ(0u, probe.Calls()[0].data->GetDWord("dwReasonCode", 99));
  EXPECT_EQ(2u, Arr(probe.Calls()[0].data, ItemKey::PicInfos)->GetCount());

  const std::vector<KWDecodedCommand> modifies = Sent(TrovaryCmd::ModCollection);
  ASSERT_EQ(1u, modifies.size());
  EXPECT_TRUE(Sent(TrovaryCmd::AddRichMedia).empty());
  const nimbra::ModCollectionMsgReq_body& body = modifies[0].body.reqmsg_body().modcollectionmsgreq_body();
  EXPECT_EQ("srv-7", body.collection().cid());
  EXPECT_EQ(kServerTime, body.collection().modify_time());
  const nimbra::RichMediaSummary& summary = body.collection().summary().rich_media_summary();
  EXPECT_EQ("edited", summary.title());
  EXPECT_EQ("edited text", summary.brief());
  ASSERT_EQ(2, summary.pic_list().item_size());
  // The kept picture goes out with the id it had. The added one has the id the server gave on
  // upload, which is why the modify has to wait for it.
  EXPECT_EQ("g1", summary.pic_list().item(0).pic_id());
  EXPECT_EQ("srvpic-1", summary.pic_list().item(1).pic_id());
  // Both local paths in the page have been replaced by the picture's address followed by "0", so
  // nothing of the local file system is left in what is sent.
  EXPECT_EQ("<p>after<img src='" + PictureUrl("g1") + "0'><img src='" + PictureUrl("srvpic-1") + "0'></p>",
            body.content().rich_media_content().raw_data());

  // The dropped picture goes when the store closes; the added one now lives in the store.
  EXPECT_EQ(std::vector<std::u16string>{n.old2.str()}, ManagerStrings("AddFileToDelete"));
  EXPECT_FALSE(Exists(n.added));
  EXPECT_EQ(1u, StoredFilesWith("added"));
  CKWComPtr<IKWData> item = Item(n.lid);
  EXPECT_FALSE(item->HasField(ItemKey::Drafts));
  EXPECT_EQ(kModifyTime, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(2u, Arr(Sub(item, ItemKey::Content), ItemKey::PicInfos)->GetCount());
  EXPECT_EQ(1u, UploadFinishes(n.lid));
  // The task's own record was not worked on.
  EXPECT_FALSE(Sub(n.task, ItemKey::Drafts)->GetBool(ItemKey::bIsZip, true));
  EXPECT_FALSE(
      Sub(Sub(n.task, ItemKey::Drafts), ItemKey::originalUIAndTransData)->HasField(ItemKey::ModifeNoReuseFiles));
}

TEST_F(RichTextTaskTest, ZippedDraftWithoutPicturesAnswersStoredWithNullAndRefreshesItsHtmlFileLast) {
  AnswerCapacity(FALSE);
  // The capacity's answer waits, so that nothing of it mixes with the task's own steps.
  protocol_.QueueReply(TrovaryCmd::GetCollectorUserInfo, KWCommandReply::Ok().Held());
  EditedNote n = MakeEditedNote(ItemRecord::kCategoryZippedNote, false);
  KWCallbackProbe probe;
  // Cleared after the note is made, so the recorded calls start with the task and the last one can
  // be checked.
  mgr_->Clear();

  ASSERT_EQ(S_OK, logic_->OnUITaskComplete(n.task, probe.callback));
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, probe.Calls().size());
  EXPECT_EQ(-2, probe.Calls()[0].code);
  // With no pictures the answer has no data record at all, unlike the test above, where the record
  // carries the reason and two pictures.
  EXPECT_FALSE(probe.Calls()[0].data);
  // The answer to the editor comes before the upload has ended: the capacity request is still held
  // at the server.
  EXPECT_EQ(0u, UploadFinishes(n.lid));
  const std::vector<RecordingTrovaryMgr::Call> calls = mgr_->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("RefreshItemHtmlFile", calls.back().op);
  EXPECT_EQ(n.lid, calls.back().lid);
  CKWComPtr<IKWData> drafts = Sub(Item(n.lid), ItemKey::Drafts);
  // The task brought the page plain with bIsZip false. The stored draft must have both changed
  // together, the flag and the packed text, or a reader would decode it wrongly.
  EXPECT_TRUE(drafts->GetBool(ItemKey::bIsZip, false));
  EXPECT_EQ(u"<p>after</p>", Unzipped(drafts->GetString(ItemKey::strHtml)));
  // No room known: the capacity is asked for first.
  ASSERT_TRUE(server_.WaitForHeld(1));
  EXPECT_EQ(std::vector<DWORD>{TrovaryCmd::GetCollectorUserInfo}, CommandsSent());
  server_.ReleaseHeld();
  ASSERT_TRUE(PumpUntilCommands(1));
  EXPECT_EQ(DWORD(ItemStatus_StorageFull), Status(n.lid));
}

TEST_F(RichTextTaskTest, StaleTaskIsAnsweredDroppedAtOnceAndItsNewPicturesDeleted) {
  const struct {
    const char* what;
    bool deleted;
  } cases[] = {{"note edited after the task's snapshot", false}, {"note deleted", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    mgr_->Clear();
    EditedNote n = MakeEditedNote();
    CKWComPtr<IKWArray> fresh = Arr(Sub(n.task, ItemKey::Drafts), ItemKey::newImgList);
    const std::string taskPicture = FileIn("task.png", "task picture");
    // Points the task at a file that nothing else in the test names, so its removal can come only
    // from the task's own list of new pictures.
    At(fresh, 0)->SetString(ItemKey::PicRealPath, CKWStringW::FromUtf8(taskPicture));
    if (c.deleted) {
      store_->DeleteItem(n.lid, FALSE, FALSE);
    } else {
      // The note is made stale before the task is handed over. The next test does it after
      // processing, where the answer differs.
      store_->SetItemLocalTime(n.lid, kLaterTime);
    }
    KWCallbackProbe probe;

    ASSERT_EQ(S_OK, logic_->OnUITaskComplete(n.task, probe.callback));
    // Nothing is queued, so the answer was given inside the call. It is -3 with no data, whereas a
    // result dropped after processing has a record with the reason.
    EXPECT_EQ(0u, client().LogicLoop().PendingCount());
    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(-3, probe.Calls()[0].code);
    EXPECT_FALSE(probe.Calls()[0].data);
    EXPECT_EQ(1u, UploadFinishes(n.lid));
    EXPECT_FALSE(Exists(taskPicture));
    if (!c.deleted) {
      EXPECT_EQ(DWORD(ItemStatus_DraftSaved), Status(n.lid));
      EXPECT_EQ(std::vector<DWORD>{1}, RefreshKinds(n.lid));
    }
  }
  EXPECT_TRUE(client().HasLogLine("UITask 完成任务，调入SyncloclData"));
}

TEST_F(RichTextTaskTest, ResultForANoteChangedOrNotProcessableMeanwhileIsDroppedWithItsReason) {
  enum class Change { kEdited, kDeleted, kBrokenPage, kNoRecord };
  const struct {
    const char* what;
    Change change;
    // 1 stands for a deleted note, 2 for a draft that could not be processed and 3 for a note
    // edited meanwhile.
    DWORD reason;
    size_t addedInStore;  // copies of the added picture left in the store
    // Processing takes the added picture out of the editor's folder, so a result dropped after it
    // must also clean up the copy in the store. A draft that fails in processing leaves the file
    // where it was.
    bool addedInFolder;   // the editor's own file left in its folder
  } cases[] = {
      {"edited during processing", Change::kEdited, 3, 0, false},
      {"deleted during processing", Change::kDeleted, 1, 0, false},
      {"page that does not decode", Change::kBrokenPage, 2, 0, true},
      {"draft without the record to upload", Change::kNoRecord, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    EditedNote n = MakeEditedNote();
    CKWComPtr<IKWData> taskDrafts = Sub(n.task, ItemKey::Drafts);
    if (c.change == Change::kBrokenPage) {
      // A zipped page is stored as base64 text, so this string together with the flag set below
      // makes unpacking fail.
      taskDrafts->SetString(ItemKey::strHtml, u"not base64");
      taskDrafts->SetBool(ItemKey::bIsZip, true);
    }
    if (c.change == Change::kNoRecord) taskDrafts->Remove(ItemKey::originalUIAndTransData);
    const size_t commands = protocol_.Commands().size();
    KWCallbackProbe probe;

    ASSERT_EQ(S_OK, logic_->OnUITaskComplete(n.task, probe.callback));
    // Runs just the processing job. The change below then falls between processing and the moment
    // the result is applied, which RunLoopsUntilIdle reaches afterwards.
    ASSERT_TRUE(client().LogicLoop().RunOne());
    if (c.change == Change::kEdited) store_->SetItemLocalTime(n.lid, kLaterTime);
    if (c.change == Change::kDeleted) store_->DeleteItem(n.lid, FALSE, FALSE);
    client().RunLoopsUntilIdle();

    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(-3, probe.Calls()[0].code);
    ASSERT_TRUE(probe.Calls()[0].data);
    EXPECT_EQ(c.reason, probe.Calls()[0].data->GetDWord("dwReasonCode", 99));
    EXPECT_EQ(1u, UploadFinishes(n.lid));
    EXPECT_EQ(c.addedInStore, StoredFilesWith("added"));
    EXPECT_EQ(c.addedInFolder, Exists(n.added));
    // A dropped result must not send anything, and the note keeps the working copy and the synced
    // status it had before the task.
    EXPECT_EQ(commands, protocol_.Commands().size());
    if (c.change != Change::kDeleted) {
      CKWComPtr<IKWData> content = Sub(Item(n.lid), ItemKey::Content);
      EXPECT_EQ(u"<p>before</p>", content->GetString(ItemKey::strHtmlClone).str());
      EXPECT_EQ(DWORD(ItemStatus_Synced), Status(n.lid));
    }
    // The last two rows leave the editor's file behind. Removing it gives the next row, which
    // creates the same file name, an empty place.
    FS::DeleteFileW(CKWStringW::FromUtf8(n.added));
  }
}

}  // namespace
