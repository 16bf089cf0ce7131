// The WHERE clause of the store's list queries (folder, paging time, filter bits), that every
// clause is valid SQL, and that the page queries read an index in list order instead of sorting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// One table of filter arguments feeds two tests: the first compares the text of the clause, the
// second executes it on the real item table, so a clause that matches its expected text but names
// a missing column still fails. A third test follows unknown filter bits through a whole load. The
// last one fills and flushes the store, records the page SELECTs that loading issues, and asks
// SQLite for the plan of each.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;

// Mounted file systems outlive a test, so they are removed before the store is fetched and again
// after the base fixture is torn down.
class StoreFilterSqlTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
  }
  void TearDown() override {
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }
  CKWCollectDataCenter* store_ = nullptr;
};

struct WhereCase {
  BOOL firstPage;
  DWORD folder;
  DWORD bits;
  UINT64 time;
  const char* where;
};

// On a first page the time is ignored: 123 does not appear in the third row's clause. Bit
// 0x80000000 alone adds no condition, and one bit may stand for several types, as 0x100 gives
// types 3 and 5. The all-ones time checks that the bound is printed unsigned and not as -1.
const WhereCase kWhereCases[] = {
    {TRUE, kAll, 0, 123, ""},
    {TRUE, 0, 0, 123, ""},  // the unfolded folder is tested in memory
    {TRUE, 3, 0x1, 123, "WHERE folder = 3 AND (type = 1 )"},
    {FALSE, 0, 0x80000000, 500, "WHERE serverTime < 500 "},
    {FALSE, kAll, 0, ~UINT64(0), "WHERE serverTime < 18446744073709551615 "},
    {TRUE, 0, 0x44, 0, "WHERE (type = 6 OR type = 7 OR type = 5 )"},
    {TRUE, kAll, 0x80, 0, "WHERE (type = 0 )"},
    {TRUE, 3, 0x80000000, 0, "WHERE folder = 3 "},
    {FALSE, 7, 0x3, 99, "WHERE folder = 7 AND serverTime < 99 AND (type = 1 OR type = 3 )"},
    {TRUE, kAll, 0x8 | 0x10 | 0x20, 0, "WHERE (type = 8 OR type = 2 OR type = 4 )"},
    {TRUE, kAll, 0x100, 0, "WHERE (type = 3 OR type = 5 )"},
    {TRUE, kAll, 0x80000200, 0, "WHERE (bid = 2 )"},
    {TRUE, kAll, 0x1C00, 0,
     "WHERE ((bid = 1 AND category = 3) OR (bid = 1 AND category = 2) OR (bid = 1 AND category = 5) )"},
    // Bits the table does not know add nothing beside known ones, and alone match no row.
    {TRUE, kAll, 0x4001, 0, "WHERE (type = 1 )"},
    {TRUE, kAll, 0x4000, 0, "WHERE (0 )"},
    {FALSE, 3, 0x80004000, 8, "WHERE folder = 3 AND serverTime < 8 AND (0 )"},
};

TEST_F(StoreFilterSqlTest, ClauseOfFolderTimeAndBits) {
  for (const WhereCase& c : kWhereCases) {
    SCOPED_TRACE(testing::Message() << "folder " << c.folder << " bits 0x" << std::hex << c.bits);
    EXPECT_EQ(std::string(c.where),
              store_->BuildItemFilterWhere(c.firstPage, c.folder, c.bits, c.time).str());
  }
}

TEST_F(StoreFilterSqlTest, EveryClauseCompilesAgainstTheItemTable) {
  for (const WhereCase& c : kWhereCases) {
    const CKWStringA where = store_->BuildItemFilterWhere(c.firstPage, c.folder, c.bits, c.time);
    const std::string sql = "SELECT COUNT(*) FROM Cid2DataTable " + where.str() + ";";
    CppSQLite3Query q = store_->Engine().Db().execQuery(sql.c_str());
    EXPECT_EQ(SQLITE_OK, q.errorCode()) << sql << ": " << q.errorMessage();
  }
}

