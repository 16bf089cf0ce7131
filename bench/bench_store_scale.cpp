// The store's work at 1k, 10k and 100k stored items (and 1M with --scale_1m), each figure beside
// raw SQLite doing the same work on the same file in the same run:
//   OpenFirstPage  a new run opens the store and shows the first page of 20 (raw: opens the file,
//                  prepares the page statement, reads the page and decodes its 20 records); the
//                  end of the run (the store's teardown, the raw side's close) is not timed
//   FirstPage      the first page of 20 again (raw: the store's page statements, prepared, the
//                  rows read; the store hands out the records it decoded before)
//   MergePage      a pulled page of 50 new and 50 changed records merged, and the flush
//   Flush1000      a flush of 1,000 changed items
//   KeywordPage    the first page of a keyword search (raw: the page statement's rows in list
//                  order, each record decoded and tested against the keyword until as many match
//                  as the store's page holds; the keyword lies in the records, which no SQLite
//                  expression can read)
//
//   bench_store_scale --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true [--scale_1m] [--store_cache=DIR]
// (one command line)
//
// Random interleaving runs the repetitions of every store figure and its raw baseline in a mixed
// order, so that both see the same load of the machine; compare the medians of CPU time.
//
// Each size's store is built once per run (in the bench's data folder, or in the folder given by
// --store_cache=DIR, where it is kept for later runs) and moved into the user's folder while its
// benchmarks run. Build from a Release tree without sanitisers.
//
//   bench_store_scale --store_cache=DIR --memory_1m
// opens the 1M store of DIR (built first when missing), lists 10k items page by page as the
// window does, and prints the process's peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"
#include "client/basalt/KWFileSystem.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemSearch.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kFolders = 10;
constexpr int kMergeNew = 50;
constexpr int kMergeChanged = 50;
constexpr int kFlushChanged = 1000;
constexpr UINT64 kFirstTime = 1700000000000ull;
constexpr DWORD kKeywordBit = 0x80000000u;
// Titles "item 7...": about one item in nine, the newest of them below the newest 20% of items.
constexpr char16_t kKeyword[] = u"item 7";
constexpr long long kRawLidBase = 0x70000000;  // the raw side's own rows, removed after each run

const char kPageSql[] =
    "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable INDEXED BY idx_listOrder WHERE "
    "(draft IS NOT NULL) = ?1 ORDER BY serverTime DESC, localTime DESC, lid DESC LIMIT %d;";
const char kReplaceSql[] =
    "REPLACE INTO Cid2DataTable(lid, cid, type, localTime, serverTime, data, bid, appId, category, draft, "
    "folder, contentType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

CKWComPtr<IKWData> MakeItem(const CKWStringW& cid, UINT64 time, int i, const CKWStringW& title) {
  static const DWORD kTypes[] = {ItemType_Text, ItemType_Link, ItemType_Pic, ItemType_RichText};
  CKWComPtr<IKWData> r, content, summary, status;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, kTypes[i % 4]);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  r->SetDWord(ItemKey::dwFolderId, static_cast<DWORD>(i % (kFolders + 1)));
  r->SetTime64(ItemKey::u64LocalTime, time);
  r->SetTime64(ItemKey::u64ServerTime, time);
  r->SetString(ItemKey::uuidId, cid);
  r->SetString(ItemKey::strSrc, u"a chat with a friend");
  r->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, 3);
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, title);
  summary->SetString(ItemKey::strAbstract, u"a short abstract of a collected item, as listed");
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(
      ItemKey::strContent,
      u"The text of the collected message, long enough to look like one: a few sentences about "
      u"something a user wanted to keep, with a link http://example.com/x and some more words.");
  return r;
}

CKWStringW StoredCid(int i) { return CKWStringW::Formatted(u"srv-%08d", i); }
UINT64 StoredTime(int i) { return kFirstTime + static_cast<UINT64>(i) * 5; }

