// The stand-in download engine against the loopback server: what a task writes and tells its
// sink, what it refuses, and what a stop leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/services/IKWProntoEngineService.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace {

// Starts download tasks against a loopback server and checks three things: the notices a recording
// sink collects, the file on disk and the returned HRESULTs. StartDownloadEx only sets a task
// going. Its notices arrive while the loops are pumped, so a test must pump before it reads them.
// Each sink callback becomes one TaskNotice, appended in order of arrival, which lets a test check
// sequence as well as values. The fixture owns the server, the engine, the pump and the sink, and
// takes them down in a fixed order.
struct TaskNotice {
  std::string kind;
  UINT64 task = 0;
  // Holds the size, the state, the per-mille progress or the error code, depending on kind; a
  // "source" notice leaves it 0.
  UINT64 a = 0;
  DWORD b = 0;
};

class CRecordingTaskSink : public IKWProntoTaskSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWProntoTaskSink)
  KW_END_INTERFACE_MAP()

  HRESULT OnTaskFileSize(UINT64 task, UINT64 size) override { return Add({"size", task, size}); }
  HRESULT OnTaskStateChanged(UINT64 task, DWORD state) override { return Add({"state", task, state}); }
  HRESULT OnTaskProgress(UINT64 task, DWORD perMille, DWORD speed) override {
    return Add({"progress", task, perMille, speed});
  }
  HRESULT OnTaskComplete(UINT64 task, DWORD errCode) override {
    // The notice is stored before the callback runs, so Completed() is already true for code
    // inside onComplete.
    Add({"complete", task, errCode});
    if (onComplete) onComplete(task);
    return S_OK;
  }
  HRESULT OnTaskSourceInfo(UINT64 task, IKWData*) override { return Add({"source", task}); }

  // Looks at the last notice only, so anything told after the completion would turn this false
  // again.
  bool Completed() const { return !notices.empty() && notices.back().kind == "complete"; }

  std::vector<TaskNotice> notices;
  std::function<void(UINT64)> onComplete;

 private:
  HRESULT Add(TaskNotice n) {
    notices.push_back(n);
    return S_OK;
  }
};

class ProntoEngineTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_TRUE(server_.IsListening());
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(), [this] { return client().RunLoopsUntilIdle(); });
    ASSERT_EQ(S_OK, KWCreateProntoEngineService(&engine_));
    CKWObject<CRecordingTaskSink>* sink = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CRecordingTaskSink>::Create(&sink));
    sink_ = sink;
    // sink_ has taken its own reference by now, so the one handed out by Create is given back.
    sink->Release();
  }
  void TearDown() override {
    // The engine goes first, and the loops run dry while the sink and the server still exist, so
    // work already queued does not meet a dead object.
    engine_.Release();
    client().RunLoopsUntilIdle();
    sink_ = nullptr;
    loop_.reset();
    server_.Stop();
    KWClientFixture::TearDown();
  }

  // An empty url or target is still set, as an empty string; the refusal cases rely on that.
  CKWComPtr<IKWData> Params(const std::string& url, const std::string& target) {
    CKWComPtr<IKWData> p;
    Util::Data::CreateKWData(&p);
    p->SetString(ProntoParam::strUrl, CKWStringW::FromUtf8(url));
    p->SetString(ProntoParam::strFileName, CKWStringW::FromUtf8(target));
    p->SetString(ProntoParam::strCookie, u"k=v");
    return p;
  }

  KWLoopbackServer server_;
  std::unique_ptr<KWWaitableMainLoop> loop_;
  CKWComPtr<IKWProntoEngineService> engine_;
  CKWComPtr<CRecordingTaskSink> sink_;
};

TEST_F(ProntoEngineTest, TaskWritesTheFileAndTellsSizeProgressAndEnd) {
  const std::string bytes(150000, 'x');
  server_.PutPdmFile("ab", "f.bin", bytes);
  const std::string target = client().PathIn("f.bin");
  // The sink may stop its own task from the completion: the engine has let it go by then.
  sink_->onComplete = [this](UINT64 task) { EXPECT_EQ(S_FALSE, engine_->StopDownload(task)); };
  UINT64 task = 0;
  ASSERT_EQ(S_OK, engine_->StartDownloadEx(kProntoTaskKindFile, 264, Params(server_.PdmFileUrl("ab", "f.bin"), target),
                                           sink_.get(), &task));
  ASSERT_NE(0u, task);
  // The caller has the task id before the first notice, since nothing is told from inside the
  // start call.
  EXPECT_TRUE(sink_->notices.empty());
  ASSERT_TRUE(loop_->PumpUntil([this] { return sink_->Completed(); }));

  const std::vector<TaskNotice>& n = sink_->notices;
  // State, size, one progress and the completion make four; further progress notices may lie
  // between n[1] and the last two.
  ASSERT_GE(n.size(), 4u);
  EXPECT_EQ("state", n[0].kind);
  EXPECT_EQ(kProntoTaskStateRunning, n[0].a);
  EXPECT_EQ("size", n[1].kind);
  EXPECT_EQ(bytes.size(), n[1].a);
  EXPECT_EQ("progress", n[n.size() - 2].kind);
  // Progress counts in thousandths, so 1000 is the whole file.
  EXPECT_EQ(1000u, n[n.size() - 2].a);
  EXPECT_EQ("complete", n.back().kind);
  EXPECT_EQ(0u, n.back().a);
  for (const TaskNotice& each : n) EXPECT_EQ(task, each.task);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  EXPECT_EQ("k=v", server_.RequestsTo("/pdm_handler/ab/f.bin").at(0).Header("Cookie"));
}

