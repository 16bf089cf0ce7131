// The server list pull against the loopback server's collection: paging in both directions, the
// store kept in step with changes and deletes, items with drafts, failed pages and dropped
// connections, keyword pulls filtered on the logic loop, and one pull per direction.
#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "core/base/ConfigAccess.h"
#include "core/records/ItemFilterBits.h"
#include "testing/client/SqliteWriteFaults.h"
#include "testing/module/ListPullTestHelpers.h"

namespace {

using namespace pulltest;

constexpr char16_t kReportOk[] = u"0x8003A00";
constexpr char16_t kReportFailed[] = u"0x8003A01";
constexpr char16_t kReportNotSent[] = u"0x8003C27";

bool Unique(const std::vector<DWORD>& lids) { return std::set<DWORD>(lids.begin(), lids.end()).size() == lids.size(); }

// A scripted page of the given records and "result".
KWCommandReply ListPage(std::vector<KWServerRecord> records, uint32_t result) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::GetCollectionListMsgRsp_body* body = reply.body.mutable_getcollectionlistmsgrsp_body();
  for (const KWServerRecord& r : records) KWServerItems::ToCollection(r, body->mutable_collection_list()->add_item());
  body->set_result(result);
  return reply;
}

KWServerRecord TimedRecord(const char* cid, uint64_t time) {
  KWServerRecord r;
  r.cid = cid;
  r.modifyTime = time;
  r.brief = std::string(cid) + "@" + std::to_string(time);
  return r;
}

TEST_F(ListPullTest, FirstPullFillsAnEmptyStoreInDescendingPagesThenAscendingTakesOnlyNewerRecords) {
  items_.AddTexts(120);
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(120));

  ASSERT_EQ(S_OK, logic_->PullList(1, 200, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));

  const std::vector<ListRequest> pages = ListRequests();
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ(kNoTime, pages[0].startTime);
  for (const ListRequest& p : pages) {
    EXPECT_EQ(1u, p.syncPolicy);
    EXPECT_EQ(2u, p.orderType);
    EXPECT_EQ(50u, p.pageSize);
  }
  // Each page starts below the oldest record of the one before.
  EXPECT_LT(pages[2].startTime, pages[1].startTime);

  EXPECT_EQ(120u, mgr_->Count("AddFromServer"));
  for (const RecordingTrovaryMgr::Call& c : mgr_->Named("AddFromServer")) {
    EXPECT_EQ(DWORD(ItemType_Text), c.lid);
    EXPECT_EQ(0u, c.kind);
  }
  const std::map<std::u16string, int> stored = StoredCids();
  EXPECT_EQ(120u, stored.size());

  const std::vector<KWRecordedEvent> done = ListEvents();
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(1, done[0].Number(0));
  IKWData* data = done[0].Data(1);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->GetBool("bNoMore"));
  EXPECT_FALSE(data->GetBool("bAsc", true));
  EXPECT_EQ(kAll, data->GetDWord("dwFolderID"));
  const std::vector<DWORD> lids = Lids(data);
  EXPECT_EQ(120u, lids.size());
  EXPECT_TRUE(Unique(lids));

  BOOL descEnd = FALSE;
  ASSERT_TRUE(ConfigGetBool("bDescEnd", &descEnd));
  EXPECT_TRUE(descEnd);
  EXPECT_EQ(std::make_pair(items_.NewestTime(), items_.OldestTime()), StartTimes());
  EXPECT_EQ(3u, Reports(kReportOk));
  // The pulled ids go to the manager once, before the event.
  const std::vector<RecordingTrovaryMgr::Call> queued = mgr_->Named("QueuePreviewDownloads");
  ASSERT_EQ(1u, queued.size());
  ASSERT_TRUE(queued[0].Array());
  EXPECT_EQ(120u, queued[0].Array()->GetCount());
  EXPECT_FALSE(logic_->DescPull().bRunning);

  // Later the server holds one changed record, one deleted and two new ones.
  const UINT64 seen = items_.NewestTime();
  DWORD changedLid = 0;
  DWORD deletedLid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"cid-3", &changedLid));
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"cid-7", &deletedLid));
  ASSERT_TRUE(items_.Change("cid-3", "item 3, edited"));
  ASSERT_TRUE(items_.Delete("cid-7"));
  items_.AddTexts(2);
  mgr_->Clear();
  events_->Clear();

  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));
  ASSERT_EQ(4u, ListRequests().size());
  const ListRequest ascending = ListRequests().back();
  EXPECT_EQ(0u, ascending.syncPolicy);
  EXPECT_EQ(0u, ascending.orderType);
  EXPECT_EQ(seen, ascending.startTime);

  EXPECT_EQ(3u, mgr_->Count("AddFromServer"));
  const std::vector<RecordingTrovaryMgr::Call> replaced = mgr_->Named("ReplaceItemRow");
  ASSERT_EQ(1u, replaced.size());
  EXPECT_EQ(changedLid, replaced[0].lid);
  DWORD newLid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"cid-3", &newLid));
  EXPECT_EQ(newLid, replaced[0].kind);
  EXPECT_EQ(u"item 3, edited", Item(newLid)->GetString(ItemKey::strTitle).str());
  const std::vector<RecordingTrovaryMgr::Call> gone = mgr_->Named("NotifyItemDeleted");
  ASSERT_EQ(1u, gone.size());
  EXPECT_EQ(deletedLid, gone[0].lid);
  EXPECT_FALSE(Item(deletedLid));
  EXPECT_FALSE(Item(changedLid));

  const std::map<std::u16string, int> after = StoredCids();
  EXPECT_EQ(121u, after.size());
  for (const auto& [cid, n] : after) EXPECT_EQ(1, n) << CKWStringW(cid.c_str()).ToUtf8();
  ASSERT_EQ(1u, ListEvents().size());
  EXPECT_EQ(1, ListEvents()[0].Number(0));
  EXPECT_TRUE(ListEvents()[0].Data(1)->GetBool("bAsc"));
  EXPECT_EQ(items_.NewestTime(), StartTimes().first);
}

