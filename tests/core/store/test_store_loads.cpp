// The window's list loads through the store: the first page and further pages read on the logic
// loop and announced on the UI loop, their synchronous twins, paging in list order when many
// items share times, stale loads, keyword loads, folders, and the lists of items to synchronise.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemSearch.h"
#include "testing/module/RecordingListeners.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// Asks for the items of every folder. Folder 0 is a different request: it lists items in no known
// folder, including those whose folder id was never registered.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
// Goes with a keyword in the keyword loads. Without a keyword it changes nothing: 0x80000001 lists
// the same items as 0x1.
constexpr DWORD kKeywordBit = 0x80000000u;
constexpr UINT64 kNever = ItemRecord::kNeverSynced;

// The properties that decide an item's place in the list and whether a load keeps it. The defaults
// give an unsynced text item without a draft, in folder 0. Designated initialisers must name the
// fields in the order declared here.
struct ItemShape {
  UINT64 serverTime = kNever;
  UINT64 localTime = 1000;
  bool draft = false;
  DWORD folder = 0;
  DWORD type = ItemType_Text;
  const char16_t* abstract = u"plain words";
};

// The shape is the one given to Add. A later change to the stored record does not reach it, so
// Expected sees only what Add was told.
struct Added {
  DWORD lid;
  ItemShape shape;
};

// A null array gives an empty vector, so a missing list and an empty one compare equal.
std::vector<DWORD> DWords(IKWArray* array) {
  std::vector<DWORD> out;
  for (size_t i = 0; array && i < array->GetCount(); ++i) out.push_back(array->GetDWord(i));
  return out;
}

// A missing record becomes lid 0 rather than being skipped, so the positions after it stay right
// and the comparison with the expected lids fails.
std::vector<DWORD> RecordLids(IKWArray* records) {
  std::vector<DWORD> out;
  for (size_t i = 0; records && i < records->GetCount(); ++i) {
    CKWComPtr<IKWData> r;
    records->GetData(i, &r);
    out.push_back(r ? r->GetDWord(ItemKey::dwId) : 0);
  }
  return out;
}

