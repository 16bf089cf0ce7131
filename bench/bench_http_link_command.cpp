// Requests per second of the local service against a bare libuv + http-parser server with the
// same connection policy (HTTP/1.1 kept between requests up to 100 a connection, at most as many
// connections as the service serves at once, the rest waiting in the backlog, a connection closed
// after its reply when one waits), both on 127.0.0.1 in the same run, driven by the same clients: 1, 16 and 128 at once,
// each with its connection kept or a new one a request, for a short reply (the preflight of the
// plug-in's origin; the bare server answers 204) and for the link command (parsed, read into a
// link item, answered, posted to the UI loop, which the benchmark's own thread runs meanwhile,
// looking for work between tasks as the bare server's waiting thread does; the bare server
// answers {"ret":0}).
//
//   bench_http_link_command --benchmark_repetitions=3
//
// Ratio of interest: items_per_second of BM_Service/x / BM_Bare/x for every x =
// clients/keep-alive/command (the goal is at least one half); "failed" counts requests that got
// no reply (a refused or reset connection), "refused" links answered 190035 (the UI loop behind).
#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <uv.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHttpClient.h"
#include "bench/BenchService.h"
#include "client/basalt/KWJson.h"
#include "integration/HttpCollectHandler.h"
#include "core/async/KWLoops.h"
#include "integration/TrovaryHttpServer.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

const size_t kMaxConnections = CTrovaryHttpServer::ConnectionCap();
constexpr size_t kMaxRequestsPerConnection = 100;

std::string LinkBody() {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
         R"("author":{"num_id":10001,"type":1}},"link_summary":{"uri":"http://b.example/)" + std::string(64, 'u') +
         R"("}}}})";
}

// The baseline: parse each request, answer a fixed reply, with the service's connection policy.
class BareServer {
 public:
  BareServer() {
    uv_loop_init(&loop_);
    uv_tcp_init(&loop_, &listener_);
    listener_.data = this;
    sockaddr_in addr{};
    uv_ip4_addr("127.0.0.1", 0, &addr);
    uv_tcp_bind(&listener_, reinterpret_cast<const sockaddr*>(&addr), 0);
    uv_listen(reinterpret_cast<uv_stream_t*>(&listener_), 1000, OnConnection);
    sockaddr_in bound{};
    int len = sizeof(bound);
    uv_tcp_getsockname(&listener_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    uv_async_init(&loop_, &stop_, [](uv_async_t* a) {
      auto* self = static_cast<BareServer*>(a->data);
      for (Conn* c : std::set<Conn*>(self->conns_)) self->Close(c);
      uv_close(reinterpret_cast<uv_handle_t*>(&self->listener_), nullptr);
      uv_close(reinterpret_cast<uv_handle_t*>(&self->stop_), nullptr);
    });
    stop_.data = this;
    http_parser_settings_init(&settings_);
    settings_.on_message_complete = OnComplete;
    thread_ = std::thread([this] { uv_run(&loop_, UV_RUN_DEFAULT); });
  }
  ~BareServer() {
    uv_async_send(&stop_);
    thread_.join();
    uv_loop_close(&loop_);
  }
  uint16_t Port() const { return port_; }

 private:
  struct Conn {
    uv_tcp_t tcp;
    http_parser parser;
    uv_write_t write;
    BareServer* server;
    size_t served = 0;
    bool keep = false;
    bool closing = false;
  };
  void Close(Conn* c) {
    if (c->closing) return;
    c->closing = true;
    conns_.erase(c);
    uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), [](uv_handle_t* h) { delete static_cast<Conn*>(h->data); });
    if (paused_ && conns_.size() < kMaxConnections) {
      paused_ = false;
      Accept();
    }
  }
  void Accept() {
    auto* c = new Conn{};
    c->server = this;
    uv_tcp_init(&loop_, &c->tcp);
    c->tcp.data = c;
    http_parser_init(&c->parser, HTTP_REQUEST);
    c->parser.data = c;
    if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener_), reinterpret_cast<uv_stream_t*>(&c->tcp)) != 0) {
      uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), [](uv_handle_t* h) { delete static_cast<Conn*>(h->data); });
      return;
    }
    conns_.insert(c);
    uv_read_start(
        reinterpret_cast<uv_stream_t*>(&c->tcp),
        [](uv_handle_t*, size_t n, uv_buf_t* b) {
          b->base = new char[n];
          b->len = n;
        },
        [](uv_stream_t* s, ssize_t n, const uv_buf_t* b) {
          std::unique_ptr<char[]> owned(b->base);
          auto* c = static_cast<Conn*>(s->data);
          if (c->closing) return;
          if (n < 0) return c->server->Close(c);
          const size_t used = http_parser_execute(&c->parser, &c->server->settings_, b->base, static_cast<size_t>(n));
          if (HTTP_PARSER_ERRNO(&c->parser) != HPE_OK || used != static_cast<size_t>(n)) c->server->Close(c);
        });
  }
  static void OnConnection(uv_stream_t* listener, int status) {
    auto* self = static_cast<BareServer*>(listener->data);
    if (status < 0) return;
    if (self->conns_.size() >= kMaxConnections) {
      self->paused_ = true;
      return;
    }
    self->Accept();
  }
  static int OnComplete(http_parser* p) {
    static const std::string kShort = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n";
    static const std::string kLink = "HTTP/1.1 200 Ok\r\nContent-Type: text/html\r\nContent-Length: 9\r\n";
    auto* c = static_cast<Conn*>(p->data);
    c->keep = http_should_keep_alive(p) && ++c->served < kMaxRequestsPerConnection && !c->server->paused_;
    auto* reply = new std::string((p->method == HTTP_OPTIONS ? kShort : kLink) +
                                  (c->keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n") +
                                  (p->method == HTTP_OPTIONS ? "" : "{\"ret\":0}"));
    uv_buf_t buf = uv_buf_init(reply->data(), static_cast<unsigned>(reply->size()));
    c->write.data = reply;
    uv_write(&c->write, reinterpret_cast<uv_stream_t*>(&c->tcp), &buf, 1, [](uv_write_t* w, int) {
      delete static_cast<std::string*>(w->data);
      auto* conn = reinterpret_cast<Conn*>(reinterpret_cast<char*>(w) - offsetof(Conn, write));
      if (!conn->keep) conn->server->Close(conn);
    });
    return 0;
  }

  uv_loop_t loop_{};
  uv_tcp_t listener_{};
  uv_async_t stop_{};
  http_parser_settings settings_{};
  std::set<Conn*> conns_;
  bool paused_ = false;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Every client does its share of the requests at once; the failed and refused ones are counted.
// `wait` returns once `done` holds (the service's runs its UI loop meanwhile).
using WaitFor = std::function<void(const std::function<bool()>& done)>;
void RunClients(benchmark::State& state, uint16_t port, const WaitFor& wait) {
  const int clients = static_cast<int>(state.range(0));
  const bool keepAlive = state.range(1) != 0;
  const bool link = state.range(2) != 0;
  const int perClient = std::max(8, 2048 / clients);
  std::atomic<uint64_t> failed{0};
  std::atomic<uint64_t> refused{0};
  uint64_t done = 0;
  for (auto _ : state) {
    std::atomic<int> running{clients};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&] {
        BenchHttpClient client(port, keepAlive, link ? LinkRequest(port, LinkBody(), keepAlive) : ShortRequest(port, keepAlive), link);
        for (int k = 0; k < perClient; ++k) {
          const BenchHttpClient::Result result = client.Once();
          if (result == BenchHttpClient::Result::Failed) failed.fetch_add(1);
          if (result == BenchHttpClient::Result::Refused) refused.fetch_add(1);
        }
        running.fetch_sub(1);
      });
    wait([&] { return running.load() == 0; });
    for (std::thread& t : threads) t.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    done += static_cast<uint64_t>(clients) * static_cast<uint64_t>(perClient);
  }
  state.SetItemsProcessed(static_cast<int64_t>(done));
  state.counters["failed"] = static_cast<double>(failed.load());
  state.counters["refused"] = static_cast<double>(refused.load());
}

