/*
 * Drives CKWHttpDownload with requests to a loopback server and checks what the sink hears, what
 * the server received and what is left on disk. A typical test scripts a reply for a path, starts
 * a request and pumps the main loop until the recording sink sees completion. Notices arrive only
 * through that loop, so nothing is delivered while a test does not pump. Client cookies belong to
 * the class rather than to one request, so they are cleared after each test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHttpDownload.h"
#include "testing/server/KWRefusingPort.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

namespace fs = std::filesystem;

// The meaning of the numbers depends on the kind: status and length for start, bytes done and
// total for progress, and the result code in the first one for complete and error.
struct Notice {
  std::string kind;
  DWORD a = 0;
  DWORD b = 0;
  std::u16string text;
};

// Records every notice in arrival order; `react` lets a test act inside a notice as a sink would.
class RecordingSink : public CKWHttpDownloadSink {
 public:
  std::vector<Notice> notices;
  bool completed = false;
  DWORD code = 0xFFFFFFFF;
  // The callback may delete the request it is given, so nothing may touch that pointer after it
  // returns.
  std::function<void(CKWHttpDownload*, const Notice&)> react;

  // The URL is copied into the notice, so the record stays valid when the caller's pointer does
  // not.
  void OnConnecting(CKWHttpDownload* d, const char16_t* url) override { Add(d, {"connecting", 0, 0, url}); }
  void OnConnected(CKWHttpDownload* d) override { Add(d, {"connected"}); }
  void OnDownloadStart(CKWHttpDownload* d, DWORD status, DWORD length) override {
    Add(d, {"start", status, length});
  }
  void OnProgress(CKWHttpDownload* d, DWORD done, DWORD total) override { Add(d, {"progress", done, total}); }
  void OnDownloadComplete(CKWHttpDownload* d, DWORD c) override {
    // Both fields are set before Add, so a react callback already sees the final state and may
    // delete the request.
    completed = true;
    code = c;
    Add(d, {"complete", c});
  }
  void OnRedirected(CKWHttpDownload* d, const char16_t* url) override { Add(d, {"redirected", 0, 0, url}); }
  void OnError(CKWHttpDownload* d, DWORD c) override { Add(d, {"error", c}); }

  // The kinds with runs of progress notices folded into one.
  std::vector<std::string> Kinds() const {
    // How many progress notices come depends on how the data arrives, so a run of them counts as
    // one. Other kinds are kept even when repeated.
    std::vector<std::string> out;
    for (const Notice& n : notices)
      if (out.empty() || n.kind != "progress" || out.back() != "progress") out.push_back(n.kind);
    return out;
  }
  size_t Count(const std::string& kind) const {
    size_t n = 0;
    for (const Notice& x : notices) n += x.kind == kind;
    return n;
  }

 private:
  void Add(CKWHttpDownload* d, Notice n) {
    // The notice is stored before react runs, so it counts even if react ends the request. The
    // reference handed to react points into the vector and holds only until the next notice is
    // appended.
    notices.push_back(n);
    if (react) react(d, notices.back());
  }
};

std::u16string W(const std::string& s) { return KWFromUtf8(s); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  // The factor is odd, so every 256-byte stretch contains each byte value once, zero included. The
  // first bytes are 7, 138 and 13, the last from 269 & 0xFF. Missing or swapped data shows up
  // unless it is shifted by a multiple of 256.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

class HttpDownloadTest : public KWClientFixture {
 protected:
  void SetUp() override {
    // The base class comes first because the loop below is built on its client. If an assertion
    // here fails, the test body is skipped but TearDown still runs, with an empty loop_.
    KWClientFixture::SetUp();
    ASSERT_TRUE(server_.IsListening());
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(),
                                                 [this] { return client().RunLoopsUntilIdle(); });
  }
  void TearDown() override {
    // The loop goes first, since its callback uses the client that the base class tears down last.
    loop_.reset();
    server_.Stop();
    // Client cookies are static, so without this call they would leak into the next test.
    CKWHttpDownload::ClearClientCookies();
    KWClientFixture::TearDown();
  }

  std::u16string Url(const std::string& path) { return W(server_.Url(path)); }
  bool Finish(RecordingSink& sink) {
    // Waits for the flag set by OnDownloadComplete. The reference to the sink is used only during
    // this call.
    return loop_->PumpUntil([&] { return sink.completed; });
  }
  // Runs one GET of `path` into the object's temp file to its end.
  void Get(CKWHttpDownload& d, RecordingSink& sink, const std::string& path) {
    // A fatal assertion in this helper leaves only the helper. The failure is recorded, but the
    // calling test continues.
    d.SetUIInterface(&sink);
    ASSERT_TRUE(d.Download(Url(path).c_str()));
    ASSERT_TRUE(Finish(sink));
  }
  std::vector<std::string> TempFiles() {
    std::vector<std::string> out;
    // With an error code the iterator does not throw on a missing folder but yields an empty list.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(client().PathIn("HttpTemp"), ec))
      out.push_back(e.path().string());
    return out;
  }

  // GoogleTest builds a new fixture for each test, so scripted replies and request counts start
  // afresh.
  KWLoopbackServer server_;
  std::unique_ptr<KWWaitableMainLoop> loop_;
};

TEST_F(HttpDownloadTest, UploadPostsTheBytesAndHeadersAndKeepsTheReplyInAFile) {
  server_.SetReply("POST", "/echo", KWServerReply::Bytes("reply-bytes").WithHeader("User-ReturnCode", "0"));
  // The trailing zero bytes prove that the body is sent by its length and not as a C string.
  const std::string body = Bytes(5000) + std::string(3, '\0');
  RecordingSink sink;
  auto d = std::make_unique<CKWHttpDownload>();
  d->SetUIInterface(&sink);
  ASSERT_TRUE(d->AddInfo(u"Cookie", u"uin=10001;vt=1;vi=KEY"));
  // The single-argument form takes a whole header line and splits it at the colon. The server must
  // see "two words" without the outer spaces.
  ASSERT_TRUE(d->AddInfo(u"X-Trace:  two words "));
  // Turns off the shared client cookies only. The Cookie header added by hand must still reach the
  // server.
  d->SetWithCookie(FALSE);
  ASSERT_TRUE(d->Upload(Url("/echo").c_str(), body.data(), body.size()));
  EXPECT_TRUE(d->IsRunning());
  EXPECT_TRUE(sink.notices.empty()) << "no notice inside the call that started the request";
  ASSERT_TRUE(Finish(sink));

  ASSERT_EQ(1u, server_.RequestCount());
  KWServerRequest r = server_.Requests()[0];
  EXPECT_EQ("POST", r.method);
  EXPECT_EQ("/echo", r.path);
  EXPECT_EQ(body, r.body);
  EXPECT_EQ("uin=10001;vt=1;vi=KEY", r.Header("Cookie"));
  EXPECT_EQ("two words", r.Header("X-Trace"));
  EXPECT_EQ("application/octet-stream", r.Header("Content-Type"));

  EXPECT_EQ(KWHTTP_RESULT_OK, sink.code);
  EXPECT_EQ(KWHTTP_RESULT_OK, d->GetResult());
  EXPECT_FALSE(d->IsRunning());
  EXPECT_EQ(200u, d->GetStatusCode());
  CKWStringW path;
  ASSERT_TRUE(d->GetDownloadedFilePath(path));
  EXPECT_EQ("reply-bytes", ReadFile(path.ToUtf8()));
  // The object lives on the heap so that it can be destroyed here, while path still holds the file
  // name.
  d.reset();
  EXPECT_FALSE(fs::exists(path.ToUtf8())) << "the temp file goes with its object";
}

TEST_F(HttpDownloadTest, QueryInfoReadsReplyHeadersAsTextAndNumbers) {
  server_.SetReply("GET", "/h",
                   KWServerReply::Bytes("x")
                       .WithHeader("User-ReturnCode", "215021")
                       .WithHeader("X-ErrNo", "-5")
                       .WithHeader("X-Text", "not a number"));
  RecordingSink sink;
  CKWHttpDownload d;
  Get(d, sink, "/h");

  CKWStringW text;
  EXPECT_TRUE(d.QueryInfo(u"x-text", text));
  EXPECT_EQ(u"not a number", text.str());
  // A failed lookup must also clear the text left by the successful one before it.
  EXPECT_FALSE(d.QueryInfo(u"X-Missing", text));
  EXPECT_TRUE(text.IsEmpty());

  // Names match in either case. The text -5 wraps to 0xFFFFFFFB in a DWORD, and text that is no
  // number counts as not found.
  struct Case {
    const char16_t* name;
    BOOL found;
    DWORD value;
  } cases[] = {
      {u"User-ReturnCode", TRUE, 215021}, {u"user-returncode", TRUE, 215021},
      {u"X-ErrNo", TRUE, 0xFFFFFFFBu},    {u"X-Text", FALSE, 0},
      {u"X-Missing", FALSE, 0},
  };
  for (const Case& c : cases) {
    // The odd start value shows that a failed lookup writes 0 instead of leaving the variable
    // alone.
    DWORD v = 77;
    EXPECT_EQ(c.found, d.QueryInfo(c.name, &v)) << KWToUtf8(c.name);
    EXPECT_EQ(c.value, v) << KWToUtf8(c.name);
  }
}

// How a request ends, by what the server does.
TEST_F(HttpDownloadTest, CompletionCodeAndStatusFollowTheServersAnswer) {
  // Code and status are separate: a reply that breaks off after its head keeps status 200, while
  // the code reports the broken transfer.
  struct Case {
    const char* name;
    KWServerReply reply;
    DWORD code;
    DWORD status;
  } cases[] = {
      {"ok", KWServerReply::Bytes("fine"), KWHTTP_RESULT_OK, 200},
      {"no content", KWServerReply::Status(204), KWHTTP_RESULT_OK, 204},
      {"not found", KWServerReply::Bytes("missing", 404), KWHTTP_RESULT_HTTP_ERROR, 404},
      {"server error", KWServerReply::Status(503), KWHTTP_RESULT_HTTP_ERROR, 503},
      {"cut mid-body", KWServerReply::Cut(Bytes(40000), 1000), KWHTTP_RESULT_BROKEN, 200},
      {"dropped after the head", KWServerReply::Drop(), KWHTTP_RESULT_BROKEN, 200},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own path, so no reply replaces another.
    std::string path = "/case/" + std::to_string(index++);
    server_.SetReply("POST", path, c.reply);
    RecordingSink sink;
    CKWHttpDownload d;
    d.SetUIInterface(&sink);
    ASSERT_TRUE(d.Upload(Url(path).c_str(), "q", 1));
    ASSERT_TRUE(Finish(sink));
    EXPECT_EQ(c.code, sink.code);
    EXPECT_EQ(c.status, d.GetStatusCode());
    EXPECT_EQ("complete", sink.notices.back().kind) << "completion is the last notice";
    // Codes from KWHTTP_RESULT_REFUSED upward bring one error notice and lower ones bring none, so
    // this check depends on the numeric order of the constants.
    EXPECT_EQ(c.code >= KWHTTP_RESULT_REFUSED ? 1u : 0u, sink.Count("error"));
    if (sink.Count("error")) {
      EXPECT_EQ(c.code, sink.notices[sink.notices.size() - 2].a) << "the error comes right before completion";
    }
  }
}

TEST_F(HttpDownloadTest, RefusedConnectionIsATransportFailureWithoutStatus) {
  KWRefusingPort port;
  ASSERT_NE(0, port.Port());
  // A marker that appears nowhere else, so finding it in a log line means the Cookie header was
  // written there.
  const char kSecret[] = "S3CRET-KEY-7f1e";
  RecordingSink sink;
  CKWHttpDownload d;
  d.SetUIInterface(&sink);
  d.AddInfo(u"Cookie", W(std::string("uin=10001;vt=1;vi=") + kSecret).c_str());
  std::string url = "http://127.0.0.1:" + std::to_string(port.Port()) + "/trovary/cmd";
  ASSERT_TRUE(d.Upload(W(url).c_str(), "abc", 3));
  ASSERT_TRUE(Finish(sink));

  EXPECT_EQ(KWHTTP_RESULT_REFUSED, sink.code);
  EXPECT_EQ(0u, d.GetStatusCode());
  // Without a connection there is neither a connected nor a start notice, and the status stays 0.
  EXPECT_EQ((std::vector<std::string>{"connecting", "error", "complete"}), sink.Kinds());
  CKWStringW path;
  EXPECT_FALSE(d.GetDownloadedFilePath(path));
  for (const KWLogLine& line : client().LogLines())
    EXPECT_EQ(std::string::npos, line.text.find(kSecret)) << "a header reached the log: " << line.text;
}

TEST_F(HttpDownloadTest, NoticesArriveOnTheUiLoopInOrder) {
  const std::string body = Bytes(300000);
  server_.SetReply("GET", "/big", KWServerReply::Bytes(body));
  RecordingSink sink;
  CKWHttpDownload d;
  Get(d, sink, "/big");

  EXPECT_EQ((std::vector<std::string>{"connecting", "connected", "start", "progress", "complete"}),
            sink.Kinds());
  // The fixed positions rely on the order just checked: connecting is at 0 and start at 2, both
  // before the first progress notice.
  EXPECT_EQ(Url("/big"), sink.notices[0].text);
  EXPECT_EQ(200u, sink.notices[2].a);
  EXPECT_EQ(body.size(), sink.notices[2].b);
  // Starting at 0 with a strict comparison also rules out a progress notice for zero bytes. After
  // the loop, last must equal the full size, so the final progress notice reports 300000 of
  // 300000.
  DWORD last = 0;
  for (const Notice& n : sink.notices) {
    if (n.kind != "progress") continue;
    EXPECT_GT(n.a, last) << "progress only grows";
    EXPECT_EQ(body.size(), n.b);
    last = n.a;
  }
  EXPECT_EQ(body.size(), last);
  CKWStringW path;
  ASSERT_TRUE(d.GetDownloadedFilePath(path));
  EXPECT_EQ(body, ReadFile(path.ToUtf8()));
}

TEST_F(HttpDownloadTest, RedirectIsFollowedAndAnnounced) {
  server_.SetReply("GET", "/old", KWServerReply::Status(302).WithHeader("Location", "/new"));
  server_.SetReply("GET", "/new", KWServerReply::Bytes("moved here"));
  RecordingSink sink;
  CKWHttpDownload d;
  Get(d, sink, "/old");

  EXPECT_EQ(KWHTTP_RESULT_OK, sink.code);
  // The second connected notice belongs to the new address. Start comes only once, for the final
  // reply, so the 302 itself is not announced as a download.
  EXPECT_EQ((std::vector<std::string>{"connecting", "connected", "redirected", "connected", "start",
                                      "progress", "complete"}),
            sink.Kinds());
  EXPECT_EQ(Url("/new"), sink.notices[2].text);
  CKWStringW path;
  ASSERT_TRUE(d.GetDownloadedFilePath(path));
  EXPECT_EQ("moved here", ReadFile(path.ToUtf8()));
}

TEST_F(HttpDownloadTest, EventMaskFiltersEveryNoticeButCompletion) {
  server_.SetReply("GET", "/old", KWServerReply::Status(302).WithHeader("Location", "/new"));
  server_.SetReply("GET", "/new", KWServerReply::Bytes("moved here"));
  // Mask 0x38 lets redirected and progress through. Completion arrives even with mask 0, and it
  // has to, because Finish waits for it.
  struct Case {
    DWORD mask;
    std::vector<std::string> kinds;
  } cases[] = {
      {0x38, {"redirected", "progress", "complete"}},
      {0, {"complete"}},
      {KWHTTP_EVENT_CONNECTING | KWHTTP_EVENT_START, {"connecting", "start", "complete"}},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    CKWHttpDownload d;
    d.SetEventMask(c.mask);
    Get(d, sink, "/old");
    EXPECT_EQ(c.kinds, sink.Kinds()) << "mask " << c.mask;
  }
}

TEST_F(HttpDownloadTest, CustomDataTravelsWithTheRequest) {
  server_.SetReply("POST", "/cmd", KWServerReply::Bytes("r"));
  CKWComPtr<IKWData> data;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&data));
  data->SetDWord("dwHttpType", 1);
  data->SetBytes("bufPack", "\x20\x13\x03\x29", 4);

  RecordingSink sink;
  CKWHttpDownload d;
  CKWComPtr<IKWData> none;
  // Before any data is set the getter fails rather than returning success with a null pointer.
  EXPECT_EQ(E_FAIL, d.GetCustomData(&none));
  d.SetCustomData(data);
  CKWComPtr<IKWData> seen;
  // The data is fetched inside the completion notice, which is where a sink would need it to match
  // the reply to its request.
  sink.react = [&](CKWHttpDownload* dl, const Notice& n) {
    if (n.kind == "complete") dl->GetCustomData(&seen);
  };
  d.SetUIInterface(&sink);
  ASSERT_TRUE(d.Upload(Url("/cmd").c_str(), "p", 1));
  ASSERT_TRUE(Finish(sink));
  ASSERT_TRUE(seen);
  // Comparing pointers shows that the request hands back the same object and not a copy.
  EXPECT_EQ(data.get(), seen.get());
  EXPECT_EQ(1u, seen->GetDWord("dwHttpType"));
}

TEST_F(HttpDownloadTest, DownloadWritesTheCallersFileAndMovesIt) {
  const std::string body = Bytes(70000);
  server_.PutFile("/pdm_handler/abc/def", body);
  const std::string target = client().PathIn("file.bin");
  const std::string temp = target + ".zpt";
  std::ofstream(temp) << "stale";  // an earlier attempt's leftover

  RecordingSink sink;
  CKWHttpDownload d;
  d.SetUIInterface(&sink);
  // The refusal must leave the object idle, since the same object starts the next request.
  EXPECT_FALSE(
      d.Download(Url("/pdm_handler/abc/def?cn=4&cv=0").c_str(), nullptr, W("OSRoot:" + temp).c_str(), FALSE))
      << "an existing file is kept without the overwrite flag";
  // Seconds since 1970: 20454 days of 86400 seconds, which gives the midnight expected in the
  // If-Modified-Since header below.
  const uint64_t since = 1767225600;
  ASSERT_TRUE(
      d.Download(Url("/pdm_handler/abc/def?cn=4&cv=0").c_str(), &since, W("OSRoot:" + temp).c_str(), TRUE));
  ASSERT_TRUE(Finish(sink));
  EXPECT_EQ(KWHTTP_RESULT_OK, sink.code);
  KWServerRequest r = server_.Requests().back();
  EXPECT_EQ("GET", r.method);
  EXPECT_EQ("cn=4&cv=0", r.query);
  EXPECT_EQ("Thu, 01 Jan 2026 00:00:00 GMT", r.Header("If-Modified-Since"));
  // The request named the file with the OSRoot: prefix and the test reads it by its plain path, so
  // both must lead to the same file. The stale text must be gone too.
  EXPECT_EQ(body, ReadFile(temp));

  std::ofstream(target) << "old";
  // A refused move must keep both files, because the next call still has to move the download.
  EXPECT_FALSE(d.MoveDownloadFile(W(target).c_str(), FALSE));
  EXPECT_EQ("old", ReadFile(target));
  ASSERT_TRUE(d.MoveDownloadFile(W(target).c_str(), TRUE));
  EXPECT_EQ(body, ReadFile(target));
  EXPECT_FALSE(fs::exists(temp));
  CKWStringW now;
  ASSERT_TRUE(d.GetDownloadedFilePath(now));
  // The object follows its file: after the move it reports the new path.
  EXPECT_EQ(W(target), now.str());
}

TEST_F(HttpDownloadTest, TempReplyMovedUnderAnAliasOutlivesItsObject) {
  server_.PutPicture("p1", "PNG-bytes");
  // The folder has to exist before a file can be moved into it through the alias.
  fs::create_directories(client().PathIn("image"));
  ASSERT_EQ(S_OK, FS::AddFileSystem(1, W(client().PathIn("image")).c_str(), u"TrovaryImagePath:"));
  RecordingSink sink;
  {
    // The inner scope destroys the request before the checks. Once moved, the file is no longer
    // its temp file, so the destructor must leave it in place.
    CKWHttpDownload d;
    Get(d, sink, "/trovary/pic/p1/280");
    ASSERT_EQ(KWHTTP_RESULT_OK, sink.code);
    ASSERT_TRUE(d.MoveDownloadFile(u"TrovaryImagePath:p1.png", TRUE));
  }
  EXPECT_EQ("PNG-bytes", ReadFile(client().PathIn("image/p1.png")));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(HttpDownloadTest, EmptyUploadReplyHasNoFileAndMemoryRepliesHaveNone) {
  server_.SetReply("POST", "/empty", KWServerReply::Status(200).WithHeader("User-ReturnCode", "12"));
  server_.SetReply("POST", "/mem", KWServerReply::Bytes("in memory"));
  RecordingSink a;
  CKWHttpDownload empty;
  empty.SetUIInterface(&a);
  // A null body is accepted with length 0. With a length above 0 the start is refused, as the test
  // of start refusals shows.
  ASSERT_TRUE(empty.Upload(Url("/empty").c_str(), nullptr, 0));
  ASSERT_TRUE(Finish(a));
  CKWStringW path;
  EXPECT_FALSE(empty.GetDownloadedFilePath(path));
  // Without a file there is nothing to move, so the call fails even with the overwrite flag set.
  EXPECT_FALSE(empty.MoveDownloadFile(W(client().PathIn("x")).c_str(), TRUE));

  RecordingSink b;
  CKWHttpDownload mem;
  mem.SetUIInterface(&b);
  // With this flag the reply is read through GetReplyData and no file path is available.
  mem.SetSaveToMemory(TRUE);
  ASSERT_TRUE(mem.Upload(Url("/mem").c_str(), "m", 1));
  ASSERT_TRUE(Finish(b));
  CKWComPtr<IKWBuffer> reply;
  ASSERT_EQ(S_OK, mem.GetReplyData(&reply));
  EXPECT_EQ("in memory", std::string(reinterpret_cast<const char*>(reply->GetData()), reply->GetSize()));
  EXPECT_FALSE(mem.GetDownloadedFilePath(path));
}

TEST_F(HttpDownloadTest, CancelStopsDeliveryAndTheObjectCanStartAgain) {
  // A held reply is kept back by the server until ReleaseHeld, which keeps the request running for
  // as long as the test needs.
  server_.SetReply("GET", "/slow", KWServerReply::Held(KWServerReply::Bytes("late")));
  server_.SetReply("GET", "/fast", KWServerReply::Bytes("fast"));
  RecordingSink sink;
  CKWHttpDownload d;
  d.SetUIInterface(&sink);
  ASSERT_TRUE(d.Download(Url("/slow").c_str()));
  EXPECT_FALSE(d.Download(Url("/fast").c_str())) << "one request at a time";
  // Waiting until the server has the request makes sure that the cancel hits one in progress and
  // not one still to be sent.
  ASSERT_TRUE(server_.WaitForHeld(1));
  d.CancelDownload();
  EXPECT_FALSE(d.IsRunning());
  EXPECT_TRUE(TempFiles().empty()) << "a cancelled request leaves no temp file";
  d.CancelDownload();  // again: nothing to do
  // Releasing the reply and running the loops gives a late notice every chance to arrive before
  // the sink is checked.
  server_.ReleaseHeld();
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(sink.notices.empty()) << "notices already queued are dropped too";

  ASSERT_TRUE(d.Download(Url("/fast").c_str()));
  ASSERT_TRUE(Finish(sink));
  EXPECT_EQ(KWHTTP_RESULT_OK, sink.code);
  EXPECT_EQ(1u, sink.Count("complete"));
  EXPECT_EQ(Url("/fast"), sink.notices[0].text) << "nothing of the cancelled request was delivered";
  // A late cancel must not remove the finished file, which is read just below.
  d.CancelDownload();  // after completion: nothing to do
  CKWStringW path;
  ASSERT_TRUE(d.GetDownloadedFilePath(path));
  EXPECT_EQ("fast", ReadFile(path.ToUtf8()));
}

// A sink may cancel or delete its request inside any notice; nothing is delivered afterwards.
TEST_F(HttpDownloadTest, SinkMayCancelOrDeleteInsideANotice) {
  server_.SetReply("GET", "/big", KWServerReply::Bytes(Bytes(500000)));
  const char* kAt[] = {"connected", "start", "progress", "complete"};
  for (const char* at : kAt) {
    for (bool remove : {false, true}) {
      SCOPED_TRACE(std::string(at) + (remove ? " delete" : " cancel"));
      RecordingSink sink;
      // Allocated on the heap because half of the runs delete the request from within its own
      // notice.
      auto* d = new CKWHttpDownload;
      bool acted = false;
      sink.react = [&](CKWHttpDownload* dl, const Notice& n) {
        // Acts on the first matching notice only. The flag is set before the cancel, so a notice
        // raised from inside it would not act again.
        if (acted || n.kind != at) return;
        acted = true;
        dl->CancelDownload();
        if (remove) {
          delete dl;
          // Clearing the pointer turns the delete at the end of the loop into a no-op for this
          // run, while the cancel runs still free their object there.
          d = nullptr;
        }
      };
      d->SetUIInterface(&sink);
      ASSERT_TRUE(d->Download(Url("/big").c_str()));
      ASSERT_TRUE(loop_->PumpUntil([&] { return acted; }));
      // The count is taken after the sink has acted, so any further notice while the loops run
      // idle makes the numbers differ.
      size_t seen = sink.notices.size();
      client().RunLoopsUntilIdle();
      EXPECT_EQ(seen, sink.notices.size()) << "a notice after the sink let go";
      delete d;
    }
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(HttpDownloadTest, TimeOutEndsAStalledRequest) {
  server_.SetReply("POST", "/stall", KWServerReply::Held(KWServerReply::Bytes("never")));
  RecordingSink sink;
  CKWHttpDownload d;
  d.SetUIInterface(&sink);
  d.SetTimeout(200);
  ASSERT_TRUE(d.Upload(Url("/stall").c_str(), "x", 1));
  ASSERT_TRUE(Finish(sink));
  EXPECT_EQ(KWHTTP_RESULT_TIMEOUT, sink.code);
  // The reply was held back, so no head arrived and there is no status to report.
  EXPECT_EQ(0u, d.GetStatusCode());
  // Lets go of the held request before TearDown stops the server.
  server_.ReleaseHeld();
}

TEST_F(HttpDownloadTest, ReplyBeyondTheSizeLimitIsRefused) {
  server_.SetReply("GET", "/big", KWServerReply::Bytes(Bytes(1000)));
  // The limit is inclusive: a reply of 1000 bytes passes a limit of 1000 and fails at 999, whether
  // the limit comes from the setter or from the argument.
  struct Case {
    uint64_t limit;
    bool viaArgument;
    DWORD code;
  } cases[] = {{999, false, KWHTTP_RESULT_TOO_LARGE},
               {999, true, KWHTTP_RESULT_TOO_LARGE},
               {1000, false, KWHTTP_RESULT_OK}};
  for (const Case& c : cases) {
    RecordingSink sink;
    CKWHttpDownload d;
    d.SetUIInterface(&sink);
    if (!c.viaArgument) d.SetMaxSize(c.limit);
    // A null limit argument leaves the one from SetMaxSize in force, which the first case depends
    // on.
    ASSERT_TRUE(d.Download(Url("/big").c_str(), nullptr, nullptr, FALSE, c.viaArgument ? &c.limit : nullptr));
    ASSERT_TRUE(Finish(sink));
    EXPECT_EQ(c.code, sink.code) << c.limit << (c.viaArgument ? " argument" : " setter");
  }
}

TEST_F(HttpDownloadTest, ClientCookiesGoOnlyWithRequestsThatWantThem) {
  ASSERT_TRUE(CKWHttpDownload::SetClientCookie("127.0.0.1", "skey", "jar-key"));
  // A cookie name containing a space is refused.
  EXPECT_FALSE(CKWHttpDownload::SetClientCookie("127.0.0.1", "bad name", "v"));
  server_.SetReply("GET", "/login",
                   KWServerReply::Bytes("ok").WithHeader("Set-Cookie", "sid=from-server; Path=/"));
  server_.SetReply("GET", "/echo", KWServerReply::Bytes("ok"));

  // Every run uses a new object, so a cookie seen in a later request can only come from the shared
  // store. The helper returns the Cookie header the server received.
  auto run = [&](BOOL withCookie, const std::string& path) {
    RecordingSink sink;
    CKWHttpDownload d;
    d.SetWithCookie(withCookie);
    Get(d, sink, path);
    return server_.Requests().back().Header("Cookie");
  };
  // The server sets its own cookie in the reply to this request, so only the client's cookie can
  // be sent yet.
  EXPECT_EQ("skey=jar-key", run(TRUE, "/login"));
  std::string withJar = run(TRUE, "/echo");
  // Searching for each part leaves the order of the two cookies open.
  EXPECT_NE(std::string::npos, withJar.find("skey=jar-key"));
  EXPECT_NE(std::string::npos, withJar.find("sid=from-server")) << "the server's cookie was kept";
  // The store still holds both cookies here, so the empty header is due to the flag alone.
  EXPECT_EQ("", run(FALSE, "/echo"));

  CKWHttpDownload::ClearClientCookies();
  EXPECT_EQ("", run(TRUE, "/echo"));
}

TEST_F(HttpDownloadTest, StartRefusalsDeliverNothing) {
  CKWHttpDownload d;
  RecordingSink sink;
  d.SetUIInterface(&sink);
  // The list covers an empty string, schemes other than HTTP, and text without a scheme.
  const char16_t* bad[] = {u"", u"ftp://127.0.0.1/x", u"not a url", u"file:///etc/passwd"};
  for (const char16_t* url : bad) {
    EXPECT_FALSE(d.Upload(url, "x", 1)) << KWToUtf8(url);
    EXPECT_FALSE(d.Download(url)) << KWToUtf8(url);
  }
  EXPECT_FALSE(d.Upload(nullptr, "x", 1));
  EXPECT_FALSE(d.Upload(Url("/x").c_str(), nullptr, 4)) << "bytes promised but none given";
  // The target must be usable when the request starts: a missing folder and an unknown alias both
  // fail the call itself instead of ending in a completion notice.
  EXPECT_FALSE(d.Download(Url("/x").c_str(), nullptr, W(client().PathIn("no/such/folder/f")).c_str(), TRUE));
  EXPECT_FALSE(d.Download(Url("/x").c_str(), nullptr, u"NoSuchAlias:f", TRUE));
  EXPECT_FALSE(d.AddInfo(u"Bad\r\nName", u"v"));
  // A line break inside a value would start a new header on the wire, so the whole entry is
  // refused.
  EXPECT_FALSE(d.AddInfo(u"X-Ok", u"v\r\nInjected: 1"));
  EXPECT_FALSE(d.AddInfo(u"no colon here"));
  // Notices come through the loop, so it has to run before an empty sink proves anything.
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(sink.notices.empty());
  EXPECT_FALSE(d.IsRunning());
  EXPECT_EQ(0u, server_.RequestCount());
}

}  // namespace