// A row as the store writes it, for the raw side.
struct RawRow {
  long long lid = 0;
  std::string cid;
  long long type = 0, localTime = 0, serverTime = 0, bid = 0, appId = 0, category = 0, folder = 0;
  std::vector<uint8_t> data;
};

RawRow RowOf(long long lid, IKWData* r) {
  RawRow row;
  row.lid = lid;
  row.cid = r->GetString(ItemKey::uuidId).ToUtf8();
  row.type = r->GetDWord(ItemKey::dwItemType);
  row.localTime = static_cast<long long>(r->GetTime64(ItemKey::u64LocalTime));
  row.serverTime = static_cast<long long>(r->GetTime64(ItemKey::u64ServerTime));
  row.bid = r->GetDWord(ItemKey::dwBid);
  row.appId = r->GetDWord(ItemKey::dwAppId);
  row.category = r->GetDWord(ItemKey::dwCategory);
  row.folder = r->GetDWord(ItemKey::dwFolderId);
  r->SetDWord(ItemKey::dwId, static_cast<DWORD>(lid));
  KWSerializeData(r, &row.data);
  return row;
}

void BindRow(CppSQLite3Statement& stmt, const RawRow& r) {
  stmt.bind(1, r.lid);
  stmt.bind(2, r.cid);
  stmt.bind(3, r.type);
  stmt.bind(4, r.localTime);
  stmt.bind(5, r.serverTime);
  stmt.bindBlob(6, r.data.data(), r.data.size());
  stmt.bind(7, r.bid);
  stmt.bind(8, r.appId);
  stmt.bind(9, r.category);
  stmt.bindNull(10);
  stmt.bind(11, r.folder);
  stmt.bindNull(12);
}

// One client for the run; one store file per size, moved into the user's folder while in use.
class ScaleBench {
 public:
  explicit ScaleBench(std::string cache) : root_(client_.DataFolder() + "/Users/10001/Trovary"), cache_(std::move(cache)) {
    if (!cache_.empty()) fs::create_directories(cache_);
  }
  ~ScaleBench() {
    raw_.close();
    DropStore();
    // A kept store goes back to the cache.
    if (current_ && !cache_.empty() && fs::exists(root_)) fs::rename(root_, Parked(current_));
  }

  // The store of `items` items, open, with nothing cached.
  void Use(int items) {
    if (current_ == items) return;
    raw_.close();
    DropStore();
    if (current_ && fs::exists(root_)) fs::rename(root_, Parked(current_));
    current_ = items;
    if (fs::exists(Parked(items))) {
      fs::create_directories(fs::path(root_).parent_path());
      fs::rename(Parked(items), root_);
      // The configuration is this run's: without the stored start times the first opening would
      // read them from the whole table, which a user's store never does twice.
      GetCollectDataCenter()->SetStartTimes(StoredTime(items - 1), StoredTime(0));
      GetCollectDataCenter()->FlushDataCenter();
      DropStore();
    }
    else
      Build(items);
    next_.clear();
    raw_.open((root_ + "/ty3.db").c_str());
    GetCollectDataCenter();
  }
  // The store goes with what it cached; the next getter call opens it as a new run does.
  void Close() { DropStore(); }
  CKWCollectDataCenter* Store() { return GetCollectDataCenter(); }
  CppSQLite3DB& Raw() { return raw_; }
  std::string File() const { return root_ + "/ty3.db"; }
  int Items() const { return current_; }
  // A counter per benchmark and size, so that each iteration asks for records not seen before.
  int Next(const std::string& what) { return next_[what]++; }

 private:
  std::string Parked(int items) const {
    return (cache_.empty() ? client_.DataFolder() : cache_) + "/scale-" + std::to_string(items);
  }
  void DropStore() {
    client_.RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    client_.RunLoopsUntilIdle();
  }
  void Build(int items) {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (DWORD f = 1; f <= kFolders; ++f) store->AddOrUpdateFolder(f, CKWStringW::Formatted(u"folder %u", f), 1, 1, 0);
    for (int i = 0; i < items; ++i) {
      store->AddItemToDc(0, MakeItem(StoredCid(i), StoredTime(i), i, CKWStringW::Formatted(u"item %d", i)), TRUE);
      if (i % 5000 == 4999) store->FlushAndReset();
    }
    store->FlushAndReset();
    store->SetStartTimes(StoredTime(items - 1), StoredTime(0));
    store->FlushDataCenter();
    DropStore();
  }

