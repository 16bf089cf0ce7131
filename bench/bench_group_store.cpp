// The group store beside the personal store, at several sizes (items in the store): the first
// page of a list, loaded as the window loads it (posted to the logic loop, announced on the UI
// loop), and the write-behind flush of every item changed. Each has its raw SQLite baseline on
// the same file: the plain indexed query of the same page, and one transaction of prepared
// REPLACE statements of the same rows.
//
//   bench_group_store --benchmark_repetitions=5
//
// Ratios of interest, per size: BM_GroupFirstPage / BM_RawGroupFirstPage beside
// BM_PersonalFirstPage / BM_RawPersonalFirstPage, and BM_GroupFlush / BM_RawGroupFlush beside
// BM_PersonalFlush / BM_RawPersonalFlush. The group's items are spread over four groups; its
// page is that of one of them. The window's first pages differ in size (the group's 100 rows, the
// personal 20); BM_GroupPage100 beside BM_PersonalPage100 (and BM_RawPersonalPage100) compares
// the two page queries at the same 100 rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "group/store/GroupDataCenter.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr DWORD kGroups = 4;
constexpr DWORD kPagedGroup = 2;

CKWComPtr<IKWData> MakeItem(int i, bool group) {
  CKWComPtr<IKWData> r, content, summary, status;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, ItemType_Link);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  if (group) r->SetDWord(ItemKey::dwGroupId, static_cast<DWORD>(i) % kGroups);
  r->SetTime64(ItemKey::u64LocalTime, 1767225600000ull + static_cast<UINT64>(i) * 7);
  r->SetTime64(ItemKey::u64ServerTime, 1767225600000ull + static_cast<UINT64>(i) * 5);
  r->SetString(ItemKey::uuidId, CKWStringW::Formatted(u"srv-%08d", i));
  r->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, 3);
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, CKWStringW::Formatted(u"collected link %d", i));
  summary->SetString(ItemKey::strAbstract, u"a short abstract of a collected page, as the list shows it");
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(ItemKey::strUrl, u"http://example.com/a/page/that/was/collected");
  return r;
}

// One client with both stores holding `size` items each, on disk. One at a time: the client's
// environment is process-wide.
class StoresBench {
 public:
  explicit StoresBench(int size) : size_(size) {
    for (int i = 0; i < size; ++i) {
      GetCollectDataCenter()->AddItemToDc(ItemType_Link, MakeItem(i, false), TRUE);
      GetGroupDataCenter()->AddItemToDc(ItemType_Link, MakeItem(i, true));
    }
    GetCollectDataCenter()->FlushDataCenter();
    GetGroupDataCenter()->FlushDataCenter();
    personalDb_.open((client_.DataFolder() + "/Users/10001/Trovary/ty3.db").c_str());
    groupDb_.open((client_.DataFolder() + "/Users/10001/GroupCollection/gc3.db").c_str());
  }
  int Size() const { return size_; }
  KWTestClient& Client() { return client_; }
  CppSQLite3DB& PersonalDb() { return personalDb_; }
  CppSQLite3DB& GroupDb() { return groupDb_; }
  // Through the stores' lookups: a page load before may have dropped the clean items from the
  // caches, and a flush writes only what is cached.
  void ChangeAll(bool group, int round) {
    const CKWStringW title = CKWStringW::Formatted(u"changed %d", round);
    for (DWORD lid = 1; lid <= static_cast<DWORD>(size_); ++lid) {
      CKWComPtr<IKWData> item;
      if (group)
        GetGroupDataCenter()->GetItemData(lid, &item);
      else
        GetCollectDataCenter()->GetItemData(lid, &item);
      if (item) item->SetString(ItemKey::strTitle, title);
    }
  }

 private:
  int size_;
  KWTestClient client_;
  CppSQLite3DB personalDb_;
  CppSQLite3DB groupDb_;
};

std::unique_ptr<StoresBench> g_bench;

StoresBench& BenchOf(int size) {
  if (!g_bench || g_bench->Size() != size) {
    g_bench.reset();
    g_bench = std::make_unique<StoresBench>(size);
  }
  return *g_bench;
}

void BM_GroupFirstPage(benchmark::State& state) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GetGroupDataCenter()->LoadData(kPagedGroup, 0, CKWStringW());
    bench.Client().RunLoopsUntilIdle();
  }
}

void BM_PersonalFirstPage(benchmark::State& state) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GetCollectDataCenter()->LoadData(TROVARY::FOLDERID_ALL, 0, CKWStringW());
    bench.Client().RunLoopsUntilIdle();
  }
}

// Like with like: a page of the group's size (100 rows) from each store's page query, as the
// window's load reads it on the logic loop without a filter (the rows' lids, each item cached).
void BM_GroupPage100(benchmark::State& state) {
  BenchOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CKWComPtr<IKWArray> items;
    StorePageCursor cursor;
    GetGroupDataCenter()->QueryFirstPage(&items, kPagedGroup, 0, &cursor, StorePageOut::Lids);
    benchmark::DoNotOptimize(items.get());
  }
}

void BM_PersonalPage100(benchmark::State& state) {
  BenchOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CKWComPtr<IKWArray> items;
    StorePageCursor cursor;
    GetCollectDataCenter()->QueryFirstPage(&items, TROVARY::FOLDERID_ALL, 0, &cursor, CGroupDataCenter::kPageRows,
                                           StorePageOut::Lids);
    benchmark::DoNotOptimize(items.get());
  }
}

