// Requests per second of the plug-in's link command on the local service (parsed, read into a
// link item, answered, posted to the UI loop), against a bare libuv + http-parser server that
// answers every request with a fixed reply, both on 127.0.0.1 in the same run, with the same
// client (one connection per request, as the plug-in's pages do) and the same bodies.
//
//   bench_http_link_command --benchmark_repetitions=5
//
// Ratio of interest: BM_ServiceLinkCommand/x / BM_BareServer/x (items per second; the goal is at
// least one half), x = the link's length in bytes.
#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <uv.h>

#include <memory>
#include <string>
#include <thread>

#include "client/basalt/KWStringTable.h"
#include "integration/TrovaryHttpServer.h"
#include "testing/client/KWClientFixture.h"
#include "testing/client/LoopbackHttpClient.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

std::string LinkBody(size_t uriLength) {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
         R"("author":{"num_id":10001,"type":1}},"link_summary":{"uri":"http://b.example/)" +
         std::string(uriLength, 'u') + R"("}}}})";
}

// The baseline: accept, parse the request, answer a fixed reply, close.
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
  };
  static void OnConnection(uv_stream_t* listener, int) {
    auto* self = static_cast<BareServer*>(listener->data);
    auto* c = new Conn{};
    c->server = self;
    uv_tcp_init(&self->loop_, &c->tcp);
    c->tcp.data = c;
    http_parser_init(&c->parser, HTTP_REQUEST);
    c->parser.data = c;
    uv_accept(listener, reinterpret_cast<uv_stream_t*>(&c->tcp));
    uv_read_start(
        reinterpret_cast<uv_stream_t*>(&c->tcp),
        [](uv_handle_t*, size_t n, uv_buf_t* b) {
          b->base = new char[n];
          b->len = n;
        },
        [](uv_stream_t* s, ssize_t n, const uv_buf_t* b) {
          std::unique_ptr<char[]> owned(b->base);
          auto* c = static_cast<Conn*>(s->data);
          if (n < 0) {
            uv_close(reinterpret_cast<uv_handle_t*>(s), [](uv_handle_t* h) { delete static_cast<Conn*>(h->data); });
            return;
          }
          http_parser_execute(&c->parser, &c->server->settings_, b->base, static_cast<size_t>(n));
        });
  }
  static int OnComplete(http_parser* p) {
    static const char kReply[] =
        "HTTP/1.1 200 Ok\r\nContent-Type: text/html\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"ret\":0}";
    auto* c = static_cast<Conn*>(p->data);
    uv_buf_t buf = uv_buf_init(const_cast<char*>(kReply), sizeof(kReply) - 1);
    uv_write(&c->write, reinterpret_cast<uv_stream_t*>(&c->tcp), &buf, 1, [](uv_write_t* w, int) {
      auto* conn = reinterpret_cast<Conn*>(reinterpret_cast<char*>(w) - offsetof(Conn, write));
      uv_read_stop(reinterpret_cast<uv_stream_t*>(&conn->tcp));
      uv_close(reinterpret_cast<uv_handle_t*>(&conn->tcp), [](uv_handle_t* h) { delete static_cast<Conn*>(h->data); });
    });
    return 0;
  }

  uv_loop_t loop_{};
  uv_tcp_t listener_{};
  uv_async_t stop_{};
  http_parser_settings settings_{};
  uint16_t port_ = 0;
  std::thread thread_;
};

void BM_BareServer(benchmark::State& state) {
  BareServer server;
  const std::string body = LinkBody(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const LoopbackHttpReply reply = LoopbackHttp::Post(server.Port(), "/?cmd=20004", "text/plain", body);
    if (reply.status != 200) state.SkipWithError("bare server did not answer");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ServiceLinkCommand(benchmark::State& state) {
  KWTestClient client;
  {
    RecordingTrovaryMgr mgr;
    CTrovaryHttpServer service;
    if (!service.Start()) {
      state.SkipWithError("the service did not start");
      return;
    }
    const std::string body = LinkBody(static_cast<size_t>(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
      const LoopbackHttpReply reply = LoopbackHttp::Post(service.GetPort(), "/?cmd=20004&appid=1", "text/plain", body);
      if (reply.body != "{\"ret\":0}") state.SkipWithError("the service did not collect");
      // The UI loop takes the links as the client's would.
      if (++n % 64 == 0) {
        state.PauseTiming();
        client.RunLoopsUntilIdle();
        mgr.Clear();
        state.ResumeTiming();
      }
    }
    state.SetItemsProcessed(state.iterations());
    service.Stop();
    client.RunLoopsUntilIdle();
  }
  client.TearDown();
}

}  // namespace

BENCHMARK(BM_BareServer)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK(BM_ServiceLinkCommand)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK_MAIN();