TEST_F(ListPullTest, FirstPullWithoutACountStopsAfterOnePageOfFifty) {
  items_.AddTexts(120);
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(120));

  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));

  ASSERT_EQ(1u, ListRequests().size());
  EXPECT_EQ(kNoTime, ListRequests()[0].startTime);
  EXPECT_EQ(1u, ListRequests()[0].syncPolicy);
  IKWData* data = ListEvents()[0].Data(1);
  EXPECT_EQ(1, ListEvents()[0].Number(0));
  EXPECT_FALSE(data->GetBool("bNoMore", true));
  EXPECT_FALSE(data->GetBool("bAsc", true));
  EXPECT_EQ(50u, Lids(data).size());
  BOOL descEnd = TRUE;
  ASSERT_TRUE(ConfigGetBool("bDescEnd", &descEnd));
  EXPECT_FALSE(descEnd);
  EXPECT_EQ(50u, StoredCids().size());
}

// The folder total comes with the folder-list reply, asked for at the same moment as the first
// page: when the server's page comes first, the pull goes on until the server says the list ended,
// whatever the total says meanwhile.
TEST_F(ListPullTest, PullWhoseFirstPageComesBeforeTheFolderTotalStillPullsTheWholeList) {
  items_.AddTexts(120);
  for (DWORD totalSoFar : {0u, 50u}) {
    SCOPED_TRACE(totalSoFar);
    ASSERT_EQ(S_OK, store_->UpdateFolderTotals(totalSoFar));
    ASSERT_EQ(S_OK, store_->SetStartTimes(0, kNoTime));
    events_->Clear();
    const size_t asked = ListRequests().size();
    KWCommandReply folders = KWCommandReply::Ok();
    folders.body.mutable_getcustomgroupmsgrsp_body()->set_total_count(120);
    protocol_.QueueReply(TrovaryCmd::GetCustomGroup, folders);
    protocol_.OrderReplies(TrovaryCmd::GetCollectionList, TrovaryCmd::GetCustomGroup);

    logic_->FetchFolders();
    ASSERT_EQ(S_OK, logic_->PullList(0, 200, kAll, 0, u""));
    ASSERT_TRUE(WaitForListEvents(1));
    EXPECT_EQ(asked + 3, ListRequests().size());
    EXPECT_EQ(1, ListEvents()[0].Number(0));
    EXPECT_TRUE(ListEvents()[0].Data(1)->GetBool("bNoMore"));
    EXPECT_EQ(120u, StoredCids().size());
    // The folder reply came after the page, and was handled.
    ASSERT_TRUE(loop_->PumpUntil([&] {
      DWORD total = 0;
      return SUCCEEDED(store_->GetFolderTotal(kAll, &total)) && total == 120;
    }));
  }
}

