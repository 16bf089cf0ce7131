// The personal store at scale: lookups by server id through the map beside the cache and the
// file's index, kept right across adds, deletes, a replaced server id, the detach of a drafted
// copy and a reload; flushes that write only what changed and open no transaction for nothing;
// list loads that reuse clean entries within the cache's bound; folder item sets read on first
// use.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;

class StoreCacheScaleTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
  }
  void TearDown() override {
    CKWStoreEngine::SetFlushRowHook(nullptr);
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }
  DWORD Add(const char16_t* cid, UINT64 serverTime = 5000, bool drafts = false, DWORD folder = 0) {
    CKWComPtr<IKWData> r = NewRecord(ItemType_Text);
    r->SetString(ItemKey::uuidId, cid);
    r->SetTime64(ItemKey::u64ServerTime, serverTime);
    if (folder) r->SetDWord(ItemKey::dwFolderId, folder);
    if (drafts) {
      CKWComPtr<IKWData> d;
      r->GetOrCreateData(ItemKey::Drafts, &d);
      d->SetString(ItemKey::strText, u"my edit");
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, r, TRUE));
    return r->GetDWord(ItemKey::dwId);
  }
  // The lid the store answers for a server id, 0 for none.
  DWORD Lid(const char16_t* cid) {
    DWORD lid = 0xBAD;
    const HRESULT hr = store_->GetLidByCid(cid, &lid);
    if (FAILED(hr)) return 0;
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, store_->GetItemDataByCid(cid, &item)) << Utf8(cid);
    EXPECT_TRUE(item && item->GetDWord(ItemKey::dwId) == lid) << Utf8(cid);
    return lid;
  }
  static std::string Utf8(const char16_t* s) { return CKWStringW(s).ToUtf8(); }
  void Restart() {
    RestartStore(client());
    store_ = GetCollectDataCenter();
  }
  // The lids a flush writes.
  std::vector<DWORD> FlushedLids() {
    std::vector<DWORD> lids;
    CKWStoreEngine::SetFlushRowHook([&lids](DWORD lid) { lids.push_back(lid); });
    store_->FlushDataCenter();
    CKWStoreEngine::SetFlushRowHook(nullptr);
    return lids;
  }

  CKWCollectDataCenter* store_ = nullptr;
};

// Each step, then what every server id must answer, before the flush and after it.
TEST_F(StoreCacheScaleTest, ServerIdLookupsFollowAddsReplacedIdsAndDeletesBeforeAndAfterTheFlush) {
  const DWORD a = Add(u"srv-a");
  const DWORD b = Add(u"srv-b");
  struct Expect {
    const char16_t* cid;
    DWORD lid;
  };
  auto check = [&](const char* step, std::vector<Expect> expected) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const Expect& e : expected) EXPECT_EQ(e.lid, Lid(e.cid)) << step << " " << Utf8(e.cid) << " pass " << pass;
      store_->FlushDataCenter();
    }
  };
  check("added", {{u"srv-a", a}, {u"srv-b", b}, {u"srv-c", 0}, {u"", 0}});

  ASSERT_EQ(S_OK, store_->UpdateItemState(a, u"srv-c", 6000, 3));
  check("id replaced by an upload", {{u"srv-a", 0}, {u"srv-c", a}, {u"srv-b", b}});

  CKWComPtr<IKWData> record;
  ASSERT_EQ(S_OK, store_->GetItemData(b, &record));
  record->SetString(ItemKey::uuidId, u"srv-d");
  ASSERT_EQ(S_OK, store_->SetItemData(b, record));
  check("id replaced with the record", {{u"srv-b", 0}, {u"srv-d", b}, {u"srv-c", a}});

  ASSERT_EQ(S_OK, store_->DeleteItem(a, TRUE, FALSE));
  check("deleted", {{u"srv-c", 0}, {u"srv-d", b}});
}

TEST_F(StoreCacheScaleTest, TwoCopiesOfOneServerIdAnswerTheOlderAndADeletedOneNeverComesBack) {
  const DWORD first = Add(u"srv-twice");
  const DWORD second = Add(u"srv-twice");
  EXPECT_EQ(first, Lid(u"srv-twice"));
  store_->FlushDataCenter();
  Restart();
  EXPECT_EQ(first, Lid(u"srv-twice"));  // from the file, then from the cache
  ASSERT_EQ(S_OK, store_->DeleteItem(first, TRUE, FALSE));
  EXPECT_EQ(second, Lid(u"srv-twice"));
  ASSERT_EQ(S_OK, store_->DeleteItem(second, TRUE, TRUE));
  // Its row is still in the file until the logic loop deletes it: nothing brings it back.
  EXPECT_EQ(0u, Lid(u"srv-twice"));
  CKWComPtr<IKWData> gone;
  EXPECT_EQ(E_FAIL, store_->GetItemData(second, &gone));
  DWORD folder = 0;
  EXPECT_EQ(E_FAIL, store_->GetItemFolder(second, &folder));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(0u, Lid(u"srv-twice"));
}

