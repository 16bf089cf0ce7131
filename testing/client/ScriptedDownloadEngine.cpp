/*
 * Plays a download engine from memory: CScriptedEngine turns each start and stop into entries in
 * an EngineState, and the outer class reads those entries or sends notices to the sinks recorded
 * in them. One mutex guards that state, which the outer object and the engine share, so an engine
 * reference that outlives the outer object still has valid state. A notice looks its sink up under
 * the lock but runs later as a task on the main thread's loop, with the lock released, so a sink
 * may start or stop tasks from inside a notice.
 */
#include "testing/client/ScriptedDownloadEngine.h"

#include <fstream>
#include <functional>
#include <mutex>
#include <utility>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWFileSystem.h"
#include "client/relay/Relay.h"

namespace {

class NoticeTask : public Relay::Task {
 public:
  explicit NoticeTask(std::function<void()> run) : run_(std::move(run)) {}
  void Run() override { run_(); }
  // Drops the closure and the sink reference captured in it. Run must not follow, since calling an
  // empty std::function throws.
  void Clear() override { run_ = nullptr; }

 private:
  std::function<void()> run_;
};

struct EngineState {
  std::mutex mutex;
  UINT64 nextId = 1;
  size_t failures = 0;
  HRESULT failure = E_FAIL;
  std::vector<KWScriptedTask> starts;
  std::vector<UINT64> stopped;

  // The caller must hold the mutex, and the pointer is good only until the next push_back or clear
  // of starts. Refused starts share id 0, so 0 matches nothing.
  KWScriptedTask* Find(UINT64 id) {
    for (KWScriptedTask& t : starts)
      if (t.id == id && id != 0) return &t;
    return nullptr;
  }
};

class CScriptedEngine : public IKWProntoEngineService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWProntoEngineService)
  KW_END_INTERFACE_MAP()

  explicit CScriptedEngine(std::shared_ptr<EngineState> state) : state_(std::move(state)) {}

  HRESULT StartDownloadEx(DWORD taskKind, DWORD flags, IKWData* params, IKWProntoTaskSink* sink,
                          UINT64* taskId) override {
    if (!taskId) return E_POINTER;
    *taskId = 0;
    KWScriptedTask task;
    task.kind = taskKind;
    task.flags = flags;
    if (params) params->Clone(&task.params);
    task.sink = sink;
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Checked before the arguments, so a start with a null params or sink also uses up a refusal
    // and is recorded. After FailStarts(2), two starts are kept with id 0 while the count goes 2,
    // 1, 0, and the third gets a real id.
    if (state_->failures > 0) {
      --state_->failures;
      state_->starts.push_back(task);
      return state_->failure;
    }
    // Returns before an id is taken or an entry is made.
    if (!params || !sink) return E_INVALIDARG;
    task.id = state_->nextId++;
    state_->starts.push_back(task);
    *taskId = task.id;
    return S_OK;
  }

  HRESULT StopDownload(UINT64 taskId) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    KWScriptedTask* task = state_->Find(taskId);
    // A second stop gives S_FALSE, so StoppedIds holds an id once at most. The entry keeps its
    // sink, which is why notices still reach a stopped task.
    if (!task || task->stopped) return S_FALSE;
    task->stopped = true;
    state_->stopped.push_back(taskId);
    return S_OK;
  }

 private:
  std::shared_ptr<EngineState> state_;
};

}  // namespace

struct KWScriptedDownloadEngine::Impl {
  std::shared_ptr<EngineState> state = std::make_shared<EngineState>();
  CKWComPtr<IKWProntoEngineService> service;

  CKWComPtr<IKWProntoTaskSink> SinkOf(UINT64 id) {
    std::lock_guard<std::mutex> lock(state->mutex);
    KWScriptedTask* task = state->Find(id);
    return task ? task->sink : CKWComPtr<IKWProntoTaskSink>();
  }