TEST_F(ListPullTest, DeletedAndChangedRecordsLeaveEveryServerIdOnceAndItemsWithDraftsStayLocal) {
  const DWORD gone = StoreItem(u"cid-gone", 1500);
  const DWORD kept = StoreItem(u"cid-kept", 1500, true);
  const DWORD edited = StoreItem(u"cid-edited", 1500, true);
  const DWORD same = StoreItem(u"cid-same", 2300);
  const DWORD twiceA = StoreItem(u"cid-twice", 1500);
  const DWORD twiceB = StoreItem(u"cid-twice", 1500);
  auto record = [](const char* cid, uint32_t status, uint64_t time) {
    KWServerRecord r;
    r.cid = cid;
    r.status = status;
    r.modifyTime = time;
    r.brief = std::string("server ") + cid;
    return r;
  };
  items_.Put(record("cid-gone", 3, 2000));
  items_.Put(record("cid-kept", 3, 2100));
  items_.Put(record("cid-edited", 1, 2200));
  items_.Put(record("cid-same", 1, 2300));
  items_.Put(record("cid-twice", 1, 2400));
  ASSERT_EQ(S_OK, store_->SetStartTimes(1000, kNoTime));

  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));
  EXPECT_EQ(1, ListEvents()[0].Number(0));

  // Deleted on the server: gone from the store, the window told.
  EXPECT_FALSE(Item(gone));
  // Deleted or changed on the server while the user has drafts: the local item keeps its drafts
  // without a server id.
  for (DWORD lid : {kept, edited}) {
    CKWComPtr<IKWData> item = Item(lid);
    ASSERT_TRUE(item);
    EXPECT_EQ(u"", item->GetString(ItemKey::uuidId).str());
    EXPECT_EQ(ItemRecord::kNeverSynced, item->GetTime64(ItemKey::u64ServerTime));
    CKWComPtr<IKWData> drafts;
    CKWComPtr<IKWData> original;
    ASSERT_EQ(S_OK, item->GetData(ItemKey::Drafts, &drafts));
    ASSERT_EQ(S_OK, drafts->GetData(ItemKey::originalUIAndTransData, &original));
    EXPECT_EQ(u"", original->GetString(ItemKey::uuidId).str());
    EXPECT_EQ(ItemRecord::kNeverSynced, original->GetTime64(ItemKey::u64ServerTime));
  }
  // A record no newer than the stored item changes nothing.
  EXPECT_EQ(u"stored", Item(same)->GetString(ItemKey::strTitle).str());

  const std::map<std::u16string, int> stored = StoredCids();
  EXPECT_EQ(0u, stored.count(u"cid-gone"));
  EXPECT_EQ(0u, stored.count(u"cid-kept"));
  EXPECT_EQ(1, stored.at(u"cid-edited"));
  EXPECT_EQ(1, stored.at(u"cid-same"));
  EXPECT_EQ(1, stored.at(u"cid-twice"));
  EXPECT_EQ(2, stored.at(u""));

  std::vector<std::u16string> added;
  for (const RecordingTrovaryMgr::Call& c : mgr_->Named("AddFromServer"))
    added.push_back(c.Data()->GetString("cid").str());
  EXPECT_EQ((std::vector<std::u16string>{u"cid-edited", u"cid-twice"}), added);

  // Both stored copies of the changed record went: one row replaced, the other deleted.
  DWORD twiceNew = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"cid-twice", &twiceNew));
  EXPECT_EQ(2400u, Item(twiceNew)->GetTime64(ItemKey::u64ServerTime));
  const std::vector<RecordingTrovaryMgr::Call> replaced = mgr_->Named("ReplaceItemRow");
  ASSERT_EQ(1u, replaced.size());
  EXPECT_EQ(twiceA, replaced[0].lid);
  EXPECT_EQ(twiceNew, replaced[0].kind);
  std::set<DWORD> deleted;
  for (const RecordingTrovaryMgr::Call& c : mgr_->Named("NotifyItemDeleted")) deleted.insert(c.lid);
  EXPECT_EQ((std::set<DWORD>{gone, twiceB}), deleted);
  EXPECT_FALSE(Item(twiceA));
  EXPECT_FALSE(Item(twiceB));
}

