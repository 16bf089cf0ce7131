// The small HTTP server on real sockets: its own answers (Host, head cap, refused requests, body
// cap), streamed bodies, kept connections, the limits of slow and idle peers on the test clock,
// and the connection cap with the room it makes for newcomers.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/basalt/KWClock.h"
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
  void SetUp() override { KWClock::UseVirtualClock(1767225600000ull); }
  void Start(Mode mode, http_server_options options = {}) {
    mode_ = mode;
    server_ = http_server_init("0.0.0.0", 0, 0, 16, &port_);
    ASSERT_NE(server_, nullptr);
    http_server_set_options(server_, options);
    http_server_set_user(server_, this);
    thread_ = std::thread([this] { http_server_run(server_, OnRequest); });
  }
  void TearDown() override {
    StopServer();
    KWClock::UseRealClock();
  }
  void StopServer() {
    if (server_) {
      http_server_stop(server_);
      thread_.join();
      http_server_destroy(server_);
      server_ = nullptr;
    }
  }
  // The server thread's progress, which the test clock must not outrun.
  static void WaitFor(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    ASSERT_TRUE(done());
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
          const std::string& body = s->largeReply_.empty() ? s->received_.body : s->largeReply_;
          return http_continue_write_buf(s->server_, r, {body.size(), body.data()});
        },
        nullptr, self);
  }

  std::string Head(const std::string& host) const {
    return "POST /x HTTP/1.1\r\nHost: " + host + "\r\n";
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  // A request of a table, its "{host}" made the running server's.
  std::string WithHost(std::string request) const {
    const size_t at = request.find("{host}");
    if (at != std::string::npos) request.replace(at, 6, Host());
    return request;
  }

  http_server* server_ = nullptr;
  uint16_t port_ = 0;
  std::thread thread_;
  Mode mode_ = Mode::Echo;
  Received received_;
  std::string largeReply_;  // when set, the reply's body instead of the echo (under received_.mutex)
};

TEST_F(TrellisServer, EchoesAStreamedChunkedBodyAndKeepsTheConnectionForTheNext) {
  Start(Mode::Echo);
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  LoopbackHttp::SendAll(fd, Head(Host()) + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  const LoopbackHttpReply reply = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
  EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
  ASSERT_EQ(reply.headers.size(), 4u);
  EXPECT_EQ(reply.headers[0].first, "Content-Type");
  EXPECT_EQ(reply.headers[1], (std::pair<std::string, std::string>("Content-Length", "11")));
  EXPECT_EQ(reply.headers[2].first, "X-Echo");
  EXPECT_EQ(reply.headers[3], (std::pair<std::string, std::string>("Connection", "keep-alive")));
  EXPECT_EQ(reply.body, "hello world");
  {
    std::lock_guard<std::mutex> lock(received_.mutex);
    EXPECT_EQ(received_.pieces, 2);
  }
  // The same connection carries the next request; asking for close ends it after the reply.
  LoopbackHttp::SendAll(fd, Head(Host()) + "Connection: close\r\nContent-Length: 2\r\n\r\nab");
  const LoopbackHttpReply last = LoopbackHttp::ParseReply(LoopbackHttp::ReadToEnd(fd));
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.Header("Connection"), "close");
  EXPECT_EQ(last.body, "hello worldab");
  LoopbackHttp::Close(fd);
  EXPECT_EQ(http_server_get_stats(server_).accepted, 1u);
}