  // An unknown id, a null sink or a missing loop drops the notice silently. The closure holds its
  // own sink reference, so the sink outlives a clearing of starts until the task lets go of it.
  void Post(UINT64 id, std::function<void(IKWProntoTaskSink*)> notice) {
    CKWComPtr<IKWProntoTaskSink> sink = SinkOf(id);
    Relay::MessageLoop* loop = Util::Misc::GetMainThreadLoop();
    if (!sink || !loop) return;
    loop->PostTask(new NoticeTask([sink, notice] { notice(sink); }));
  }
};

KWScriptedDownloadEngine::KWScriptedDownloadEngine() : impl_(new Impl) {
  KWCreateObject<CScriptedEngine>(&impl_->service, impl_->state);
  CKWComPtr<IKWCore> core;
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core)
    core->RegisterService(SID_KWProntoEngineService, impl_->service);
}

KWScriptedDownloadEngine::~KWScriptedDownloadEngine() {
  CKWComPtr<IKWCore> core;
  // Unregistered before the sinks are released, so that the core no longer hands out this engine
  // while it is being emptied.
  if (SUCCEEDED(Util::Core::GetPlatformCore(&core)) && core) core->UnregisterService(SID_KWProntoEngineService);
  {
    // The sinks go now: a test's leak check must not find them held here.
    std::lock_guard<std::mutex> lock(impl_->state->mutex);
    impl_->state->starts.clear();
  }
  delete impl_;
}

IKWProntoEngineService* KWScriptedDownloadEngine::Service() const { return impl_->service; }

// Replaces what is left of an earlier count instead of adding to it; a count of 0 ends the
// refusals.
void KWScriptedDownloadEngine::FailStarts(size_t count, HRESULT hr) {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  impl_->state->failures = count;
  impl_->state->failure = hr;
}

// The copies hold counted references, so a caller that keeps the result keeps the sinks alive too.
std::vector<KWScriptedTask> KWScriptedDownloadEngine::Starts() const {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  return impl_->state->starts;
}

size_t KWScriptedDownloadEngine::StartCount() const {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  return impl_->state->starts.size();
}

KWScriptedTask KWScriptedDownloadEngine::LastTask() const {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  // Walks back from the newest entry past refusals: with ids 1, 2, 0 it returns task 2.
  for (auto it = impl_->state->starts.rbegin(); it != impl_->state->starts.rend(); ++it)
    if (it->id != 0) return *it;
  return KWScriptedTask();
}

std::vector<UINT64> KWScriptedDownloadEngine::StoppedIds() const {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  return impl_->state->stopped;
}

void KWScriptedDownloadEngine::SendSize(UINT64 taskId, UINT64 size) {
  impl_->Post(taskId, [taskId, size](IKWProntoTaskSink* sink) { sink->OnTaskFileSize(taskId, size); });
}

void KWScriptedDownloadEngine::SendProgress(UINT64 taskId, DWORD perMille, DWORD speed) {
  impl_->Post(taskId,
              [taskId, perMille, speed](IKWProntoTaskSink* sink) { sink->OnTaskProgress(taskId, perMille, speed); });
}

void KWScriptedDownloadEngine::SendState(UINT64 taskId, DWORD state) {
  impl_->Post(taskId, [taskId, state](IKWProntoTaskSink* sink) { sink->OnTaskStateChanged(taskId, state); });
}

void KWScriptedDownloadEngine::Complete(UINT64 taskId, DWORD errCode) {
  impl_->Post(taskId, [taskId, errCode](IKWProntoTaskSink* sink) { sink->OnTaskComplete(taskId, errCode); });
}

bool KWScriptedDownloadEngine::Deliver(UINT64 taskId, const std::string& bytes) {
  CKWStringW target;
  {
    std::lock_guard<std::mutex> lock(impl_->state->mutex);
    KWScriptedTask* task = impl_->state->Find(taskId);
    if (!task) return false;
    // Copied out so that the file is written without the lock. The lock must be gone before
    // Complete, which takes the same non-recursive mutex.
    target = task->FileName();
  }
  const CKWStringW plain = FS::ConvertToPureFile(target.c_str());
  std::ofstream out(plain.ToUtf8(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the last check because buffered bytes may fail only when flushed; on failure no
  // completion is sent.
  out.close();
  if (!out) return false;
  Complete(taskId, 0);
  return true;
}