TEST_F(StoreFilterSqlTest, BitsOutsideTheTableListNothingWithoutAFailingQuery) {
  store_->AddItemToDc(ItemType_Text, NewRecord(ItemType_Text), TRUE);
  store_->FlushDataCenter();
  client().ClearLog();
  CKWComPtr<IKWArray> items;
  // Finding nothing is still S_OK with the array left null, so the pointer has to be tested and
  // not only the result.
  EXPECT_EQ(S_OK, store_->LoadDataSync(&items, kAll, 0x4000, CKWStringW()));
  EXPECT_FALSE(items);
  EXPECT_EQ(S_OK, store_->LoadDataSync(&items, kAll, 0x4001, CKWStringW()));
  ASSERT_TRUE(items);
  EXPECT_EQ(1u, items->GetCount());
}

// The SELECTs that a load runs on the item table, captured on the store's connection.
class StatementRecorder {
 public:
  // SQLite keeps this raw pointer as the callback's context, so the recorder must stay at one
  // address until the destructor unregisters it. A connection has one trace callback at a time; a
  // second recorder would displace the first.
  explicit StatementRecorder(sqlite3* db) : db_(db) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Trace, this);
  }
  ~StatementRecorder() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  std::vector<std::string> pageQueries;

 private:
  static int Trace(unsigned, void* self, void*, void* sql) {
    const std::string text(static_cast<const char*>(sql));
    // The EXPLAIN statements that the test runs while recording start differently, so they cannot
    // grow pageQueries during the loop over it. If the store's SELECT changes its column list,
    // this prefix has to change too.
    if (text.rfind("SELECT lid, folder, serverTime, localTime, data FROM", 0) == 0)
      static_cast<StatementRecorder*>(self)->pageQueries.push_back(text);
    return 0;
  }
  sqlite3* db_;
};

TEST_F(StoreFilterSqlTest, PageQueriesReadTheListIndexInOrderWithoutSorting) {
  // Drafts, unsynced and synced items, in a folder and outside, of several types.
  store_->AddOrUpdateFolder(3, u"three", 1, 1, 0);
  // The remainders mix the sort keys: every fourth item is never synced, the others share a server
  // time within runs of five (i = 5 gives 1001, as does i = 9), and local times repeat every seven
  // items.
  for (int i = 0; i < 60; ++i) {
    CKWComPtr<IKWData> r = NewRecord(i % 3 == 0 ? ItemType_Pic : ItemType_Text);
    r->SetTime64(ItemKey::u64ServerTime, i % 4 == 0 ? ItemRecord::kNeverSynced : 1000 + i / 5);
    r->SetTime64(ItemKey::u64LocalTime, 500 + i % 7);
    if (i % 2) r->SetDWord(ItemKey::dwFolderId, 3);
    if (i % 9 == 0) {
      CKWComPtr<IKWData> drafts;
      r->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strTitle, u"draft");
    }
    store_->AddItemToDc(ItemRecord::GetItemType(r), r, TRUE);
  }
  store_->FlushDataCenter();

  struct PlanCase {
    DWORD folder;
    DWORD bits;
    const char* index;
  };
  // Folder 0 expects the same index as all items because its clause names no folder.
  const PlanCase kCases[] = {
      {kAll, 0, "idx_listOrder"},   {0, 0, "idx_listOrder"},         {3, 0, "idx_folderListOrder"},
      {kAll, 0x1, "idx_listOrder"}, {3, 0x3, "idx_folderListOrder"},
  };
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "folder " << c.folder << " bits " << c.bits);
    StatementRecorder recorder(store_->Engine().Db().getDB());
    CKWComPtr<IKWArray> items;
    store_->LoadDataSync(&items, c.folder, c.bits, CKWStringW());
    for (int page = 0; page < 4; ++page) {
      items = nullptr;
      store_->LoadMoreSync(&items);
    }
    ASSERT_GE(recorder.pageQueries.size(), 3u);
    for (const std::string& sql : recorder.pageQueries) {
      std::string plan;
      // Column 3 of EXPLAIN QUERY PLAN holds the readable step; a separate sort shows up there as
      // USE TEMP B-TREE.
      for (CppSQLite3Query q = store_->Engine().Db().execQuery(("EXPLAIN QUERY PLAN " + sql).c_str()); !q.eof();
           q.nextRow())
        plan += std::string(q.getStringField(3)) + "\n";
      EXPECT_NE(std::string::npos, plan.find(c.index)) << sql << "\n" << plan;
      EXPECT_EQ(std::string::npos, plan.find("TEMP B-TREE")) << sql << "\n" << plan;
    }
  }
}

}  // namespace
