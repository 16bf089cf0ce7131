// The file downloader on the virtual clock: both transports (the scripted engine, the real engine
// and the HTTP class against the loopback server), the timeout and the retries, progress, the
// size check, the login cookies and the destinations it accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWHttpDownload.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWProntoEngineService.h"
#include "core/transfers/CollectFileDownloader.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerPack.h"
#include "testing/client/KWClientFixture.h"
#include "testing/client/ScriptedDownloadEngine.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

constexpr char kLoginKey[] = "sKey7F3A9C51";
constexpr char16_t kRecordCookie[] = u"FTN5K=6a1b2c3d";
constexpr UINT64 kMiB = 0x100000;
constexpr DWORD kLocalId = 77;
constexpr DWORD kCookie = 5;

struct ProgressNotice {
  DWORD lid, percent, speed, cookie;
};
struct ResultNotice {
  DWORD lid, result, errCode, timeMs, cookie;
};

class CRecordingFileSink : public IKWFileDownloadSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWFileDownloadSink)
  KW_END_INTERFACE_MAP()

  HRESULT OnDownloadProgress(DWORD lid, DWORD percent, DWORD speed, DWORD cookie) override {
    progress.push_back({lid, percent, speed, cookie});
    return S_OK;
  }
  HRESULT OnDownloadResult(DWORD lid, DWORD result, DWORD errCode, DWORD timeMs, DWORD cookie) override {
    results.push_back({lid, result, errCode, timeMs, cookie});
    return S_OK;
  }

  std::vector<ProgressNotice> progress;
  std::vector<ResultNotice> results;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class FileDownloaderTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_TRUE(server_->IsListening());
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(), [this] { return client().RunLoopsUntilIdle(); });
    CKWComPtr<IKWLoginKeyStore> keys;
    ASSERT_TRUE(CoreGetService(SID_KWLoginKeyService, &keys));
    ASSERT_EQ(S_OK, keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1));
    folder_ = client().PathIn("Downloads");
    std::filesystem::create_directories(folder_);
    CKWObject<CRecordingFileSink>* sink = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CRecordingFileSink>::Create(&sink));
    sink_ = sink;
    sink->Release();
    downloader_ = std::make_unique<CCollectFileDownloader>();
  }
  void TearDown() override {
    downloader_.reset();
    client().RunLoopsUntilIdle();
    engine_.reset();
    realEngine_.Release();
    loop_.reset();
    server_->Stop();
    sink_ = nullptr;
    CKWHttpDownload::ClearClientCookies();
    KWClientFixture::TearDown();
  }

  KWScriptedDownloadEngine& ScriptedEngine() {
    if (!engine_) engine_ = std::make_unique<KWScriptedDownloadEngine>();
    return *engine_;
  }
  void UseRealEngine() {
    ASSERT_EQ(S_OK, KWCreateProntoEngineService(&realEngine_));
    ASSERT_EQ(S_OK, client().Core()->RegisterService(SID_KWProntoEngineService, realEngine_));
  }

  // Every HTTP request for a file waits until the server stops: a transfer that stalls.
  void StallHttp() { server_->SetReply("GET", "/pdm_handler/*", KWServerReply::Held(KWServerReply::Bytes("late"))); }

  CollectFileDownloadParam Param(const std::string& url, UINT64 size, const std::string& name = "report.pdf") {
    CollectFileDownloadParam p;
    p.strUrl = CKWStringW::FromUtf8(url);
    p.strCookie = kRecordCookie;
    p.u64FileSize = size;
    p.strFilePath = CKWStringW::FromUtf8(folder_ + "/" + name);
    return p;
  }

  int Start(const CollectFileDownloadParam& p, WORD mode) {
    return downloader_->Start(kLocalId, p, sink_.get(), kCookie, mode);
  }

  bool PumpUntilResult() {
    return loop_->PumpUntil([this] { return !sink_->results.empty(); });
  }

  void ExpectNoSecretInLog() {
    for (const KWLogLine& line : client().LogLines()) {
      EXPECT_EQ(std::string::npos, line.text.find(kLoginKey)) << line.text;
      EXPECT_EQ(std::string::npos, line.text.find("6a1b2c3d")) << line.text;
    }
  }

  std::unique_ptr<KWLoopbackServer> server_ = std::make_unique<KWLoopbackServer>();
  std::unique_ptr<KWWaitableMainLoop> loop_;
  std::unique_ptr<KWScriptedDownloadEngine> engine_;
  CKWComPtr<IKWProntoEngineService> realEngine_;
  CKWComPtr<CRecordingFileSink> sink_;
  std::unique_ptr<CCollectFileDownloader> downloader_;
  std::string folder_;
};

