// The client's HTTP transfer class (CKWHttpDownload) and its sink (CKWHttpDownloadSink).
//
// One object runs one request at a time: a POST of bytes (Upload) or a GET (Download). Every
// transfer of the process runs on one libcurl multi handle on one transfer thread; the sink hears
// of it on the UI loop (Util::Misc::GetMainThreadLoop), never inside the call that started it, in
// this order:
//   OnConnecting, OnConnected, [OnRedirected, OnConnected]..., OnDownloadStart, OnProgress...,
//   [OnError], OnDownloadComplete.
// OnDownloadComplete is always the last notice of a request that was not cancelled, and it is
// delivered whatever the event mask says, so the owner can always free the request there (the
// sink may delete the object inside any notice). After CancelDownload, after SetUIInterface(null)
// and after the object is gone, no notice of the request reaches any sink. When no UI loop is
// installed the notices are dropped.
//
// The reply body goes to a temp file of the object's own (Upload, and Download without a path),
// to the caller's file (Download with a path) or to memory (SetSaveToMemory). The temp file is
// deleted with the object unless MoveDownloadFile took it; the caller's file is left alone.
//
// Paths may be alias paths (FS). The object, its setters and readers belong to the UI thread.
// Header values and cookies are never logged. The transfer thread starts with the first request
// and lives until the process ends; proxies of the environment are not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/basalt/KWTimer.h"
#include "client/com/KWTypes.h"

// Completion codes handed to OnDownloadComplete (and OnError for the transport failures).
constexpr DWORD KWHTTP_RESULT_OK = 0;          // the server answered with a 2xx status
constexpr DWORD KWHTTP_RESULT_HTTP_ERROR = 1;  // the server answered with another status
constexpr DWORD KWHTTP_RESULT_REFUSED = 2;     // no connection: refused, unreachable, unknown host
constexpr DWORD KWHTTP_RESULT_TIMEOUT = 3;     // the time-out (SetTimeout) ran out
constexpr DWORD KWHTTP_RESULT_BROKEN = 4;      // the connection broke, the reply was cut or garbled
constexpr DWORD KWHTTP_RESULT_TOO_LARGE = 5;   // the reply exceeded the size limit (SetMaxSize)
constexpr DWORD KWHTTP_RESULT_LOCAL = 6;       // the reply could not be written to its file
constexpr DWORD KWHTTP_RESULT_REDIRECT_REFUSED = 7;  // a redirect left the origin (SetSameOriginRedirects)

// How often a stall time-out (SetStallTimeout) looks at its request, in ms of the client's clock.
constexpr DWORD KWHTTP_STALL_CHECK_MS = 1000;
// The id of that KWTimer (each download has its own callback object).
constexpr DWORD KWHTTP_STALL_TIMER_ID = 1;

// Event mask bits (SetEventMask): which notices besides OnDownloadComplete reach the sink.
constexpr DWORD KWHTTP_EVENT_CONNECTING = 0x01;
constexpr DWORD KWHTTP_EVENT_CONNECTED = 0x02;
constexpr DWORD KWHTTP_EVENT_START = 0x04;
constexpr DWORD KWHTTP_EVENT_PROGRESS = 0x08;
constexpr DWORD KWHTTP_EVENT_COMPLETE = 0x10;  // accepted for symmetry; completion always arrives
constexpr DWORD KWHTTP_EVENT_REDIRECTED = 0x20;
constexpr DWORD KWHTTP_EVENT_ERROR = 0x40;
constexpr DWORD KWHTTP_EVENT_ALL = 0x7F;

class CKWHttpDownload;