// Every column of every row of the page, read straight from SQLite.
void RawPage(benchmark::State& state, CppSQLite3DB& db, const char* sql) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
      int size = 0;
      benchmark::DoNotOptimize(q.getInt64Field(0) + q.getInt64Field(1) + q.getInt64Field(2) + q.getInt64Field(3));
      benchmark::DoNotOptimize(q.getBlobField(4, size));
      bytes += static_cast<size_t>(size);
    }
  }
  benchmark::DoNotOptimize(bytes);
}

void BM_RawGroupFirstPage(benchmark::State& state) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  RawPage(state, bench.GroupDb(),
          "SELECT lid, groupID, serverTime, localTime, data FROM GroupCollectionCid2DataTable WHERE groupID = 2 "
          "ORDER BY serverTime DESC, localTime DESC, lid DESC LIMIT 100;");
}

void BM_RawPersonalFirstPage(benchmark::State& state) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  RawPage(state, bench.PersonalDb(),
          "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable ORDER BY (draft IS NOT NULL) DESC, "
          "serverTime DESC, localTime DESC, lid DESC LIMIT 20;");
}

void BM_RawPersonalPage100(benchmark::State& state) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  RawPage(state, bench.PersonalDb(),
          "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable ORDER BY (draft IS NOT NULL) DESC, "
          "serverTime DESC, localTime DESC, lid DESC LIMIT 100;");
}

void StoreFlush(benchmark::State& state, bool group) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.ChangeAll(group, ++round);
    state.ResumeTiming();
    if (group)
      GetGroupDataCenter()->FlushDataCenter();
    else
      GetCollectDataCenter()->FlushDataCenter();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GroupFlush(benchmark::State& state) { StoreFlush(state, true); }
void BM_PersonalFlush(benchmark::State& state) { StoreFlush(state, false); }

// The rows as the store wrote them, every column, for writing them again.
struct RawTable {
  std::vector<std::vector<std::string>> texts;  // integer and text columns as SQLite gives them
  std::vector<std::vector<unsigned char>> blobs;
};

RawTable ReadTable(CppSQLite3DB& db, const std::string& select, int blobColumn) {
  RawTable table;
  for (CppSQLite3Query q = db.execQuery(select.c_str()); !q.eof(); q.nextRow()) {
    std::vector<std::string> row;
    for (int c = 0; c < q.numFields(); ++c) row.push_back(c == blobColumn ? std::string() : q.getStringField(c));
    int size = 0;
    const unsigned char* data = q.getBlobField(blobColumn, size);
    table.blobs.emplace_back(data, data + size);
    table.texts.push_back(std::move(row));
  }
  return table;
}

// Two versions of every row, as two flushes of changed items wrote them; each pass writes the
// version not on disk, so every row changes as in a flush.
void RawFlush(benchmark::State& state, bool group) {
  StoresBench& bench = BenchOf(static_cast<int>(state.range(0)));
  CppSQLite3DB& db = group ? bench.GroupDb() : bench.PersonalDb();
  const std::string columns = group ? "lid, cid, groupID, type, localTime, serverTime, data, bid, appId, category"
                                    : "lid, cid, type, localTime, serverTime, data, bid, appId, category, folder";
  const std::string table = group ? "GroupCollectionCid2DataTable" : "Cid2DataTable";
  const int blobColumn = group ? 6 : 5;
  RawTable versions[2];
  for (int round = 1; round <= 2; ++round) {
    bench.ChangeAll(group, 1000 + round);
    if (group)
      GetGroupDataCenter()->FlushDataCenter();
    else
      GetCollectDataCenter()->FlushDataCenter();
    versions[round - 1] = ReadTable(db, "SELECT " + columns + " FROM " + table + ";", blobColumn);
  }
  const std::string sql = "REPLACE INTO " + table + "(" + columns + ") VALUES (?,?,?,?,?,?,?,?,?,?);";
  CppSQLite3Statement stmt = db.compileStatement(sql.c_str());
  int pass = 0;
  for (auto _ : state) {
    const RawTable& rows = versions[pass++ % 2];
    db.execDML("BEGIN TRANSACTION;");
    for (size_t r = 0; r < rows.texts.size(); ++r) {
      for (int c = 0; c < static_cast<int>(rows.texts[r].size()); ++c) {
        if (c == blobColumn)
          stmt.bindBlob(c + 1, rows.blobs[r].data(), rows.blobs[r].size());
        else if (c == 1)
          stmt.bind(c + 1, rows.texts[r][c]);
        else
          stmt.bind(c + 1, static_cast<sqlite3_int64>(std::stoll(rows.texts[r][c])));
      }
      stmt.execDML();
      stmt.reset();
    }
    db.execDML("COMMIT TRANSACTION;");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RawGroupFlush(benchmark::State& state) { RawFlush(state, true); }
void BM_RawPersonalFlush(benchmark::State& state) { RawFlush(state, false); }

// Sizes in order, so that each store is built once per size.
void Register() {
  for (int size : {1000, 10000, 100000}) {
    benchmark::RegisterBenchmark("BM_GroupFirstPage", BM_GroupFirstPage)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawGroupFirstPage", BM_RawGroupFirstPage)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PersonalFirstPage", BM_PersonalFirstPage)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawPersonalFirstPage", BM_RawPersonalFirstPage)
        ->Arg(size)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_GroupPage100", BM_GroupPage100)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PersonalPage100", BM_PersonalPage100)->Arg(size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawPersonalPage100", BM_RawPersonalPage100)
        ->Arg(size)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_GroupFlush", BM_GroupFlush)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawGroupFlush", BM_RawGroupFlush)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PersonalFlush", BM_PersonalFlush)->Arg(size)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawPersonalFlush", BM_RawPersonalFlush)->Arg(size)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  g_bench.reset();
  benchmark::Shutdown();
  return 0;
}