TEST_F(FileDownloaderTest, StalledAttemptsSwitchTransportByTheTwoMegabyteRuleAndGiveUpAfterTheFourth) {
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  StallHttp();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "report.pdf"), 10 * kMiB), CCollectFileDownloader::kModePronto));
  const UINT64 first = engine.LastTask().id;
  ASSERT_NE(0u, first);

  // 50 % of 10 MiB is more than 2 MiB: the engine again. A progress notice re-arms the timeout.
  client().Advance(60000);
  engine.SendProgress(first, 500, 4096);
  client().RunLoopsUntilIdle();
  client().Advance(119999);
  EXPECT_EQ(1u, engine.StartCount());
  client().Advance(1);
  ASSERT_EQ(2u, engine.StartCount());
  EXPECT_EQ(CCollectFileDownloader::kModePronto, downloader_->GetMode());
  EXPECT_EQ(std::vector<UINT64>{first}, engine.StoppedIds());
  EXPECT_TRUE(client().HasLogLine("OnTimer, DownloadTimeout, dwCollectLocalID = 77"));

  // A notice of the abandoned task changes nothing.
  engine.Complete(first, 0);
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(sink_->results.empty());

  // 10 % is 1 MiB: over to HTTP, which stalls with nothing received, so back to the engine.
  engine.SendProgress(engine.LastTask().id, 100, 2048);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(kMiB, downloader_->GetReceivedSize());
  client().Advance(120000);
  EXPECT_EQ(CCollectFileDownloader::kModeHttp, downloader_->GetMode());
  EXPECT_TRUE(downloader_->IsHttpRunning());
  EXPECT_EQ(2u, engine.StartCount());
  client().Advance(120000);
  EXPECT_EQ(CCollectFileDownloader::kModePronto, downloader_->GetMode());
  EXPECT_FALSE(downloader_->IsHttpRunning());
  EXPECT_EQ(3u, engine.StartCount());
  EXPECT_EQ(3, downloader_->GetRetryCount());
  EXPECT_TRUE(sink_->results.empty());

  // The fourth attempt times out too: reported once with its own code, nothing started again.
  client().Advance(120000);
  ASSERT_EQ(1u, sink_->results.size());
  const ResultNotice r = sink_->results[0];
  EXPECT_EQ(kLocalId, r.lid);
  EXPECT_EQ(CollectFileResult::kTimeout, r.result);
  EXPECT_EQ(107u, r.errCode);
  EXPECT_EQ(0u, r.timeMs);
  EXPECT_EQ(kCookie, r.cookie);
  EXPECT_EQ(3u, engine.StartCount());
  EXPECT_EQ(0u, downloader_->GetProntoTaskId());
  client().Advance(3 * 120000);
  EXPECT_EQ(1u, sink_->results.size());
  EXPECT_EQ(3u, engine.StartCount());
  EXPECT_TRUE(client().HasLogLine("RetryDownload, Failed, Result = 107, ErrCode = 107 Time = 3"));
}

