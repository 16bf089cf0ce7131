// The list pull of the personal collection beside that of a group, from the loopback collection
// server into a fresh store, at 10k and 100k items: the descending pull in pages of 50 to the end
// of the list, every record stored as the type logics store it. Beside them, raw SQLite doing the
// store's part of the same work in the same run: the same number of rows of the same size written
// in one transaction per page of 50.
//
//   bench_profile_pull --benchmark_filter=Pull --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
//
// Ratios of interest, per size: BM_GroupPull / BM_PersonalPull (one pull, one shared engine, two
// profiles), and each against BM_RawPullRows; a flat cost per item shows as the same
// cpu_per_item at 10k and 100k (the CPU time of the thread that applies the pages).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

#include "client/basalt/KWCore.h"
#include "bench/BenchSignIn.h"
#include "client/basalt/KWFileSystem.h"
#include "client/granite/CppSQLite3.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/server/CollectLogicBase.h"
#include "core/store/KWCollectDataCenter.h"
#include "group/net/GroupCollectionNet.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWServerItems.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

constexpr DWORD kGroup = 0x80000007;

// The CPU time per item, so that sizes compare at a glance.
void SetCpuPerItem(benchmark::State& state, size_t items) {
  state.counters["cpu_per_item"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(items),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class CPullGroupNet : public CGroupCollectionNet {
 public:
  CPullGroupNet() { AddRef(); }
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }
};

// One fresh client, both stores and both conversations per pull.
class PullRun {
 public:
  explicit PullRun(KWLoopbackServer& server) {
    bench::SignInBenchClient(server);
    loop_ = std::make_unique<KWWaitableMainLoop>(client_.MainLoop(), [this] { return client_.RunLoopsUntilIdle(); });
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) {
      // The recorders hold every record and event with a reference, and the test client every
      // log line: they are emptied as the records come, so that what stays is the module's.
      if (++added_ % 1000 == 0) {
        client_.ClearLog();
        mgr_->Clear();
        if (events_) events_->Clear();
      }
      CKWComPtr<IKWData> item;
      if (FAILED(CommInfoToItemData(type, record, &item)) || !item) return E_FAIL;
      return GetCollectDataCenter()->AddItemToDc(type, item, FALSE);
    });
    CKWObject<KWRecordingGroupMgr>::Create(&groupMgr_);
    groupMgr_->SetAddFromServer([](DWORD group, DWORD type, IKWData* record) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(GroupCommInfoToItemData(group, type, record, &item)) && item)
        GetGroupDataCenter()->AddItemToDc(type, item);
    });
    client_.Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(groupMgr_));
    events_ = std::make_unique<KWRecordingListeners>();
    logic_ = std::make_unique<bench::CPullLogic>();
    net_ = std::make_unique<CPullGroupNet>();
  }
  ~PullRun() {
    net_.reset();
    logic_.reset();
    events_.reset();
    client_.Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    groupMgr_->SetAddFromServer(nullptr);
    groupMgr_->Release();
    mgr_.reset();
    loop_.reset();
    CKWHttpDownload::ClearClientCookies();
    client_.TearDown();
    Version::SetVersion(0, 0, 0);
    FS::RemoveAllFileSystems();
  }
  // The whole descending pull; the number of items the store holds after it.
  DWORD PullPersonal(DWORD items) {
    logic_->PullList(0, items, TROVARY::FOLDERID_ALL, 0, u"");
    loop_->PumpUntil([&] { return !logic_->DescPull().bRunning; }, std::chrono::minutes(20));
    GetCollectDataCenter()->FlushDataCenter();
    DWORD count = 0;
    GetCollectDataCenter()->GetItemCount(&count);
    return count;
  }
  DWORD PullGroup(DWORD items) {
    net_->PullList(FALSE, kGroup, items, 0, u"");
    loop_->PumpUntil([&] { return !net_->FindPull(FALSE, kGroup); }, std::chrono::minutes(20));
    GetGroupDataCenter()->FlushDataCenter();
    CppSQLite3DB db;
    db.open((client_.DataFolder() + "/Users/10001/GroupCollection/gc3.db").c_str());
    return static_cast<DWORD>(db.execScalar64("SELECT COUNT(*) FROM GroupCollectionCid2DataTable;"));
  }
  const std::string& DataFolder() const { return client_.DataFolder(); }

 private:
  KWTestClient client_;
  std::unique_ptr<KWWaitableMainLoop> loop_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWObject<KWRecordingGroupMgr>* groupMgr_ = nullptr;
  std::unique_ptr<KWRecordingListeners> events_;
  std::unique_ptr<bench::CPullLogic> logic_;
  std::unique_ptr<CPullGroupNet> net_;
  size_t added_ = 0;
};

