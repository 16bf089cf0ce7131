/*
 * Tests the loopback HTTP server that other client tests talk to, by sending it requests through
 * the client's own CKWHttpDownload. Send starts a request, pumps the client's main loop until the
 * sink reports completion, and returns the result code, HTTP status and body. The server chooses
 * its reply from queued replies, handlers, the command handler or stored pictures, and keeps the
 * requests it received for later inspection. The main loop has to be pumped for a completion to
 * arrive, so the fixture builds a waitable wrapper around it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWStringTable.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

// Only records that the request ended; success or failure is read from the download object
// afterwards.
class DoneSink : public CKWHttpDownloadSink {
 public:
  bool done = false;
  void OnDownloadComplete(CKWHttpDownload*, DWORD) override { done = true; }
};

struct Answer {
  DWORD code = 0;
  DWORD status = 0;
  std::string body;
};

class LoopbackServerTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_TRUE(server_.IsListening());
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop());
  }
  void TearDown() override {
    // The wrapper was built on the client's main loop, so it goes before the base fixture ends the
    // client.
    loop_.reset();
    server_.Stop();
    KWClientFixture::TearDown();
  }

  // One request through the client's HTTP class, to its end. POST when `body` is given.
  Answer Send(const std::string& path, const std::string* body = nullptr, const char16_t* cookie = nullptr) {
    // Declared before the download so that it is destroyed after it; the download holds a pointer
    // to this sink.
    DoneSink sink;
    CKWHttpDownload d;
    d.SetUIInterface(&sink);
    d.SetSaveToMemory(TRUE);
    if (cookie) d.AddInfo(u"Cookie", cookie);
    std::u16string url = KWFromUtf8(server_.Url(path));
    BOOL started = body ? d.Upload(url.c_str(), body->data(), body->size()) : d.Download(url.c_str());
    Answer a;
    EXPECT_TRUE(started);
    // If the request did not start or did not finish, the answer stays zeroed with an empty body,
    // and the caller's expectations fail.
    if (!started || !loop_->PumpUntil([&] { return sink.done; })) return a;
    a.code = d.GetResult();
    a.status = d.GetStatusCode();
    CKWComPtr<IKWBuffer> reply;
    if (d.GetReplyData(&reply) == S_OK)
      a.body.assign(reinterpret_cast<const char*>(reply->GetData()), reply->GetSize());
    return a;
  }

  KWLoopbackServer server_;
  std::unique_ptr<KWWaitableMainLoop> loop_;
};

TEST_F(LoopbackServerTest, QueuedRepliesGoFirstThenTheHandlerByBestFit) {
  server_.SetReply("GET", "/a/*", KWServerReply::Bytes("prefix a"));
  server_.SetReply("GET", "/a/b/*", KWServerReply::Bytes("prefix a/b"));
  server_.SetReply("GET", "/a/b/c", KWServerReply::Bytes("exact"));
  // Queued replies are used once and in order. They go ahead of handlers even when a handler fits
  // better: /a/b/c has an exact handler but first gets "once 1".
  server_.QueueReply("GET", "/a/*", KWServerReply::Bytes("once 1", 500));
  server_.QueueReply("GET", "/a/*", KWServerReply::Bytes("once 2"));

  EXPECT_EQ("once 1", Send("/a/b/c").body);
  EXPECT_EQ("once 2", Send("/a/x").body);
  struct Case {
    const char* path;
    const char* body;
  } cases[] = {{"/a/b/c", "exact"}, {"/a/b/d", "prefix a/b"}, {"/a/z", "prefix a"}};
  for (const Case& c : cases) EXPECT_EQ(c.body, Send(c.path).body) << c.path;
  EXPECT_EQ(404u, Send("/elsewhere").status);
  // The same path is known for GET only, so a POST must find nothing.
  std::string post = "p";
  EXPECT_EQ(404u, Send("/a/b/c", &post).status) << "handlers are per method";

  server_.ClearHandlers();
  EXPECT_EQ(404u, Send("/a/b/c").status);
}

TEST_F(LoopbackServerTest, CommandsReachTheCommandHandlerAsRawBytes) {
  std::string seen;
  // The length is given because the frame contains a zero byte, which would otherwise cut it to
  // four bytes.
  std::string frame("\x20\x13\x03\x29\x00\x01", 6);
  EXPECT_EQ(404u, Send(KWLoopbackServer::kCmdPath, &frame).status) << "no protocol layer yet";
  server_.SetCommandHandler([&](const KWServerRequest& r) {
    seen = r.body;
    return KWServerReply::Bytes("reply frame");
  });
  Answer a = Send(KWLoopbackServer::kCmdPath, &frame);
  EXPECT_EQ(KWHTTP_RESULT_OK, a.code);
  EXPECT_EQ("reply frame", a.body);
  EXPECT_EQ(frame, seen);
  // ClearHandlers drops the path handlers only; the command handler is installed separately and
  // must still answer.
  server_.ClearHandlers();
  EXPECT_EQ("reply frame", Send(KWLoopbackServer::kCmdPath, &frame).body) << "the command handler stays";
}

TEST_F(LoopbackServerTest, UploadedPictureIsKeptUnderItsPidAndServedBack) {
  std::string bytes = "\x89PNG picture";
  // The picture's name comes from the pid field of the cookie, not from the path or body. Without
  // a pid the upload is refused with 400.
  Answer up = Send(KWLoopbackServer::kUploadPath, &bytes, u"uin=10001;vt=1;vi=k;pid=abc123;appid=30243");
  EXPECT_EQ(200u, up.status);
  std::string kept;
  ASSERT_TRUE(server_.GetPicture("abc123", &kept));
  EXPECT_EQ(bytes, kept);
  EXPECT_EQ(400u, Send(KWLoopbackServer::kUploadPath, &bytes, u"uin=10001;vt=1").status) << "no pid";

  std::string url = server_.PictureUrl("abc123");
  EXPECT_EQ(server_.BaseUrl() + "/trovary/pic/abc123/", url);
  EXPECT_EQ(bytes, Send("/trovary/pic/abc123/280").body) << "a size may follow the address";
  EXPECT_EQ(404u, Send("/trovary/pic/nope/").status);
}

TEST_F(LoopbackServerTest, RequestsAreCapturedAndCanBeAwaitedWithoutPumping) {
  server_.SetReply("POST", "/x", KWServerReply::Bytes("ok"));
  DoneSink sink;
  CKWHttpDownload d;
  d.SetUIInterface(&sink);
  d.AddInfo(u"X-One", u"1");
  ASSERT_TRUE(d.Upload(KWFromUtf8(server_.Url("/x?k=v")).c_str(), "body", 4));
  // Waits for the server's side alone. The request arrives although the client's main loop is not
  // pumped, so a test can look at it before the client has seen the reply.
  ASSERT_TRUE(server_.WaitForRequests(1));
  std::vector<KWServerRequest> got = server_.RequestsTo("/x");
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("k=v", got[0].query);
  // The header was sent as X-One and is looked up in lower case, so the lookup must ignore case.
  EXPECT_EQ("1", got[0].Header("x-one"));
  EXPECT_EQ("body", got[0].body);
  // The download and sink are locals, so the request is brought to its end before they go out of
  // scope.
  ASSERT_TRUE(loop_->PumpUntil([&] { return sink.done; }));
  server_.ClearRequests();
  EXPECT_EQ(0u, server_.RequestCount());
}

TEST_F(LoopbackServerTest, CookieValuesAreReadByName) {
  KWServerRequest r;
  // Spaces around an entry are dropped, and the value starts after the first equals sign, so vi
  // gives "key=with=eq". A name that is absent gives an empty string.
  r.headers = {{"Cookie", "uin=10001;vt=1; vi=key=with=eq ;pid=p"}};
  EXPECT_EQ("10001", r.Cookie("uin"));
  EXPECT_EQ("key=with=eq", r.Cookie("vi"));
  EXPECT_EQ("p", r.Cookie("pid"));
  EXPECT_EQ("", r.Cookie("appid"));
}

TEST_F(LoopbackServerTest, StringTablePointsTheClientAtTheServer) {
  // Client code takes its addresses from the string table, so replacing these entries redirects it
  // to the server without changing the code.
  server_.ApplyToStringTable();
  EXPECT_EQ(KWFromUtf8(server_.CmdUrl()), KWLoadString(u"URL_Trovary_CMD", u"platform").str());
  EXPECT_EQ(KWFromUtf8(server_.UploadUrl()), KWLoadString(u"URL_Trovary_Upload", u"platform").str());
}

}  // namespace