TEST_F(ListPullTest, RecordRepeatedInAPageOrAcrossPagesIsStoredAndListedOnce) {
  // A server whose pages overlap at their edges, and one record that changed between pages.
  protocol_.QueueReply(TrovaryCmd::GetCollectionList,
                       ListPage({TimedRecord("x1", 300), TimedRecord("x2", 200), TimedRecord("x2", 200)}, 0));
  protocol_.QueueReply(TrovaryCmd::GetCollectionList,
                       ListPage({TimedRecord("x2", 200), TimedRecord("x3", 100), TimedRecord("x1", 400)}, KWServerItems::kEndOfList));
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(10));

  ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));

  EXPECT_EQ(2u, ListRequests().size());
  const std::map<std::u16string, int> stored = StoredCids();
  EXPECT_EQ((std::map<std::u16string, int>{{u"x1", 1}, {u"x2", 1}, {u"x3", 1}}), stored);
  DWORD x1 = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"x1", &x1));
  EXPECT_EQ(400u, Item(x1)->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(4u, mgr_->Count("AddFromServer"));
  EXPECT_EQ(1u, mgr_->Count("ReplaceItemRow"));

  const std::vector<DWORD> lids = Lids(ListEvents()[0].Data(1));
  EXPECT_EQ(3u, lids.size());
  EXPECT_TRUE(Unique(lids));
  for (DWORD lid : lids) EXPECT_TRUE(Item(lid)) << lid;
}

// A page far longer than asked for is committed in parts as it is applied, so that the store
// can let what it wrote go before the rest comes.
TEST_F(ListPullTest, LongPageIsCommittedInPartsAndEveryRecordIsStoredOnce) {
  constexpr int kRecords = 3500;
  std::vector<KWServerRecord> records;
  for (int i = 0; i < kRecords; ++i) records.push_back(TimedRecord(("long-" + std::to_string(i)).c_str(), 90000 - i));
  protocol_.QueueReply(TrovaryCmd::GetCollectionList, ListPage(records, KWServerItems::kEndOfList));

  ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));

  // The parts before the last one are on disk already, and clean entries beyond the cache's
  // bound are gone.
  EXPECT_GE(store_->Engine().Db().execScalar64("SELECT COUNT(*) FROM Cid2DataTable;"), 3000);
  EXPECT_EQ(static_cast<size_t>(kRecords), Lids(ListEvents()[0].Data(1)).size());
  // The recorders hold what they saw with a reference.
  mgr_->Clear();
  events_->Clear();
  ASSERT_TRUE(store_->FlushDataCenter());
  EXPECT_LE(store_->Engine().GetCachedEntryCount(), CKWStoreEngine::kCleanEntryLimit);
  const std::map<std::u16string, int> stored = StoredCids();
  EXPECT_EQ(static_cast<size_t>(kRecords), stored.size());
  for (const auto& [cid, times] : stored) EXPECT_EQ(1, times) << CKWStringW(cid).ToUtf8();
}