// The pull's detach of a copy with drafts: the copy stays, without its server id.
TEST_F(StoreCacheScaleTest, DetachedDraftedCopyNoLongerAnswersItsServerIdNorAfterAReload) {
  const DWORD drafted = Add(u"srv-drafted", 5000, true);
  store_->FlushDataCenter();
  ASSERT_EQ(drafted, Lid(u"srv-drafted"));

  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, store_->GetItemData(drafted, &item));
  item->SetString(ItemKey::uuidId, u"");
  item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  ASSERT_EQ(S_OK, store_->SetItemData(drafted, item));
  EXPECT_EQ(0u, Lid(u"srv-drafted"));
  const DWORD server = Add(u"srv-drafted", 7000);
  EXPECT_EQ(server, Lid(u"srv-drafted"));

  store_->FlushDataCenter();
  Restart();
  EXPECT_EQ(server, Lid(u"srv-drafted"));
  CKWComPtr<IKWData> kept;
  ASSERT_EQ(S_OK, store_->GetItemData(drafted, &kept));
  EXPECT_TRUE(kept->GetString(ItemKey::uuidId).IsEmpty());
  EXPECT_TRUE(ItemRecord::HasDrafts(kept));
}

TEST_F(StoreCacheScaleTest, ReloadedStoreFindsServerIdsThroughTheFileIndexAndCachesThem) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 30; ++i) lids.push_back(Add(CKWStringW::Formatted(u"srv-%d", i).c_str(), 5000 + i));
  store_->FlushDataCenter();
  Restart();
  EXPECT_EQ(0u, store_->Engine().GetCachedEntryCount());
  EXPECT_EQ(1, store_->Engine().Db().execScalar64("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_cid';", -1));
  // The lookup is answered by the index, not a scan of the table.
  std::string plan;
  for (CppSQLite3Query q =
           store_->Engine().Db().execQuery("EXPLAIN QUERY PLAN SELECT lid FROM Cid2DataTable WHERE cid = 'x';");
       !q.eof(); q.nextRow())
    plan += q.getStringField(3);
  EXPECT_NE(std::string::npos, plan.find("idx_cid")) << plan;

  EXPECT_EQ(lids[17], Lid(u"srv-17"));
  EXPECT_EQ(1u, store_->Engine().GetCachedEntryCount());
  // A cached entry whose id changed answers by its new id; the row follows at once.
  ASSERT_EQ(S_OK, store_->UpdateItemState(lids[17], u"srv-new", 0, 0));
  EXPECT_EQ(0u, Lid(u"srv-17"));
  EXPECT_EQ(lids[17], Lid(u"srv-new"));
  Restart();
  EXPECT_EQ(0u, Lid(u"srv-17"));
  EXPECT_EQ(lids[17], Lid(u"srv-new"));
}

TEST_F(StoreCacheScaleTest, FlushWritesOnlyChangedEntriesAndHeldTreesChangedLater) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 40; ++i) lids.push_back(Add(CKWStringW::Formatted(u"srv-%d", i).c_str(), 5000 + i));
  EXPECT_EQ(40u, FlushedLids().size());
  EXPECT_TRUE(FlushedLids().empty());

  CKWComPtr<IKWData> held;
  ASSERT_EQ(S_OK, store_->GetItemData(lids[3], &held));
  held->SetString(ItemKey::strTitle, u"changed in place");
  ASSERT_EQ(S_OK, store_->SetItemLocalTime(lids[9], 4242));
  EXPECT_EQ((std::vector<DWORD>{lids[3], lids[9]}), FlushedLids());
  // Still held: a change after the flush reaches the next one.
  held->SetString(ItemKey::strTitle, u"changed again");
  EXPECT_EQ((std::vector<DWORD>{lids[3]}), FlushedLids());
  Restart();
  CKWComPtr<IKWData> reread;
  ASSERT_EQ(S_OK, store_->GetItemData(lids[3], &reread));
  EXPECT_EQ(CKWStringW(u"changed again"), reread->GetString(ItemKey::strTitle));
  CKWComPtr<IKWData> timed;
  ASSERT_EQ(S_OK, store_->GetItemData(lids[9], &timed));
  EXPECT_EQ(4242u, timed->GetTime64(ItemKey::u64LocalTime));
}