  KWTestClient client_;
  std::string root_;
  std::string cache_;
  int current_ = 0;
  CppSQLite3DB raw_;
  std::map<std::string, int> next_;
};

std::unique_ptr<ScaleBench> g_bench;

// ---- Opening and the first page ----

void BM_StoreOpenFirstPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_bench->Close();
    state.ResumeTiming();
    CKWComPtr<IKWArray> page;
    g_bench->Store()->LoadDataSync(&page, TROVARY::FOLDERID_ALL, 0, CKWStringW());
    count = page ? page->GetCount() : 0;
  }
  state.counters["items"] = static_cast<double>(count);
}

// Reads the page as the store's statements do: the items with drafts first, then the others;
// with `decode`, each row's record is decoded too, as a page shown for the first time must be.
size_t RawPage(CppSQLite3Statement& statement, int limit, bool decode = false) {
  size_t read = 0;
  for (int segment = 1; segment >= 0 && read < static_cast<size_t>(limit); --segment) {
    statement.reset();
    statement.bind(1, segment);
    for (CppSQLite3Query q = statement.execQuery(); !q.eof() && read < static_cast<size_t>(limit); q.nextRow()) {
      int size = 0;
      benchmark::DoNotOptimize(q.getInt64Field(0) + q.getInt64Field(1) + q.getInt64Field(2) + q.getInt64Field(3));
      const unsigned char* data = q.getBlobField(4, size);
      benchmark::DoNotOptimize(data);
      if (decode) {
        CKWComPtr<IKWData> record;
        KWDeserializeData(data, static_cast<size_t>(size), &record);
        benchmark::DoNotOptimize(record.get());
      }
      ++read;
    }
  }
  return read;
}

void BM_RawOpenFirstPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  char sql[512];
  std::snprintf(sql, sizeof(sql), kPageSql, 20);
  for (auto _ : state) {
    CppSQLite3DB db;
    db.open(g_bench->File().c_str());
    CppSQLite3Statement statement = db.compileStatement(sql);
    benchmark::DoNotOptimize(RawPage(statement, 20, true));
    // The end of a run is not timed, as the store's teardown is not.
    state.PauseTiming();
    statement.finalize();
    db.close();
    state.ResumeTiming();
  }
}

void BM_StoreFirstPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) {
    CKWComPtr<IKWArray> page;
    g_bench->Store()->LoadDataSync(&page, TROVARY::FOLDERID_ALL, 0, CKWStringW());
    count = page ? page->GetCount() : 0;
  }
  state.counters["items"] = static_cast<double>(count);
}

void BM_RawFirstPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  char sql[512];
  std::snprintf(sql, sizeof(sql), kPageSql, 20);
  CppSQLite3Statement statement = g_bench->Raw().compileStatement(sql);
  for (auto _ : state) benchmark::DoNotOptimize(RawPage(statement, 20));
}

// ---- A keyword search ----

void BM_StoreKeywordPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  size_t count = 0;
  for (auto _ : state) {
    CKWComPtr<IKWArray> page;
    g_bench->Store()->LoadDataSync(&page, TROVARY::FOLDERID_ALL, kKeywordBit, CKWStringW(kKeyword));
    count = page ? page->GetCount() : 0;
  }
  state.counters["items"] = static_cast<double>(count);
}