// The ids of a long page are collected part by part: an item a later part deletes is not listed,
// and one a later part replaces is listed once, by its new local id.
TEST_F(ListPullTest, LongPageListsWhatItsLaterPartsLeaveOfItsEarlierOnes) {
  std::vector<KWServerRecord> records;
  for (int i = 0; i < 2500; ++i) records.push_back(TimedRecord(("p-" + std::to_string(i)).c_str(), 90000 - i));
  KWServerRecord gone = TimedRecord("p-3", 95000);
  gone.status = 3;
  records.push_back(gone);
  records.push_back(TimedRecord("p-5", 95000));
  protocol_.QueueReply(TrovaryCmd::GetCollectionList, ListPage(records, KWServerItems::kEndOfList));

  ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));

  const std::vector<DWORD> lids = Lids(ListEvents()[0].Data(1));
  EXPECT_EQ(2499u, lids.size());
  EXPECT_TRUE(Unique(lids));
  DWORD lid = 0;
  EXPECT_EQ(E_FAIL, store_->GetLidByCid(u"p-3", &lid));
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"p-5", &lid));
  EXPECT_EQ(95000u, Item(lid)->GetTime64(ItemKey::u64ServerTime));
  EXPECT_NE(lids.end(), std::find(lids.begin(), lids.end(), lid));
  for (DWORD listed : lids) EXPECT_TRUE(Item(listed)) << listed;
}

TEST_F(ListPullTest, FailedPageEndsThePullAndOnlyTheResetCodeStartsTheListOver) {
  struct Case {
    int32_t retcode;
    std::pair<UINT64, UINT64> timesAfter;
    const char16_t* report;
  } cases[] = {
      {190066, {0, ItemRecord::kNeverSynced}, kReportOk},
      {5, {5000, 3000}, kReportFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retcode);
    events_->Clear();
    client().ClearLog();
    ASSERT_EQ(S_OK, store_->SetStartTimes(5000, 3000));
    protocol_.QueueReply(TrovaryCmd::GetCollectionList, KWCommandReply::Retcode(c.retcode));

    ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
    ASSERT_TRUE(WaitForListEvents(1));

    EXPECT_EQ(2, ListEvents()[0].Number(0));
    EXPECT_TRUE(ListEvents()[0].Data(1)->GetBool("bAsc"));
    EXPECT_EQ(c.timesAfter, StartTimes());
    EXPECT_EQ(1u, Reports(c.report));
    EXPECT_TRUE(client().HasLogLine("列表升序拉取失败,拉取采用的时间为=5000，server 返回错误码" +
                                    std::to_string(c.retcode)));
    EXPECT_FALSE(logic_->AscPull().bRunning);
  }
}