TEST_F(FileDownloaderTest, StartFailuresAreRetriedAtOnceOnTheOtherTransport) {
  struct Case {
    const char* name;
    WORD mode;
    size_t engineFailures;
    bool loginKey;
    bool httpUrl;
    int started;
    WORD modeAfter;
    std::vector<DWORD> result;  // result, error code; empty when nothing was reported
  } cases[] = {
      {"engine refuses: HTTP takes over", 1, 1, true, true, 1, 2, {}},
      {"no login key: the engine takes over", 2, 0, false, true, 1, 1, {}},
      {"nothing starts: the last start failure is reported", 1, 10, true, false, 0, 2, {102, 102}},
      {"no login key and no engine: the engine's failure is the last", 2, 10, false, true, 0, 1, {105, 105}},
      {"an unknown mode does nothing", 3, 0, true, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downloader_.reset();
    engine_.reset();
    KWScriptedDownloadEngine& engine = ScriptedEngine();
    engine.FailStarts(c.engineFailures);
    CKWComPtr<IKWLoginKeyStore> keys;
    ASSERT_TRUE(CoreGetService(SID_KWLoginKeyService, &keys));
    if (c.loginKey)
      keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1);
    else
      keys->RemoveKey(ServerMsg::kLoginKeyName);
    StallHttp();
    sink_->results.clear();
    downloader_ = std::make_unique<CCollectFileDownloader>();

    const std::string url = c.httpUrl ? server_->PdmFileUrl("ab12", "a.bin") : "ftp://127.0.0.1/a.bin";
    EXPECT_EQ(c.started, Start(Param(url, 100), c.mode));
    EXPECT_EQ(c.modeAfter, downloader_->GetMode());
    ASSERT_EQ(c.result.empty() ? 0u : 1u, sink_->results.size());
    if (!c.result.empty()) {
      EXPECT_EQ(c.result[0], sink_->results[0].result);
      EXPECT_EQ(c.result[1], sink_->results[0].errCode);
      EXPECT_EQ(0u, sink_->results[0].timeMs);
    }
    if (c.mode == 3) {
      EXPECT_EQ(0u, engine.StartCount());
    }
  }
}

TEST_F(FileDownloaderTest, EveryStartHasTheWholeRetryBudget) {
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  // The first file: the engine refuses once and HTTP never starts, so its fourth attempt fails.
  engine.FailStarts(1);
  EXPECT_EQ(1, Start(Param("ftp://127.0.0.1/a.bin", 100, "a.bin"), CCollectFileDownloader::kModePronto));
  EXPECT_EQ(2, downloader_->GetRetryCount());
  engine.Complete(engine.LastTask().id, 9);
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, sink_->results.size());
  EXPECT_EQ(CollectFileResult::kHttpNotStarted, sink_->results[0].result);

  // The next file on the same downloader fails once and is simply tried again.
  EXPECT_EQ(1, Start(Param(server_->PdmFileUrl("cd34", "b.bin"), 10 * kMiB, "b.bin"), CCollectFileDownloader::kModePronto));
  EXPECT_EQ(0, downloader_->GetRetryCount());
  const size_t starts = engine.StartCount();
  engine.SendProgress(engine.LastTask().id, 500, 0);
  engine.Complete(engine.LastTask().id, 9);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(1u, sink_->results.size());
  EXPECT_EQ(starts + 1, engine.StartCount());
  EXPECT_EQ(1, downloader_->GetRetryCount());
  EXPECT_TRUE(client().HasLogLine("OnProntoDownloadComplete, ErrCode = 9, dwCollectLocalID = 77"));
}

TEST_F(FileDownloaderTest, FinishedFileIsCheckedAgainstTheExpectedSize) {
  struct Case {
    const char* name;
    UINT64 planned;
    UINT64 announced;  // the engine's size notice, 0 for none
    size_t delivered;
    DWORD errCode;
  } cases[] = {
      {"as planned", 2000, 0, 2000, 0},
      {"shorter than planned", 2000, 0, 1999, CollectFileResult::kSizeMismatch},
      {"longer than planned", 2000, 0, 2001, CollectFileResult::kSizeMismatch},
      {"the engine's size replaces the planned one", 2000, 3000, 3000, 0},
      {"the engine's size is the one checked", 3000, 2000, 3000, CollectFileResult::kSizeMismatch},
  };
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_->results.clear();
    const std::string name = "file" + std::to_string(n++) + ".bin";
    ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", name), c.planned, name), CCollectFileDownloader::kModePronto));
    const UINT64 task = engine.LastTask().id;
    if (c.announced) engine.SendSize(task, c.announced);
    client().Advance(2500);
    ASSERT_TRUE(engine.Deliver(task, Bytes(c.delivered)));
    client().RunLoopsUntilIdle();
    ASSERT_EQ(1u, sink_->results.size());
    EXPECT_EQ(CollectFileResult::kDone, sink_->results[0].result);
    EXPECT_EQ(c.errCode, sink_->results[0].errCode);
    EXPECT_EQ(2500u, sink_->results[0].timeMs);
    // A file of the wrong size is left in place for the caller to judge.
    EXPECT_EQ(c.delivered, std::filesystem::file_size(folder_ + "/" + name));
  }
  EXPECT_TRUE(client().HasLogLine("检查已下载完成文件大小时,不匹配"));
  EXPECT_TRUE(client().HasLogLine("mismatch[size=3000][expected=2000]"));
}

