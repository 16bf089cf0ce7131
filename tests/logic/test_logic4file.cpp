// The file logic's items against the loopback server: a file collected from a chat is stored,
// taken over by the server (fast upload) and added (AddFile); the caller hears the synchronised
// item, which is kept as the last added file so that the same file is not collected twice; every
// failure on that road answers the caller and removes the item. File records of the server are
// decoded into items, and the object is a logic class like the others.
#include <string>
#include <vector>

#include "client/services/IKWConfigService.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ShowNames.h"
#include "tests/logic/test_logic4file_fixture.h"

namespace {

using namespace filetest;

// The helpers work on what the base fixture records: a collect is driven through logic_, its local
// id is read back from the manager's calls, and the last added file is read from the
// configuration, where the logic keeps it.
class Logic4FileTest : public FileLogicTest {
 protected:
  // Collects the chat file and pumps until the caller heard the outcome; the item's local id.
  DWORD Collect(IKWData* chatFile, KWCallbackProbe& probe) {
    // Counted before the call, so an answer given inside CollectFromClient is also seen as new and
    // the pump ends at once. A collect that answers nobody would pump in vain; such tests call
    // CollectFromClient themselves.
    const size_t before = probe.Calls().size();
    EXPECT_EQ(S_OK, logic_->CollectFromClient(chatFile, probe.callback));
    EXPECT_TRUE(PumpUntil([&] { return probe.Calls().size() > before; }));
    return LastAddedLid();
  }
  // The local id of an added item stands in the recorded call's kind, not in its lid as for
  // DeleteItem. With no call recorded the result is 0, which the tests take as "no item"; after a
  // collect that added nothing it is still the id of an earlier item.
  DWORD LastAddedLid() const {
    const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
    return added.empty() ? 0 : added.back().kind;
  }
  // A deletion counts when both the local id and kind 1 match, so removing another item, or
  // removing this one in another way, does not satisfy a test.
  bool DeletedWithoutPrompt(DWORD lid) const {
    for (const RecordingTrovaryMgr::Call& c : mgr_->Named("DeleteItem"))
      if (c.lid == lid && c.kind == 1) return true;
    return false;
  }
  static CKWComPtr<IKWData> LastAddedFile() {
    CKWComPtr<IKWConfigService> config;
    CKWComPtr<IKWData> section;
    CKWComPtr<IKWData> last;
    // The order of the conditions matters: the service is checked before it is asked for the
    // section, and the section is used only once it was opened. When a step fails, the result is a
    // null pointer, the same as when no file was kept.
    if (GetConfigService(&config) && config && SUCCEEDED(config->OpenSection(u"FileAddCollectionDomain", &section)))
      section->GetData("FileAddCollectionKey", &last);
    return last;
  }
  // A list record of a file as the server sends it.
  static CKWComPtr<IKWData> ServerFileRecord(const char16_t* cid, bool withFileSummary) {
    CKWComPtr<IKWData> record;
    Util::Data::CreateKWData(&record);
    record->SetString("cid", cid);
    // The server's type number is not the client's: the decoding test below expects ItemType_File,
    // which is 4, from a record that says 5.
    record->SetDWord("type", 5);
    record->SetTime64("modify_time", 1767225600000ull);
    record->SetTime64("create_time", 1767225600000ull);
    CKWComPtr<IKWData> author;
    record->GetOrCreateData("author", &author);
    author->SetDWord("type", 1);
    author->SetUin64("num_id", 20002);
    // Without this part the record has neither of the two file records. Decoding must cope with
    // that and still give the item a Content.
    if (withFileSummary) {
      CKWComPtr<IKWData> summary;
      CKWComPtr<IKWData> file;
      record->GetOrCreateData("summary", &summary);
      summary->GetOrCreateData("file_summary", &file);
      // The two file records differ in their fid alone, so a decoder that swaps them is caught by
      // the ids srv-fid and chat-fid.
      file->SetData("file_info", FileRecord("srv-fid", "plan.xlsx", 777));
      file->SetData("src_file_info", FileRecord("chat-fid", "plan.xlsx", 777));
    }
    return record;
  }
};

TEST_F(Logic4FileTest, ACollectedChatFileIsTakenOverAddedAndAnsweredWithTheSynchronisedItem) {
  KWCallbackProbe probe;
  const DWORD lid = Collect(ChatFile("report.pdf", "fid-1", 5000), probe);
  ASSERT_NE(0u, lid);

  std::vector<DWORD> cmds;
  // The whole list is compared, so a missing, an additional or a swapped command fails the test:
  // the file must be taken over before it is added, since the add carries the FileInfo which the
  // take-over produced.
  for (const KWDecodedCommand& c : protocol_.Commands()) cmds.push_back(c.Cmd());
  EXPECT_EQ((std::vector<DWORD>{TrovaryCmd::FastUploadResource, TrovaryCmd::AddFile}), cmds);
  const std::vector<KWDecodedCommand> sent = protocol_.Commands();
  const auto& add = sent.back().body.reqmsg_body().addfilecollectionmsgreq_body();
  EXPECT_TRUE(add.has_comm_info());
  EXPECT_EQ("fid-1", add.file_summary().file_info().fid()) << "FileInfo as the server took it over";
  EXPECT_EQ("report.pdf", add.file_summary().src_file_info().name());
  EXPECT_EQ(5000u, add.file_summary().src_file_info().size());

  EXPECT_EQ(ItemStatus_Synced, Status(lid));
  EXPECT_EQ(u"fcid-1", Item(lid)->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1u, Item(lid)->GetDWord(ItemKey::dwBid));
  // Two refreshes in this order belong to a successful collect. When the add reply lacks its
  // record, a later test finds just the 1.
  EXPECT_EQ((std::vector<DWORD>{1, 5}), RefreshKinds(lid));
  ASSERT_EQ(1u, probe.Calls().size());
  EXPECT_EQ(S_OK, probe.Calls()[0].code);
  ASSERT_TRUE(probe.Calls()[0].data);
  EXPECT_EQ(lid, probe.Calls()[0].data->GetDWord(ItemKey::dwId));
  // The caller has been answered, so no entry may be left waiting for a reply.
  EXPECT_EQ(0u, File().PendingCollectCount());

  CKWComPtr<IKWData> last = LastAddedFile();
  ASSERT_TRUE(last);
  EXPECT_EQ(lid, last->GetDWord(ItemKey::dwId));
  EXPECT_EQ(u"fcid-1", last->GetString(ItemKey::uuidId).str());
  // Both trees carry the same local id and cid, so comparing addresses is the one way to tell a
  // copy from the stored tree.
  EXPECT_NE(last.get(), Item(lid).get()) << "a copy, not the stored tree";
  EXPECT_FALSE(DeletedWithoutPrompt(lid));
}

TEST_F(Logic4FileTest, TheSameFileIsCollectedOnceWhileItsItemIsStored) {
  KWCallbackProbe first;
  const DWORD lid = Collect(ChatFile("report.pdf", "fid-1", 5000), first);
  // Taken after the first collect has ended. The repeated collect must leave this number as it is,
  // which shows that it was answered without asking the server.
  const size_t commands = protocol_.Commands().size();

  KWCallbackProbe again;
  // The return value and the callback say different things here: the call returns E_NOTIMPL, while
  // the callback hears S_OK with the kept item. The callback has run before the call returns, as
  // nothing is pumped before the probe is read. Collect() would not fit, because it expects S_OK.
  EXPECT_EQ(E_NOTIMPL, logic_->CollectFromClient(ChatFile("report.pdf", "fid-1", 5000), again.callback));
  ASSERT_EQ(1u, again.Calls().size());
  EXPECT_EQ(S_OK, again.Calls()[0].code);
  EXPECT_EQ(lid, again.Calls()[0].data->GetDWord(ItemKey::dwId)) << "the kept copy of the first item";
  EXPECT_EQ(1u, mgr_->Count("NotifyItemAdded"));
  // A command sent by the repeated collect might still be under way; the loops run dry first so
  // that the count would include it.
  client().RunLoopsUntilIdle();
  EXPECT_EQ(commands, protocol_.Commands().size());

  // Another source type is another file.
  KWCallbackProbe other;
  // This collect also replaces the kept file, so from here on the item whose deletion matters is
  // otherLid and no longer lid.
  const DWORD otherLid = Collect(ChatFile("report.pdf", "fid-1", 5000, /*fileSrcType=*/4), other);
  EXPECT_NE(lid, otherLid);
  EXPECT_EQ(ItemStatus_Synced, Status(otherLid));

  // Once the kept item left the store, the same file makes a new item again.
  ASSERT_EQ(S_OK, store_->DeleteItem(otherLid, FALSE, FALSE));
  KWCallbackProbe afterDelete;
  // The file equals the last collected one in its fields, so the new local id can only come from
  // the stored item being gone: the kept copy alone does not stop a new collect.
  const DWORD newLid = Collect(ChatFile("report.pdf", "fid-1", 5000, 4), afterDelete);
  EXPECT_NE(otherLid, newLid);
  EXPECT_EQ(S_OK, afterDelete.Calls()[0].code);
}

TEST_F(Logic4FileTest, AFileIsTheSameOnlyWhenAllSixFieldsMatch) {
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  CKWComPtr<IKWData> content;
  record->GetOrCreateData(ItemKey::Content, &content);
  // The record holds the file as its source file below Content, which is where the comparison
  // looks for it.
  content->SetData(ItemKey::srcFileInfo, FileRecord("fid-1", "a.txt", 10));

  struct Case {
    const char* what;
    std::function<void(IKWData* chatContent)> change;
    BOOL same;
  };
  // The first case proves that the two sides match to begin with; each later one changes a single
  // property and must break the match. Names are compared with their case, so A.txt is not a.txt,
  // and a size of 11 is not 10.
  const std::vector<Case> cases = {
      {"identical", [](IKWData*) {}, TRUE},
      {"sender", [](IKWData* c) { c->SetDWord("dwFromUin", 20003); }, FALSE},
      {"bid", [](IKWData* c) { c->SetDWord("bid", 2); }, FALSE},
      {"source type", [](IKWData* c) { c->SetDWord("fileSrcType", 4); }, FALSE},
      {"name", [](IKWData* c) { c->SetString(ItemKey::strFileName, u"A.txt"); }, FALSE},
      {"file id", [](IKWData* c) { c->SetString("bsFid  ", u"fid-2"); }, FALSE},
      {"size", [](IKWData* c) { c->SetTime64("size", 11); }, FALSE},
      {"file id under a key without the blanks",
       [](IKWData* c) {
         // The chat data's key really ends in two blanks. With the id moved to the key without
         // them the comparison must fail, so trimming the key in the logic would break the
         // recognition of files already collected.
         c->SetString("bsFid  ", u"");
         c->SetString("bsFid", u"fid-1");
       },
       FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because the change is made in place. With a shared object the
    // sender changed in one case would still be wrong in the next, which would then fail to match
    // for the wrong reason.
    CKWComPtr<IKWData> chat = ChatFile("a.txt", "fid-1", 10);
    c.change(Sub(chat, ItemKey::Content));
    EXPECT_EQ(c.same, CLogic4File::IsSameChatFile(chat, record));
  }
  // A record without Content has no source file to compare with, and that must count as a
  // different file, not as a match.
  CKWComPtr<IKWData> noSource;
  Util::Data::CreateKWData(&noSource);
  EXPECT_FALSE(CLogic4File::IsSameChatFile(ChatFile("a.txt", "fid-1", 10), noSource));
}

TEST_F(Logic4FileTest, AnItemTheServerAcceptsWithoutAWaitingCallerStays) {
  EXPECT_EQ(S_OK, logic_->CollectFromClient(ChatFile("notes.txt", "fid-9", 12), nullptr));
  const DWORD lid = LastAddedLid();
  // There is no callback to wait for, so the item's status shows when the add is through.
  ASSERT_TRUE(PumpUntil([&] { return Status(lid) == ItemStatus_Synced; }));
  // A removal queued behind the synchronisation would run now, before the checks below.
  client().RunLoopsUntilIdle();
  EXPECT_FALSE(DeletedWithoutPrompt(lid));
  EXPECT_EQ(ItemStatus_Synced, Status(lid));
  ASSERT_TRUE(LastAddedFile());
  EXPECT_EQ(lid, LastAddedFile()->GetDWord(ItemKey::dwId));
}

TEST_F(Logic4FileTest, EveryFailureOnTheWayAnswersTheCallerAndRemovesTheItem) {
  struct Case {
    const char* what;
    std::function<void(KWCollectionProtocol&)> script;
    // What the caller's data carries: the item's Content with the server's reasons, or {dwId}.
    int32_t retcode;
  };
  const std::vector<Case> cases = {
      {"the server refuses the take-over",
       [](KWCollectionProtocol& p) {
         p.QueueReply(TrovaryCmd::FastUploadResource, [] {
           // The command as a whole is answered with success and the refusal lies in the result of
           // the single file, so looking at the reply's own code is not enough to go on to the
           // add.
           KWCommandReply r = KWCommandReply::Ok();
           r.body.mutable_fastuploadresourcemsgrsp_body()->mutable_file_result_list()->add_item()->set_result(7);
           return r;
         }());
       },
       -1},
      {"the take-over breaks on the network",
       [](KWCollectionProtocol& p) { p.QueueReply(TrovaryCmd::FastUploadResource, KWCommandReply::Drop()); }, -1},
      {"the server refuses the add",
       [](KWCollectionProtocol& p) {
         p.SetScript(TrovaryCmd::AddFile, [](const KWDecodedCommand& request) {
           return FramedReply(request, 215021, "storage full", "free some room", nimbra::RspMsg_body());
         });
       },
       215021},
      {"the add breaks on the network",
       [](KWCollectionProtocol& p) { p.SetReply(TrovaryCmd::AddFile, KWCommandReply::Drop()); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Calls recorded for an earlier case would otherwise mix with those of this one, from which
    // the local id and the deletion are read.
    mgr_->Clear();
    c.script(protocol_);
    KWCallbackProbe probe;
    // Each case collects a file with its own name and id, so the check for a file already
    // collected cannot answer in the server's place.
    const DWORD lid = Collect(ChatFile(std::string(c.what) + ".bin", c.what, 64), probe);
    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(E_FAIL, probe.Calls()[0].code);
    EXPECT_TRUE(DeletedWithoutPrompt(lid));
    EXPECT_EQ(0u, File().PendingCollectCount());
    // With 215021 the data must have a Content with code, message and prompt. With -1 the data may
    // be missing, but if it is there it must name the item.
    if (c.retcode > 0) {
      CKWComPtr<IKWData> content = Sub(probe.Calls()[0].data, ItemKey::Content);
      ASSERT_TRUE(content);
      EXPECT_EQ(c.retcode, content->GetInt("retcode"));
      EXPECT_EQ(u"storage full", content->GetString("retmsg").str());
      EXPECT_EQ(u"free some room", content->GetString("promptmsg").str());
    } else if (probe.Calls()[0].data) {
      EXPECT_EQ(lid, probe.Calls()[0].data->GetDWord(ItemKey::dwId));
    }
    // A script set for AddFile would go on answering in the next case, so the working replies are
    // put back.
    ServeFileCommands();
  }
}

TEST_F(Logic4FileTest, AnAddReplyWithoutItsRecordKeepsAnAnsweredItemAsFailed) {
  // The add succeeds as a command but brings no record, so there is no cid with which the item
  // could become synchronised.
  protocol_.SetReply(TrovaryCmd::AddFile, KWCommandReply::Ok());
  KWCallbackProbe probe;
  const DWORD lid = Collect(ChatFile("draft.doc", "fid-3", 99), probe);
  ASSERT_EQ(1u, probe.Calls().size());
  EXPECT_EQ(E_FAIL, probe.Calls()[0].code);
  EXPECT_FALSE(probe.Calls()[0].data);
  // The caller heard the failure, and the item stays in the store as a failed upload. That differs
  // from a refused or broken add, where it is removed.
  EXPECT_EQ(ItemStatus_UploadFailed, Status(lid));
  EXPECT_FALSE(DeletedWithoutPrompt(lid));
  EXPECT_EQ((std::vector<DWORD>{1}), RefreshKinds(lid));

  // Nobody waits for the next one: it goes.
  EXPECT_EQ(S_OK, logic_->CollectFromClient(ChatFile("draft2.doc", "fid-4", 99), nullptr));
  const DWORD unanswered = LastAddedLid();
  // Without a callback the recorded deletion is the sign that the reply was handled.
  ASSERT_TRUE(PumpUntil([&] { return DeletedWithoutPrompt(unanswered); }));
}

TEST_F(Logic4FileTest, ClientDataIsCheckedBeforeAnItemIsMade) {
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->HandData(nullptr, &item));
  CKWComPtr<IKWData> noContent;
  Util::Data::CreateKWData(&noContent);
  EXPECT_EQ(E_FAIL, logic_->HandData(noContent, &item));
  // Both refusals must leave the out parameter untouched.
  EXPECT_FALSE(item);

  CKWComPtr<IKWData> chat = ChatFile("x.txt", "fid-x", 1);
  ASSERT_EQ(S_OK, logic_->HandData(chat, &item));
  // The item shares the Content object with the chat data, so a change made through one is seen
  // through the other.
  EXPECT_EQ(Sub(chat, ItemKey::Content).get(), Sub(item, ItemKey::Content).get()) << "the chat's own Content";
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwBid));
  CKWStringW title;
  // The expected title is made by the name function itself, so the test does not depend on how a
  // name is worded.
  GetAuthorShowName(title, 1, 0, 20002);
  EXPECT_EQ(title, item->GetString(ItemKey::strTitle));

  // A collect of data without Content makes nothing and tells nobody.
  KWCallbackProbe probe;
  // S_OK does not promise a callback: with nothing to collect, the call succeeds and the probe
  // stays silent.
  EXPECT_EQ(S_OK, logic_->CollectFromClient(noContent, probe.callback));
  EXPECT_TRUE(probe.Calls().empty());
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
}

TEST_F(Logic4FileTest, ServerFileRecordsBecomeFileItems) {
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &item));

  ASSERT_EQ(S_OK, logic_->DecodeServerHead(ServerFileRecord(u"srv-1", true), &item));
  EXPECT_EQ(ItemType_File, item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(u"srv-1", item->GetString(ItemKey::uuidId).str());
  EXPECT_TRUE(Sub(item, ItemKey::Summary));
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ(u"srv-fid", Sub(content, ItemKey::FileInfo)->GetString("fid").str());
  EXPECT_EQ(u"chat-fid", Sub(content, ItemKey::srcFileInfo)->GetString("fid").str());

  ASSERT_EQ(S_OK, logic_->DecodeServerHead(ServerFileRecord(u"srv-2", false), &item));
  // The variable item now holds the second result, so its Content has to be fetched again; the old
  // pointer would still show the first record's files.
  content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_FALSE(Sub(content, ItemKey::FileInfo));
  EXPECT_FALSE(Sub(content, ItemKey::srcFileInfo));

  EXPECT_EQ(S_OK, logic_->AddFromServer(ServerFileRecord(u"srv-3", true), 0));
  DWORD lid = 0;
  // The server's cid leads to the local id, which shows that the record was stored and not just
  // decoded.
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-3", &lid));
  EXPECT_EQ(ItemType_File, Item(lid)->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(u"plan.xlsx", Sub(Sub(Item(lid), ItemKey::Content), ItemKey::FileInfo)->GetString("name").str());

  CKWComPtr<IKWData> out;
  // Success here comes without an object: out stays null, so a caller must check the pointer and
  // not just the result.
  EXPECT_EQ(S_OK, logic_->DecodeServerContent(ServerFileRecord(u"srv-4", true), &out, Item(lid)));
  EXPECT_FALSE(out);
}

TEST_F(Logic4FileTest, TheFileLogicIsALogicClassOverTheDefaultObject) {
  // The provider answers type 4 and the object itself.
  EXPECT_EQ(DWORD(ItemType_File), ProvidedType());
  EXPECT_TRUE(logic_.As<IKWLogic4File>());

  // The inner object is the default logic, made under the personal logic interface's id: the
  // operations the file class leaves to it answer the default's E_NOTIMPL, not E_FAIL.
  EXPECT_EQ(E_NOTIMPL, logic_->ReUpload(1));
  EXPECT_EQ(E_NOTIMPL, logic_->FetchDetail(1));
  EXPECT_EQ(E_NOTIMPL, logic_->AddGuideItem());
  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(S_OK, logic_->GetOuter(&outer));
  // Both sides are asked for the same interface before they are compared, since pointers to
  // different interfaces of one COM object may differ.
  EXPECT_EQ(FileLogic().get(), outer.As<IKWLogic4File>().get());
}

}  // namespace