int TraceStatement(unsigned, void* context, void* statement, void*) {
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql) static_cast<std::vector<std::string>*>(context)->push_back(sql);
  sqlite3_free(sql);
  return 0;
}

TEST_F(StoreCacheScaleTest, FlushWithNothingChangedOpensNoTransaction) {
  Add(u"srv-1");
  store_->FlushDataCenter();
  std::vector<std::string> statements;
  sqlite3_trace_v2(store_->Engine().Db().getDB(), SQLITE_TRACE_STMT, &TraceStatement, &statements);
  store_->FlushDataCenter();
  CKWComPtr<IKWArray> page;
  ASSERT_EQ(S_OK, store_->LoadDataSync(&page, kAll, 0, CKWStringW()));
  sqlite3_trace_v2(store_->Engine().Db().getDB(), 0, nullptr, nullptr);
  for (const std::string& sql : statements) EXPECT_EQ(std::string::npos, sql.find("TRANSACTION")) << sql;
}

TEST_F(StoreCacheScaleTest, ListLoadsReuseCleanEntriesAndTheCacheStaysWithinItsBound) {
  const size_t total = CKWStoreEngine::kCleanEntryLimit + 500;
  for (size_t i = 0; i < total; ++i) Add(CKWStringW::Formatted(u"srv-%u", static_cast<DWORD>(i)).c_str(), 5000 + i);
  store_->FlushAndReset();
  EXPECT_EQ(CKWStoreEngine::kCleanEntryLimit, store_->Engine().GetCachedEntryCount());

  CKWComPtr<IKWArray> first;
  ASSERT_EQ(S_OK, store_->LoadDataSync(&first, kAll, 0, CKWStringW()));
  ASSERT_TRUE(first && first->GetCount() > 0);
  CKWComPtr<IKWData> top;
  ASSERT_EQ(S_OK, first->GetData(0, &top));
  first = nullptr;
  CKWComPtr<IKWArray> again;
  ASSERT_EQ(S_OK, store_->LoadDataSync(&again, kAll, 0, CKWStringW()));
  CKWComPtr<IKWData> reused;
  ASSERT_EQ(S_OK, again->GetData(0, &reused));
  // The same decoded tree, not a second copy of the row.
  EXPECT_EQ(top.get(), reused.get());

  // Items reached by lookups are dropped again by the next reset, beyond the bound.
  for (size_t i = 0; i < total; ++i) {
    CKWComPtr<IKWData> item;
    store_->GetItemDataByCid(CKWStringW::Formatted(u"srv-%u", static_cast<DWORD>(i)), &item);
  }
  top = nullptr;
  reused = nullptr;
  again = nullptr;
  store_->FlushAndReset();
  EXPECT_LE(store_->Engine().GetCachedEntryCount(), CKWStoreEngine::kCleanEntryLimit);
}

TEST_F(StoreCacheScaleTest, AddedItemsBeyondTheBoundAreLetGoOnceWrittenAndStillListed) {
  const size_t total = CKWStoreEngine::kCleanEntryLimit + 300;
  for (size_t i = 0; i < total; ++i) Add(CKWStringW::Formatted(u"srv-%u", static_cast<DWORD>(i)).c_str(), 5000 + i);
  // One whose upload failed stays decoded: the retry pass looks for it in the cache.
  CKWComPtr<IKWData> failed = NewRecord(ItemType_Text);
  ItemRecord::SetStatus(failed, ItemStatus_UploadFailed);
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, failed, TRUE));
  const DWORD unsynced = failed->GetDWord(ItemKey::dwId);
  failed = nullptr;
  ASSERT_TRUE(store_->FlushDataCenter());

  EXPECT_EQ(CKWStoreEngine::kCleanEntryLimit + 1, store_->Engine().GetCachedEntryCount());
  CKWComPtr<IKWArray> toSync;
  ASSERT_EQ(S_OK, store_->GetItemsToSync(&toSync, FALSE));
  ASSERT_TRUE(toSync);
  ASSERT_EQ(1u, toSync->GetCount());
  EXPECT_EQ(unsynced, toSync->GetDWord(0));

  // The list still holds every item; those let go are read from their rows again.
  DWORD count = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&count));
  EXPECT_EQ(total + 1, count);
  CKWComPtr<IKWArray> all;
  ASSERT_EQ(S_OK, store_->GetAllItems(&all));
  ASSERT_TRUE(all);
  ASSERT_EQ(total + 1, all->GetCount());
  CKWComPtr<IKWData> first;
  ASSERT_EQ(S_OK, all->GetData(0, &first));
  EXPECT_EQ(CKWStringW(u"srv-0"), first->GetString(ItemKey::uuidId));
}

