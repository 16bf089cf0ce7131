// A download engine that a test drives by hand: it records every start and stop, refuses starts
// when told to, and sends a task's notices (size, progress, completion) only when the test asks,
// posted to the UI loop as the real engine's are. A task the test never completes stalls.
// Deliver writes the destination file itself, so a test can make a download arrive whole, short
// or too long.
//
// KWScriptedDownloadEngine registers itself with the process's platform core for its lifetime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWProntoEngineService.h"

struct KWScriptedTask {
  UINT64 id = 0;
  DWORD kind = 0;
  DWORD flags = 0;
  CKWComPtr<IKWData> params;  // a copy of the tree the caller handed in
  CKWComPtr<IKWProntoTaskSink> sink;
  bool stopped = false;

  CKWStringW Url() const { return params ? params->GetString(ProntoParam::strUrl) : CKWStringW(); }
  CKWStringW FileName() const { return params ? params->GetString(ProntoParam::strFileName) : CKWStringW(); }
};

class KWScriptedDownloadEngine {
 public:
  KWScriptedDownloadEngine();
  ~KWScriptedDownloadEngine();
  KWScriptedDownloadEngine(const KWScriptedDownloadEngine&) = delete;
  KWScriptedDownloadEngine& operator=(const KWScriptedDownloadEngine&) = delete;

  IKWProntoEngineService* Service() const;

  // The next `count` starts fail with `hr` (a success code with task id 0 when hr is S_OK).
  void FailStarts(size_t count, HRESULT hr = E_FAIL);

  // Every start asked for, refused ones included (those with id 0), oldest first.
  std::vector<KWScriptedTask> Starts() const;
  size_t StartCount() const;
  // The last task that started (id 0 when none did).
  KWScriptedTask LastTask() const;
  std::vector<UINT64> StoppedIds() const;

  // Notices to a task's sink, posted to the UI loop; sent whether or not the task was stopped,
  // so a test can check that stale notices are ignored.
  void SendSize(UINT64 taskId, UINT64 size);
  void SendProgress(UINT64 taskId, DWORD perMille, DWORD speed);
  void SendState(UINT64 taskId, DWORD state);
  void Complete(UINT64 taskId, DWORD errCode);
  // Writes `bytes` to the task's destination, then completes it with 0.
  bool Deliver(UINT64 taskId, const std::string& bytes);

 private:
  struct Impl;
  Impl* impl_;
};
