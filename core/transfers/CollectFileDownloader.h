// The downloader of one collected file (or one file thumbnail) from the file-transfer servers to
// a local path, over the client's download engine (mode 1) or its HTTP class (mode 2).
//
// It adds the user's login cookies in HTTP mode, gives up on an attempt that made no progress for
// 120 s, tries again up to 3 times per Start (on the other transport when the failed attempt got
// 2 MiB or less), checks the finished file's size and tells its sink of progress and of the one
// result. A failure to start is retried at once like any other failure, so every outcome of a
// running download reaches the sink exactly once, and the sink may delete the downloader from
// inside that call.
//
// Where it lives:
//   core/transfers/CollectFileDownloader.cpp  starting, stopping, retrying, the timeout
//   core/transfers/CollectFileTransfers.cpp   the notices of both transports, the size check
//   core/transfers/CollectFileTargets.cpp     target paths
//
// UI thread only, no lock: the caller, the HTTP notices, the engine's notices and the timer all
// arrive there. Neither the login key nor any cookie is ever logged.
#pragma once

#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "client/basalt/KWTimer.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWProntoEngineService.h"
#include "core/async/KWDelegate.h"
#include "core/async/KWTimerDelegate.h"

// What to fetch and where to put it, filled from the server's apply-download reply.
struct CollectFileDownloadParam {
  CKWStringW strUrl;
  // "name=value" from the reply: given to the engine as it is, and sent after the login cookies
  // in HTTP mode. A secret.
  CKWStringW strCookie;
  // 0 when not known beforehand (a thumbnail): the size the transfer announces is checked then,
  // or none when it announces none.
  UINT64 u64FileSize = 0;
  // An absolute plain path; the transfer writes strFilePath + ".zpt" first and replaces the file
  // only with one that arrived whole.
  CKWStringW strFilePath;
};

// The downloader's user hears of it here (the file logic's callback object).
struct IKWFileDownloadSink : IUnknown {
  KW_DECLARE_IID("9C4E2B71-6A35-4D18-B0F2-3E5A7C9D1F10");
  virtual HRESULT OnDownloadProgress(DWORD dwLocalId, DWORD dwPercent, DWORD dwSpeed, DWORD dwCookie) = 0;
  // dwResult 1000 when the file arrived (dwErrCode 0, or 3 when its size is not the expected
  // one; dwTimeMs the successful attempt's duration), else a CollectFileResult code with dwTimeMs 0.
  virtual HRESULT OnDownloadResult(DWORD dwLocalId, DWORD dwResult, DWORD dwErrCode, DWORD dwTimeMs,
                                   DWORD dwCookie) = 0;

 protected:
  ~IKWFileDownloadSink() = default;
};

namespace CollectFileResult {
enum : DWORD {
  kDone = 1000,
  kCookieFailed = 101,    // the login cookies could not be added (HTTP)
  kHttpNotStarted = 102,  // the HTTP download did not start
  kHttpFailed = 103,      // the HTTP download ended with an error (the transfer's code)
  kMoveFailed = 104,      // the file could not be put at its destination
  kProntoNotStarted = 105,
  kProntoFailed = 106,    // the engine task ended with an error (the engine's code)
  kTimeout = 107,         // no progress for 120 s
};
// The error code of a kDone whose file has not the expected size.
inline constexpr DWORD kSizeMismatch = 3;
}  // namespace CollectFileResult

// The engine's notices as a delegate: handler n serves the n-th operation of IKWProntoTaskSink.
using KWProntoTaskSlots =
    KWDelegateSlots<&IKWProntoTaskSink::OnTaskFileSize, &IKWProntoTaskSink::OnTaskStateChanged,
                    &IKWProntoTaskSink::OnTaskProgress, &IKWProntoTaskSink::OnTaskComplete,
                    &IKWProntoTaskSink::OnTaskSourceInfo>;

template <class Owner>
class CKWProntoTaskDelegate final : public CKWDelegate<IKWProntoTaskSink, KWProntoTaskSlots, Owner> {
 public:
  using CKWDelegate<IKWProntoTaskSink, KWProntoTaskSlots, Owner>::CKWDelegate;
  HRESULT OnTaskFileSize(UINT64 taskId, UINT64 size) override { return this->template Call<0>(taskId, size); }
  HRESULT OnTaskStateChanged(UINT64 taskId, DWORD state) override { return this->template Call<1>(taskId, state); }
  HRESULT OnTaskProgress(UINT64 taskId, DWORD perMille, DWORD speed) override {
    return this->template Call<2>(taskId, perMille, speed);
  }
  HRESULT OnTaskComplete(UINT64 taskId, DWORD errCode) override { return this->template Call<3>(taskId, errCode); }
  HRESULT OnTaskSourceInfo(UINT64 taskId, IKWData* info) override { return this->template Call<4>(taskId, info); }
};