// Each test adds items through Add, which also notes them in added_, then compares what the store
// lists with the order Expected works out from those notes alone. A test that restarts the store
// must drop events_ first and call the getter again before it uses store_, because the old pointer
// belongs to the store that went away.
class StoreLoadsTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Aliases still mounted from an earlier test are dropped before the getter builds the store,
    // which mounts its own under this test's data folder.
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
    events_ = std::make_unique<KWRecordingListeners>();
  }
  void TearDown() override {
    // The listeners go while the client they listen to still exists; the base class tears it down
    // next.
    events_.reset();
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // Only an item with a server time gets a server id, numbered by next_ so that no two are alike.
  // The store writes the new lid into the record during AddItemToDc, so it can be read only after
  // that call.
  DWORD Add(const ItemShape& shape) {
    CKWComPtr<IKWData> r = NewRecord(shape.type);
    r->SetTime64(ItemKey::u64ServerTime, shape.serverTime);
    r->SetTime64(ItemKey::u64LocalTime, shape.localTime);
    if (shape.serverTime != kNever) r->SetString(ItemKey::uuidId, CKWStringW::Formatted(u"srv-%u", next_++));
    r->SetDWord(ItemKey::dwFolderId, shape.folder);
    CKWComPtr<IKWData> summary;
    r->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strAbstract, shape.abstract);
    if (shape.draft) {
      CKWComPtr<IKWData> drafts;
      r->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strTitle, u"draft");
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(shape.type, r, TRUE));
    const DWORD lid = r->GetDWord(ItemKey::dwId);
    added_.push_back({lid, shape});
    return lid;
  }
  void AddMany(int n, const ItemShape& shape) {
    for (int i = 0; i < n; ++i) Add(shape);
  }

  // The list order of the added items that pass `keep`: drafts first, then newest server time,
  // newest local time, highest lid.
  template <class Keep>
  std::vector<DWORD> Expected(Keep keep) const {
    std::vector<Added> rows;
    for (const Added& a : added_)
      if (keep(a.shape)) rows.push_back(a);
    // Comparing whole tuples with > sorts every part downwards, and true is above false, so drafts
    // lead. The times are compared as signed numbers, as SQLite compares its integers: a value
    // with the top bit set counts as negative and sorts last. The lid settles equal times, so the
    // order has no ties.
    std::sort(rows.begin(), rows.end(), [](const Added& x, const Added& y) {
      return std::make_tuple(x.shape.draft, static_cast<int64_t>(x.shape.serverTime),
                             static_cast<int64_t>(x.shape.localTime),
                             x.lid) > std::make_tuple(y.shape.draft, static_cast<int64_t>(y.shape.serverTime),
                                                      static_cast<int64_t>(y.shape.localTime), y.lid);
    });
    std::vector<DWORD> lids;
    for (const Added& a : rows) lids.push_back(a.lid);
    return lids;
  }
  std::vector<DWORD> ExpectedAll() const {
    return Expected([](const ItemShape&) { return true; });
  }

  std::vector<KWRecordedEvent> LoadEvents() const { return events_->Named("OnLoadDataEvent"); }
  // An event without data or without the array reads as an empty page. A test that must tell these
  // apart has to check Data(1) itself.
  static std::vector<DWORD> EventLids(const KWRecordedEvent& e) {
    CKWComPtr<IKWArray> lids;
    if (e.Data(1)) e.Data(1)->GetArray("arrLids", &lids);
    return DWords(lids);
  }
  // The ids of all reports since the last Clear, in the order they came.
  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : events_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }

  // Pages through the current load with LoadMore until a page says there is no more.
  std::vector<DWORD> LoadAllAsync(DWORD folder, DWORD bits, const CKWStringW& keyword) {
    events_->Clear();
    EXPECT_EQ(S_OK, store_->LoadData(folder, bits, keyword));
    client().RunLoopsUntilIdle();
    std::vector<DWORD> all;
    // The limit keeps a load that never announces its end from hanging the test; the list returned
    // is then wrong and the caller's comparison fails.
    for (int guard = 0; guard < 200; ++guard) {
      const std::vector<KWRecordedEvent> events = LoadEvents();
      EXPECT_EQ(1u, events.size());
      if (events.empty()) break;
      const std::vector<DWORD> page = EventLids(events[0]);
      // The ids are taken before the flag is looked at, because the last page can hold items too:
      // with 9 items the first page has all of them and already says bNoMore.
      all.insert(all.end(), page.begin(), page.end());
      if (events[0].Data(1)->GetBool("bNoMore")) break;
      // Old events are cleared before the next request, so that each round again expects exactly
      // one.
      events_->Clear();
      EXPECT_EQ(S_OK, store_->LoadMore());
      client().RunLoopsUntilIdle();
    }
    return all;
  }
  // The synchronous calls carry no bNoMore flag. The end is a null page, so one more call is
  // needed after the last page with items.
  std::vector<DWORD> LoadAllSync(DWORD folder, DWORD bits, const CKWStringW& keyword) {
    CKWComPtr<IKWArray> page;
    EXPECT_EQ(S_OK, store_->LoadDataSync(&page, folder, bits, keyword));
    std::vector<DWORD> all;
    for (int guard = 0; page && guard < 200; ++guard) {
      const std::vector<DWORD> lids = RecordLids(page);
      all.insert(all.end(), lids.begin(), lids.end());
      // Emptied before it is passed again, so a call that hands out nothing leaves it null and
      // ends the loop instead of adding the same page twice.
      page = nullptr;
      EXPECT_EQ(S_OK, store_->LoadMoreSync(&page));
    }
    return all;
  }

  CKWCollectDataCenter* store_ = nullptr;
  // Held by pointer so that a test can drop the listeners before it restarts the store.
  std::unique_ptr<KWRecordingListeners> events_;
  std::vector<Added> added_;
  DWORD next_ = 1;
};

