// Detail requests against the loopback server: summaries that replace stored copies through the
// manager (items with drafts kept as local items), contents and compatible information handed to
// the caller's callback, user information that carries the capacity, unusable replies, and
// requests that do not go out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/protocol/ServerRecordMap.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/CountingLogicHelpers.h"

namespace {

using namespace logictest;

// Usage-report ids by result (0, 1, 3).
constexpr char16_t kSummaryOk[] = u"0x800406E";
// Expected when the summary reply arrived but could not be used, either because its body does not
// parse or because it lacks the summary part.
constexpr char16_t kSummaryFailed[] = u"0x800406F";
// Expected when FetchSummary returns E_FAIL because there is no endpoint to send to.
constexpr char16_t kSummaryNotSent[] = u"0x8004071";
constexpr char16_t kContentOk[] = u"0x8003A03";
constexpr char16_t kContentFailed[] = u"0x8003A04";
// Covers two causes: no endpoint, and an item without a server id, for which no content request
// can be built.
constexpr char16_t kContentNotSent[] = u"0x8003C28";

// Builds one server record with a text summary whatever the type says, so a picture record (type
// 3) made here still carries only a brief text.
void AddTextRecord(nimbra::CollectionList* list, const std::string& cid, uint32_t status, uint32_t type,
                   const std::string& brief) {
  nimbra::Collection* record = list->add_item();
  // An empty cid leaves the protobuf field unset, which is how a test makes a record without
  // server id.
  if (!cid.empty()) record->set_cid(cid);
  record->set_status(status);
  record->set_type(type);
  // 5000 above the value that StoreItem passes for its stored copies, so the server's record never
  // carries the same time as the local one.
  record->set_modify_time(1700000005000ull);
  record->mutable_summary()->mutable_text_summary()->set_brief(brief);
}

// A reply whose head is sound and whose body is not a body.
KWCommandReply BrokenBody(DWORD cmd) {
  // The head names the command so that the reply can still be matched to its handler; only the
  // body part is meant to fail.
  nimbra::MsgHead head;
  head.set_cmd(cmd);
  return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), std::string("\xff\xff\x01", 3)));
}

// Fixture for the detail requests. It adds to the counting base a manager hook that really stores
// server records, and helpers that turn server ids into local ids and find the last command sent.
class DetailRepliesTest : public CountingLogicTest {
 protected:
  // The base set-up has to run first, because the hook is installed on the mgr_ it provides and
  // later uses its store_.
  void SetUp() override {
    CountingLogicTest::SetUp();
    // Without this hook the recording manager would note the call but no item would reach the
    // store, and the lookups by server id after a summary reply would find nothing.
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) {
      CKWComPtr<IKWData> item;
      // A conversion that reports success but yields no item counts as a failure too, so no null
      // item goes into the store.
      if (FAILED(CommInfoToItemData(type, record, &item)) || !item) return E_FAIL;
      return store_->AddItemToDc(type, item, FALSE);
    });
  }

  // Puts a synced text item into the store and returns its local id. The synced status is set
  // before storing so that a test can later show that a failed request left it unchanged.
  DWORD StoreItem(const char16_t* cid, bool withDrafts = false) {
    CKWComPtr<IKWData> r = ServerTextItem(cid, 1700000000000ull, withDrafts);
    ItemRecord::SetStatus(r, ItemStatus_Synced);
    // EXPECT and not ASSERT: the gtest ASSERT macros return without a value and do not compile in
    // a function that returns a DWORD.
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, r, FALSE));
    return r->GetDWord(ItemKey::dwId);
  }

  // Returns 0 when the lookup leaves lid untouched. The tests read 0 as "not in the store", so the
  // result code is not needed.
  DWORD LidOf(const char16_t* cid) {
    DWORD lid = 0;
    store_->GetLidByCid(cid, &lid);
    return lid;
  }

  // The counter runs over the whole test. A test that makes several requests therefore waits for
  // an earlier count plus one, not for 1 again.
  bool PumpUntilCompleted(size_t n) { return loop_->PumpUntil([&] { return logic_->completions >= n; }); }

  // Returns the newest command of the given kind, or null if none was sent. The pointer leads into
  // commands_, so the next call of this method makes it invalid.
  const KWDecodedCommand* LastCommand(DWORD cmd) {
    commands_ = protocol_.Commands();
    // Counting from size down to 1 and reading i - 1 keeps the unsigned index from wrapping: three
    // commands are read as 2, 1, 0, and an empty list is not entered.
    for (size_t i = commands_.size(); i > 0; --i)
      if (commands_[i - 1].Cmd() == cmd) return &commands_[i - 1];
    return nullptr;
  }

  // Keeps the decoded commands alive for the pointer that LastCommand returns; a local vector
  // there would leave it dangling.
  std::vector<KWDecodedCommand> commands_;
};