TEST_F(FileDownloaderTest, HttpProgressIsReportedAtMostOncePerSecond) {
  ScriptedEngine();
  StallHttp();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "a.bin"), 10 * kMiB), CCollectFileDownloader::kModeHttp));
  // Notices 300 ms apart: the fourth and the eighth are 1200 ms after the report before them.
  for (DWORD k = 1; k <= 8; ++k) {
    client().Advance(300);
    downloader_->OnProgress(nullptr, k * 300000, 10000000);
  }
  ASSERT_EQ(2u, sink_->progress.size());
  EXPECT_EQ(12u, sink_->progress[0].percent);
  EXPECT_EQ(1000000u, sink_->progress[0].speed);
  EXPECT_EQ(24u, sink_->progress[1].percent);
  EXPECT_EQ(1000000u, sink_->progress[1].speed);
  EXPECT_EQ(kLocalId, sink_->progress[1].lid);
  EXPECT_EQ(kCookie, sink_->progress[1].cookie);
  EXPECT_EQ(2400000u, downloader_->GetReceivedSize());

  // The last report re-armed the timeout; 2.4 MB received keeps HTTP for the retry.
  client().Advance(119999);
  EXPECT_EQ(0, downloader_->GetRetryCount());
  client().Advance(1);
  EXPECT_EQ(1, downloader_->GetRetryCount());
  EXPECT_EQ(CCollectFileDownloader::kModeHttp, downloader_->GetMode());
  EXPECT_EQ(0u, engine_->StartCount());
}

TEST_F(FileDownloaderTest, EngineProgressReachesTheSinkAsPercentWithoutALimit) {
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "a.bin"), 4000), CCollectFileDownloader::kModePronto));
  const UINT64 task = engine.LastTask().id;
  engine.SendProgress(task, 125, 700);
  engine.SendProgress(task, 999, 800);
  // Handlers 1 and 4 are not bound; their notices do nothing.
  engine.SendState(task, kProntoTaskStateRunning);
  engine.SendProgress(task + 100, 500, 1);
  client().RunLoopsUntilIdle();
  ASSERT_EQ(2u, sink_->progress.size());
  EXPECT_EQ(12u, sink_->progress[0].percent);
  EXPECT_EQ(700u, sink_->progress[0].speed);
  EXPECT_EQ(99u, sink_->progress[1].percent);
  EXPECT_EQ(3996u, downloader_->GetReceivedSize());
  CKWComPtr<IKWProntoTaskSink> taskSink = engine.LastTask().sink;
  EXPECT_EQ(E_NOTIMPL, taskSink->OnTaskStateChanged(task, 1));
  EXPECT_EQ(E_NOTIMPL, taskSink->OnTaskSourceInfo(task, nullptr));

  // The engine gets the record as the file logic filled it, and 122201 with 264.
  const KWScriptedTask t = engine.LastTask();
  EXPECT_EQ(122201u, t.kind);
  EXPECT_EQ(264u, t.flags);
  EXPECT_EQ(CKWStringW(kRecordCookie), t.params->GetString(ProntoParam::strCookie));
  EXPECT_EQ(CKWStringW::FromUtf8(folder_ + "/report.pdf.zpt"), t.FileName());
  EXPECT_EQ(4000u, t.params->GetTime64(ProntoParam::u64FileSize));
  for (const char* flag : {ProntoParam::bUseP2P, ProntoParam::bOnlySrcUrl, ProntoParam::bEnableRename,
                           ProntoParam::bCheckNewFileRename}) {
    EXPECT_TRUE(t.params->HasField(flag)) << flag;
    EXPECT_FALSE(t.params->GetBool(flag, true)) << flag;
  }
}