TEST_F(TrellisServer, KeepsOrClosesAConnectionAsTheRequestAndTheLimitsSay) {
  struct Case {
    const char* name;
    std::string second;  // what follows a first request on the same connection
    size_t maxRequests;
    bool secondKeeps;
  };
  const std::string post = "Content-Length: 1\r\n\r\nx";
  const Case cases[] = {
      {"plain HTTP/1.1", Head("{host}") + post, 100, true},
      {"asks for close", Head("{host}") + "Connection: close\r\n" + post, 100, false},
      {"HTTP/1.0", "POST /x HTTP/1.0\r\nHost: {host}\r\n" + post, 100, false},
      {"request cap reached", Head("{host}") + post, 2, false},
      {"an error reply", Head("evil.example") + post, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_server_options options;
    options.max_requests_per_connection = c.maxRequests;
    Start(Mode::Echo, options);
    const std::string then = WithHost(c.second);
    const int fd = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(fd, 0);
    // Both requests in one write: the second waits until the first is answered.
    LoopbackHttp::SendAll(fd, Head(Host()) + post + then);
    const LoopbackHttpReply first = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
    EXPECT_EQ(first.Header("Connection"), "keep-alive");
    const LoopbackHttpReply second = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
    EXPECT_EQ(second.Header("Connection"), c.secondKeeps ? "keep-alive" : "close");
    if (!c.secondKeeps) {
      EXPECT_EQ(LoopbackHttp::ReadToEnd(fd), "");
    }
    LoopbackHttp::Close(fd);
    StopServer();
    received_.body.clear();
  }
}

// A head split between reads keeps its first part while another connection's bytes are read in
// between (every read lands in the same buffer).
TEST_F(TrellisServer, AHeadSplitAcrossReadsSurvivesAnotherConnectionsReadsInBetween) {
  Start(Mode::Echo);
  const int a = LoopbackHttp::OpenConnection(port_);
  const int b = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string firstPart = "POST /x HTTP/1.1\r\nHo";
  LoopbackHttp::SendAll(a, firstPart);
  WaitFor([&] { return http_server_get_stats(server_).bytes_read == firstPart.size(); });
  const std::string other = Head(Host()) + "X-Filler: " + std::string(2000, 'f') + "\r\nContent-Length: 2\r\n\r\nbb";
  LoopbackHttp::SendAll(b, other);
  const LoopbackHttpReply fromB = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(b));
  EXPECT_EQ(fromB.status, 200);
  EXPECT_EQ(fromB.body, "bb");
  LoopbackHttp::SendAll(a, "st: " + Host() + "\r\nContent-Length: 2\r\n\r\naa");
  const LoopbackHttpReply fromA = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(a));
  // A Host header garbled by the other read would be refused with 403.
  EXPECT_EQ(fromA.status, 200);
  EXPECT_EQ(fromA.body, "bbaa");
  LoopbackHttp::Close(a);
  LoopbackHttp::Close(b);
}

// A reply larger than the socket takes at once goes out whole while the peer reads slowly, and
// the connection carries the next request after it.
TEST_F(TrellisServer, AReplyLargerThanTheSocketBufferArrivesWholeAndTheConnectionGoesOn) {
  std::string large(4u << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 23);
  largeReply_ = large;
  Start(Mode::Echo);
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  LoopbackHttp::SendAll(fd, Head(Host()) + "Content-Length: 1\r\n\r\nx");
  const LoopbackHttpReply first = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.Header("Connection"), "keep-alive");
  EXPECT_TRUE(first.body == large) << first.body.size();
  {
    std::lock_guard<std::mutex> lock(received_.mutex);
    largeReply_ = "small";
  }
  LoopbackHttp::SendAll(fd, Head(Host()) + "Connection: close\r\nContent-Length: 1\r\n\r\ny");
  const LoopbackHttpReply second = LoopbackHttp::ParseReply(LoopbackHttp::ReadToEnd(fd));
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "small");
  LoopbackHttp::Close(fd);
}

// Requests sent together are answered one after the other, each reply's end (the next request,
// the close) at once: nothing waits for the periodic look at the limits.
TEST_F(TrellisServer, PipelinedRequestsAreAnsweredAndClosedWithoutWaitingForTheLimitsSweep) {
  http_server_options options;
  options.sweep_interval_ms = 3600u * 1000u;
  Start(Mode::Echo, options);
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  const std::string post = "Content-Length: 1\r\n\r\n";
  LoopbackHttp::SendAll(fd, Head(Host()) + post + "a" + Head(Host()) + post + "b" + Head(Host()) +
                                "Connection: close\r\n" + post + "c");
  // Read to the server's close: a close held back until the sweep ends in the read's time-out.
  std::string all;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) all.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0) << "no close, errno " << errno;
  EXPECT_NE(all.find("\r\n\r\nabc"), std::string::npos) << all;
  size_t replies = 0;
  for (size_t at = all.find("HTTP/1.1 200 OK"); at != std::string::npos; at = all.find("HTTP/1.1 200 OK", at + 1))
    ++replies;
  EXPECT_EQ(replies, 3u) << all;
  LoopbackHttp::Close(fd);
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
    StopServer();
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

