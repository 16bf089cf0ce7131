// The window's list loads on a store file of 100,000 items: the first page of 20 of all items and
// of one folder through the store, against the plain indexed SQLite query of the same page on
// the same file; and a keyword search that matches almost nothing, so it reads every row,
// against a plain read of every row.
//
//   bench_store_loads --benchmark_repetitions=5
//
// Ratios of interest: BM_StoreFirstPage/x / BM_RawFirstPage/x (x = 0 all items, 3 one folder),
// BM_StoreFirstPageAsync/x / BM_RawFirstPage/x, BM_StoreKeywordSearch / BM_RawReadAllRows.
// BM_RawFirstPageDecoded adds the decoding of the 20 records to the raw page, the share of the
// store's time that lies in the client's record format.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr int kItems = 100000;
constexpr DWORD kFolders = 10;  // custom folders 1..10; every eleventh item is unfolded
constexpr DWORD kKeywordBit = 0x80000000u;

CKWComPtr<IKWData> MakeItem(int i) {
  static const DWORD kTypes[] = {ItemType_Text, ItemType_Link, ItemType_Pic, ItemType_RichText};
  const DWORD type = kTypes[i % 4];
  CKWComPtr<IKWData> r, content, summary, status;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, type);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  r->SetDWord(ItemKey::dwFolderId, static_cast<DWORD>(i % (kFolders + 1)));
  const bool synced = i % 50 != 0;
  r->SetTime64(ItemKey::u64LocalTime, 1700000000000ull + static_cast<UINT64>(i) * 7);
  r->SetTime64(ItemKey::u64ServerTime,
               synced ? 1700000000000ull + static_cast<UINT64>(i) * 5 : ItemRecord::kNeverSynced);
  if (synced) r->SetString(ItemKey::uuidId, CKWStringW::Formatted(u"srv-%08d", i));
  r->SetString(ItemKey::strSrc, u"a chat with a friend");
  r->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, synced ? 3 : 4);
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, CKWStringW::Formatted(u"collected item %d", i));
  summary->SetString(ItemKey::strAbstract, i == 4240 ? u"the one with the needle in it"
                                                     : u"a short abstract of a collected item, as listed");
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(
      ItemKey::strContent,
      u"The text of the collected message, long enough to look like one: a few sentences about "
      u"something a user wanted to keep, with a link http://example.com/x and some more words.");
  if (type == ItemType_RichText && i % 1000 == 3) {
    CKWComPtr<IKWData> drafts;
    r->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strTitle, u"a draft");
  }
  return r;
}

// One client for the whole run, with the store file built once.
class LoadBench {
 public:
  LoadBench() {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (DWORD f = 1; f <= kFolders; ++f)
      store->AddOrUpdateFolder(f, CKWStringW::Formatted(u"folder %u", f), 1, 1, 0);
    for (int i = 0; i < kItems; ++i) {
      CKWComPtr<IKWData> item = MakeItem(i);
      store->AddItemToDc(ItemRecord::GetItemType(item), item, TRUE);
    }
    store->FlushDataCenter();
    // The store as a new run finds it: nothing cached.
    client_.RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    GetCollectDataCenter();
    raw_.open((client_.DataFolder() + "/Users/10001/Trovary/ty3.db").c_str());
  }
  CKWCollectDataCenter* Store() { return GetCollectDataCenter(); }
  KWTestClient& Client() { return client_; }
  CppSQLite3DB& Raw() { return raw_; }

 private:
  KWTestClient client_;
  CppSQLite3DB raw_;
};

std::unique_ptr<LoadBench> g_bench;

void BM_StoreFirstPage(benchmark::State& state) {
  const DWORD folder = state.range(0) == 0 ? TROVARY::FOLDERID_ALL : static_cast<DWORD>(state.range(0));
  size_t count = 0;
  for (auto _ : state) {
    CKWComPtr<IKWArray> page;
    g_bench->Store()->LoadDataSync(&page, folder, 0, CKWStringW());
    count = page ? page->GetCount() : 0;
  }
  state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_StoreFirstPage)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_StoreFirstPageAsync(benchmark::State& state) {
  const DWORD folder = state.range(0) == 0 ? TROVARY::FOLDERID_ALL : static_cast<DWORD>(state.range(0));
  for (auto _ : state) {
    g_bench->Store()->LoadData(folder, 0, CKWStringW());
    g_bench->Client().RunLoopsUntilIdle();
  }
}
BENCHMARK(BM_StoreFirstPageAsync)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The same page straight from SQLite: one indexed query, every column of every row read.
void BM_RawFirstPage(benchmark::State& state) {
  const std::string where =
      state.range(0) == 0 ? std::string() : "WHERE folder = " + std::to_string(state.range(0));
  const std::string sql =
      "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable " + where +
      " ORDER BY (draft IS NOT NULL) DESC, serverTime DESC, localTime DESC, lid DESC LIMIT 20;";
  size_t bytes = 0;
  for (auto _ : state) {
    for (CppSQLite3Query q = g_bench->Raw().execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
      int size = 0;
      benchmark::DoNotOptimize(q.getInt64Field(0) + q.getInt64Field(1) + q.getInt64Field(2) +
                               q.getInt64Field(3));
      benchmark::DoNotOptimize(q.getBlobField(4, size));
      bytes += static_cast<size_t>(size);
    }
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_RawFirstPage)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The raw page with each row's record decoded as the store must: what reading a page costs the
// store beyond SQLite before any of its own work.
void BM_RawFirstPageDecoded(benchmark::State& state) {
  const std::string sql =
      "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable ORDER BY (draft IS NOT NULL) DESC, "
      "serverTime DESC, localTime DESC, lid DESC LIMIT 20;";
  for (auto _ : state) {
    for (CppSQLite3Query q = g_bench->Raw().execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
      int size = 0;
      const unsigned char* data = q.getBlobField(4, size);
      CKWComPtr<IKWData> record;
      KWDeserializeData(data, static_cast<size_t>(size), &record);
      benchmark::DoNotOptimize(record.get());
    }
  }
}
BENCHMARK(BM_RawFirstPageDecoded)->Unit(benchmark::kMicrosecond);

void BM_StoreKeywordSearch(benchmark::State& state) {
  size_t count = 0;
  for (auto _ : state) {
    CKWComPtr<IKWArray> page;
    g_bench->Store()->LoadDataSync(&page, TROVARY::FOLDERID_ALL, kKeywordBit, u"needle");
    count = page ? page->GetCount() : 0;
  }
  state.counters["items"] = static_cast<double>(count);
}
BENCHMARK(BM_StoreKeywordSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawReadAllRows(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (CppSQLite3Query q = g_bench->Raw().execQuery("SELECT lid, folder, serverTime, localTime, data FROM "
                                                      "Cid2DataTable ORDER BY (draft IS NOT NULL) DESC, "
                                                      "serverTime DESC, localTime DESC, lid DESC;");
         !q.eof(); q.nextRow()) {
      int size = 0;
      benchmark::DoNotOptimize(q.getBlobField(4, size));
      bytes += static_cast<size_t>(size);
    }
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_RawReadAllRows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_bench = std::make_unique<LoadBench>();
  benchmark::RunSpecifiedBenchmarks();
  g_bench.reset();
  benchmark::Shutdown();
  return 0;
}
