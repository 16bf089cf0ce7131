// The download engine of the stand-in: each task is one HTTP GET on the client's transfer class
// (libcurl, one transfer thread), written straight to the task's destination. Its notices reach
// the task on the UI loop, so the task's sink hears of them there.
#include <cstdarg>
#include <cstdlib>
#include <map>
#include <memory>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWLog.h"
#include "client/basalt/KWString.h"
#include "client/services/IKWProntoEngineService.h"

namespace {

void EngineLog(DWORD level, const char16_t* format, ...) {
  KWLogRecord record;
  record.file = u"KWProntoEngineService.cpp";
  record.function = u"CKWProntoEngineService";
  record.level = level;
  va_list args;
  va_start(args, format);
  KWLog_DoKWLogVW(&record, u"Pronto", format, args);
  va_end(args);
}

class CKWProntoEngine;

// One running download and the state its notices need. The engine's map owns it until it completes
// or is stopped; it holds a plain pointer back to the engine, which Take needs on completion.
class ProntoTask final : public CKWHttpDownloadSink {
 public:
  ProntoTask(CKWProntoEngine* engine, UINT64 id, IKWProntoTaskSink* sink)
      : engine_(engine), id_(id), sink_(sink) {}
  // Members are destroyed after this body, so the transfer is detached first and can't call back
  // into a half-destroyed task while it shuts down.
  ~ProntoTask() override { download_.SetUIInterface(nullptr); }
  ProntoTask(const ProntoTask&) = delete;
  ProntoTask& operator=(const ProntoTask&) = delete;

  // Sets everything the notices read, meaning the path, the planned size and the first tick,
  // before Download starts the transfer. False means that nothing was started.
  bool Start(IKWData* params) {
    path_ = params->GetString(ProntoParam::strFileName);
    planned_ = params->GetTime64(ProntoParam::u64FileSize, 0);
    const CKWStringW url = params->GetString(ProntoParam::strUrl);
    const CKWStringW cookie = params->GetString(ProntoParam::strCookie);
    download_.SetUIInterface(this);
    download_.SetWithCookie(FALSE);
    if (!cookie.IsEmpty() && !download_.AddInfo(u"Cookie", cookie.c_str())) return false;
    lastTick_ = KWClock::TickCount64();
    return download_.Download(url.c_str(), nullptr, path_.c_str(), TRUE) != FALSE;
  }

  // The caller stops it: nothing more is heard, and the partial file goes.
  void Cancel() {
    download_.CancelDownload();
    FS::DeleteFileW(path_.c_str());
  }

  void OnDownloadStart(CKWHttpDownload*, DWORD statusCode, DWORD) override;
  void OnProgress(CKWHttpDownload*, DWORD done, DWORD total) override;
  void OnRedirected(CKWHttpDownload*, const char16_t* url) override;
  void OnDownloadComplete(CKWHttpDownload*, DWORD code) override;

 private:
  CKWProntoEngine* engine_;
  UINT64 id_;
  CKWComPtr<IKWProntoTaskSink> sink_;
  CKWHttpDownload download_;
  CKWStringW path_;
  UINT64 planned_ = 0;
  UINT64 total_ = 0;
  UINT64 lastDone_ = 0;
  uint64_t lastTick_ = 0;
  // Outside the range 0 to 1000, so the first progress notice gets through even when it is 0.
  DWORD lastPerMille_ = ~0u;
  DWORD speed_ = 0;
};

class CKWProntoEngine : public IKWProntoEngineService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWProntoEngineService)
  KW_END_INTERFACE_MAP()

  ~CKWProntoEngine() override {
    // Deleting a task's transfer cancels it; its sink hears nothing more.
    tasks_.clear();
  }

  HRESULT StartDownloadEx(DWORD taskKind, DWORD, IKWData* params, IKWProntoTaskSink* sink,
                          UINT64* taskId) override {
    if (!taskId) return E_POINTER;
    *taskId = 0;
    if (!params || !sink || taskKind != kProntoTaskKindFile) return E_INVALIDARG;
    if (params->GetString(ProntoParam::strUrl).IsEmpty() || params->GetString(ProntoParam::strFileName).IsEmpty())
      return E_INVALIDARG;
    // Ids start at 1, which leaves 0 in *taskId to mean that no task was started. A failed start
    // still uses up its id.
    const UINT64 id = nextId_++;
    auto task = std::make_unique<ProntoTask>(this, id, sink);
    if (!task->Start(params)) {
      EngineLog(3, u"StartDownloadEx!start failed[task=%llu]", static_cast<unsigned long long>(id));
      return E_FAIL;
    }
    tasks_[id] = std::move(task);
    *taskId = id;
    return S_OK;
  }

  // S_FALSE means the id is unknown, already stopped or already complete. Otherwise the task is
  // cancelled here and deleted when this method returns.
  HRESULT StopDownload(UINT64 taskId) override {
    std::unique_ptr<ProntoTask> task = Take(taskId);
    if (!task) return S_FALSE;
    task->Cancel();
    return S_OK;
  }

  // Moves ownership out of the map and drops the entry, so a second call for the same id finds
  // nothing. Stopping and completing both go through here, and only the first of them gets the
  // task.
  std::unique_ptr<ProntoTask> Take(UINT64 taskId) {
    auto it = tasks_.find(taskId);
    if (it == tasks_.end()) return nullptr;
    std::unique_ptr<ProntoTask> task = std::move(it->second);
    tasks_.erase(it);
    return task;
  }

 private:
  UINT64 nextId_ = 1;
  // No lock guards the map, though completion notices change it too, so callers must use the
  // engine on the thread that delivers those notices.
  std::map<UINT64, std::unique_ptr<ProntoTask>> tasks_;
};

