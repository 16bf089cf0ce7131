// Links posted by 16 plug-in clients at once to the local service, with the real link logic,
// store and request path behind it and the loopback collection server answering every AddLink:
// how many were acknowledged, stored and sent, and the resident memory before, at the peak and
// once all is done, at three sizes so its growth a link shows. The baseline beside each size
// (collect:0) is the same run with the manager taking the links nowhere: the service and the
// harness alone.
//
//   bench_link_load
//
// A link refused as one too many (the UI loop behind) is sent again 2 ms later, so that every
// link is acknowledged in the end; "refused" counts those answers.
//
// Goals: stored == acknowledged == links, sent == stored, unsent 0, failed 0, rss_end_mb below
// 200 at 50000 links.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHttpClient.h"
#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerPack.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "integration/TrovaryHttpServer.h"
#include "logic/Logic4Link.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "editor/convert/EditorConvertClasses.h"
#include "integration/IntegrationClasses.h"
#include "logic/LogicClasses.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

constexpr int kClients = 16;
constexpr size_t kTasksPerPump = 256;
constexpr char kLoginKey[] = "sKey7F3A9C51";

double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::string LinkBody(int client, int k) {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
         R"("author":{"num_id":20002,"type":1}},"link_summary":{"uri":"http://load.example/)" +
         std::to_string(client) + "/" + std::to_string(k) + R"("}}}})";
}

size_t g_taken = 0;

// Wakes the UI loop's wait when a client ends: its last change comes with no task of its own.
class WakeTask final : public Relay::Task {
 public:
  void Run() override {}
};

