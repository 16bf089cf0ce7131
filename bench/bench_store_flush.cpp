// The store's write-behind flush of 1,000 changed items against the plain cost of the same rows:
// one transaction of prepared REPLACE statements into the same table of the same file.
//
//   bench_store_flush --benchmark_repetitions=5
//
// The ratio of interest is BM_FlushChangedItems / BM_RawInsertSameRows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr int kItems = 1000;

CKWComPtr<IKWData> MakeItem(int i) {
  CKWComPtr<IKWData> r, content, summary, status;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, 1);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetDWord(ItemKey::dwAppId, 1);
  r->SetDWord(ItemKey::dwContentType, 1);
  r->SetTime64(ItemKey::u64LocalTime, 1767225600000ull + i);
  r->SetTime64(ItemKey::u64ServerTime, 1767225600000ull + i);
  r->SetString(ItemKey::uuidId, CKWStringW::Formatted(u"srv-%08d", i));
  r->SetString(ItemKey::strTitle, CKWStringW::Formatted(u"item %d", i));
  r->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, 3);
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strAbstract, u"a short abstract of a collected text, as the list shows it");
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(
      ItemKey::strContent,
      u"The text of the collected message, long enough to look like one: a few sentences about "
      u"something a user wanted to keep, with a link http://example.com/x and some more words.");
  return r;
}

// A client and a store holding 1,000 items that are already on disk.
class StoreBench {
 public:
  StoreBench() {
    store_ = GetCollectDataCenter();
    for (int i = 0; i < kItems; ++i) {
      items_.push_back(MakeItem(i));
      store_->AddItemToDc(1, items_.back(), TRUE);
    }
    store_->FlushDataCenter();
  }
  void ChangeAll(int round) {
    const CKWStringW title = CKWStringW::Formatted(u"changed %d", round);
    for (auto& r : items_) r->SetString(ItemKey::strTitle, title);
  }
  CKWCollectDataCenter* Store() { return store_; }
  const std::string& DataFolder() const { return client_.DataFolder(); }

 private:
  KWTestClient client_;
  CKWCollectDataCenter* store_ = nullptr;
  std::vector<CKWComPtr<IKWData>> items_;
};

void BM_FlushChangedItems(benchmark::State& state) {
  StoreBench bench;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.ChangeAll(++round);
    state.ResumeTiming();
    bench.Store()->FlushDataCenter();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FlushChangedItems)->Unit(benchmark::kMillisecond);

struct RawRow {
  long long lid, type, localTime, serverTime, bid, appId, category, folder, contentType;
  std::string cid;
  std::vector<unsigned char> data;
};

// The rows exactly as the store wrote them.
std::vector<RawRow> ReadRows(CppSQLite3DB& db) {
  std::vector<RawRow> rows;
  for (CppSQLite3Query q =
           db.execQuery("SELECT lid, type, localTime, serverTime, bid, appId, category, folder, "
                        "contentType, cid, data FROM Cid2DataTable;");
       !q.eof(); q.nextRow()) {
    RawRow r;
    r.lid = q.getInt64Field(0);
    r.type = q.getInt64Field(1);
    r.localTime = q.getInt64Field(2);
    r.serverTime = q.getInt64Field(3);
    r.bid = q.getInt64Field(4);
    r.appId = q.getInt64Field(5);
    r.category = q.getInt64Field(6);
    r.folder = q.getInt64Field(7);
    r.contentType = q.getInt64Field(8);
    r.cid = q.getStringField(9);
    int size = 0;
    const unsigned char* data = q.getBlobField(10, size);
    r.data.assign(data, data + size);
    rows.push_back(std::move(r));
  }
  return rows;
}

void BM_RawInsertSameRows(benchmark::State& state) {
  StoreBench bench;
  CppSQLite3DB db;
  db.open((bench.DataFolder() + "/Users/10001/Trovary/ty3.db").c_str());
  // Two versions of every row, as two flushes of changed items wrote them. Each pass writes the
  // version that is not on disk, so that every row changes as it does in a flush: rewriting the
  // bytes a row already holds lets SQLite leave its page clean, which no flush of changes gets.
  std::vector<RawRow> versions[2];
  for (int round = 1; round <= 2; ++round) {
    bench.ChangeAll(round);
    bench.Store()->FlushDataCenter();
    versions[round - 1] = ReadRows(db);
  }
  int pass = 0;
  CppSQLite3Statement stmt = db.compileStatement(
      "REPLACE INTO Cid2DataTable(lid, cid, type, localTime, serverTime, data, bid, appId, category, draft, "
      "folder, "
      "contentType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  for (auto _ : state) {
    db.execDML("BEGIN TRANSACTION;");
    for (const RawRow& r : versions[pass++ % 2]) {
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
      stmt.bind(12, r.contentType);
      stmt.execDML();
    }
    db.execDML("COMMIT TRANSACTION;");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_RawInsertSameRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
