// The small HTTP server on real sockets: its own answers (Host, head cap, refused requests, body
// cap), streamed bodies, idle connections and the connection cap.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "client/trellis/Trellis.h"
#include "testing/client/LoopbackHttpClient.h"

namespace {

// How the test server answers: echo the streamed body, refuse, or say nothing.
enum class Mode { Echo, Refuse, Silent };

struct Received {
  std::mutex mutex;
  std::string body;
  int pieces = 0;
  int doneStatus = 99;
};

class TrellisServer : public ::testing::Test {
 protected:
  void Start(Mode mode, http_server_options options = {}) {
    mode_ = mode;
    server_ = http_server_init("0.0.0.0", 0, 0, 16, &port_);
    ASSERT_NE(server_, nullptr);
    http_server_set_options(server_, options);
    http_server_set_user(server_, this);
    thread_ = std::thread([this] { http_server_run(server_, OnRequest); });
  }
  void TearDown() override {
    if (!server_) return;
    http_server_stop(server_);
    thread_.join();
    http_server_destroy(server_);
  }

  static int OnRequest(http_server* server, http_request* request) {
    auto* self = static_cast<TrellisServer*>(http_server_get_user(server));
    if (self->mode_ == Mode::Refuse) return -1;
    if (self->mode_ == Mode::Silent) return 0;
    return http_start_recv_buf(server, request, OnData, OnDone, self, 64);
  }
  static int OnData(http_request*, void* ctx, const http_buf* piece) {
    auto* self = static_cast<TrellisServer*>(ctx);
    std::lock_guard<std::mutex> lock(self->received_.mutex);
    self->received_.body.append(piece->base, piece->len);
    ++self->received_.pieces;
    return 0;
  }
  static int OnDone(http_request* request, void* ctx, int status) {
    auto* self = static_cast<TrellisServer*>(ctx);
    {
      std::lock_guard<std::mutex> lock(self->received_.mutex);
      self->received_.doneStatus = status;
    }
    if (status != kHttpRecvComplete) return 0;
    http_server* server = self->server_;
    http_response* response = http_create_response(server, request);
    response->status_code = 200;
    response->status_text = "OK";
    response->content_type = "text/plain";
    response->header_lines.push_back("X-Echo:1\r\n");
    return http_start_write_response(
        server, request, response,
        [](http_request* r, void* c) {
          auto* s = static_cast<TrellisServer*>(c);
          std::lock_guard<std::mutex> lock(s->received_.mutex);
          return http_continue_write_buf(s->server_, r, {s->received_.body.size(), s->received_.body.data()});
        },
        nullptr, self);
  }

