// What a hostile or careless client may send the local service: bodies the JSON reader refuses,
// commands by GET and OPTIONS, idle and slow connections by the thousand, more links than the UI
// thread takes. The service answers each, keeps nothing it should not, and collects the next
// valid link.
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <thread>

#include "client/basalt/KWClock.h"
#include "integration/HttpServiceCodes.h"
#include "tests/integration/http_service_fixture.h"

namespace httptest {
namespace {

class HttpHostileRequests : public HttpServiceTest {
 protected:
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  LoopbackHttpReply Raw(const std::string& head) { return LoopbackHttp::SendRaw(port_, head); }
  // The server thread's progress, which the test clock must not outrun.
  void WaitFor(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_TRUE(done());
  }
  // A valid link right after: answered and collected.
  void ExpectALinkIsStillCollected(size_t collectedBefore = 0) {
    const LoopbackHttpReply reply = Post("cmd=20004", "text/plain", LinkBody("http://after.example/"));
    EXPECT_EQ(reply.body, R"({"ret":0})");
    EXPECT_EQ(Delivered("CollectItem").size(), collectedBefore + 1);
  }
};

std::string Deep(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST_F(HttpHostileRequests, BodiesNestedPastTheReadersLimitAreRefusedAndTheServiceGoesOn) {
  const std::string deep = Deep(1001);
  struct Case {
    const char* name;
    std::string query;
    std::string body;
  };
  const Case cases[] = {
      {"deep link", "cmd=20004", deep},
      {"deep link, gzip", "cmd=20004&ce=gzip", Base64(Gzip(deep))},
      {"deep page", "cmd=20009", deep},
      {"deep page, gzip", "cmd=20009&ce=gzip", Base64(Gzip(deep))},
      {"deep inside a valid link", "cmd=20004",
       R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"link_summary":{"uri":"http://x/"},"x":)" + deep +
           "}}}"},
  };
  EXPECT_LT(Base64(Gzip(deep)).size(), 100u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoopbackHttpReply reply = Post(c.query, "application/json", c.body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ret":190034})");
  }
  EXPECT_TRUE(Delivered("OpenEditWnd").empty());
  EXPECT_TRUE(Delivered("CollectItem").empty());
  ExpectALinkIsStillCollected();
}

TEST_F(HttpHostileRequests, CommandsByGetDoNothingAndOptionsIsOnlyAPreflight) {
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string allowOrigin;  // the Access-Control-Allow-Origin answered
    std::string privateNetwork;
  };
  const std::string h = "Host: " + Host() + "\r\n";
  const std::string askPrivate = "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Private-Network: true\r\n";
  const Case cases[] = {
      {"an <img> of any page", "GET /?cmd=1200&fileName=a.png HTTP/1.1\r\n" + h + "\r\n", 405, "", ""},
      {"a GET link", "GET /?cmd=20004 HTTP/1.1\r\n" + h + "\r\n", 405, "", ""},
      {"a HEAD page", "HEAD /?cmd=20009 HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n", 405, "", ""},
      {"a PUT picture", "PUT /?cmd=1200 HTTP/1.1\r\n" + h + "Content-Length: 3\r\n\r\nabc", 405, "", ""},
      {"preflight of the plug-in", "OPTIONS /?cmd=1200&fileName=a.png HTTP/1.1\r\n" + h +
           "Origin: chrome-extension://abcdefghijklmnop\r\n" + askPrivate + "\r\n",
       204, "chrome-extension://abcdefghijklmnop", "true"},
      {"preflight of the collector page", "OPTIONS /?cmd=20004 HTTP/1.1\r\n" + h +
           "Origin: http://collector.test:8080\r\n" + askPrivate + "\r\n",
       204, "http://collector.test:8080", "true"},
      {"preflight of a web page", "OPTIONS /?cmd=1200 HTTP/1.1\r\n" + h + "Origin: http://evil.example\r\n" +
           askPrivate + "\r\n",
       403, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoopbackHttpReply reply = Raw(c.request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), c.allowOrigin);
    EXPECT_EQ(reply.Header("Access-Control-Allow-Private-Network"), c.privateNetwork);
    EXPECT_EQ(reply.Header("Allow"), c.status == 405 ? "POST, OPTIONS" : "");
    EXPECT_EQ(reply.Header("Connection"), c.status == 204 ? "keep-alive" : "close");
  }
  EXPECT_EQ(FilesIn(temp_ + "/Image"), 0u);
  EXPECT_TRUE(Delivered("OpenEditWnd").empty());
  ExpectALinkIsStillCollected();
}

// A thousand idle connections, past the service's cap, keep a link waiting no more than a second
// of the clock: those waiting longest without a head give way to the ones in the backlog, the
// service never holds more than its cap, and at the head limit every idle one is closed.
TEST_F(HttpHostileRequests, AThousandIdleConnectionsKeepALinkWaitingNoMoreThanASecond) {
  constexpr size_t kIdle = 1000;
  const size_t cap = CTrovaryHttpServer::ConnectionCap();
  ASSERT_GT(cap, 64u);
  ASSERT_LT(cap, kIdle);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < kIdle + cap + 64) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, kIdle + cap + 64);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < kIdle + cap + 64) GTEST_SKIP() << "too few file descriptors";
  std::vector<int> idle;
  for (size_t i = 0; i < kIdle; ++i) idle.push_back(LoopbackHttp::OpenConnection(port_));
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
  // Just opened, none gives way yet: the rest wait in the backlog.
  WaitFor([&] { return server_->GetStats().accepted == cap; });
  const int link = LoopbackHttp::OpenConnection(port_);
  const std::string body = LinkBody("http://after.example/");
  LoopbackHttp::SendAll(link, "POST /?cmd=20004 HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
  KWClock::Advance(1000);
  EXPECT_EQ(LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(link)).body, R"({"ret":0})");
  EXPECT_EQ(server_->GetStats().accepted, kIdle + 1);
  EXPECT_LE(server_->GetStats().connections, cap);
  EXPECT_EQ(Delivered("CollectItem").size(), 1u);
  KWClock::Advance(HttpService::kHeadTimeoutMs);
  size_t closed = 0;
  for (int fd : idle) {
    char byte = 0;
    if (::recv(fd, &byte, 1, 0) == 0) ++closed;
    LoopbackHttp::Close(fd);
  }
  EXPECT_EQ(closed, kIdle);
  ExpectALinkIsStillCollected(1);
  LoopbackHttp::Close(link);
}