TEST_F(FileDownloaderTest, HttpModeMovesRealBytesWithTheLoginCookies) {
  Util::Contact::SetSelfUin(12345);
  const std::string bytes = Bytes(300000);
  server_->PutPdmFile("ab12", "report 2026.pdf", bytes);
  ScriptedEngine();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "report 2026.pdf"), bytes.size()), CCollectFileDownloader::kModeHttp));
  ASSERT_TRUE(PumpUntilResult());
  ASSERT_EQ(1u, sink_->results.size());
  EXPECT_EQ(CollectFileResult::kDone, sink_->results[0].result);
  EXPECT_EQ(0u, sink_->results[0].errCode);
  EXPECT_EQ(bytes, ReadFile(folder_ + "/report.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/report.pdf.zpt"));
  EXPECT_FALSE(downloader_->IsHttpRunning());

  const std::vector<KWServerRequest> gets = server_->RequestsTo("/pdm_handler/ab12/report 2026.pdf");
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ("cn=4&cv=0", gets[0].query);
  const std::string cookie = gets[0].Header("Cookie");
  EXPECT_EQ(std::string("skey=") + kLoginKey + "; uin=o0000012345; FTN5K=6a1b2c3d", cookie);
  EXPECT_NE(std::string::npos, cookie.find("uin=o0000012345; "));
  EXPECT_EQ(0u, engine_->StartCount());
  ExpectNoSecretInLog();
}

TEST_F(FileDownloaderTest, HttpFileOfAnotherSizeIsReportedAsDoneWithTheSizeError) {
  server_->PutPdmFile("ab12", "a.bin", Bytes(1000));
  ScriptedEngine();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "a.bin"), 999), CCollectFileDownloader::kModeHttp));
  ASSERT_TRUE(PumpUntilResult());
  ASSERT_EQ(1u, sink_->results.size());
  EXPECT_EQ(CollectFileResult::kDone, sink_->results[0].result);
  EXPECT_EQ(CollectFileResult::kSizeMismatch, sink_->results[0].errCode);
  EXPECT_EQ(1000u, std::filesystem::file_size(folder_ + "/report.pdf"));
}

TEST_F(FileDownloaderTest, EngineModeMovesRealBytesFromTheLoopbackServer) {
  UseRealEngine();
  const std::string bytes = Bytes(200000);
  server_->PutPdmFile("ef56", "clip.mp4", bytes);
  // An older file at the destination is replaced.
  WriteFile(folder_ + "/report.pdf", "old");
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ef56", "clip.mp4"), bytes.size()), CCollectFileDownloader::kModePronto));
  ASSERT_TRUE(PumpUntilResult());
  ASSERT_EQ(1u, sink_->results.size());
  EXPECT_EQ(CollectFileResult::kDone, sink_->results[0].result);
  EXPECT_EQ(0u, sink_->results[0].errCode);
  EXPECT_EQ(bytes, ReadFile(folder_ + "/report.pdf"));
  ASSERT_FALSE(sink_->progress.empty());
  EXPECT_EQ(100u, sink_->progress.back().percent);
  EXPECT_EQ(0u, downloader_->GetProntoTaskId());

  // The engine sends the record's cookie as it is, without the login cookies.
  const std::vector<KWServerRequest> gets = server_->RequestsTo("/pdm_handler/ef56/clip.mp4");
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ("FTN5K=6a1b2c3d", gets[0].Header("Cookie"));
  ExpectNoSecretInLog();
}