void BM_RawKeywordPage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  char sql[512];
  std::snprintf(sql, sizeof(sql), kPageSql, -1);
  CppSQLite3Statement statement = g_bench->Raw().compileStatement(sql);
  const CKWStringW keyword(kKeyword);
  // The same rows as the store's page: as many matches as it answers.
  CKWComPtr<IKWArray> storePage;
  g_bench->Store()->LoadDataSync(&storePage, TROVARY::FOLDERID_ALL, kKeywordBit, keyword);
  const size_t wanted = storePage ? storePage->GetCount() : 0;
  size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (int segment = 1; segment >= 0 && count < wanted; --segment) {
      statement.reset();
      statement.bind(1, segment);
      for (CppSQLite3Query q = statement.execQuery(); !q.eof() && count < wanted; q.nextRow()) {
        int size = 0;
        const unsigned char* data = q.getBlobField(4, size);
        CKWComPtr<IKWData> record;
        if (FAILED(KWDeserializeData(data, static_cast<size_t>(size), &record)) || !record) continue;
        if (ItemMatchKeyword(record, kKeywordBit, keyword)) ++count;
      }
    }
  }
  state.counters["items"] = static_cast<double>(count);
}

// ---- A pulled page merged ----

// The page's records: 50 new ones above the newest, and new versions of 50 stored ones spread over
// the store. Changed records go as the pull takes them: the stored copy is deleted and the
// server's version added.
struct MergePage {
  std::vector<CKWComPtr<IKWData>> added;
  std::vector<CKWComPtr<IKWData>> changed;
};

MergePage MakeMergePage(int items, int round) {
  MergePage page;
  const UINT64 top = StoredTime(items) + static_cast<UINT64>(round) * 1000;
  for (int k = 0; k < kMergeNew; ++k)
    page.added.push_back(MakeItem(CKWStringW::Formatted(u"new-%d-%d", round, k), top + k, k, u"new item"));
  for (int k = 0; k < kMergeChanged; ++k) {
    const int i = static_cast<int>((static_cast<long long>(k) * items / kMergeChanged + round) % items);
    page.changed.push_back(MakeItem(StoredCid(i), top + kMergeNew + k, i, CKWStringW::Formatted(u"changed %d", round)));
  }
  return page;
}

void BM_StoreMergePage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  CKWCollectDataCenter* store = g_bench->Store();
  for (auto _ : state) {
    state.PauseTiming();
    MergePage page = MakeMergePage(g_bench->Items(), g_bench->Next("store-merge"));
    state.ResumeTiming();
    store->Engine().BeginWriteBatch();
    for (auto& record : page.added) {
      DWORD lid = 0;
      if (SUCCEEDED(store->GetLidByCid(record->GetString(ItemKey::uuidId), &lid))) continue;
      store->AddItemToDc(record->GetDWord(ItemKey::dwItemType), record, FALSE);
    }
    for (auto& record : page.changed) {
      DWORD lid = 0;
      CKWComPtr<IKWData> stored;
      if (SUCCEEDED(store->GetLidByCid(record->GetString(ItemKey::uuidId), &lid)) &&
          SUCCEEDED(store->GetItemData(lid, &stored)) && stored)
        store->DeleteItem(lid, FALSE, FALSE);
      store->AddItemToDc(record->GetDWord(ItemKey::dwItemType), record, FALSE);
    }
    page = MergePage();
    store->FlushDataCenter();
    store->Engine().EndWriteBatch();
  }
}