TEST_F(TrellisServer, ClosesConnectionsThatSendNothingOrStayIdleOnTheClock) {
  Start(Mode::Echo);
  const int silent = LoopbackHttp::OpenConnection(port_);
  const int kept = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(silent, 0);
  ASSERT_GE(kept, 0);
  LoopbackHttp::SendAll(kept, Head(Host()) + "Content-Length: 1\r\n\r\nx");
  EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(kept)).status, 200);
  WaitFor([&] { return http_server_get_stats(server_).accepted == 2; });
  // A new connection has the head's time to say something; a kept one the idle limit.
  KWClock::Advance(http_server_options{}.head_timeout_ms);
  EXPECT_EQ(LoopbackHttp::ReadToEnd(silent), "");
  WaitFor([&] { return http_server_get_stats(server_).connections == 1; });
  KWClock::Advance(http_server_options{}.idle_timeout_ms);
  EXPECT_EQ(LoopbackHttp::ReadToEnd(kept), "");
  LoopbackHttp::Close(silent);
  LoopbackHttp::Close(kept);
}

TEST_F(TrellisServer, AnswersASlowHeadOrASlowBodyWith408AndCloses) {
  struct Case {
    const char* name;
    std::string sent;
    uint64_t advanceMs;
  };
  const http_server_options defaults;
  const Case cases[] = {
      {"head never ends", Head("{host}") + "X-Slow: 1", defaults.head_timeout_ms},
      // Past the grace period the body owes a pace: 4 KiB a second, and only a byte came.
      {"body below its pace", Head("{host}") + "Content-Length: 60\r\n\r\nx", defaults.body_grace_ms + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Mode::Echo);
    const int fd = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(fd, 0);
    const std::string sent = WithHost(c.sent);
    LoopbackHttp::SendAll(fd, sent);
    WaitFor([&] { return http_server_get_stats(server_).bytes_read == sent.size(); });
    KWClock::Advance(c.advanceMs - 1);
    KWClock::Advance(1);
    const LoopbackHttpReply reply = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
    EXPECT_EQ(reply.status, 408);
    EXPECT_EQ(reply.Header("Connection"), "close");
    // The connection lingers a little for the peer's last bytes, then goes.
    KWClock::Advance(defaults.linger_ms);
    EXPECT_EQ(LoopbackHttp::ReadToEnd(fd), "");
    LoopbackHttp::Close(fd);
    StopServer();
  }
}

TEST_F(TrellisServer, LeavesConnectionsOverTheCapInTheBacklogUntilASlotFrees) {
  http_server_options options;
  options.max_connections = 1;
  Start(Mode::Echo, options);
  const int first = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(first, 0);
  LoopbackHttp::SendAll(first, Head(Host()));
  WaitFor([&] { return http_server_get_stats(server_).bytes_read > 0; });
  // The second is neither accepted nor closed while the first has a request under way.
  const int second = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(second, 0);
  LoopbackHttp::SendAll(second, Head(Host()) + "Content-Length: 2\r\n\r\nhi");
  LoopbackHttp::SendAll(first, "Content-Length: 2\r\n\r\nok");
  // Someone waits: the first is not kept after its reply.
  const LoopbackHttpReply one = LoopbackHttp::ParseReply(LoopbackHttp::ReadToEnd(first));
  EXPECT_EQ(one.body, "ok");
  EXPECT_EQ(one.Header("Connection"), "close");
  LoopbackHttp::Close(first);
  const LoopbackHttpReply two = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(second));
  EXPECT_EQ(two.status, 200);
  EXPECT_EQ(two.body, "okhi");
  EXPECT_EQ(http_server_get_stats(server_).accepted, 2u);
  LoopbackHttp::Close(second);
}

TEST_F(TrellisServer, AtTheCapConnectionsIdleLongestMakeRoomAfterAMoment) {
  http_server_options options;
  options.max_connections = 4;
  Start(Mode::Echo, options);
  std::vector<int> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(LoopbackHttp::OpenConnection(port_));
  const int asking = LoopbackHttp::OpenConnection(port_);
  LoopbackHttp::SendAll(asking, Head(Host()) + "Content-Length: 2\r\n\r\nok");
  // Under load a new connection's first bytes are on their way: none is dropped at once.
  WaitFor([&] { return http_server_get_stats(server_).accepted == 4; });
  for (uint64_t round = 2; round <= 4; ++round) {
    KWClock::Advance(1000);
    WaitFor([&] { return http_server_get_stats(server_).accepted == std::min<uint64_t>(13, 4 * round); });
  }
  const LoopbackHttpReply reply = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(asking));
  EXPECT_EQ(reply.status, 200);
  EXPECT_LE(http_server_get_stats(server_).connections, 4u);
  // The oldest went first.
  EXPECT_EQ(LoopbackHttp::ReadToEnd(idle.front()), "");
  for (int fd : idle) LoopbackHttp::Close(fd);
  LoopbackHttp::Close(asking);
}