// Two hundred connections sending their heads a byte a second take slots of their own: a link
// is answered at once, and each sender gets its 408 at the head limit from its start.
TEST_F(HttpHostileRequests, TwoHundredOneByteASecondSendersLeaveALinkAnsweredAtOnce) {
  constexpr size_t kSlow = 200;
  const std::string head = "POST /?cmd=20004 HTTP/1.1\r\n" "Host: " + Host() + "\r\n";
  std::vector<int> slow;
  for (size_t i = 0; i < kSlow; ++i) slow.push_back(LoopbackHttp::OpenConnection(port_));
  ASSERT_EQ(std::count(slow.begin(), slow.end(), -1), 0);
  uint64_t sent = 0;
  auto oneByteEach = [&](size_t at) {
    for (int fd : slow) LoopbackHttp::SendAll(fd, head.substr(at, 1));
    sent += kSlow;
    WaitFor([&] { return server_->GetStats().bytes_read == sent; });
  };
  oneByteEach(0);
  // The link's bytes are counted once dealt with, which may be after its reply is out: the count
  // is awaited from the bytes sent, not read as the reply comes.
  const std::string body = LinkBody("http://patient.example/");
  const std::string link = "POST /?cmd=20004 HTTP/1.1\r\nHost: " + Host() +
                           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n" + body;
  EXPECT_EQ(Raw(link).body, R"({"ret":0})");
  sent += link.size();
  WaitFor([&] { return server_->GetStats().bytes_read == sent; });
  for (size_t second = 1; second < HttpService::kHeadTimeoutMs / 1000; ++second) {
    KWClock::Advance(1000);
    oneByteEach(second);
  }
  KWClock::Advance(1000);
  for (int fd : slow) {
    const LoopbackHttpReply reply = LoopbackHttp::ParseReply(LoopbackHttp::ReadReply(fd));
    EXPECT_EQ(reply.status, 408);
    LoopbackHttp::Close(fd);
  }
  EXPECT_EQ(Delivered("CollectItem").size(), 1u);
  ExpectALinkIsStillCollected(1);
}

TEST_F(HttpHostileRequests, LinksPastTheQueueBoundAreRefusedUntilTheUIThreadTakesThem) {
  const std::string body = LinkBody("http://many.example/");
  for (size_t i = 0; i < HttpService::kMaxQueuedItems; ++i)
    ASSERT_EQ(Post("cmd=20004", "text/plain", body).body, R"({"ret":0})") << i;
  EXPECT_EQ(Post("cmd=20004", "text/plain", body).body, R"({"ret":190035})");
  EXPECT_EQ(Delivered("CollectItem").size(), HttpService::kMaxQueuedItems);
  ExpectALinkIsStillCollected(HttpService::kMaxQueuedItems);
}

}  // namespace
}  // namespace httptest