TEST_F(StoreLoadsTest, LoadDataQueriesOnTheLogicLoopAndAnnouncesOnePageOnTheUiLoop) {
  // Server times run over 100 to 102 and local times over 50 to 61. The item with i = 11 has 102
  // and 61 and comes first, followed by i = 8, 5 and 2, then i = 10 with server time 101.
  for (int i = 0; i < 12; ++i) Add({.serverTime = 100u + i % 3, .localTime = 50u + i});
  store_->FlushDataCenter();

  EXPECT_EQ(S_OK, store_->LoadData(kAll, 0, CKWStringW()));
  // The loops are run one at a time to show the path: LoadData only posts a task to the logic
  // loop, that task posts its result to the UI loop, and the listeners hear of it when the UI loop
  // runs.
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  EXPECT_EQ(0u, client().MainLoop().PendingCount());
  client().LogicLoop().RunUntilIdle();
  EXPECT_EQ(0u, LoadEvents().size());
  EXPECT_EQ(1u, client().MainLoop().PendingCount());
  client().MainLoop().RunUntilIdle();

  const std::vector<KWRecordedEvent> events = LoadEvents();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(eLoadData_Success, events[0].Number(0));
  IKWData* data = events[0].Data(1);
  ASSERT_TRUE(data);
  EXPECT_EQ(ExpectedAll(), EventLids(events[0]));
  EXPECT_EQ(kAll, data->GetDWord("dwFolderID"));
  // 77 is the value for a missing field, so reading 0 shows that the field was really set.
  EXPECT_EQ(0u, data->GetDWord("dwBit", 77));
  EXPECT_TRUE(data->GetBool("bReload"));
  EXPECT_EQ(KWDataKind::String, data->GetKind("strKeyword"));
  // Twelve ids are not fewer than ten, so the page does not claim to be the last, although nothing
  // follows it.
  EXPECT_FALSE(data->GetBool("bNoMore", true));
  // The window reads the announced items from the cache.
  CKWComPtr<IKWData> first;
  EXPECT_EQ(S_OK, store_->GetItemData(EventLids(events[0])[0], &first));
}

TEST_F(StoreLoadsTest, NoMoreMeansFewerThanTenIdsAndReloadMarksOnlyTheFirstPage) {
  struct Case {
    int items;
    bool noMoreFirst;
    bool noMoreNext;
  };
  // With 10 items the first page is full enough to leave the end open, and the next, empty one
  // settles it. With 35 items the second page must still bring at least ten ids, so it does not
  // end the list either.
  for (const Case c :
       {Case{0, true, true}, Case{9, true, true}, Case{10, false, true}, Case{35, false, false}}) {
    SCOPED_TRACE(c.items);
    store_->FlushAndReset();
    // The same store serves all cases, so the items of the case before are deleted first and do
    // not add to this one's count.
    for (const Added& a : added_) store_->DeleteItem(a.lid, TRUE, FALSE);
    added_.clear();
    for (int i = 0; i < c.items; ++i) Add({.serverTime = 500u - i});
    store_->FlushDataCenter();

    events_->Clear();
    store_->LoadData(kAll, 0, CKWStringW());
    client().RunLoopsUntilIdle();
    ASSERT_EQ(1u, LoadEvents().size());
    IKWData* first = LoadEvents()[0].Data(1);
    // The fallback is the opposite of the expected value, so a missing field fails the check
    // instead of passing by chance.
    EXPECT_EQ(c.noMoreFirst, first->GetBool("bNoMore", !c.noMoreFirst));
    EXPECT_TRUE(first->GetBool("bReload"));

    events_->Clear();
    ASSERT_EQ(S_OK, store_->LoadMore());
    client().RunLoopsUntilIdle();
    ASSERT_EQ(1u, LoadEvents().size());
    IKWData* next = LoadEvents()[0].Data(1);
    // A further page leaves the field out altogether; it does not set it to false.
    EXPECT_FALSE(next->HasField("bReload"));
    EXPECT_EQ(c.noMoreNext, next->GetBool("bNoMore", !c.noMoreNext));
  }
}