// Asks for one id but answers with five records, to show that each record of the reply is handled
// by its own content and not by what was requested.
TEST_F(DetailRepliesTest, SummaryReplacesStoredCopiesThroughTheManagerAndKeepsItemsWithDrafts) {
  const DWORD plainLid = StoreItem(u"cid-a");
  // Only this item has drafts, that is, user edits that would be lost if the server's copy simply
  // replaced it.
  const DWORD draftLid = StoreItem(u"cid-b", true);
  const DWORD goneLid = StoreItem(u"cid-c");

  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::CollectionList* list = reply.body.mutable_getcollectionsummarymsgrsp_body()->mutable_collection_list();
  AddTextRecord(list, "cid-a", 1, 1, "a from the server");
  AddTextRecord(list, "cid-b", 1, 1, "b from the server");
  // Status 3 marks a deleted record: the stored copy must go and nothing may come back in its
  // place.
  AddTextRecord(list, "cid-c", 3, 1, "");
  // Nothing is stored under this id, so this record tests a plain addition, with no old copy to
  // remove first.
  AddTextRecord(list, "cid-d", 1, 3, "a picture the store never saw");
  // Without a server id there is no key to match or store it by, so this record must leave no
  // trace in the calls checked below.
  AddTextRecord(list, "", 1, 1, "no server id");
  protocol_.QueueReply(TrovaryCmd::GetCollectionSummary, reply);

  ASSERT_EQ(S_OK, logic_->FetchSummary(u"cid-a"));
  ASSERT_TRUE(PumpUntilCompleted(1));

  const KWDecodedCommand* sent = LastCommand(TrovaryCmd::GetCollectionSummary);
  ASSERT_TRUE(sent);
  const auto& cids = sent->body.reqmsg_body().getcollectionsummarymsgreq_body().cid_list();
  ASSERT_EQ(1, cids.item_size());
  EXPECT_EQ("cid-a", cids.item(0));

  // The plain copies went; the one with drafts is a local item now.
  std::vector<DWORD> deleted;
  for (const RecordingTrovaryMgr::Call& c : mgr_->Named("NotifyItemDeleted")) deleted.push_back(c.lid);
  // The order is that of the records in the reply. The item with drafts is absent because it was
  // kept, so no deletion may be announced for it.
  EXPECT_EQ((std::vector<DWORD>{plainLid, goneLid}), deleted);
  EXPECT_FALSE(Item(plainLid));
  EXPECT_FALSE(Item(goneLid));
  CKWComPtr<IKWData> kept = Item(draftLid);
  ASSERT_TRUE(kept);
  // An empty server id together with the never-synced time is what makes the kept item a purely
  // local one.
  EXPECT_EQ(u"", kept->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(ItemRecord::kNeverSynced, kept->GetTime64(ItemKey::u64ServerTime, 0));
  CKWComPtr<IKWData> drafts;
  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, kept->GetData(ItemKey::Drafts, &drafts));
  EXPECT_EQ(u"my edit", drafts->GetString(ItemKey::strText).str());
  // The drafts carry their own copy of the original item. Its server id and time must be reset as
  // well, or the nested copy would still point at the server's record.
  ASSERT_EQ(S_OK, drafts->GetData(ItemKey::originalUIAndTransData, &original));
  EXPECT_EQ(u"", original->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(ItemRecord::kNeverSynced, original->GetTime64(ItemKey::u64ServerTime, 0));

  // Present records came in again; a deleted one and one without server id did not.
  const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("AddFromServer");
  ASSERT_EQ(3u, added.size());
  // The expectations run in parallel by index, in reply order: entry 2 is cid-d, the only picture.
  const std::u16string expectedCids[] = {u"cid-a", u"cid-b", u"cid-d"};
  const DWORD expectedTypes[] = {ItemType_Text, ItemType_Text, ItemType_Pic};
  const std::vector<RecordingTrovaryMgr::Call> previews = mgr_->Named("DownloadPictures");
  const std::vector<RecordingTrovaryMgr::Call> shown = mgr_->Named("NotifyItemAdded");
  ASSERT_EQ(3u, previews.size());
  ASSERT_EQ(3u, shown.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The recorder uses its lid and kind slots for whatever the call passed. For AddFromServer lid
    // holds the item type, and for NotifyItemAdded lid holds the type and kind the local id.
    EXPECT_EQ(expectedTypes[i], added[i].lid);
    EXPECT_EQ(0u, added[i].kind);
    ASSERT_TRUE(added[i].Data());
    EXPECT_EQ(expectedCids[i], added[i].Data()->GetString(ServerKey::cid).str());
    // The local id is new, given when the hook stored the record, so it has to be looked up by
    // server id.
    const DWORD lid = LidOf(expectedCids[i].c_str());
    ASSERT_NE(0u, lid);
    EXPECT_EQ(lid, previews[i].lid);
    // The preview size asked for depends on the type: 280 for the picture cid-d, 140 for the text
    // records cid-a and cid-b.
    EXPECT_EQ(expectedTypes[i] == ItemType_Pic ? 280u : 140u, previews[i].kind);
    EXPECT_EQ(expectedTypes[i], shown[i].lid);
    EXPECT_EQ(lid, shown[i].kind);
    ASSERT_TRUE(shown[i].Data());
    EXPECT_EQ(lid, shown[i].Data()->GetDWord(ItemKey::dwId));
  }
  // The server id now leads to the fresh copy, while the user's edited item lives on under its old
  // local id.
  EXPECT_NE(draftLid, LidOf(u"cid-b"));
  EXPECT_EQ(0u, LidOf(u"cid-c"));
  EXPECT_EQ(1u, Reports(kSummaryOk));
  EXPECT_EQ(0u, Reports(kSummaryFailed));
}

TEST_F(DetailRepliesTest, SummaryRecordThatIsNotPresentOnlyRemovesTheStoredItem) {
  // Status 1 is the one the other tests use for present records. The values around it, 0 included,
  // must all lead to removal without a new item.
  for (uint32_t status : {0u, 2u, 3u}) {
    SCOPED_TRACE(status);
    // Drops the calls of the previous pass, since the checks below expect exactly one deletion per
    // status.
    mgr_->Clear();
    // Stored anew in each pass, because the pass before removed the item with this server id.
    const DWORD lid = StoreItem(u"cid-x");
    KWCommandReply reply = KWCommandReply::Ok();
    AddTextRecord(reply.body.mutable_getcollectionsummarymsgrsp_body()->mutable_collection_list(), "cid-x", status,
                  1, "x");
    protocol_.QueueReply(TrovaryCmd::GetCollectionSummary, reply);
    const size_t done = logic_->completions;
    ASSERT_EQ(S_OK, logic_->FetchSummary(u"cid-x"));
    ASSERT_TRUE(PumpUntilCompleted(done + 1));
    EXPECT_FALSE(Item(lid));
    ASSERT_EQ(1u, mgr_->Count("NotifyItemDeleted"));
    EXPECT_EQ(lid, mgr_->Named("NotifyItemDeleted")[0].lid);
    EXPECT_EQ(0u, mgr_->Count("AddFromServer"));
    EXPECT_EQ(0u, mgr_->Count("DownloadPictures"));
    EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  }
}

// Runs each detail command against two kinds of bad reply: a body that cannot be parsed, and a
// readable one that lacks the command's own part.
TEST_F(DetailRepliesTest, UnusableDetailReplyReachesNoCallbackFreesItsContextAndReports) {
  const DWORD lid = StoreItem(u"cid-u");
  struct Case {
    const char* name;
    DWORD cmd;
    bool brokenBody;  // else a body without the command's reply
    // Null means that the command has no usage report of its own to check; this holds for the
    // compatible information.
    const char16_t* report;
  } cases[] = {
      {"summary, broken body", TrovaryCmd::GetCollectionSummary, true, kSummaryFailed},
      {"summary, other body", TrovaryCmd::GetCollectionSummary, false, kSummaryFailed},
      {"content, broken body", TrovaryCmd::GetCollectionContent, true, kContentFailed},
      {"content, other body", TrovaryCmd::GetCollectionContent, false, kContentFailed},
      {"compatible info, broken body", TrovaryCmd::GetCompatibleCollectionInfo, true, nullptr},
      {"compatible info, other body", TrovaryCmd::GetCompatibleCollectionInfo, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    mgr_->Clear();
    protocol_.QueueReply(c.cmd, c.brokenBody ? BrokenBody(c.cmd) : KWCommandReply::Ok());
    auto log = std::make_shared<KWLogicCallbackLog>();
    {
      // The local reference ends with this block. After that only the request's context can keep
      // the callback alive, so the destroyed count shows whether the context was freed.
      CKWComPtr<IKWLogicCallback> callback = NewRecordingLogicCallback(log);
      // Starts as a failure so that a case whose command matches none of the branches below cannot
      // pass.
      HRESULT hr = E_FAIL;
      if (c.cmd == TrovaryCmd::GetCollectionSummary) hr = logic_->FetchSummary(u"cid-u");
      if (c.cmd == TrovaryCmd::GetCollectionContent) hr = logic_->FetchDetail(lid, callback);
      if (c.cmd == TrovaryCmd::GetCompatibleCollectionInfo) hr = logic_->FetchCompatibleInfo(lid, callback);
      ASSERT_EQ(S_OK, hr);
    }
    // Read after the request was started, so the wait relies on the completion arriving while the
    // loop is pumped and not inside the fetch call.
    const size_t done = logic_->completions;
    ASSERT_TRUE(PumpUntilCompleted(done + 1));
    EXPECT_TRUE(log->outcomes.empty());
    EXPECT_EQ(1, log->destroyed);
    EXPECT_EQ(0u, logic_->PendingRequestCount());
    if (c.report) {
      EXPECT_EQ(1u, Reports(c.report));
    }
    // Adding the two counts checks both at once: the sum is 0 only if neither success id was
    // reported.
    EXPECT_EQ(0u, Reports(kSummaryOk) + Reports(kContentOk));
    EXPECT_TRUE(Item(lid)) << "an unusable reply changes no item";
    EXPECT_EQ(0u, mgr_->Count("NotifyItemDeleted"));
  }
}

TEST_F(DetailRepliesTest, ContentReplyHandsEveryElementToTheCallbackWithTheLocalId) {
  const DWORD lid = StoreItem(u"cid-t");
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::CollectionContentList* list =
      reply.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list();
  list->add_item()->mutable_text_content()->set_data("the whole text");
  list->add_item()->mutable_text_content()->set_data("a second part");
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);
  // Queued now but meant for the second request. Replies of one command are used in the order they
  // were queued.
  KWCommandReply empty = KWCommandReply::Ok();
  // Calling the mutable accessor makes the list present though empty. That differs from a reply
  // without the list's parent body, which counts as unusable.
  empty.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list();
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, empty);

  auto log = std::make_shared<KWLogicCallbackLog>();
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid, NewRecordingLogicCallback(log)));
  ASSERT_TRUE(PumpUntilCompleted(1));

  const KWDecodedCommand* sent = LastCommand(TrovaryCmd::GetCollectionContent);
  ASSERT_TRUE(sent);
  const auto& cids = sent->body.reqmsg_body().getcollectioncontentmsgreq_body().cid_list();
  ASSERT_EQ(1, cids.item_size());
  EXPECT_EQ("cid-t", cids.item(0));

  ASSERT_EQ(2u, log->outcomes.size());
  const char16_t* texts[] = {u"the whole text", u"a second part"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(0, log->outcomes[i].result);
    EXPECT_EQ(3, log->outcomes[i].kind);
    ASSERT_TRUE(log->outcomes[i].data);
    // The server's element knows nothing of local ids, so the logic has to add this one for the
    // caller to know which item the content belongs to.
    EXPECT_EQ(lid, log->outcomes[i].data->GetDWord(ItemKey::dwId));
    CKWComPtr<IKWData> text;
    ASSERT_EQ(S_OK, log->outcomes[i].data->GetData("text_content", &text));
    EXPECT_EQ(std::u16string(texts[i]), text->GetString("data").str());
  }
  // Releases the recorded data and empties the log, so that the check after the second request
  // sees only what that request produced.
  log->outcomes.clear();
  EXPECT_EQ(1, log->destroyed);
  EXPECT_EQ(1u, Reports(kContentOk));
  EXPECT_TRUE(client().HasLogLine("拉取详情已回包,nRspCode = 0"));

  // An empty list calls nobody and still counts as a good reply.
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid, NewRecordingLogicCallback(log)));
  ASSERT_TRUE(PumpUntilCompleted(2));
  EXPECT_TRUE(log->outcomes.empty());
  // Both callbacks write to the same log, so the count goes from 1 to 2 when the second one is
  // freed.
  EXPECT_EQ(2, log->destroyed);
  EXPECT_EQ(2u, Reports(kContentOk));
  EXPECT_EQ(0u, Reports(kContentFailed));
}

