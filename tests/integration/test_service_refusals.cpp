// What the local service refuses, each with no effect: foreign Host headers, web origins,
// unknown commands and oversize bodies; and the origins it accepts, echoed in its reply.
#include "tests/integration/http_service_fixture.h"

namespace httptest {
namespace {

using HttpServiceRefusals = HttpServiceTest;

TEST_F(HttpServiceRefusals, AForeignHostIsRefusedWith403AndCollectsNothing) {
  // Besides foreign names, the right address is refused when its port is absent or one off: the
  // Host has to name this service's port too.
  for (const std::string& host : std::vector<std::string>{"evil.example", "evil.example:" + std::to_string(port_), "127.0.0.1",
                                 "127.0.0.1:" + std::to_string(port_ + 1)}) {
    SCOPED_TRACE(host);
    const std::string body = LinkBody("http://a.example/");
    // Sent as raw bytes so that the test decides the Host line itself.
    const LoopbackHttpReply reply = LoopbackHttp::SendRaw(
        port_, "POST /?cmd=20004 HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(reply.status, 403);
  }
  EXPECT_TRUE(Delivered("CollectItem").empty());
  // localhost is this machine too.
  const std::string body = LinkBody("http://a.example/");
  // The mixed case shows that the host name is compared without regard to case. This request has
  // no Content-Type and is still accepted.
  const LoopbackHttpReply ok = LoopbackHttp::SendRaw(
      port_, "POST /?cmd=20004 HTTP/1.1\r\nHost: LocalHost:" + std::to_string(port_) +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(ok.status, 200);
}

TEST_F(HttpServiceRefusals, WebOriginsAreRefusedAndTrustedOnesEchoed) {
  struct Case {
    std::string origin;
    bool allowed;
  };
  // Several refused entries are near misses: an accepted host followed by more text, or by a
  // single slash. A comparison by prefix would let them through.
  const Case cases[] = {
      {"http://evil.example", false},
      {"null", false},
      {"https://collector.test:8080.evil.example", false},
      {"http://collector.test:8080/", false},
      {"http://localhost.evil.example", false},
      {"chrome-extension://abcdefghijklmnop", true},
      {"moz-extension://1234-5678", true},
      {"http://127.0.0.1:9999", true},
      {"http://localhost:3000", true},
      {"http://collector.test:8080", true},
  };
  size_t accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const LoopbackHttpReply reply =
        Post("cmd=20004", "text/plain", LinkBody("http://o.example/"), {"Origin: " + c.origin});
    if (!c.allowed) {
      EXPECT_EQ(reply.status, 403);
      EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), "");
      continue;
    }
    ++accepted;
    EXPECT_EQ(reply.status, 200);
    // The reply names the caller's exact origin, not a wildcard. As it thus depends on the
    // request, Vary keeps a cache from handing it to another origin.
    EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), c.origin);
    EXPECT_EQ(reply.Header("Vary"), "Origin");
  }
  // Five of the ten origins are accepted, so five items arrive; a refused post that still
  // collected would raise the number.
  EXPECT_EQ(Delivered("CollectItem").size(), accepted);
}

TEST_F(HttpServiceRefusals, AnUnknownOrMissingCommandGets400) {
  // In order: a number that is no command, text that is no number, no cmd at all, and an empty
  // one.
  for (const char* query : {"cmd=1", "cmd=abc", "appid=1", "cmd="}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(Post(query, "text/plain", LinkBody("http://u.example/")).status, 400);
  }
  EXPECT_EQ(FilesIn(temp_ + "/Image"), 0u);
  EXPECT_TRUE(Delivered("CollectItem").empty());
}

TEST_F(HttpServiceRefusals, OversizeBodiesGet413AndKeepNothing) {
  struct Case {
    const char* query;
    size_t size;
  };
  // Each size is one byte over its command's limit: 1,048,577 for a limit of 1 MiB and 33,554,433
  // for one of 32 MiB. The limit therefore depends on the command.
  const Case cases[] = {{"cmd=20004", (1u << 20) + 1}, {"cmd=20009", (32u << 20) + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Post(c.query, "text/plain", std::string(c.size, ' ')).status, 413);
  }
  // A chunked body has no length up front: it is cut as it arrives.
  const int fd = LoopbackHttp::OpenConnection(port_);
  ASSERT_GE(fd, 0);
  LoopbackHttp::SendAll(fd, "POST /?cmd=20004 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nTransfer-Encoding: chunked\r\n\r\n");
  // 64 * 1024 is 65,536, or 10000 in hex, the size line sent before each chunk. Sixteen chunks
  // make exactly 1 MiB and the seventeenth goes over. The closing zero chunk is never sent, so the
  // 413 has to come before the body ends.
  const std::string chunk(64 * 1024, 'a');
  std::string reply;
  for (int i = 0; i < 40 && reply.empty(); ++i) LoopbackHttp::SendAll(fd, "10000\r\n" + chunk + "\r\n");
  reply = LoopbackHttp::ReadToEnd(fd);
  LoopbackHttp::Close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u);
  EXPECT_TRUE(Delivered("CollectItem").empty());
  EXPECT_TRUE(Delivered("OpenEditWnd").empty());
}

}  // namespace
}  // namespace httptest