TEST_F(StoreLoadsTest, LoadMoreWhileALoadRunsIsRefusedAndPostsNothing) {
  AddMany(30, {.serverTime = 9});
  store_->FlushDataCenter();
  store_->LoadData(kAll, 0, CKWStringW());
  // The load counts as running until its result is delivered on the UI loop. The refused call must
  // leave the one task already queued as it was.
  EXPECT_EQ(E_FAIL, store_->LoadMore());
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  client().RunLoopsUntilIdle();
  EXPECT_EQ(1u, LoadEvents().size());
  EXPECT_EQ(S_OK, store_->LoadMore());
  // The LoadMore accepted just above is now itself the running load, so a second one is refused.
  EXPECT_EQ(E_FAIL, store_->LoadMore());
}

TEST_F(StoreLoadsTest, ANewerLoadDropsTheOlderResultWhereverItIs) {
  // The folder has to be registered: items of an unknown folder would be listed under folder 0 and
  // spoil the comparison.
  store_->AddOrUpdateFolder(3, u"three", 1, 1, 0);
  AddMany(4, {.folder = 3});
  AddMany(5, {.folder = 0});
  store_->FlushDataCenter();
  const std::vector<DWORD> unfolded = Expected([](const ItemShape& s) { return s.folder == 0; });

  // Where the older load is when the newer one starts: its task still queued on the logic loop, or
  // its result already queued on the UI loop.
  enum Stage { OlderNotRun, OlderResultWaiting };
  for (Stage stage : {OlderNotRun, OlderResultWaiting}) {
    SCOPED_TRACE(stage);
    events_->Clear();
    store_->LoadData(3, 0, CKWStringW());
    if (stage == OlderResultWaiting) {
      client().LogicLoop().RunUntilIdle();
      ASSERT_EQ(1u, client().MainLoop().PendingCount());
    }
    store_->LoadData(0, 0, CKWStringW());
    client().LogicLoop().RunUntilIdle();
    // A load overtaken before its task ran posts nothing; a result posted already is dropped.
    EXPECT_EQ(stage == OlderNotRun ? 1u : 2u, client().MainLoop().PendingCount());
    client().RunLoopsUntilIdle();
    const std::vector<KWRecordedEvent> events = LoadEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0].Data(1)->GetDWord("dwFolderID", 77));
    EXPECT_EQ(unfolded, EventLids(events[0]));
    // The newer result ended the load.
    EXPECT_EQ(S_OK, store_->LoadMore());
    client().RunLoopsUntilIdle();
  }
}

TEST_F(StoreLoadsTest, EveryItemOnceInListOrderWhenServerAndLocalTimesRepeat) {
  for (int i = 0; i < 250; ++i) Add({.serverTime = kNever, .localTime = 7000u + i % 17});
  // Server and local times together repeat every 55 items, so i = 0, 55, 110, 165 and 220 all have
  // 100 and 3000 and differ only in lid. Paging that went on from the times alone could skip or
  // repeat items when a page ends inside such a group.
  for (int i = 0; i < 250; ++i) Add({.serverTime = 100u + i % 5, .localTime = 3000u + i % 11});
  // The drafts share the lowest server time of the synced items and have the oldest local time of
  // all, so only the draft rule can put them first.
  for (int i = 0; i < 3; ++i) Add({.serverTime = 100, .localTime = 1, .draft = true});
  store_->FlushDataCenter();
  const std::vector<DWORD> expected = ExpectedAll();
  ASSERT_EQ(503u, expected.size());

  EXPECT_EQ(expected, LoadAllAsync(kAll, 0, CKWStringW()));
  EXPECT_EQ(expected, LoadAllSync(kAll, 0, CKWStringW()));
  // The folder of every item, narrowed in memory rather than in SQL.
  EXPECT_EQ(expected, LoadAllAsync(0, 0, CKWStringW()));
}