// A burst of adds does not wait for the periodic flush: past the bound of adds not written, their
// rows go out together, and the cache lets go of what is written, holding no more than its bound
// of clean entries and the adds since the last write.
TEST_F(StoreCacheScaleTest, BurstOfAddsIsWrittenPastTheUnwrittenBoundAndTheCacheStaysBounded) {
  ASSERT_TRUE(store_->FlushDataCenter());
  CppSQLite3DB other;
  ASSERT_EQ(SQLITE_OK, other.open(StoreFile(client().DataFolder()).c_str()));
  const size_t bound = CKWStoreEngine::kUnwrittenAddLimit;
  const auto cid = [](size_t i) { return CKWStringW::Formatted(u"srv-%u", static_cast<DWORD>(i)); };
  for (size_t i = 0; i + 1 < bound; ++i) Add(cid(i).c_str(), 5000 + i);
  EXPECT_EQ(0, RowCount(other));
  Add(cid(bound - 1).c_str(), 5000 + bound - 1);
  EXPECT_EQ(static_cast<long long>(bound), RowCount(other));

  const size_t total = CKWStoreEngine::kCleanEntryLimit + 3 * bound + 7;
  size_t most = 0;
  for (size_t i = bound; i < total; ++i) {
    Add(cid(i).c_str(), 5000 + i);
    most = std::max(most, store_->Engine().GetCachedEntryCount());
  }
  EXPECT_LE(most, CKWStoreEngine::kCleanEntryLimit + bound);
  EXPECT_EQ(static_cast<long long>(total - total % bound), RowCount(other));

  // The rest goes with the flush; every item is listed, those let go read from their rows.
  ASSERT_TRUE(store_->FlushDataCenter());
  EXPECT_EQ(static_cast<long long>(total), RowCount(other));
  DWORD count = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&count));
  EXPECT_EQ(total, count);
  EXPECT_NE(0u, Lid(u"srv-0"));
}

TEST_F(StoreCacheScaleTest, FolderItemSetsReadOnFirstUseKeepWhatChangedBeforeIt) {
  store_->AddOrUpdateFolder(7, u"Work", 1, 1, 0);
  const DWORD kept = Add(u"srv-1", 5000, false, 7);
  const DWORD deleted = Add(u"srv-2", 5001, false, 7);
  const DWORD moved = Add(u"srv-3", 5002);
  const DWORD other = Add(u"srv-4", 5003);
  store_->FlushDataCenter();
  Restart();

  // Before the sets are read: an asynchronous delete whose row is still in the file, a move
  // not flushed yet and a new item.
  ASSERT_EQ(S_OK, store_->DeleteItem(deleted, TRUE, TRUE));
  ASSERT_EQ(S_OK, store_->MoveItemToFolder(moved, 7, TRUE));
  const DWORD added = Add(u"srv-5", 5004, false, 7);

  DWORD count = 0;
  ASSERT_EQ(S_OK, store_->GetFolderLoadedCount(7, &count));
  EXPECT_EQ(3u, count);
  ASSERT_EQ(S_OK, store_->GetFolderLoadedCount(kUnfolded, &count));
  EXPECT_EQ(1u, count);
  ASSERT_EQ(S_OK, store_->GetFolderLoadedCount(kAll, &count));
  EXPECT_EQ(4u, count);
  EXPECT_EQ((std::set<DWORD>{kept, moved, added}), store_->GetFolderLids(7));
  EXPECT_EQ((std::set<DWORD>{other}), store_->GetFolderLids(kUnfolded));
}

}  // namespace