// The defaults do nothing; a sink overrides what it wants to hear.
class CKWHttpDownloadSink {
 public:
  virtual ~CKWHttpDownloadSink() = default;
  // The request is about to connect to `url`.
  virtual void OnConnecting(CKWHttpDownload* download, const char16_t* url) {}
  // A connection stands and the request is being sent (again after every redirect).
  virtual void OnConnected(CKWHttpDownload* download) {}
  // The final reply's headers arrived: its status and its Content-Length (0 when not given,
  // capped at 0xFFFFFFFF).
  virtual void OnDownloadStart(CKWHttpDownload* download, DWORD statusCode, DWORD contentLength) {}
  // Reply bytes received so far and the expected total (0 when unknown), both capped at
  // 0xFFFFFFFF. Notices are merged while the UI loop is busy: the sink sees the latest count.
  virtual void OnProgress(CKWHttpDownload* download, DWORD done, DWORD total) {}
  // The request ended with one of the KWHTTP_RESULT_* codes.
  virtual void OnDownloadComplete(CKWHttpDownload* download, DWORD code) {}
  // The request follows a redirect to `url`.
  virtual void OnRedirected(CKWHttpDownload* download, const char16_t* url) {}
  // A transport failure (code 2 and up), just before OnDownloadComplete with the same code.
  virtual void OnError(CKWHttpDownload* download, DWORD code) {}
};

struct KWHttpTransfer;

class CKWHttpDownload {
 public:
  CKWHttpDownload();
  // Cancels a running request and deletes the temp file.
  ~CKWHttpDownload();
  CKWHttpDownload(const CKWHttpDownload&) = delete;
  CKWHttpDownload& operator=(const CKWHttpDownload&) = delete;

  // The sink (not owned; it must outlive the requests it hears of), or null for none.
  void SetUIInterface(CKWHttpDownloadSink* sink);
  CKWHttpDownloadSink* GetUIInterface() const { return sink_; }
  // KWHTTP_EVENT_* bits; all by default.
  void SetEventMask(DWORD mask) { mask_ = mask; }
  DWORD GetEventMask() const { return mask_; }

  // A request header for the following requests, as name and value or as one "Name: value"
  // line. FALSE for an empty name, or for a name or value holding a line break.
  BOOL AddInfo(const char16_t* name, const char16_t* value);
  BOOL AddInfo(const char16_t* headerLine);
  // Whether requests send the client's cookies (SetClientCookie) and keep the ones the server
  // sets; on by default. Headers added with AddInfo go out either way.
  void SetWithCookie(BOOL withCookie) { withCookie_ = withCookie ? TRUE : FALSE; }
  BOOL GetWithCookie() const { return withCookie_; }

  // A tree that travels with the object (held with a reference); null clears it.
  void SetCustomData(IKWData* data);
  // The tree given to SetCustomData (counted); E_FAIL and null when none.
  HRESULT GetCustomData(IKWData** out) const;

  // The longest a request may take as a whole, in ms; 0 (the default) for no limit.
  void SetTimeout(DWORD ms) { timeoutMs_ = ms; }
  // The longest a request may go without a byte moving either way (sent, or reply head and body
  // received), in ms of the client's clock (KWClock, checked by a KWTimer every
  // KWHTTP_STALL_CHECK_MS); 0 (the default) for no limit. A stalled request ends with
  // KWHTTP_RESULT_TIMEOUT.
  void SetStallTimeout(DWORD ms) { stallMs_ = ms; }
  // The largest reply body accepted, in bytes; 0 (the default) for no limit. Enforced while the
  // bytes arrive (and against a larger Content-Length before any), never after.
  void SetMaxSize(uint64_t bytes) { maxSize_ = bytes; }
  // Follows redirects only within the origin (scheme, host, port) of the requested URL: what a
  // request carries (its body, its headers) goes to no other server. A redirect elsewhere ends
  // the request with KWHTTP_RESULT_REDIRECT_REFUSED. Off by default.
  void SetSameOriginRedirects(BOOL sameOrigin) { sameOrigin_ = sameOrigin ? TRUE : FALSE; }
  // Keeps the reply body of the following requests in memory (GetReplyData) instead of a file;
  // a Download with a path still writes to that path.
  void SetSaveToMemory(BOOL toMemory) { toMemory_ = toMemory ? TRUE : FALSE; }