  std::string Head(const std::string& host) const {
    return "POST /x HTTP/1.1\r\nHost: " + host + "\r\n";
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  http_server* server_ = nullptr;
  uint16_t port_ = 0;
  std::thread thread_;
  Mode mode_ = Mode::Echo;
  Received received_;
};

TEST_F(TrellisServer, EchoesAStreamedChunkedBodyAndClosesTheConnection) {
  Start(Mode::Echo);
  const LoopbackHttpReply reply = LoopbackHttp::SendRaw(
      port_, Head(Host()) + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
  ASSERT_EQ(reply.headers.size(), 4u);
  EXPECT_EQ(reply.headers[0].first, "Content-Type");
  EXPECT_EQ(reply.headers[1], (std::pair<std::string, std::string>("Content-Length", "11")));
  EXPECT_EQ(reply.headers[2].first, "X-Echo");
  EXPECT_EQ(reply.headers[3], (std::pair<std::string, std::string>("Connection", "close")));
  EXPECT_EQ(reply.body, "hello world");
  std::lock_guard<std::mutex> lock(received_.mutex);
  EXPECT_EQ(received_.pieces, 2);
}

TEST_F(TrellisServer, AnswersItsOwnRefusalsWithoutTheCallbackReplying) {
  struct Case {
    const char* name;
    Mode mode;
    std::string hostOverride;  // empty: the right host
    std::string rest;
    int status;
  };
  const std::string body70(70, 'x');
  const Case cases[] = {
      {"callback refused", Mode::Refuse, "", "Content-Length: 2\r\n\r\nab", 400},
      {"callback left it unanswered", Mode::Silent, "", "Content-Length: 2\r\n\r\nab", 400},
      {"foreign host", Mode::Echo, "evil.example:80", "Content-Length: 2\r\n\r\nab", 403},
      {"other port in host", Mode::Echo, "127.0.0.1:1", "Content-Length: 2\r\n\r\nab", 403},
      {"declared body over the cap", Mode::Echo, "", "Content-Length: 70\r\n\r\n" + body70, 413},
      {"chunked body over the cap", Mode::Echo, "", "Transfer-Encoding: chunked\r\n\r\n46\r\n" + body70 + "\r\n0\r\n\r\n", 413},
      {"garbage", Mode::Echo, "", "Content-Length: zz\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.mode);
    const std::string host = c.hostOverride.empty() ? Host() : c.hostOverride;
    const LoopbackHttpReply reply = LoopbackHttp::SendRaw(port_, Head(host) + c.rest);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.Header("Connection"), "close");
    TearDown();
    server_ = nullptr;
  }
}

TEST_F(TrellisServer, RefusesAHeadOverTheCap) {
  http_server_options options;
  options.max_header_bytes = 256;
  Start(Mode::Echo, options);
  const LoopbackHttpReply reply =
      LoopbackHttp::SendRaw(port_, Head(Host()) + "X-Big: " + std::string(400, 'a') + "\r\n\r\n");
  EXPECT_EQ(reply.status, 431);
}

TEST_F(TrellisServer, ClosesAConnectionThatSendsNothing) {
  http_server_options options;
  options.idle_timeout_ms = 50;
  Start(Mode::Echo, options);
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  // The server closes first: the read ends with nothing, well before the client's own time-out.
  EXPECT_EQ(LoopbackHttp::ReadToEnd(fd), "");
  LoopbackHttp::Close(fd);
}

TEST_F(TrellisServer, ClosesConnectionsOverTheCapAndServesTheOthers) {
  http_server_options options;
  options.max_connections = 1;
  Start(Mode::Echo, options);
  const int first = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(first, 0);
  // The first connection is accepted once its first byte shows it is being served.
  LoopbackHttp::SendAll(first, Head(Host()));
  const int second = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(second, 0);
  EXPECT_EQ(LoopbackHttp::ReadToEnd(second), "");
  LoopbackHttp::SendAll(first, "Content-Length: 2\r\n\r\nok");
  EXPECT_NE(LoopbackHttp::ReadToEnd(first).find("\r\n\r\nok"), std::string::npos);
  LoopbackHttp::Close(first);
  LoopbackHttp::Close(second);
}

TEST_F(TrellisServer, ListensOnLoopbackOnlyAndWithinItsRange) {
  uint16_t first = 0;
  http_server* a = http_server_init("0.0.0.0", 0, 0, 16, &first);
  ASSERT_NE(a, nullptr);
  // A range holding only a taken port binds nothing.
  uint16_t none = 0;
  EXPECT_EQ(http_server_init("127.0.0.1", first, first, 16, &none), nullptr);
  EXPECT_TRUE(LoopbackHttp::CanConnect(first, "127.0.0.1"));
  EXPECT_FALSE(LoopbackHttp::CanConnect(first, "127.0.0.2"));
  http_server_destroy(a);
}

TEST_F(TrellisServer, StopBeforeRunEndsTheRunAtOnce) {
  uint16_t port = 0;
  http_server* s = http_server_init("127.0.0.1", 0, 0, 16, &port);
  ASSERT_NE(s, nullptr);
  http_server_stop(s);
  EXPECT_EQ(http_server_run(s, nullptr), 0);
  http_server_destroy(s);
}

}  // namespace