TEST_F(DetailRepliesTest, CompatibleInfoReachesTheCallbackMarkedAsCompatible) {
  const DWORD lid = StoreItem(u"cid-r");
  KWCommandReply reply = KWCommandReply::Ok();
  reply.body.mutable_getcompatiblecollectioninfomsgrsp_body()->set_html_content("<p>note</p>");
  protocol_.QueueReply(TrovaryCmd::GetCompatibleCollectionInfo, reply);

  auto log = std::make_shared<KWLogicCallbackLog>();
  ASSERT_EQ(S_OK, logic_->FetchCompatibleInfo(lid, NewRecordingLogicCallback(log)));
  ASSERT_TRUE(PumpUntilCompleted(1));

  const KWDecodedCommand* sent = LastCommand(TrovaryCmd::GetCompatibleCollectionInfo);
  ASSERT_TRUE(sent);
  const auto& request = sent->body.reqmsg_body().getcompatiblecollectioninfomsgreq_body();
  EXPECT_EQ("cid-r", request.cid());
  // Both flags have to be set in the request, otherwise the server is not asked for the resource
  // list and the summary.
  EXPECT_TRUE(request.need_resource_list());
  EXPECT_TRUE(request.need_summary());

  ASSERT_EQ(1u, log->outcomes.size());
  EXPECT_EQ(0, log->outcomes[0].result);
  EXPECT_EQ(3, log->outcomes[0].kind);
  // A borrowed pointer: the log entry holds the reference, so info must not be used after the
  // outcomes are cleared below.
  IKWData* info = log->outcomes[0].data;
  ASSERT_TRUE(info);
  EXPECT_EQ(u"<p>note</p>", info->GetString("html_content").str());
  EXPECT_EQ(lid, info->GetDWord(ItemKey::dwId));
  // The content and the compatible information both arrive with kind 3, so this flag is what lets
  // a caller tell them apart.
  EXPECT_TRUE(info->GetBool("IsCompatibleData"));
  log->outcomes.clear();
  EXPECT_EQ(1, log->destroyed);
  // A compatible information reply must not be counted as a content reply in the usage reports.
  EXPECT_EQ(0u, Reports(kContentOk));
}