  // POSTs `size` bytes (copied) to an http or https URL. FALSE when the URL is not one, when a
  // request of this object is still running, or when the reply's file cannot be made; nothing
  // is delivered then.
  BOOL Upload(const char16_t* url, const void* data, size_t size);
  // GETs the URL. `ifModifiedSince` (seconds since 1970) asks for the body only when it changed
  // since (a 304 otherwise). With `filePath` the body goes to that file, which must not exist
  // unless `overwrite` is set; its folder must exist. `maxSize` replaces the SetMaxSize limit.
  // FALSE as for Upload, and when the file cannot be created.
  BOOL Download(const char16_t* url, const uint64_t* ifModifiedSince = nullptr,
                const char16_t* filePath = nullptr, BOOL overwrite = FALSE,
                const uint64_t* maxSize = nullptr);
  // Stops the running request (nothing more is delivered for it) and deletes its temp file.
  // Does nothing when none runs, so it is safe after completion and from inside a notice.
  void CancelDownload();
  // From a successful start until the completion notice is delivered or the request cancelled.
  BOOL IsRunning() const { return running_; }

  // The completion code of the last request (KWHTTP_RESULT_*); meaningful once it completed.
  DWORD GetResult() const { return result_; }
  // The status of the final reply, 0 while none arrived.
  DWORD GetStatusCode() const;
  // A header of the final reply (case-insensitive name, the first of several). FALSE and an
  // empty value when absent.
  BOOL QueryInfo(const char16_t* name, CKWStringW& value) const;
  // The same header read as a decimal 32-bit number (a negative text wraps as it does in C);
  // FALSE with *value 0 when absent or not a number.
  BOOL QueryInfo(const char16_t* name, DWORD* value) const;
  // The file that holds the reply body: the caller's path of a Download, else the temp file
  // while it exists and received at least one byte. FALSE before completion and when there is
  // none (an empty reply to an Upload has no file).
  BOOL GetDownloadedFilePath(CKWStringW& path) const;
  // Moves that file to `target` (its folder must exist); an existing target is replaced only
  // with `overwrite`. The object then no longer deletes it, and GetDownloadedFilePath names the
  // target. FALSE while running, without a file, or when the move fails.
  BOOL MoveDownloadFile(const char16_t* target, BOOL overwrite);
  // The reply body of a SetSaveToMemory request (counted); E_FAIL before completion or when the
  // body went to a file.
  HRESULT GetReplyData(IKWBuffer** out) const;

  // The client's cookie jar, shared by every request that has SetWithCookie on. A cookie for an
  // exact host ("127.0.0.1", "example.org"), sent to every path of it.
  static BOOL SetClientCookie(const char* host, const char* name, const char* value);
  // Empties the jar (sign-out).
  static void ClearClientCookies();

 private:
  friend void KWHttpDeliverNotice(KWHttpTransfer& transfer, int notice, DWORD a, DWORD b,
                                  const std::u16string& text);

  BOOL Start(const char16_t* url, bool post, const void* data, size_t size, const uint64_t* ifModifiedSince,
             const char16_t* filePath, BOOL overwrite, const uint64_t* maxSize);
  void DropTempFile();
  friend class KWHttpStallTimer;
  void StartStallWatch();
  void StopStallWatch();
  void OnStallCheck();

  CKWHttpDownloadSink* sink_ = nullptr;
  DWORD mask_ = KWHTTP_EVENT_ALL;
  BOOL withCookie_ = TRUE;
  DWORD timeoutMs_ = 0;
  DWORD stallMs_ = 0;
  uint64_t maxSize_ = 0;
  BOOL sameOrigin_ = FALSE;
  CKWComPtr<IKWTimerCallback> stallTimer_;  // the KWTimer callback while a stall watch runs
  uint64_t stallSeen_ = 0;          // the transfer's activity count at the last change
  uint64_t stallSinceMs_ = 0;       // the client's tick count at that change
  BOOL toMemory_ = FALSE;
  CKWComPtr<IKWData> customData_;
  std::vector<std::string> headers_;  // "Name: value" lines (UTF-8)

  std::shared_ptr<KWHttpTransfer> transfer_;
  bool running_ = false;
  bool completed_ = false;
  DWORD result_ = 0;
  CKWStringW callerPath_;  // the Download's own path, as given
  std::string tempPath_;   // the temp file this object owns (plain path), or empty
  CKWStringW movedPath_;   // where MoveDownloadFile put the file
};