void BM_RawMergePage(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  CppSQLite3DB& db = g_bench->Raw();
  CppSQLite3Statement byCid = db.compileStatement("SELECT lid FROM Cid2DataTable WHERE cid = ? ORDER BY lid LIMIT 1;");
  CppSQLite3Statement byLid = db.compileStatement("SELECT folder, data FROM Cid2DataTable WHERE lid = ?;");
  CppSQLite3Statement remove = db.compileStatement("DELETE FROM Cid2DataTable WHERE lid = ?;");
  CppSQLite3Statement replace = db.compileStatement(kReplaceSql);
  // As the pull does, a changed record's stored row goes and its new version is a new row; the
  // raw side's new rows take lids of their own, and the stored rows it moved are put back after
  // the run, so that the store's file holds what it held.
  long long nextLid = kRawLidBase;
  std::map<std::string, std::pair<long long, CKWComPtr<IKWData>>> moved;  // cid -> stored lid, record
  for (auto _ : state) {
    state.PauseTiming();
    const int round = g_bench->Next("raw-merge");
    MergePage page = MakeMergePage(g_bench->Items(), round);
    std::vector<RawRow> rows;
    std::vector<std::string> cids;
    for (auto& r : page.added) {
      rows.push_back(RowOf(nextLid++, r));
      cids.push_back(r->GetString(ItemKey::uuidId).ToUtf8());
    }
    for (auto& r : page.changed) {
      const std::string cid = r->GetString(ItemKey::uuidId).ToUtf8();
      byCid.reset();
      byCid.bind(1, cid);
      long long stored = 0;
      {
        CppSQLite3Query q = byCid.execQuery();
        if (!q.eof()) stored = q.getInt64Field(0);
      }
      auto [it, first] = moved.emplace(cid, std::make_pair(stored, r));
      if (!first) it->second.second = r;
      rows.push_back(RowOf(nextLid++, r));
      cids.push_back(cid);
    }
    state.ResumeTiming();

    db.execDML("BEGIN TRANSACTION;");
    for (size_t k = 0; k < cids.size(); ++k) {
      byCid.reset();
      byCid.bind(1, cids[k]);
      long long found = 0;
      {
        CppSQLite3Query q = byCid.execQuery();
        if (!q.eof()) found = q.getInt64Field(0);
      }
      if (found) {
        byLid.reset();
        byLid.bind(1, found);
        {
          CppSQLite3Query q = byLid.execQuery();
          int size = 0;
          if (!q.eof()) benchmark::DoNotOptimize(q.getBlobField(1, size));
        }
        remove.reset();
        remove.bind(1, found);
        remove.execDML();
      }
      replace.reset();
      BindRow(replace, rows[k]);
      replace.execDML();
    }
    db.execDML("COMMIT TRANSACTION;");
  }
  db.execDML("BEGIN TRANSACTION;");
  for (auto& [cid, stored] : moved) {
    if (stored.first == 0 || stored.first >= kRawLidBase) continue;
    replace.reset();
    BindRow(replace, RowOf(stored.first, stored.second));
    replace.execDML();
  }
  db.execDML("DELETE FROM Cid2DataTable WHERE lid >= 1879048192;");
  db.execDML("COMMIT TRANSACTION;");
}

// ---- A flush of 1,000 changes ----

void BM_StoreFlush1000(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  CKWCollectDataCenter* store = g_bench->Store();
  const int items = g_bench->Items();
  const int changes = std::min(kFlushChanged, items);
  std::vector<CKWComPtr<IKWData>> trees;
  for (int k = 0; k < changes; ++k) {
    DWORD lid = 0;
    CKWComPtr<IKWData> tree;
    if (SUCCEEDED(store->GetLidByCid(StoredCid(static_cast<int>(static_cast<long long>(k) * items / changes)), &lid)) &&
        SUCCEEDED(store->GetItemData(lid, &tree)) && tree)
      trees.push_back(tree);
  }
  for (auto _ : state) {
    state.PauseTiming();
    const CKWStringW title = CKWStringW::Formatted(u"flushed %d", g_bench->Next("store-flush"));
    for (auto& tree : trees) tree->SetString(ItemKey::strTitle, title);
    state.ResumeTiming();
    store->FlushDataCenter();
  }
  state.counters["rows"] = static_cast<double>(trees.size());
}