void Pull(benchmark::State& state, bool group) {
  const size_t items = static_cast<size_t>(state.range(0));
  KWLoopbackServer server;
  KWCollectionProtocol protocol(server);
  KWServerItems served;
  served.AddTexts(items, group ? "g-" : "cid-", group ? kGroup : 0);
  if (group)
    served.ServeGroupsOn(protocol);
  else
    served.ServeOn(protocol);
  DWORD stored = 0;
  size_t cached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<PullRun>(server);
    state.ResumeTiming();
    stored = group ? run->PullGroup(static_cast<DWORD>(items)) : run->PullPersonal(static_cast<DWORD>(items));
    state.PauseTiming();
    cached = group ? GetGroupDataCenter()->Engine().GetCachedEntryCount()
                   : GetCollectDataCenter()->Engine().GetCachedEntryCount();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = stored;
  state.counters["cached_entries"] = static_cast<double>(cached);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
  SetCpuPerItem(state, items);
}

void BM_PersonalPull(benchmark::State& state) { Pull(state, false); }
void BM_GroupPull(benchmark::State& state) { Pull(state, true); }

// The store's part of a pull in plain SQLite: rows of the item table's shape (a data BLOB of a
// stored text item's size), one transaction per page of 50, into a fresh file.
void BM_RawPullRows(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  KWTestClient client;
  const std::string blob(420, 'x');
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = client.DataFolder() + "/raw-" + std::to_string(++run) + ".db";
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML(
        "CREATE TABLE t(lid INTEGER PRIMARY KEY, cid TEXT, type INTEGER, localTime INTEGER, serverTime INTEGER, "
        "data BLOB, bid INTEGER, appId INTEGER, category INTEGER, folder INTEGER);");
    db.execDML("CREATE INDEX t_cid ON t(cid);");
    db.execDML("CREATE INDEX t_order ON t(serverTime, localTime);");
    CppSQLite3Statement stmt = db.compileStatement("REPLACE INTO t VALUES (?,?,?,?,?,?,?,?,?,?);");
    state.ResumeTiming();
    for (int page = 0; page < items; page += 50) {
      db.execDML("BEGIN TRANSACTION;");
      for (int i = page; i < page + 50 && i < items; ++i) {
        stmt.bind(1, static_cast<sqlite3_int64>(i + 1));
        stmt.bind(2, ("cid-" + std::to_string(i)).c_str());
        stmt.bind(3, 1);
        stmt.bind(4, static_cast<sqlite3_int64>(1700000000000ll + i));
        stmt.bind(5, static_cast<sqlite3_int64>(1700000000000ll + i));
        stmt.bindBlob(6, reinterpret_cast<const unsigned char*>(blob.data()), static_cast<int>(blob.size()));
        stmt.bind(7, 1);
        stmt.bind(8, 1);
        stmt.bind(9, 1);
        stmt.bind(10, 0);
        stmt.execDML();
        stmt.reset();
      }
      db.execDML("COMMIT TRANSACTION;");
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
  SetCpuPerItem(state, static_cast<size_t>(items));
}

// A hostile server's single page of 10,000 to 100,000 records (the protocol asks for 50), applied by the
// personal pull; the process's peak resident size after it, at three sizes. Run it alone, first:
//   bench_profile_pull --benchmark_filter=HostilePage
void BM_HostilePage(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  KWLoopbackServer server;
  KWCollectionProtocol protocol(server);
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::GetCollectionListMsgRsp_body* page = reply.body.mutable_getcollectionlistmsgrsp_body();
  page->set_result(KWServerItems::kEndOfList);
  for (int i = 0; i < records; ++i) {
    KWServerRecord r;
    r.cid = "h-" + std::to_string(i);
    r.modifyTime = 1700000000000ull + static_cast<uint64_t>(i);
    r.brief = "x";
    KWServerItems::ToCollection(r, page->mutable_collection_list()->add_item());
  }
  DWORD stored = 0;
  size_t cached = 0;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  state.counters["rss_before_pull_mb"] = static_cast<double>(before.ru_maxrss) / 1024.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<PullRun>(server);
    protocol.QueueReply(TrovaryCmd::GetCollectionList, reply);
    state.ResumeTiming();
    stored = run->PullPersonal(static_cast<DWORD>(records));
    state.PauseTiming();
    cached = GetCollectDataCenter()->Engine().GetCachedEntryCount();
    run.reset();
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["stored"] = stored;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // The page's own size on the wire, the measure its memory is held to.
  state.counters["page_mb"] = static_cast<double>(reply.body.ByteSizeLong()) / (1024.0 * 1024.0);
  // Decoded entries the store holds once the page is applied and flushed.
  state.counters["cached_entries"] = static_cast<double>(cached);
}

// Interleaved by size, so that the three figures of one size come from the same minute.
void Register() {
  // Ascending, as the peak is the process's so far.
  for (int size : {10000, 50000, 100000})
    benchmark::RegisterBenchmark("BM_HostilePage", BM_HostilePage)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
  for (int size : {10000, 100000}) {
    benchmark::RegisterBenchmark("BM_PersonalPull", BM_PersonalPull)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_GroupPull", BM_GroupPull)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_RawPullRows", BM_RawPullRows)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