TEST_F(StoreLoadsTest, CustomFolderNarrowsInSqlAndUnfoldedHoldsItemsOfNoKnownFolder) {
  store_->AddOrUpdateFolder(3, u"three", 1, 1, 0);
  for (int i = 0; i < 14; ++i) Add({.serverTime = 40u + i, .folder = 3});
  // Folder 0 is expected to list 11 items: these six with times 85 down to 80, then the five of
  // folder 9 with 64 down to 60.
  for (int i = 0; i < 6; ++i) Add({.serverTime = 80u + i, .folder = 0});
  for (int i = 0; i < 5; ++i) Add({.serverTime = 60u + i, .folder = 9});  // no such folder
  store_->FlushDataCenter();

  EXPECT_EQ(Expected([](const ItemShape& s) { return s.folder == 3; }), LoadAllAsync(3, 0, CKWStringW()));
  EXPECT_EQ(Expected([](const ItemShape& s) { return s.folder != 3; }), LoadAllAsync(0, 0, CKWStringW()));
  EXPECT_EQ(Expected([](const ItemShape& s) { return s.folder == 3; }), LoadAllSync(3, 0, CKWStringW()));
}

TEST_F(StoreLoadsTest, TypeBitsNarrowTheListInSqlAndPicturesAlsoInMemory) {
  // The server times fall from item to item, so the expected lists below follow the order of
  // creation.
  const DWORD text = Add({.serverTime = 90, .type = ItemType_Text});
  const DWORD pic = Add({.serverTime = 80, .type = ItemType_Pic});
  const DWORD note = Add({.serverTime = 70, .type = ItemType_RichText});
  const DWORD picNote = Add({.serverTime = 60, .type = ItemType_RichText, .abstract = u""});
  const DWORD link = Add({.serverTime = 50, .type = ItemType_Link});
  {
    // A shape cannot describe pictures, so the entry is put into the stored record directly,
    // before the flush writes it to the file.
    CKWComPtr<IKWData> r, summary, picture;
    CKWComPtr<IKWArray> pics;
    store_->GetItemData(picNote, &r);
    r->GetOrCreateData(ItemKey::Summary, &summary);
    summary->GetOrCreateArray(ItemKey::PicInfos, &pics);
    pics->AddNewData(&picture);
    r->SetModified(true);
  }
  store_->FlushDataCenter();

  struct Case {
    DWORD bits;
    std::vector<DWORD> lids;
  };
  // Bits add up: 0x2 and 0x10 together list the picture and the link. 0x100 takes picNote but not
  // note, though both have the same type, so the type column alone cannot decide it and the
  // records have to be looked at.
  const Case kCases[] = {
      {0x1, {text}},           {0x80000001, {text}},    {0x2 | 0x10, {pic, link}},
      {0x40, {note, picNote}}, {0x100, {pic, picNote}}, {0x4000, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
    EXPECT_EQ(c.lids, LoadAllAsync(kAll, c.bits, CKWStringW()));
    EXPECT_EQ(c.lids, LoadAllSync(kAll, c.bits, CKWStringW()));
  }
}

TEST_F(StoreLoadsTest, TheItemFilterKnowsTheStoreFoldersOnlyWhileTheStoreLives) {
  store_->AddOrUpdateFolder(3, u"three", 1, 1, 0);
  CKWComPtr<IKWData> filed = NewRecord(ItemType_Text);
  filed->SetDWord(ItemKey::dwFolderId, 3);
  EXPECT_FALSE(ItemMatchFilter(filed, 0, 0, CKWStringW()));
  // The getter is not called again after the restart, as it would build a new store. With no store
  // there is no folder list, so folder 3 is unknown and the item counts as unfolded.
  events_.reset();
  RestartStore(client());
  EXPECT_TRUE(ItemMatchFilter(filed, 0, 0, CKWStringW()));
}

TEST_F(StoreLoadsTest, KeywordLoadReadsHundredRowPagesUntilTheListEnds) {
  // The items with i = 7, 67, 127, 187 and 247 match. Their text has a capital N while the search
  // is in lower case, so the match must ignore case.
  for (int i = 0; i < 250; ++i)
    Add({.serverTime = 1000u + i, .abstract = i % 60 == 7 ? u"a Needle here" : u"hay"});
  store_->FlushDataCenter();
  const std::vector<DWORD> matching =
      Expected([](const ItemShape& s) { return std::u16string(s.abstract) != u"hay"; });
  ASSERT_EQ(5u, matching.size());

  std::vector<std::string> limits;
  // SQLite calls this for each statement as it starts, with the address of limits as the second
  // argument and the SQL text as the fourth. Only list queries with a LIMIT are kept, cut down to
  // that clause.
  sqlite3_trace_v2(
      store_->Engine().Db().getDB(), SQLITE_TRACE_STMT,
      [](unsigned, void* out, void*, void* sql) {
        const std::string text(static_cast<const char*>(sql));
        if (text.find("FROM Cid2DataTable") != std::string::npos && text.find("LIMIT") != std::string::npos)
          static_cast<std::vector<std::string>*>(out)->push_back(text.substr(text.rfind("LIMIT")));
        return 0;
      },
      &limits);
  events_->Clear();
  store_->LoadData(kAll, kKeywordBit, u"needle");
  client().RunLoopsUntilIdle();
  // Tracing ends here so that later statements neither add to limits nor use its address after the
  // test returns.
  sqlite3_trace_v2(store_->Engine().Db().getDB(), 0, nullptr, nullptr);

  ASSERT_EQ(1u, LoadEvents().size());
  EXPECT_EQ(matching, EventLids(LoadEvents()[0]));
  EXPECT_TRUE(LoadEvents()[0].Data(1)->GetBool("bNoMore"));
  EXPECT_EQ(u"needle", LoadEvents()[0].Data(1)->GetString("strKeyword").str());
  // 250 rows take three pages and the query that finds the end.
  EXPECT_GE(limits.size(), 4u);
  for (const std::string& limit : limits) EXPECT_EQ("LIMIT 100;", limit);
  EXPECT_EQ(std::vector<std::u16string>{u"0x8005156"}, Reports());

  events_->Clear();
  store_->LoadMore();
  client().RunLoopsUntilIdle();
  EXPECT_EQ(std::vector<std::u16string>{u"0x800406D"}, Reports());
  EXPECT_TRUE(EventLids(LoadEvents()[0]).empty());
}

// A search reads many rows to fill one page: past the cache's bound only the records it hands out
// join the cache, while the list's order still holds every row read and a later lookup reads a
// passed-over one again.
TEST_F(StoreLoadsTest, SyncKeywordPageKeepsTheCacheWithinItsBoundAndCachesWhatItHandsOut) {
  // More items than the cache may keep, so the search has to pass over some. The matches are i =
  // 7, 607, 1207, 1807 and 2407; a kCleanEntryLimit outside 1908 to 2507 would change their number
  // and fail the check for five.
  const int total = static_cast<int>(CKWStoreEngine::kCleanEntryLimit) + 500;
  for (int i = 0; i < total; ++i)
    Add({.serverTime = 1000u + i, .abstract = i % 600 == 7 ? u"a Needle here" : u"hay"});
  const std::vector<DWORD> matching =
      Expected([](const ItemShape& s) { return std::u16string(s.abstract) != u"hay"; });
  ASSERT_EQ(5u, matching.size());
  store_->FlushDataCenter();
  events_.reset();
  // Adding the items filled the cache, so the store is built again from the file and the search
  // starts with none cached.
  RestartStore(client());
  store_ = GetCollectDataCenter();
  events_ = std::make_unique<KWRecordingListeners>();
  ASSERT_EQ(0u, store_->Engine().GetCachedEntryCount());

  CKWComPtr<IKWArray> page;
  ASSERT_EQ(S_OK, store_->LoadDataSync(&page, kAll, kKeywordBit, u"needle"));
  EXPECT_EQ(matching, RecordLids(page));
  // Records handed out join the cache even when it is full, hence the five allowed above the
  // limit.
  EXPECT_LE(store_->Engine().GetCachedEntryCount(), CKWStoreEngine::kCleanEntryLimit + matching.size());
  DWORD count = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&count));
  EXPECT_EQ(static_cast<DWORD>(total), count);

  // The handed-out trees are the cached ones, and a row the search passed over reads as stored.
  for (size_t i = 0; i < matching.size(); ++i) {
    CKWComPtr<IKWData> shown, cached;
    ASSERT_EQ(S_OK, page->GetData(i, &shown));
    ASSERT_EQ(S_OK, store_->GetItemData(matching[i], &cached));
    // The same object, not an equal copy: a change made through the page is a change to the cached
    // item.
    EXPECT_EQ(shown.get(), cached.get()) << i;
  }
  const std::vector<DWORD> all = ExpectedAll();
  CKWComPtr<IKWData> passedOver, summary;
  // The last item in list order is i = 0, which holds "hay" and is the furthest from the start of
  // the search.
  ASSERT_EQ(S_OK, store_->GetItemData(all.back(), &passedOver));
  ASSERT_EQ(S_OK, passedOver->GetData(ItemKey::Summary, &summary));
  EXPECT_EQ(u"hay", summary->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(all, LoadAllSync(kAll, 0, CKWStringW()));
}