void ProntoTask::OnDownloadStart(CKWHttpDownload* download, DWORD statusCode, DWORD) {
  // An answer outside 2xx announces neither a running state nor a size.
  if (statusCode < 200 || statusCode >= 300) return;
  // The header as text: the notice's own length stops at 4 GiB.
  CKWStringW length;
  if (download->QueryInfo(u"Content-Length", length))
    total_ = std::strtoull(length.ToUtf8().c_str(), nullptr, 10);
  CKWComPtr<IKWProntoTaskSink> sink = sink_;
  sink->OnTaskStateChanged(id_, kProntoTaskStateRunning);
  if (total_) sink->OnTaskFileSize(id_, total_);
}

void ProntoTask::OnProgress(CKWHttpDownload*, DWORD done, DWORD) {
  // The server's length wins over the size given in the params; with neither, progress stays at 0.
  // For example, 250,000 of 1,000,000 bytes gives 250. The product is taken in 64 bits because
  // done * 1000 would overflow 32 bits from about 4.3 million bytes.
  const UINT64 total = total_ ? total_ : planned_;
  DWORD perMille = total ? static_cast<DWORD>(static_cast<UINT64>(done) * 1000 / total) : 0;
  // The planned size may be smaller than the real file: 1,200 bytes against a planned 1,000 would
  // give 1200.
  if (perMille > 1000) perMille = 1000;
  const uint64_t now = KWClock::TickCount64();
  // Bytes per second since the last sample: 50,000 bytes in 200 ms gives 250,000. The test rules
  // out a division by zero and an unsigned wrap if done falls back; in those cases the previous
  // speed stands.
  if (now > lastTick_ && done >= lastDone_) {
    speed_ = static_cast<DWORD>((done - lastDone_) * 1000 / (now - lastTick_));
    lastTick_ = now;
    lastDone_ = done;
  }
  // The sink hears only of a changed per-mille value, which keeps notices few on large files. A
  // change in speed alone isn't reported.
  if (perMille == lastPerMille_) return;
  lastPerMille_ = perMille;
  // The local reference keeps the sink alive if it stops this task from the notice, since that
  // deletes the task along with sink_.
  CKWComPtr<IKWProntoTaskSink> sink = sink_;
  sink->OnTaskProgress(id_, perMille, speed_);
}

void ProntoTask::OnRedirected(CKWHttpDownload*, const char16_t* url) {
  CKWComPtr<IKWData> info;
  if (FAILED(Util::Data::CreateKWData(&info))) return;
  info->SetString(ProntoParam::strUrl, url ? url : u"");
  CKWComPtr<IKWProntoTaskSink> sink = sink_;
  sink->OnTaskSourceInfo(id_, info);
}

void ProntoTask::OnDownloadComplete(CKWHttpDownload*, DWORD code) {
  // The task leaves the engine first: its sink may stop it, or start another, from the notice.
  std::unique_ptr<ProntoTask> self = engine_->Take(id_);
  // The map no longer holds the task, so a StopDownload for this id from the notice returns
  // S_FALSE, while `self` keeps the members usable until the end.
  const DWORD errCode = code == KWHTTP_RESULT_OK ? 0 : code;
  if (errCode) {
    EngineLog(3, u"OnDownloadComplete!failed[task=%llu][code=%u][status=%u]", static_cast<unsigned long long>(id_),
              code, download_.GetStatusCode());
    FS::DeleteFileW(path_.c_str());
  }
  CKWComPtr<IKWProntoTaskSink> sink = sink_;
  const UINT64 id = id_;
  sink->OnTaskComplete(id, errCode);
  // `self` deletes this task (and its transfer, which allows it inside its own notice).
}

}  // namespace

HRESULT KWCreateProntoEngineService(IKWProntoEngineService** out) { return KWCreateObject<CKWProntoEngine>(out); }