void BM_Bare(benchmark::State& state) {
  BareServer server;
  RunClients(
      state, server.Port(),
      [](const std::function<bool()>& done) {
        while (!done()) std::this_thread::yield();
      });
}

void BM_Service(benchmark::State& state) {
  KWTestClient client;
  {
    RecordingTrovaryMgr mgr;
    CTrovaryHttpServer service;
    if (!StartBenchService(state, service)) return;
    // The UI loop takes the links as the client's would, looking for them in between the way
    // the bare server's waiter does, so that both figures leave out how a sleeping thread is
    // woken; the recorder's calls are dropped as they come.
    RunClients(
        state, service.GetPort(),
        [&](const std::function<bool()>& done) {
          while (!done()) {
            if (client.RunLoopsUntilIdle())
              mgr.Clear();
            else
              std::this_thread::yield();
          }
          if (client.RunLoopsUntilIdle()) mgr.Clear();
        });
    service.Stop();
    client.RunLoopsUntilIdle();
  }
  client.TearDown();
}

// Reading a link command's body whole (query, body layers, JSON, its fields and the link item;
// the service makes the item later, on the UI thread) beside the JSON parse alone.
void BM_ReadLinkCommandBody(benchmark::State& state) {
  HttpRequestRecord record;
  record.method = "POST";
  record.url = "/?cmd=20004&appid=1&BrowserType=chrome";
  record.contentType = "text/plain";
  const std::string body = LinkBody();
  for (auto _ : state) {
    CKWComPtr<IKWData> item;
    benchmark::DoNotOptimize(CHttpCollectHandler::ReadCommandBody(record, 20004, body, item));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ParseLinkJson(benchmark::State& state) {
  const std::string body = LinkBody();
  for (auto _ : state) {
    Json::Value root;
    benchmark::DoNotOptimize(KWJson::Parse(body, &root));
  }
  state.SetItemsProcessed(state.iterations());
}

// Each cell's baseline right before it, so both see the same machine.
void Cells() {
  benchmark::RegisterBenchmark("BM_ParseLinkJson", BM_ParseLinkJson);
  benchmark::RegisterBenchmark("BM_ReadLinkCommandBody", BM_ReadLinkCommandBody);
  for (int64_t link : {0, 1})
    for (int64_t keep : {0, 1})
      for (int64_t clients : {1, 16, 128}) {
        const std::vector<int64_t> args{clients, keep, link};
        benchmark::RegisterBenchmark("BM_Bare", BM_Bare)->Args(args)->ArgNames({"clients", "keep", "link"})->UseManualTime();
        benchmark::RegisterBenchmark("BM_Service", BM_Service)
            ->Args(args)
            ->ArgNames({"clients", "keep", "link"})
            ->UseManualTime();
      }
}

}  // namespace

int main(int argc, char** argv) {
  Cells();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