TEST_F(StoreLoadsTest, LoadFlushesChangedItemsBeforeItEmptiesTheCache) {
  const DWORD lid = Add({.serverTime = 5});
  store_->FlushDataCenter();
  CKWComPtr<IKWData> record;
  ASSERT_EQ(S_OK, store_->GetItemData(lid, &record));
  // Changed after the flush, so the new title exists only in memory and would be lost if the load
  // emptied the cache without writing it first.
  record->SetString(ItemKey::strTitle, u"changed in place");
  store_->LoadData(kAll, 0, CKWStringW());
  client().RunLoopsUntilIdle();

  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(StoreFile(client().DataFolder()).c_str()));
  CKWComPtr<IKWData> row = RowRecord(db, lid);
  ASSERT_TRUE(row);
  EXPECT_EQ(u"changed in place", row->GetString(ItemKey::strTitle).str());
}

TEST_F(StoreLoadsTest, SyncLoadsHandOutTheCachedRecordsAndNullWhenNothingIsThere) {
  CKWComPtr<IKWArray> page;
  EXPECT_EQ(S_OK, store_->LoadDataSync(&page, kAll, 0, CKWStringW()));
  // An empty result is a null page with S_OK, not an array with no entries.
  EXPECT_FALSE(page);

  const DWORD lid = Add({.serverTime = 5});
  store_->FlushDataCenter();
  ASSERT_EQ(S_OK, store_->LoadDataSync(&page, kAll, 0, CKWStringW()));
  ASSERT_TRUE(page);
  ASSERT_EQ(1u, page->GetCount());
  CKWComPtr<IKWData> listed, cached;
  page->GetData(0, &listed);
  ASSERT_EQ(S_OK, store_->GetItemData(lid, &cached));
  EXPECT_EQ(cached.get(), listed.get());

  page = nullptr;
  EXPECT_EQ(S_OK, store_->LoadMoreSync(&page));
  EXPECT_FALSE(page);
  // The events are never cleared in this test, so this also shows that neither LoadDataSync call
  // reported anything.
  EXPECT_EQ(std::vector<std::u16string>{u"0x800406D"}, Reports());
}