namespace {

TEST_F(StoreCacheScaleTest, WriteBatchCommitsItsDeletesAndFlushOnceAndClearsMarksOnlyThen) {
  const DWORD old = Add(u"srv-old");
  store_->FlushDataCenter();
  CppSQLite3DB other;
  ASSERT_EQ(SQLITE_OK, other.open(StoreFile(client().DataFolder()).c_str()));

  store_->Engine().BeginWriteBatch();
  ASSERT_EQ(S_OK, store_->DeleteItem(old, TRUE, FALSE));
  const DWORD added = Add(u"srv-new");
  EXPECT_EQ((std::vector<DWORD>{added}), FlushedLids());
  // Nothing is on disk for another reader yet, and the row stays marked until the commit.
  EXPECT_EQ(1, other.execScalar64("SELECT COUNT(*) FROM Cid2DataTable WHERE cid = 'srv-old';", -1));
  EXPECT_EQ(0, other.execScalar64("SELECT COUNT(*) FROM Cid2DataTable WHERE cid = 'srv-new';", -1));
  EXPECT_TRUE(store_->Engine().EndWriteBatch());

  EXPECT_EQ(0, other.execScalar64("SELECT COUNT(*) FROM Cid2DataTable WHERE cid = 'srv-old';", -1));
  EXPECT_EQ(1, other.execScalar64("SELECT COUNT(*) FROM Cid2DataTable WHERE cid = 'srv-new';", -1));
  EXPECT_TRUE(FlushedLids().empty());
  EXPECT_EQ(added, Lid(u"srv-new"));
  EXPECT_EQ(0u, Lid(u"srv-old"));
}

}  // namespace

namespace {

// A pull's pattern: pages of adds, each page in a write batch of its own, and the page's items
// handed out and let go after it (the pull looks them up by server id to list them).
TEST_F(StoreCacheScaleTest, BatchedPagesWhoseItemsAreHandedOutAndLetGoKeepTheCacheBounded) {
  const size_t bound = CKWStoreEngine::kUnwrittenAddLimit;
  const size_t page = 50;
  const size_t total = CKWStoreEngine::kCleanEntryLimit + 6 * bound + 7;
  size_t most = 0;
  for (size_t first = 0; first < total; first += page) {
    std::vector<CKWStringW> cids;
    store_->Engine().BeginWriteBatch();
    for (size_t i = first; i < first + page && i < total; ++i) {
      cids.push_back(CKWStringW::Formatted(u"srv-%u", static_cast<DWORD>(i)));
      Add(cids.back().c_str(), 5000 + i);
    }
    store_->Engine().EndWriteBatch();
    for (const CKWStringW& cid : cids) {
      CKWComPtr<IKWData> item;
      ASSERT_EQ(S_OK, store_->GetItemDataByCid(cid, &item));
    }
    most = std::max(most, store_->Engine().GetCachedEntryCount());
  }
  // Besides its bound of clean entries, the cache holds the adds since the last write and those
  // written in the open batch, each at most the unwritten bound.
  EXPECT_LE(most, CKWStoreEngine::kCleanEntryLimit + 2 * bound);
  ASSERT_TRUE(store_->FlushDataCenter());
  CppSQLite3DB other;
  ASSERT_EQ(SQLITE_OK, other.open(StoreFile(client().DataFolder()).c_str()));
  EXPECT_EQ(static_cast<long long>(total), RowCount(other));
  EXPECT_NE(0u, Lid(u"srv-0"));
}

// Lids taken out of the ordered list leave it without a walk; the list keeps the order of the
// rest, and a lid listed again goes to its end, also once the left-over slots are compacted.
TEST_F(StoreCacheScaleTest, LidsTakenOutOfTheOrderedListAndListedAgainKeepTheListsOrderAndCount) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 300; ++i) lids.push_back(Add(CKWStringW::Formatted(u"srv-%d", i).c_str(), 5000 + i));
  std::vector<DWORD> expected;
  for (size_t i = 0; i < lids.size(); ++i) {
    if (i % 6 == 0)
      expected.push_back(lids[i]);
    else
      store_->Engine().RemoveOrderedLid(lids[i]);
  }
  store_->Engine().AppendOrderedLid(lids[1]);
  store_->Engine().RemoveOrderedLid(lids[0]);
  store_->Engine().AppendOrderedLid(lids[0]);
  expected.erase(expected.begin());
  expected.push_back(lids[1]);
  expected.push_back(lids[0]);

  DWORD count = 0;
  ASSERT_EQ(S_OK, store_->GetItemCount(&count));
  EXPECT_EQ(expected.size(), count);
  CKWComPtr<IKWArray> items;
  ASSERT_EQ(S_OK, store_->GetAllItems(&items));
  std::vector<DWORD> listed;
  for (size_t i = 0; i < items->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, items->GetData(i, &item));
    listed.push_back(item->GetDWord(ItemKey::dwId));
  }
  EXPECT_EQ(expected, listed);
}

}  // namespace