TEST_F(DetailRepliesTest, UserInfoStoresTheCapacityOnlyWhenBothValuesCameAndAlwaysCallsBack) {
  struct Case {
    const char* name;
    int32_t retcode;
    // Optional, so that a value the server left out can be told from one it sent as 0.
    std::optional<uint64_t> used;
    std::optional<uint64_t> total;
    bool stored;
  } cases[] = {
      {"both values", 0, 30, 100, true},
      {"used only", 0, 30, std::nullopt, false},
      {"total only", 0, std::nullopt, 100, false},
      {"failed reply with both values", 1234, 30, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts known values back in each pass. Without this the 30 and 100 stored by the first case
    // would still be there when the later cases check that nothing was stored.
    ASSERT_EQ(S_OK, store_->SetCapacity(1, 2));
    KWCommandReply reply = KWCommandReply::Retcode(c.retcode);
    nimbra::GetCollectorUserInfoRsp_body* info = reply.body.mutable_getcollectoruserinforsp_body();
    if (c.used) info->set_used_space(*c.used);
    // The field name is spelled this way in the protocol definition.
    if (c.total) info->set_toatal_space(*c.total);
    protocol_.QueueReply(TrovaryCmd::GetCollectorUserInfo, reply);

    auto log = std::make_shared<KWLogicCallbackLog>();
    CKWComPtr<IKWData> custom;
    Util::Data::CreateKWData(&custom);
    // A marker in the caller's own data, which must come back through the callback whatever the
    // reply says.
    custom->SetDWord(ItemKey::dwId, 77);
    const size_t done = logic_->completions;
    ASSERT_EQ(S_OK, logic_->FetchUserInfo(NewRecordingLogicCallback(log), custom));
    // The callback may not run inside the call; it has to wait for the reply.
    EXPECT_TRUE(log->outcomes.empty());
    ASSERT_TRUE(PumpUntilCompleted(done + 1));

    UINT64 used = 0;
    UINT64 total = 0;
    store_->GetCapacity(&used, &total);
    // With "used only" the reply brings 30 but no total, so the store must still say 1 of 2 and
    // not 30 of 2.
    EXPECT_EQ(c.stored ? 30u : 1u, used);
    EXPECT_EQ(c.stored ? 100u : 2u, total);
    ASSERT_EQ(1u, log->outcomes.size());
    // The server's code goes to the caller unchanged: 1234 in the failed case, where the capacity
    // is left alone although both values came.
    EXPECT_EQ(c.retcode, log->outcomes[0].result);
    EXPECT_EQ(6, log->outcomes[0].kind);
    ASSERT_TRUE(log->outcomes[0].data);
    EXPECT_EQ(77u, log->outcomes[0].data->GetDWord(ItemKey::dwId));
    log->outcomes.clear();
    EXPECT_EQ(1, log->destroyed);
  }
}

TEST_F(DetailRepliesTest, RequestThatDoesNotGoOutIsReportedAndLeavesTheItemAlone) {
  const DWORD lid = StoreItem(u"cid-s");
  // An empty server id makes this the item that was never uploaded, although its status is set to
  // synced like that of the other.
  const DWORD localLid = StoreItem(u"");
  struct Case {
    const char* name;
    bool endpoint;  // the command endpoint is there (the request cannot be built instead)
    DWORD cmd;
    DWORD lid;
    // User information returns S_FALSE and not E_FAIL, because there the caller has already been
    // answered through the callback.
    HRESULT hr;
    const char16_t* report;
    DWORD opType;  // 0: no operation-error report
  } cases[] = {
      {"summary", false, TrovaryCmd::GetCollectionSummary, 0, E_FAIL, kSummaryNotSent, 4},
      {"content", false, TrovaryCmd::GetCollectionContent, lid, E_FAIL, kContentNotSent, 5},
      {"content of an item never uploaded", true, TrovaryCmd::GetCollectionContent, localLid, E_FAIL,
       kContentNotSent, 5},
      {"compatible info", false, TrovaryCmd::GetCompatibleCollectionInfo, lid, E_FAIL, nullptr, 6},
      {"compatible info of an item never uploaded", true, TrovaryCmd::GetCompatibleCollectionInfo, localLid,
       E_FAIL, nullptr, 6},
      {"user information", false, TrovaryCmd::GetCollectorUserInfo, 0, S_FALSE, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the address in each pass, since a case without endpoint blanks it and the next case
    // may need it.
    server_.ApplyToStringTable();
    if (!c.endpoint) KWStringTable::Set(u"URL_Trovary_CMD", u"");
    events_->Clear();
    // Taken before the request so that only the reports this pass adds are counted.
    const size_t opReportsBefore = OpReports().size();
    auto log = std::make_shared<KWLogicCallbackLog>();
    CKWComPtr<IKWData> custom;
    Util::Data::CreateKWData(&custom);
    custom->SetDWord(ItemKey::dwId, 5);
    HRESULT hr = S_OK;
    {
      CKWComPtr<IKWLogicCallback> callback = NewRecordingLogicCallback(log);
      if (c.cmd == TrovaryCmd::GetCollectionSummary) hr = logic_->FetchSummary(u"cid-s");
      if (c.cmd == TrovaryCmd::GetCollectionContent) hr = logic_->FetchDetail(c.lid, callback);
      if (c.cmd == TrovaryCmd::GetCompatibleCollectionInfo) hr = logic_->FetchCompatibleInfo(c.lid, callback);
      if (c.cmd == TrovaryCmd::GetCollectorUserInfo) hr = logic_->FetchUserInfo(callback, custom);
    }
    EXPECT_EQ(c.hr, hr);
    // Even a request that never started must let go of its callback, exactly once.
    EXPECT_EQ(1, log->destroyed);
    EXPECT_EQ(0u, logic_->PendingRequestCount());
    EXPECT_EQ(0u, logic_->RunningRequestCount());

    if (c.cmd == TrovaryCmd::GetCollectorUserInfo) {
      // The caller hears at once, with its own data.
      ASSERT_EQ(1u, log->outcomes.size());
      EXPECT_EQ(-1, log->outcomes[0].result);
      EXPECT_EQ(6, log->outcomes[0].kind);
      // Compares addresses: the caller gets back the very object it passed in, not a copy.
      EXPECT_EQ(custom.get(), log->outcomes[0].data.get());
    } else {
      EXPECT_TRUE(log->outcomes.empty());
    }
    if (c.report) {
      EXPECT_EQ(1u, Reports(c.report));
    }
    const std::vector<KWOpReportRecord> reports = OpReports();
    ASSERT_EQ(opReportsBefore + (c.opType ? 1 : 0), reports.size());
    if (c.opType) {
      ASSERT_TRUE(reports.back().decoded);
      EXPECT_EQ(c.opType, reports.back().decoded->GetByte("cOpType"));
      // The error type and code are the same for all requests that did not go out; only the
      // operation type tells them apart.
      EXPECT_EQ(2u, reports.back().decoded->GetByte("cErrType"));
      EXPECT_EQ(500001u, reports.back().decoded->GetDWord("dwErrCode"));
    }
    // No upload was running: nothing ends one, and the items keep their status.
    EXPECT_EQ(0u, events_->Count("UploadFinish"));
    EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(Item(lid)));
    EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(Item(localLid)));
    log->outcomes.clear();
  }
  // Checked after all cases: nothing may have reached the server, not even for the items without
  // server id while the endpoint was there.
  EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