TEST_F(StoreLoadsTest, AStoreWhoseFileCannotBeReadListsNothing) {
  Add({.serverTime = 5});
  store_->FlushDataCenter();
  events_.reset();
  RestartStore(client());
  {
    // The store is closed by now, and the block ends the stream so that the bytes are on disk
    // before the getter opens the file.
    std::ofstream garbage(StoreFile(client().DataFolder()), std::ios::binary | std::ios::trunc);
    garbage << std::string(4096, 'x');
  }
  store_ = GetCollectDataCenter();
  events_ = std::make_unique<KWRecordingListeners>();
  ASSERT_FALSE(store_->IsStoreOpen());

  store_->LoadData(kAll, 0, CKWStringW());
  client().RunLoopsUntilIdle();
  // Even without a readable file the load is answered by one event, an empty last page, so a
  // window waiting for it is not left hanging.
  ASSERT_EQ(1u, LoadEvents().size());
  EXPECT_TRUE(EventLids(LoadEvents()[0]).empty());
  EXPECT_TRUE(LoadEvents()[0].Data(1)->GetBool("bNoMore"));
  CKWComPtr<IKWArray> page;
  EXPECT_EQ(S_OK, store_->LoadDataSync(&page, kAll, 0, CKWStringW()));
  EXPECT_FALSE(page);
}

