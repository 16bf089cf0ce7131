// The client's accelerated download engine: runs download tasks, each writing one file straight to
// its destination, and tells each task's sink of the file's size, its progress and its end.
//
// Sink calls arrive on the UI loop, never inside StartDownloadEx or StopDownload. After
// StopDownload, and once a task has reported its end, nothing more of that task reaches its sink.
// StartDownloadEx and StopDownload belong to the UI thread. Cookies are never logged.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

// The notices of one task; a sink may stop the task (or any other) from inside any of them.
struct IKWProntoTaskSink : IUnknown {
  KW_DECLARE_IID("9C4E2B71-6A35-4D18-B0F2-3E5A7C9D1F01");
  // The size of the file as the source announced it.
  virtual HRESULT OnTaskFileSize(UINT64 taskId, UINT64 size) = 0;
  // The task's state changed (kProntoTaskState*).
  virtual HRESULT OnTaskStateChanged(UINT64 taskId, DWORD state) = 0;
  // Progress in per mille of the file, and the current speed in bytes per second.
  virtual HRESULT OnTaskProgress(UINT64 taskId, DWORD perMille, DWORD speed) = 0;
  // The end of the task: 0 when the whole file is at its destination, else the HTTP transfer's
  // completion code (1 the source answered with a status other than 2xx, 2 and up the transport
  // failures of KWHttpDownload.h, 6 among them: the destination could not be written).
  virtual HRESULT OnTaskComplete(UINT64 taskId, DWORD errCode) = 0;
  // What the engine learnt about the source (its final address, "strUrl").
  virtual HRESULT OnTaskSourceInfo(UINT64 taskId, IKWData* info) = 0;

 protected:
  ~IKWProntoTaskSink() = default;
};

struct IKWProntoEngineService : IUnknown {
  KW_DECLARE_IID("9C4E2B71-6A35-4D18-B0F2-3E5A7C9D1F02");
  // Starts a task of `taskKind` (the engine serves kProntoTaskKindFile) with the parameter tree
  // (keys in ProntoParam) and hands out its id (never 0). `flags` are the caller's and passed
  // through. E_INVALIDARG for a missing tree, sink or out pointer, an unknown kind or a tree
  // without address or destination; E_FAIL (task id 0) when the transfer cannot start.
  virtual HRESULT StartDownloadEx(DWORD taskKind, DWORD flags, IKWData* params, IKWProntoTaskSink* sink,
                                  UINT64* taskId) = 0;
  // Stops a running task and deletes what it wrote; S_FALSE for an unknown or finished task.
  virtual HRESULT StopDownload(UINT64 taskId) = 0;

 protected:
  ~IKWProntoEngineService() = default;
};

inline constexpr GUID SID_KWProntoEngineService = KW_IID(IKWProntoEngineService);

// The task kind of a plain file download.
inline constexpr DWORD kProntoTaskKindFile = 122201;

// Task states of OnTaskStateChanged.
inline constexpr DWORD kProntoTaskStateRunning = 1;

// Keys of the parameter tree.
namespace ProntoParam {
inline constexpr char strUrl[] = "strUrl";            // the source, http or https
inline constexpr char strFileName[] = "strFileName";  // the destination (a plain or alias path)
inline constexpr char strCookie[] = "strCookie";      // sent as the request's Cookie header
inline constexpr char u64FileSize[] = "u64FileSize";  // the planned size; 0 when unknown
inline constexpr char bUseP2P[] = "bUseP2P";
inline constexpr char bOnlySrcUrl[] = "bOnlySrcUrl";
inline constexpr char bEnableRename[] = "bEnableRename";
inline constexpr char bCheckNewFileRename[] = "bCheckNewFileRename";
}  // namespace ProntoParam

// A new engine that downloads over HTTP (not registered; the host registers it under
// SID_KWProntoEngineService).
HRESULT KWCreateProntoEngineService(IKWProntoEngineService** out);