void BM_RawFlush1000(benchmark::State& state) {
  g_bench->Use(static_cast<int>(state.range(0)));
  CppSQLite3DB& db = g_bench->Raw();
  const int items = g_bench->Items();
  const int changes = std::min(kFlushChanged, items);
  // Two versions of the same rows, each pass writing the one not on disk, as a flush of changes.
  std::vector<RawRow> versions[2];
  {
    CppSQLite3Statement read = db.compileStatement("SELECT lid, data FROM Cid2DataTable WHERE cid = ?;");
    for (int k = 0; k < changes; ++k) {
      read.reset();
      read.bind(1, StoredCid(static_cast<int>(static_cast<long long>(k) * items / changes)).ToUtf8());
      CppSQLite3Query q = read.execQuery();
      if (q.eof()) continue;
      int size = 0;
      const unsigned char* data = q.getBlobField(1, size);
      CKWComPtr<IKWData> record;
      KWDeserializeData(data, static_cast<size_t>(size), &record);
      for (int v = 0; v < 2; ++v) {
        record->SetString(ItemKey::strTitle, CKWStringW::Formatted(u"raw version %d", v));
        versions[v].push_back(RowOf(q.getInt64Field(0), record));
      }
    }
  }
  CppSQLite3Statement replace = db.compileStatement(kReplaceSql);
  int pass = 0;
  for (auto _ : state) {
    db.execDML("BEGIN TRANSACTION;");
    for (const RawRow& r : versions[pass % 2]) {
      replace.reset();
      BindRow(replace, r);
      replace.execDML();
    }
    db.execDML("COMMIT TRANSACTION;");
    ++pass;
  }
  state.counters["rows"] = static_cast<double>(versions[0].size());
}

void Register(int items) {
  const struct {
    const char* name;
    void (*fn)(benchmark::State&);
  } kPairs[] = {
      {"BM_StoreOpenFirstPage", BM_StoreOpenFirstPage}, {"BM_RawOpenFirstPage", BM_RawOpenFirstPage},
      {"BM_StoreFirstPage", BM_StoreFirstPage},         {"BM_RawFirstPage", BM_RawFirstPage},
      {"BM_StoreMergePage", BM_StoreMergePage},         {"BM_RawMergePage", BM_RawMergePage},
      {"BM_StoreFlush1000", BM_StoreFlush1000},         {"BM_RawFlush1000", BM_RawFlush1000},
      {"BM_StoreKeywordPage", BM_StoreKeywordPage},     {"BM_RawKeywordPage", BM_RawKeywordPage},
  };
  for (const auto& pair : kPairs)
    benchmark::RegisterBenchmark(pair.name, pair.fn)->Arg(items)->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Lists `wanted` items of the store of `items` as the window does; the peak resident size.
int MemoryCheck(int items, size_t wanted) {
  g_bench->Use(items);
  CKWCollectDataCenter* store = g_bench->Store();
  size_t listed = 0;
  CKWComPtr<IKWArray> page;
  store->LoadDataSync(&page, TROVARY::FOLDERID_ALL, 0, CKWStringW());
  std::vector<CKWComPtr<IKWArray>> shown;  // the window holds what it lists
  while (page && page->GetCount() > 0 && listed < wanted) {
    listed += page->GetCount();
    shown.push_back(page);
    page = nullptr;
    store->LoadMoreSync(&page);
  }
  DWORD total = 0;
  store->GetFolderLoadedCount(TROVARY::FOLDERID_ALL, &total);
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("listed %zu of %u stored items; cache %zu entries; peak resident %ld MB\n", listed, total,
              store->Engine().GetCachedEntryCount(), usage.ru_maxrss / 1024);
  return 0;
}

int main(int argc, char** argv) {
  bool million = false;
  bool memory = false;
  std::string cache;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale_1m") == 0)
      million = true;
    else if (std::strcmp(argv[i], "--memory_1m") == 0)
      memory = true;
    else if (std::strncmp(argv[i], "--store_cache=", 14) == 0)
      cache = argv[i] + 14;
    else
      args.push_back(argv[i]);
  }
  if (memory) {
    g_bench = std::make_unique<ScaleBench>(cache);
    const int rc = MemoryCheck(1000000, 10000);
    g_bench.reset();
    return rc;
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  for (int items : {1000, 10000, 100000}) Register(items);
  if (million) Register(1000000);
  g_bench = std::make_unique<ScaleBench>(cache);
  benchmark::RunSpecifiedBenchmarks();
  g_bench.reset();
  benchmark::Shutdown();
  return 0;
}