// Start times never run ahead of what the server accepted, nor past a day ahead of the clock: a
// refused page and an absurd modify_time leave them where they were, and the next pull still
// asks for newer items.
TEST_F(ListPullTest, RefusedPageOrAbsurdTimeMovesNoStartTime) {
  const UINT64 now = KWTestClient::kStartWallMs;
  const UINT64 kDay = 24ull * 60 * 60 * 1000;
  const struct {
    const char* name;
    std::vector<KWServerRecord> records;
    uint32_t result;
    UINT64 ascAfter;
    bool ignoredTime;  // a record's time was logged and ignored
  } kCases[] = {
      {"absurd time", {TimedRecord("a1", now - 10), TimedRecord("a2", ~uint64_t(0))}, KWServerItems::kEndOfList, now - 10, true},
      {"a day and more ahead", {TimedRecord("b1", now + kDay + 1)}, KWServerItems::kEndOfList, 5000, true},
      {"up to a day ahead counts", {TimedRecord("c1", now + kDay)}, KWServerItems::kEndOfList, now + kDay, false},
      {"refused page", {TimedRecord("d1", now - 5)}, 4711, 5000, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    client().ClearLog();
    ASSERT_EQ(S_OK, store_->SetStartTimes(5000, 3000));
    protocol_.QueueReply(TrovaryCmd::GetCollectionList, ListPage(c.records, c.result));
    ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
    ASSERT_TRUE(WaitForListEvents(1));
    EXPECT_EQ(std::make_pair(c.ascAfter, UINT64(3000)), StartTimes());
    // The records themselves are still taken.
    for (const KWServerRecord& r : c.records) {
      DWORD lid = 0;
      EXPECT_EQ(S_OK, store_->GetLidByCid(CKWStringW::FromUtf8(r.cid), &lid)) << r.cid;
    }
    ASSERT_TRUE(store_->FlushDataCenter());
    EXPECT_EQ(std::make_pair(c.ascAfter, UINT64(3000)), StartTimes());
    EXPECT_EQ(c.ignoredTime, client().HasLogLine("modify_time too far ahead, ignored"));
  }
}

// Items pulled while the store cannot be written are asked for again: the start times pass a
// record only once a flush committed its row, and a failed flush puts them back.
TEST_F(ListPullTest, ItemsPulledWhileTheStoreCannotBeWrittenComeAgainWithTheNextPull) {
  SqliteWriteFaults faults;
  RestartStore();  // the store's connection goes through the shim
  items_.AddTexts(5);
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(5));
  ASSERT_EQ(S_OK, logic_->PullList(1, 200, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));
  ASSERT_TRUE(store_->FlushDataCenter());
  const std::pair<UINT64, UINT64> seen = StartTimes();
  ASSERT_EQ(items_.NewestTime(), seen.first);

  const std::vector<std::string> late = items_.AddTexts(3, "late-");
  faults.FailWritesTo("ty3.db");
  events_->Clear();
  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));
  EXPECT_FALSE(store_->FlushDataCenter());
  EXPECT_GT(faults.RefusedWrites(), 0);
  EXPECT_EQ(seen, StartTimes());
  // The run ends while the file still refuses: what the next run reads is what the rows cover.
  RestartStore();
  faults.Stop();
  EXPECT_EQ(seen, StartTimes());
  for (const std::string& cid : late) {
    DWORD lid = 0;
    EXPECT_EQ(E_FAIL, store_->GetLidByCid(CKWStringW::FromUtf8(cid), &lid)) << cid;
  }

  events_->Clear();
  mgr_->Clear();
  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(1));
  EXPECT_EQ(seen.first, ListRequests().back().startTime);
  EXPECT_EQ(3u, mgr_->Count("AddFromServer"));
  ASSERT_TRUE(store_->FlushDataCenter());
  EXPECT_EQ(items_.NewestTime(), StartTimes().first);
  RestartStore();
  for (const std::string& cid : late) {
    DWORD lid = 0;
    EXPECT_EQ(S_OK, store_->GetLidByCid(CKWStringW::FromUtf8(cid), &lid)) << cid;
  }
}

