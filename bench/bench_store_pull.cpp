// A first list pull from the loopback collection server into a fresh store, of 1k and of 10k
// items: the descending pull in pages of 50, every record stored as the type logics store it, to
// the end of the list. Linear work shows as a ratio of about 10 between the two sizes.
//
//   bench_store_pull --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchSignIn.h"
#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/server/CollectLogicBase.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWServerItems.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {


// One fresh client, store and logic per pull, against one server holding `items` records.
class PullRun {
 public:
  PullRun(KWLoopbackServer& server) {
    bench::SignInBenchClient(server);
    loop_ = std::make_unique<KWWaitableMainLoop>(client_.MainLoop(), [this] { return client_.RunLoopsUntilIdle(); });
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) {
      CKWComPtr<IKWData> item;
      if (FAILED(CommInfoToItemData(type, record, &item)) || !item) return E_FAIL;
      return store_->AddItemToDc(type, item, FALSE);
    });
    events_ = std::make_unique<KWRecordingListeners>();
    logic_ = std::make_unique<bench::CPullLogic>();
  }
  ~PullRun() {
    logic_.reset();
    events_.reset();
    mgr_.reset();
    loop_.reset();
    CKWHttpDownload::ClearClientCookies();
    client_.TearDown();
    Version::SetVersion(0, 0, 0);
    FS::RemoveAllFileSystems();
  }
  // The whole descending pull; the number of items the store holds after it.
  DWORD Pull(DWORD items) {
    store_->UpdateFolderTotals(items);
    logic_->PullList(1, items, TROVARY::FOLDERID_ALL, 0, u"");
    loop_->PumpUntil([&] { return !events_->Named("OnUpdateListEvent").empty(); }, std::chrono::minutes(10));
    store_->FlushDataCenter();
    DWORD count = 0;
    store_->GetItemCount(&count);
    return count;
  }
  CKWCollectDataCenter* Store() { return store_; }

 private:
  KWTestClient client_;
  std::unique_ptr<KWWaitableMainLoop> loop_;
  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  std::unique_ptr<bench::CPullLogic> logic_;
};

void BM_PullIntoFreshStore(benchmark::State& state) {
  const size_t items = static_cast<size_t>(state.range(0));
  KWLoopbackServer server;
  KWCollectionProtocol protocol(server);
  KWServerItems served;
  served.AddTexts(items);
  served.ServeOn(protocol);
  DWORD stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<PullRun>(server);
    state.ResumeTiming();
    stored = run->Pull(static_cast<DWORD>(items));
    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = stored;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
}
BENCHMARK(BM_PullIntoFreshStore)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