void BM_LinkLoad(benchmark::State& state) {
  g_taken = 0;
  const int links = static_cast<int>(state.range(0));
  const bool collect = state.range(1) != 0;
  const int perClient = links / kClients;
  for (auto _ : state) {
    KWTestClient client;
    {
      KWLoopbackServer server;
      KWCollectionProtocol protocol{server};
      server.ApplyToStringTable();
      // The loops run a bounded step at a time, so that the harness drops its records (the
      // recorder holds every item it is told of) while the links stream in, not once at the end.
      KWWaitableMainLoop* waitable = nullptr;
      KWWaitableMainLoop loop(client.MainLoop(), [&client, &waitable] {
        size_t ran = 0;
        for (bool any = true; any && ran < kTasksPerPump;) {
          any = client.LogicLoop().RunOne();
          any = client.MainLoop().RunOne() || any;
          ran += any ? 1 : 0;
        }
        // What is left wakes the next step at once.
        if (waitable && (client.LogicLoop().PendingCount() || client.MainLoop().PendingCount()))
          waitable->PostTask(new WakeTask);
        return ran;
      });
      waitable = &loop;
      CKWComPtr<IKWLoginKeyStore> keys;
      CoreGetService(SID_KWLoginKeyService, &keys);
      keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1);
      Version::SetVersion(9, 3, 5821);
      FS::RemoveAllFileSystems();
      ModuleClassesOnCore classes(client.Core(), {LogicClasses(), EditorConvertClasses(), IntegrationClasses()});
      CKWCollectDataCenter* store = GetCollectDataCenter();
      RecordingTrovaryMgr mgr;
      CKWComPtr<IKWCollectionLogic> logic;
      if (!store || !CoreCreateObject(CLogic4Link::kCLSID, &logic) || !logic ||
          FAILED(logic.As<IKWModuleObject>()->Init())) {
        state.SkipWithError("no link logic");
        return;
      }
      std::atomic<int> served{0};
      protocol.SetScript(TrovaryCmd::AddLink, [&served](const KWDecodedCommand&) {
        KWCommandReply r = KWCommandReply::Ok();
        r.body.mutable_addlinkcollectionmsgrsp_body()->set_cid("srv-" + std::to_string(++served));
        r.body.mutable_addlinkcollectionmsgrsp_body()->set_collect_time(1700000009000ull);
        return r;
      });
      mgr.SetHasFreeCapacityHook([](BOOL* hasFree) {
        *hasFree = TRUE;
        return S_OK;
      });
      if (collect)
        mgr.SetCollectItemHook([&logic](DWORD, IKWData* item, IKWCallback* callback) {
          return logic->CollectFromClient(item, callback);
        });
      CTrovaryHttpServer service;
      service.Start();
      malloc_trim(0);
      const double rssStart = RssMb();
      double rssPeak = rssStart;

      std::atomic<int> acknowledged{0}, refused{0}, failed{0}, running{kClients};
      std::vector<std::thread> clients;
      const auto start = std::chrono::steady_clock::now();
      for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
          BenchHttpClient http(service.GetPort(), true, "", true);
          for (int k = 0; k < perClient; ++k) {
            http.SetRequest(LinkRequest(service.GetPort(), LinkBody(c, k), true));
            // A refused link is sent again a moment later, as the plug-in may.
            for (int attempt = 0; attempt < 1000; ++attempt) {
              const BenchHttpClient::Result result = http.Once();
              if (result == BenchHttpClient::Result::Ok) ++acknowledged;
              if (result == BenchHttpClient::Result::Failed) ++failed;
              if (result != BenchHttpClient::Result::Refused) break;
              ++refused;
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          }
          --running;
          loop.PostTask(new WakeTask);
        });
      // The harness's own records (calls, log lines, the server's requests) are dropped as they
      // come, so what stays is the module's.
      std::vector<DWORD> stored;
      size_t sent = 0;
      loop.PumpUntil(
          [&] {
            for (const RecordingTrovaryMgr::Call& call : mgr.Named("NotifyItemAdded")) stored.push_back(call.kind);
            const size_t taken = mgr.Count("CollectItem");
            mgr.Clear();
            if (!collect) g_taken += taken;
            client.ClearLog();
            // Counted by the server's own answers: commands recorded between a read of the list
            // and its clearing would be missed.
            sent = static_cast<size_t>(served.load());
            protocol.ClearCommands();
            server.ClearRequests();
            rssPeak = std::max(rssPeak, RssMb());
            const size_t done = collect ? stored.size() : g_taken;
            return running.load() == 0 && done == static_cast<size_t>(acknowledged.load()) && sent >= stored.size();
          },
          std::chrono::seconds(600));
      // The last replies land; then the store writes what it holds, as its periodic flush does
      // (the test clock moves only when told).
      loop.PumpUntil([&] { return false; }, std::chrono::milliseconds(500));
      client.Advance(CKWStoreEngine::kFlushIntervalMs);
      client.RunLoopsUntilIdle();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (std::thread& t : clients) t.join();
      // What the store keeps, measured before the harness reads every item back below.
      malloc_trim(0);
      const double rssEnd = RssMb();
      const size_t cached = store->Engine().GetCachedEntryCount();
      const struct mallinfo2 heap = mallinfo2();
      size_t unsent = 0;
      for (DWORD lid : stored) {
        CKWComPtr<IKWData> item;
        if (FAILED(store->GetItemData(lid, &item)) || !item || item->GetString(ItemKey::uuidId).IsEmpty()) ++unsent;
      }
      state.SetIterationTime(seconds);
      state.counters["acknowledged"] = acknowledged.load();
      state.counters["refused"] = refused.load();
      state.counters["failed"] = failed.load();
      state.counters["stored"] = static_cast<double>(stored.size());
      state.counters["sent"] = static_cast<double>(sent);
      state.counters["unsent"] = static_cast<double>(unsent);
      state.counters["rss_start_mb"] = rssStart;
      state.counters["rss_peak_mb"] = rssPeak;
      state.counters["rss_end_mb"] = rssEnd;
      // Decoded entries the store still holds: the bound of clean ones plus what is not written.
      state.counters["cached_entries"] = static_cast<double>(cached);
      state.counters["heap_in_use_mb"] = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
      state.counters["heap_free_mb"] = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
      state.counters["kib_per_link"] = (rssEnd - rssStart) * 1024.0 / std::max(1, acknowledged.load());
      service.Stop();
      logic.As<IKWModuleObject>()->Uninit();
      logic = nullptr;
      client.RunLoopsUntilIdle();
    }
    client.TearDown();
  }
  state.SetItemsProcessed(state.iterations() * links);
}

}  // namespace

BENCHMARK(BM_LinkLoad)
    ->ArgsProduct({{5000, 20000, 50000}, {0, 1}})
    ->ArgNames({"links", "collect"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