TEST_F(ListPullTest, PullSurvivesAConnectionLostInTheMiddleOfAPage) {
  struct Case {
    const char* name;
    bool drop;
  } cases[] = {{"cut", false}, {"dropped", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KWServerItems server;
    server.AddTexts(120, std::string(c.name) + "-");
    ASSERT_EQ(S_OK, store_->UpdateFolderTotals(static_cast<DWORD>(StoredCids().size()) + 120));
    ASSERT_EQ(S_OK, store_->SetStartTimes(0, kNoTime));
    // The script runs on the server's thread and may outlive this pass: it owns what it reads.
    auto served = std::make_shared<std::atomic<int>>(0);
    const bool drop = c.drop;
    protocol_.SetScript(TrovaryCmd::GetCollectionList, [server, served, drop](const KWDecodedCommand& request) {
      KWCommandReply reply = server.Answer(request);
      if (++*served != 2) return reply;
      if (drop) return KWCommandReply::Drop();
      const size_t size = KWCollectionProtocol::ReplyPacket(request, reply).size();
      reply.form = KWCommandReply::Form::kCut;
      reply.keepBytes = size / 2;
      return reply;
    });
    events_->Clear();
    mgr_->Clear();

    ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
    ASSERT_TRUE(WaitForListEvents(1));
    EXPECT_EQ(2, ListEvents()[0].Number(0));
    EXPECT_FALSE(ListEvents()[0].Data(1)->GetBool("bAsc", true));
    EXPECT_FALSE(logic_->DescPull().bRunning);
    EXPECT_EQ(nullptr, logic_->DescPull().pRequest);
    EXPECT_EQ(50u, mgr_->Count("AddFromServer"));

    // The next pull goes on below what the first one stored.
    ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
    ASSERT_TRUE(WaitForListEvents(2));
    EXPECT_EQ(1, ListEvents()[1].Number(0));
    EXPECT_TRUE(ListEvents()[1].Data(1)->GetBool("bNoMore"));
    EXPECT_EQ(120u, mgr_->Count("AddFromServer"));
    EXPECT_EQ(0u, mgr_->Count("ReplaceItemRow"));
    const std::vector<DWORD> lids = Lids(ListEvents()[1].Data(1));
    EXPECT_EQ(70u, lids.size());
    EXPECT_TRUE(Unique(lids));
    for (const auto& [cid, n] : StoredCids()) EXPECT_EQ(1, n) << CKWStringW(cid.c_str()).ToUtf8();
  }
}

TEST_F(ListPullTest, KeywordPullFiltersEachPageOnTheLogicLoop) {
  for (int i = 0; i < 120; ++i) {
    KWServerRecord r;
    r.cid = "cid-" + std::to_string(i);
    r.brief = (i % 10 == 0 ? "green apple " : "plain item ") + std::to_string(i);
    items_.Put(r);
  }
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(120));
  const DWORD bit = ItemFilter::kKeywordSearch;

  // Only the UI loop runs until the first page is in.
  loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop());
  ASSERT_EQ(S_OK, logic_->PullList(0, 8, kAll, bit, u"apple"));
  ASSERT_TRUE(loop_->PumpUntil([&] { return logic_->completions >= 1; }));
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  EXPECT_EQ(1u, ListRequests().size());
  EXPECT_TRUE(ListEvents().empty());
  EXPECT_TRUE(logic_->DescPull().bRunning);

  loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(), [this] { return client().RunLoopsUntilIdle(); });
  ASSERT_TRUE(WaitForListEvents(1));

  // Five matches a page: the second page brings the count past the eight wanted.
  EXPECT_EQ(2u, ListRequests().size());
  const KWRecordedEvent done = ListEvents()[0];
  EXPECT_EQ(1, done.Number(0));
  IKWData* data = done.Data(1);
  EXPECT_EQ(u"apple", data->GetString("strKeyword").str());
  EXPECT_EQ(bit, data->GetDWord("dwBit"));
  EXPECT_FALSE(data->GetBool("bNoMore", true));
  const std::vector<DWORD> lids = Lids(data);
  EXPECT_EQ(10u, lids.size());
  EXPECT_TRUE(Unique(lids));
  for (DWORD lid : lids) {
    CKWComPtr<IKWData> item = Item(lid);
    ASSERT_TRUE(item);
    EXPECT_NE(std::u16string::npos, item->GetString(ItemKey::strTitle).str().find(u"apple"));
  }
  // Every item of both pages is stored, matching or not.
  EXPECT_EQ(100u, StoredCids().size());
}