TEST_F(StoreLoadsTest, ItemsToSyncAndDraftListsAreReadFromTheFileAfterARestart) {
  struct Row {
    DWORD type;
    UINT64 serverTime;
    bool draft;
    DWORD status;
  };
  const Row kRows[] = {
      {ItemType_Text, kNever, false, 4},     // A: unsynced, to sync
      {ItemType_Text, 100, false, 5},        // B: synced, no draft: not read from the file
      {ItemType_RichText, 100, true, 6},     // C: draft, to sync
      {ItemType_RichText, kNever, true, 3},  // D: draft, done
      {ItemType_Text, kNever, false, 9},     // E: unsynced, to sync
      {ItemType_Text, kNever, false, 1},     // F: interrupted upload, read back as failed (4)
      {ItemType_Text, 100, true, 4},         // G: only notes count as drafts in the file
  };
  std::vector<DWORD> lids;
  for (const Row& row : kRows) {
    const DWORD lid = Add({.serverTime = row.serverTime, .draft = row.draft, .type = row.type});
    CKWComPtr<IKWData> r;
    store_->GetItemData(lid, &r);
    // A shape has no status, so it is set on the stored record and reaches the file with the flush
    // below.
    SetStatus(r, row.status);
    lids.push_back(lid);
  }
  store_->FlushDataCenter();
  events_.reset();
  RestartStore(client());
  store_ = GetCollectDataCenter();

  CKWComPtr<IKWArray> out;
  // FALSE looks only at what is in memory, and right after the restart that is nothing. The order
  // of these calls matters, because each call with TRUE brings items into memory for the later
  // ones.
  ASSERT_EQ(S_OK, store_->GetItemsToSync(&out, FALSE));
  EXPECT_TRUE(DWords(out).empty());
  out = nullptr;
  ASSERT_EQ(S_OK, store_->GetDraftLids(&out, TRUE));
  EXPECT_EQ((std::vector<DWORD>{lids[2], lids[3]}), DWords(out));
  EXPECT_TRUE(client().HasLogLine("DB 查询草稿所用时间 = "));
  out = nullptr;
  // C and D are in memory since the call before, so FALSE finds them now; D is left out because
  // its status is done.
  ASSERT_EQ(S_OK, store_->GetUnsyncedDraftLids(&out, FALSE));
  EXPECT_EQ((std::vector<DWORD>{lids[2]}), DWords(out));
  out = nullptr;
  ASSERT_EQ(S_OK, store_->GetItemsToSync(&out, TRUE));
  // B has a status of 5 but is missing here, since it is synced and without a draft and so is not
  // read from the file.
  EXPECT_EQ((std::vector<DWORD>{lids[0], lids[2], lids[4], lids[5]}), DWords(out));
  EXPECT_TRUE(client().HasLogLine("DB 查询需要同步到SRV收藏项所用时间 = "));
  DWORD count = 0;
  store_->GetItemCount(&count);
  EXPECT_EQ(5u, count);  // A, C, D, E, F joined the ordered list
}

}  // namespace