TEST_F(ProntoEngineTest, FailedTaskLeavesNoFileBehind) {
  server_.SetReply("GET", "/pdm_handler/*", KWServerReply::Bytes("not found", 404));
  const std::string target = client().PathIn("gone.bin");
  UINT64 task = 0;
  ASSERT_EQ(S_OK, engine_->StartDownloadEx(kProntoTaskKindFile, 0, Params(server_.PdmFileUrl("ab", "gone.bin"), target),
                                           sink_.get(), &task));
  ASSERT_TRUE(loop_->PumpUntil([this] { return sink_->Completed(); }));
  // The start succeeded, so the 404 can only show up here, as a nonzero error code in the
  // completion.
  EXPECT_EQ(1u, sink_->notices.back().a);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ProntoEngineTest, StoppedTaskIsForgottenAndItsFileRemoved) {
  server_.SetReply("GET", "/pdm_handler/*", KWServerReply::Held(KWServerReply::Bytes("late")));
  const std::string target = client().PathIn("held.bin");
  UINT64 task = 0;
  ASSERT_EQ(S_OK, engine_->StartDownloadEx(kProntoTaskKindFile, 0, Params(server_.PdmFileUrl("ab", "held.bin"), target),
                                           sink_.get(), &task));
  // Makes sure the request has reached the server, so the stop hits a task that is truly under
  // way.
  ASSERT_TRUE(server_.WaitForHeld(1));
  EXPECT_EQ(S_OK, engine_->StopDownload(task));
  // The id is gone after the first stop. S_FALSE is a success code, so only an exact comparison
  // tells the two apart.
  EXPECT_EQ(S_FALSE, engine_->StopDownload(task));
  EXPECT_FALSE(std::filesystem::exists(target));
  // Gives a completion that was already queued the chance to arrive, which the next check would
  // catch.
  client().RunLoopsUntilIdle();
  EXPECT_FALSE(sink_->Completed());
}

TEST_F(ProntoEngineTest, StartRefusesWhatItCannotRun) {
  const std::string target = client().PathIn("x.bin");
  const std::string url = server_.PdmFileUrl("ab", "x.bin");
  // Each case spoils one argument of an otherwise valid call: E_INVALIDARG for one that is missing
  // or unsupported, E_FAIL for an address or a folder that cannot be used.
  struct Case {
    const char* name;
    DWORD kind;
    CKWComPtr<IKWData> params;
    bool sink;
    HRESULT hr;
  } cases[] = {
      {"another task kind", 1, Params(url, target), true, E_INVALIDARG},
      {"no parameters", kProntoTaskKindFile, nullptr, true, E_INVALIDARG},
      {"no sink", kProntoTaskKindFile, Params(url, target), false, E_INVALIDARG},
      {"no address", kProntoTaskKindFile, Params("", target), true, E_INVALIDARG},
      {"no destination", kProntoTaskKindFile, Params(url, ""), true, E_INVALIDARG},
      {"not an http address", kProntoTaskKindFile, Params("ftp://127.0.0.1/x", target), true, E_FAIL},
      {"a destination folder that does not exist", kProntoTaskKindFile, Params(url, client().PathIn("no/such/x.bin")),
       true, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 99 so that the 0 afterwards proves a refused start writes the id.
    UINT64 task = 99;
    EXPECT_EQ(c.hr, engine_->StartDownloadEx(c.kind, 0, c.params, c.sink ? sink_.get() : nullptr, &task));
    EXPECT_EQ(0u, task);
  }
  EXPECT_EQ(E_POINTER, engine_->StartDownloadEx(kProntoTaskKindFile, 0, Params(url, target), sink_.get(), nullptr));
  EXPECT_EQ(S_FALSE, engine_->StopDownload(12345));
}

}  // namespace