class CCollectFileDownloader : public CKWHttpDownloadSink {
 public:
  enum : WORD { kModePronto = 1, kModeHttp = 2 };
  static constexpr DWORD kTimeoutTimerId = 121701;
  static constexpr DWORD kTimeoutMs = 120000;
  static constexpr DWORD kProgressIntervalMs = 1000;
  static constexpr WORD kMaxRetries = 3;
  // A failed attempt that got more than this keeps its transport.
  static constexpr UINT64 kKeepTransportBytes = 0x200000;
  static constexpr DWORD kProntoStartFlags = 264;
  static constexpr DWORD kHttpEventMask = 0x38;
  // Both transports write the destination's path with this appended, then move it there.
  static constexpr char16_t kTempSuffix[] = u".zpt";

  CCollectFileDownloader();
  // Stops both transports and the timer; nothing is reported.
  ~CCollectFileDownloader() override;
  CCollectFileDownloader(const CCollectFileDownloader&) = delete;
  CCollectFileDownloader& operator=(const CCollectFileDownloader&) = delete;

  // Starts the download in mode 1 (engine) or 2 (HTTP), replacing one still running, with a
  // fresh budget of retries. 1 while a transfer runs; 0 when the download already failed and was
  // reported (a destination that is not a safe absolute path fails at once with kMoveFailed),
  // or for another mode (nothing reported then).
  int Start(DWORD dwLocalId, const CollectFileDownloadParam& param, IKWFileDownloadSink* sink, DWORD dwCookie,
            WORD mode);
  // Cancels without a report.
  void Stop();

  // The HTTP transfer's notices.
  void OnProgress(CKWHttpDownload* download, DWORD done, DWORD total) override;
  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override;

  // What a test or the caller may look at.
  WORD GetMode() const { return m_wMode; }
  WORD GetRetryCount() const { return m_wRetryCount; }
  UINT64 GetExpectedSize() const { return m_u64ExpectedSize; }
  UINT64 GetReceivedSize() const { return m_u64Received; }
  UINT64 GetProntoTaskId() const { return m_u64ProntoTaskID; }
  BOOL IsHttpRunning() const { return m_pHttpDownloader != nullptr; }

  // The Cookie header of HTTP mode: "skey=<key>; uin=o<ten digits>; " and the record's cookie.
  static CKWStringW BuildHttpCookie(const CKWStringW& key, DWORD uin, const CKWStringW& recordCookie);

 private:
  int StartProntoDownload();
  int StartHttpDownload();
  BOOL AddHttpCookies(const CKWStringW& cookie);
  void StopTransfers();
  BOOL CheckDownloadedFileSize();
  int RetryDownload(DWORD dwResult, DWORD dwErrCode);
  void ArmTimeout();
  void EraseTimeout();
  // The attempt succeeded: transports stopped, size checked, reported. The sink may delete this.
  void FinishDownload();
  // The one result; the sink may delete this, so nothing of the object is touched afterwards.
  void ReportResult(DWORD dwResult, DWORD dwErrCode, DWORD dwTimeMs);

  HRESULT OnTimer(DWORD timerId);
  HRESULT OnProntoFileSize(UINT64 taskId, UINT64 size);
  HRESULT OnProntoProgress(UINT64 taskId, DWORD perMille, DWORD speed);
  HRESULT OnProntoDownloadComplete(UINT64 taskId, DWORD errCode);

  CKWComPtr<CKWProntoTaskDelegate<CCollectFileDownloader>> m_pProntoSink;
  CKWHttpDownload* m_pHttpDownloader = nullptr;
  CKWComPtr<CKWTimerDelegate<CCollectFileDownloader>> m_pTimer;
  CKWComPtr<IKWFileDownloadSink> m_pSink;
  CollectFileDownloadParam m_param;
  UINT64 m_u64ExpectedSize = 0;
  UINT64 m_u64Received = 0;
  DWORD m_dwStartTick = 0;
  DWORD m_dwLastProgressTick = 0;
  WORD m_wMode = 0;
  WORD m_wRetryCount = 0;
  DWORD m_dwCookie = 0;
  DWORD m_dwLocalId = 0;
  UINT64 m_u64ProntoTaskID = 0;
};

// ---- Target paths (CollectFileTargets.cpp) ----
// A destination the downloader accepts: an absolute plain path with a file name, without "." or
// ".." segments, so that nothing written there lands outside the folder it names.
BOOL IsSafeDownloadTarget(const CKWStringW& path);
// `folder` (an absolute plain path) joined with the last name of `name`, a name from the server
// or from a record: only what follows its last '/', '\' or ':' counts, so it cannot climb out of
// the folder or name another one. E_INVALIDARG, and `path` empty, when nothing usable is left
// (an empty name, "." or "..") or the folder is not a safe absolute path.
HRESULT MakeDownloadTarget(const CKWStringW& folder, const CKWStringW& name, CKWStringW& path);