TEST_F(FileDownloaderTest, MissingFileFailsFourTimesAcrossBothTransports) {
  UseRealEngine();
  server_->SetReply("GET", "/pdm_handler/*", KWServerReply::Status(404).WithHeader("User-ReturnCode", "-6101"));
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "gone.bin"), 100), CCollectFileDownloader::kModePronto));
  ASSERT_TRUE(PumpUntilResult());
  ASSERT_EQ(1u, sink_->results.size());
  // Engine, HTTP, engine, HTTP: the last failure is HTTP's (status 404 is completion code 1).
  EXPECT_EQ(CollectFileResult::kHttpFailed, sink_->results[0].result);
  EXPECT_EQ(KWHTTP_RESULT_HTTP_ERROR, sink_->results[0].errCode);
  EXPECT_EQ(4u, server_->RequestsTo("/pdm_handler/ab12/gone.bin").size());
  EXPECT_TRUE(client().HasLogLine("http下载失败，pdm错误码：User-ReturnCode = -6101"));
  EXPECT_TRUE(client().HasLogLine("OnProntoDownloadComplete, ErrCode = 1, dwCollectLocalID = 77"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/report.pdf"));
}

TEST_F(FileDownloaderTest, StopCancelsWithoutReport) {
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  StallHttp();
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "a.bin"), 100), CCollectFileDownloader::kModePronto));
  const UINT64 task = engine.LastTask().id;
  downloader_->Stop();
  EXPECT_EQ(std::vector<UINT64>{task}, engine.StoppedIds());
  engine.Complete(task, 0);
  client().Advance(2 * 120000);
  EXPECT_TRUE(sink_->results.empty());
  EXPECT_EQ(1u, engine.StartCount());
  EXPECT_TRUE(client().HasLogLine("pProntoDownload停止"));

  // Destroying a downloader in HTTP mode cancels its transfer.
  ASSERT_EQ(1, Start(Param(server_->PdmFileUrl("ab12", "a.bin"), 100), CCollectFileDownloader::kModeHttp));
  downloader_.reset();
  client().Advance(120000);
  EXPECT_TRUE(sink_->results.empty());
  EXPECT_TRUE(client().HasLogLine("m_pHttpDownloader停止"));
}

TEST_F(FileDownloaderTest, DestinationThatLeavesItsFolderIsRefused) {
  KWScriptedDownloadEngine& engine = ScriptedEngine();
  CollectFileDownloadParam p = Param(server_->PdmFileUrl("ab12", "a.bin"), 100);
  p.strFilePath = CKWStringW::FromUtf8(folder_ + "/../../escape.bin");
  EXPECT_EQ(0, Start(p, CCollectFileDownloader::kModePronto));
  ASSERT_EQ(1u, sink_->results.size());
  EXPECT_EQ(CollectFileResult::kMoveFailed, sink_->results[0].result);
  EXPECT_EQ(0u, sink_->results[0].errCode);
  EXPECT_EQ(0u, engine.StartCount());
}

TEST(DownloadTargetTest, NamesFromOutsideStayInTheirFolder) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* path;  // null: refused
  } cases[] = {
      {u"/d/files", u"a.txt", u"/d/files/a.txt"},
      {u"/d/files/", u"report 2026.pdf", u"/d/files/report 2026.pdf"},
      {u"/d/files", u"../../etc/passwd", u"/d/files/passwd"},
      {u"/d/files", u"..\\..\\boot.ini", u"/d/files/boot.ini"},
      {u"/d/files", u"C:evil.exe", u"/d/files/evil.exe"},
      {u"/d/files", u"/etc/passwd", u"/d/files/passwd"},
      {u"/d/files", u"..", nullptr},
      {u"/d/files", u"a/..", nullptr},
      {u"/d/files", u"", nullptr},
      {u"/d/files", u"dir/", nullptr},
      {u"relative", u"a.txt", nullptr},
      {u"/d/../etc", u"a.txt", nullptr},
      {u"/", u"a.txt", u"/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CKWStringW(c.folder).ToUtf8() + " + " + CKWStringW(c.name).ToUtf8());
    CKWStringW path(u"junk");
    const HRESULT hr = MakeDownloadTarget(c.folder, c.name, path);
    if (c.path) {
      EXPECT_EQ(S_OK, hr);
      EXPECT_EQ(CKWStringW(c.path), path);
    } else {
      EXPECT_EQ(E_INVALIDARG, hr);
      EXPECT_TRUE(path.IsEmpty());
    }
  }
  EXPECT_FALSE(IsSafeDownloadTarget(u"/d/./a"));
  EXPECT_FALSE(IsSafeDownloadTarget(u""));
  EXPECT_TRUE(IsSafeDownloadTarget(u"/d/..a/b..c"));
}

}  // namespace
