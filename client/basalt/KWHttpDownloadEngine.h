// The transfer thread behind CKWHttpDownload (internal to basalt): one libcurl multi handle that
// runs every request of the process, and the state one request shares between the UI thread and
// that thread.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/com/KWTypes.h"

class CKWHttpDownload;

enum KWHttpNotice : int {
  kKWHttpConnecting,
  kKWHttpConnected,
  kKWHttpStart,
  kKWHttpProgress,
  kKWHttpComplete,
  kKWHttpRedirected,
  kKWHttpError,
};

struct KWHttpTransfer : std::enable_shared_from_this<KWHttpTransfer> {
  KWHttpTransfer() = default;
  ~KWHttpTransfer();
  KWHttpTransfer(const KWHttpTransfer&) = delete;
  KWHttpTransfer& operator=(const KWHttpTransfer&) = delete;

  // Made on the UI thread before the start; the transfer thread owns them while it runs.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;  // the POST bytes, which libcurl reads in place
  int fd = -1;       // the reply's file, or -1 for memory
  bool toMemory = false;
  uint64_t maxSize = 0;
  // The origin ("scheme://host:port") redirects must keep, or empty to follow any.
  std::string sameOrigin;

  // Transfer thread only.
  int responseStatus = 0;  // of the reply whose headers are being read
  bool responseHasLocation = false;
  std::vector<std::pair<std::string, std::string>> responseHeaders;
  int redirectsSeen = 0;
  int redirectsReported = 0;
  uint64_t expected = 0;
  bool tooLarge = false;
  bool localFailed = false;
  bool redirectRefused = false;
  uint64_t sentSeen = 0;

  // The latest complete reply head, and a memory body; read by the UI thread.
  mutable std::mutex mutex;
  DWORD status = 0;
  std::vector<std::pair<std::string, std::string>> replyHeaders;
  std::string memoryBody;

  std::atomic<uint64_t> received{0};
  // Grows with every byte that moves either way (the stall time-out watches it).
  std::atomic<uint64_t> activity{0};
  std::atomic<uint64_t> progressTotal{0};
  std::atomic<bool> progressPosted{false};

  // UI thread only: who hears of it (null once cancelled or let go), and the byte count of the
  // last progress notice.
  CKWHttpDownload* owner = nullptr;
  uint64_t progressDelivered = 0;

  // Guarded by the engine's lock.
  bool queued = false;
  bool detached = false;
};

namespace KWHttpEngine {
// Hands the transfer to the transfer thread (started on first use).
void Start(const std::shared_ptr<KWHttpTransfer>& transfer);
// Takes the transfer off the thread and waits until it no longer touches it (its file is
// closed). Returns at once when it already ended.
void Stop(const std::shared_ptr<KWHttpTransfer>& transfer);
// The client's cookie jar.
CURLSH* CookieShare();
// "scheme://host:port" of `url` (resolved against `base` when relative; the default port filled
// in, the host lower-cased), or empty when it is no URL.
std::string OriginOf(const std::string& url, const std::string& base = std::string());
// Posts a notice of the transfer to the UI loop (dropped when there is none).
void Post(const std::shared_ptr<KWHttpTransfer>& transfer, KWHttpNotice notice, DWORD a, DWORD b,
          std::u16string text = std::u16string());
}  // namespace KWHttpEngine

// Runs on the UI loop: hands one notice to the transfer's owner and its sink.
void KWHttpDeliverNotice(KWHttpTransfer& transfer, int notice, DWORD a, DWORD b, const std::u16string& text);
