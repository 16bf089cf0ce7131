// The local service's slots under idle and slow clients, on the real clock: while a crowd of
// sockets on 127.0.0.1 holds connections open (idle ones that never send, or heads sent one byte
// a second), each reopened at once when the service drops it, a plug-in posts 100 valid links one
// after another, at most one every 60 ms, after a second's warm-up. The crowd runs until the last
// link is answered (8 s at least) and stops with it.
//
//   bench_service_slots
//
// Counters: p99_ms and max_ms of the links' answers, answered and collected links (of probes),
// and over_limit_ms, the most that any crowd socket lived past the 5 s head limit (0 when none
// did; a socket still open at the end counts with its age then).
//
// Goals: p99_ms below 1000, answered == collected == probes, over_limit_ms below 1000.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHttpClient.h"
#include "bench/BenchService.h"
#include "client/basalt/KWClock.h"
#include "integration/HttpServiceCodes.h"
#include "integration/TrovaryHttpServer.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kCrowdTime = std::chrono::seconds(8);
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kProbeEvery = std::chrono::milliseconds(60);
constexpr int kProbes = 100;

double MsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
  ::close(fd);
  return -1;
}

// The crowd: `count` sockets, each idle or sending a head a byte a second, reopened when closed.
// Returns the most any socket lived past the head limit, in ms (negative: none reached it).
double RunCrowd(uint16_t port, size_t count, bool slow, const std::atomic<bool>& stop) {
  struct Peer {
    int fd = -1;
    Clock::time_point opened;
    size_t sent = 0;
  };
  const std::string head = "POST /?cmd=20004 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nX-Filler: " + std::string(64, 'f') + "\r\n";
  const double limit = static_cast<double>(HttpService::kHeadTimeoutMs);
  double worst = -limit;
  std::vector<Peer> peers(count);
  auto open = [&](Peer& p) {
    p.opened = Clock::now();
    p.fd = Connect(port);
    p.sent = 0;
  };
  for (Peer& p : peers) open(p);
  std::vector<pollfd> fds(count);
  char buf[512];
  while (!stop.load()) {
    for (size_t i = 0; i < count; ++i) fds[i] = {peers[i].fd, POLLIN, 0};
    ::poll(fds.data(), fds.size(), 10);
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < count; ++i) {
      Peer& p = peers[i];
      if (p.fd < 0) {
        open(p);
        continue;
      }
      if (fds[i].revents != 0) {
        const ssize_t n = ::recv(p.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) continue;  // the service's 408, its close follows
        ::close(p.fd);
        worst = std::max(worst, MsSince(p.opened, now) - limit);
        open(p);
        continue;
      }
      // One more byte for every second the socket has lived.
      const size_t owed = static_cast<size_t>(MsSince(p.opened, now) / 1000.0);
      if (slow && p.sent < owed && p.sent < head.size()) {
        ::send(p.fd, head.data() + p.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ++p.sent;
      }
    }
  }
  const Clock::time_point end = Clock::now();
  for (Peer& p : peers) {
    if (p.fd < 0) continue;
    worst = std::max(worst, MsSince(p.opened, end) - limit);
    ::close(p.fd);
  }
  return worst;
}

void BM_LinkBesideACrowd(benchmark::State& state) {
  const size_t crowd = static_cast<size_t>(state.range(0));
  const bool slow = state.range(1) != 0;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const rlim_t needed = crowd + CTrovaryHttpServer::ConnectionCap() + 256;
  if (files.rlim_cur < needed) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, needed);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < needed) {
    state.SkipWithError("too few file descriptors");
    return;
  }
  KWTestClient client;
  // The head limit and the grace at the cap are read on the client's clock: here the real one.
  KWClock::UseRealClock();
  {
    RecordingTrovaryMgr mgr;
    CTrovaryHttpServer service;
    if (!StartBenchService(state, service)) return;
    const uint16_t port = service.GetPort();
    std::vector<double> answers;
    int answered = 0;
    double overLimit = 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      std::atomic<bool> stopCrowd{false};
      std::thread crowdThread([&] { overLimit = RunCrowd(port, crowd, slow, stopCrowd); });
      std::atomic<bool> probing{true};
      std::thread prober([&] {
        std::this_thread::sleep_until(start + kWarmUp);
        const std::string body = R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
                                 R"("author":{"num_id":10001,"type":1}},"link_summary":{"uri":"http://slots.example/"}}}})";
        for (int i = 0; i < kProbes; ++i) {
          const Clock::time_point due = start + kWarmUp + i * kProbeEvery;
          std::this_thread::sleep_until(due);
          BenchHttpClient probe(port, false, LinkRequest(port, body, false), true);
          const Clock::time_point sent = Clock::now();
          if (probe.Once() == BenchHttpClient::Result::Ok) {
            ++answered;
            answers.push_back(MsSince(sent, Clock::now()));
          }
        }
        probing.store(false);
      });
      // The UI loop takes the links as the client's would.
      while (probing.load() || Clock::now() < start + kCrowdTime) {
        if (!client.RunLoopsUntilIdle()) std::this_thread::yield();
      }
      stopCrowd.store(true);
      crowdThread.join();
      prober.join();
      client.RunLoopsUntilIdle();
      state.SetIterationTime(MsSince(start, Clock::now()) / 1000.0);
    }
    std::sort(answers.begin(), answers.end());
    const auto at = [&](double share) {
      if (answers.empty()) return 0.0;
      return answers[std::min(answers.size() - 1, static_cast<size_t>(share * static_cast<double>(answers.size())))];
    };
    state.counters["probes"] = kProbes;
    state.counters["answered"] = answered;
    state.counters["collected"] = static_cast<double>(mgr.Count("CollectItem"));
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = answers.empty() ? 0 : answers.back();
    state.counters["over_limit_ms"] = std::max(0.0, overLimit);
    service.Stop();
    client.RunLoopsUntilIdle();
  }
  client.TearDown();
}

BENCHMARK(BM_LinkBesideACrowd)
    ->ArgsProduct({{1000}, {0}})
    ->ArgsProduct({{64, 200}, {1}})
    ->ArgNames({"sockets", "slow"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