TEST_F(ListPullTest, SecondPullOfARunningDirectionIsRefusedWhileTheOtherDirectionMayRun) {
  items_.AddTexts(10);
  ASSERT_EQ(S_OK, store_->UpdateFolderTotals(10));
  ASSERT_EQ(S_OK, store_->SetStartTimes(items_.OldestTime() + 4500, kNoTime));

  ASSERT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
  EXPECT_EQ(S_FALSE, logic_->PullList(0, 20, kAll, 0, u""));
  EXPECT_TRUE(client().HasLogLine("降序拉列表正在进行，所以本次操作直接返回。"));
  ASSERT_EQ(S_OK, logic_->PullList(1, 0xFFFFFFFFu, kAll, 0, u""));
  EXPECT_EQ(S_FALSE, logic_->PullList(2, 0xFFFFFFFFu, kAll, 0, u""));
  EXPECT_TRUE(client().HasLogLine("升序拉列表正在进行，所以本次操作直接返回。"));

  ASSERT_TRUE(WaitForListEvents(2));
  std::set<bool> directions;
  for (const KWRecordedEvent& e : ListEvents()) {
    EXPECT_EQ(1, e.Number(0));
    directions.insert(e.Data(1)->GetBool("bAsc"));
  }
  EXPECT_EQ((std::set<bool>{false, true}), directions);
  EXPECT_EQ(2u, ListRequests().size());
  EXPECT_EQ(10u, StoredCids().size());
  // Once done, the direction takes a new pull.
  EXPECT_EQ(S_OK, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));
  ASSERT_TRUE(WaitForListEvents(3));
}

TEST_F(ListPullTest, PullThatCannotBeSentFailsAtOnceAndReports) {
  KWStringTable::Set(u"URL_Trovary_CMD", u"");
  const size_t opReports = OpReports().size();

  EXPECT_EQ(E_FAIL, logic_->PullList(0, 0xFFFFFFFFu, kAll, 0, u""));

  ASSERT_EQ(1u, ListEvents().size());
  EXPECT_EQ(2, ListEvents()[0].Number(0));
  EXPECT_FALSE(logic_->DescPull().bRunning);
  EXPECT_EQ(1u, Reports(kReportNotSent));
  const std::vector<KWOpReportRecord> reports = OpReports();
  ASSERT_EQ(opReports + 1, reports.size());
  ASSERT_TRUE(reports.back().decoded);
  EXPECT_EQ(3u, reports.back().decoded->GetByte("cOpType"));
  EXPECT_EQ(2u, reports.back().decoded->GetByte("cErrType"));
  EXPECT_EQ(500001u, reports.back().decoded->GetDWord("dwErrCode"));
  EXPECT_EQ(1u, mgr_->Count("QueuePreviewDownloads"));
}

TEST_F(ListPullTest, ItemsByCidsHandsOutCopiesInOrderAndSkipsUnknownIds) {
  const DWORD a = StoreItem(u"cid-a", 10);
  const DWORD b = StoreItem(u"cid-b", 20);
  CKWComPtr<IKWArray> cids;
  Util::Data::CreateKWArray(&cids);
  for (const char16_t* cid : {u"cid-b", u"unknown", u"cid-a"}) cids->AddString(cid);

  CKWComPtr<IKWArray> items;
  ASSERT_EQ(S_OK, logic_->ItemsByCids(cids, &items));
  ASSERT_EQ(2u, items->GetCount());
  CKWComPtr<IKWData> first;
  CKWComPtr<IKWData> second;
  items->GetData(0, &first);
  items->GetData(1, &second);
  EXPECT_EQ(b, first->GetDWord(ItemKey::dwId));
  EXPECT_EQ(a, second->GetDWord(ItemKey::dwId));
  EXPECT_NE(Item(b).get(), first.get());
  EXPECT_EQ(E_POINTER, logic_->ItemsByCids(cids, nullptr));
}

}  // namespace