// What the peer did: true when it closed the connection, false when nothing came in time.
bool PeerClosed(int fd) {
  char buf[256];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

// Idle and slow peers hold no newcomer in the backlog: at the cap the connection that has waited
// longest without a whole head goes, whether it sent nothing, part of a head, or was kept after a
// reply, and the others stay.
TEST_F(TrellisServer, AtTheCapTheConnectionWaitingLongestWithoutAWholeHeadMakesRoom) {
  struct Case {
    const char* name;
    std::string sent;  // what the oldest connection sent
    bool answered;     // it was a whole request, answered and kept
  };
  const std::string whole = Head("{host}") + "Content-Length: 1\r\n\r\nx";
  const Case cases[] = {
      {"nothing yet", "", false},
      {"part of a head", "POST /x HTTP/1.1\r\nHo", false},
      {"kept after a reply", whole, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_server_options options;
    options.max_connections = 2;
    Start(Mode::Echo, options);
    const int oldest = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(oldest, 0);
    const std::string sent = WithHost(c.sent);
    if (!sent.empty()) LoopbackHttp::SendAll(oldest, sent);
    if (c.answered) {
      EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(oldest)).status, 200);
    }
    WaitFor([&] { return http_server_get_stats(server_).bytes_read == sent.size(); });
    KWClock::Advance(100);
    const int younger = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(younger, 0);
    WaitFor([&] { return http_server_get_stats(server_).accepted == 2; });
    // Both are past the moment a new connection is given.
    KWClock::Advance(1000);
    const int newcomer = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(newcomer, 0);
    LoopbackHttp::SendAll(newcomer, WithHost(whole));
    EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(newcomer)).status, 200);
    EXPECT_TRUE(PeerClosed(oldest));
    LoopbackHttp::SendAll(younger, WithHost(whole));
    EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(younger)).status, 200);
    EXPECT_EQ(http_server_get_stats(server_).accepted, 3u);
    for (int fd : {oldest, younger, newcomer}) LoopbackHttp::Close(fd);
    StopServer();
    received_.body.clear();
  }
}

// A head sent a byte a second gets its 408 at the head limit counted from the connection's
// start: a late first byte buys no more time.
TEST_F(TrellisServer, AHeadTrickledAByteASecondIsAnsweredAtTheLimitFromTheConnectionsStart) {
  Start(Mode::Echo);
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  WaitFor([&] { return http_server_get_stats(server_).accepted == 1; });
  const std::string head = Head(Host());
  const uint64_t limit = http_server_options{}.head_timeout_ms;
  size_t sent = 0;
  for (uint64_t at = 1000; at < limit; at += 1000) {
    KWClock::Advance(1000);
    LoopbackHttp::SendAll(fd, head.substr(sent++, 1));
    WaitFor([&] { return http_server_get_stats(server_).bytes_read == sent; });
  }
  KWClock::Advance(1000);
  const LoopbackHttpReply reply = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
  EXPECT_EQ(reply.status, 408);
  EXPECT_EQ(reply.Header("Connection"), "close");
  LoopbackHttp::Close(fd);
}

// Connections lingering after a closing reply hold an open file each though no slot: however many
// peers leave theirs open, no more than a quarter of the cap linger, and each still has its reply.
TEST_F(TrellisServer, ClosingRepliesLingerOnNoMoreThanAQuarterOfTheCapOfConnections) {
  http_server_options options;
  options.max_connections = 8;
  Start(Mode::Echo, options);
  const size_t bound = options.max_connections / 4;
  std::vector<int> peers;
  for (size_t i = 0; i < 3 * options.max_connections; ++i) {
    const int fd = LoopbackHttp::OpenConnection(port_);
    ASSERT_GE(fd, 0);
    peers.push_back(fd);
    LoopbackHttp::SendAll(fd, Head(Host()) + "Connection: close\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd)).status, 200) << i;
  }
  // The peers keep their ends open: the server's ends linger, or close past the bound.
  WaitFor([&] { return http_server_get_stats(server_).connections <= bound; });
  EXPECT_EQ(http_server_get_stats(server_).connections, bound) << "the first ones still linger";
  EXPECT_EQ(http_server_get_stats(server_).accepted, peers.size());
  for (int fd : peers) LoopbackHttp::Close(fd);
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
