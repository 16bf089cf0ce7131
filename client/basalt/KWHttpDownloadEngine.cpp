/*
 * Runs the HTTP transfers on one thread around a libcurl multi handle and turns what libcurl
 * reports into notices for the main loop. KWHttpEngine::Start wires a transfer's easy handle to
 * the callbacks and queues it; the loop in Run adds it, drives it and hands its end to Finish. The
 * callbacks record status, headers, byte counts and failure flags in the shared KWHttpTransfer,
 * from which CompletionCode derives the result. Post carries notices over as NoticeTask objects.
 * Stop blocks until the transfer thread has let go, so the thread no longer uses the file or the
 * easy handle once it returns.
 */
#include "client/basalt/KWHttpDownloadEngine.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWLog.h"
#include "client/basalt/KWString.h"
#include "client/relay/Relay.h"

namespace {

void HttpLog(DWORD level, const char16_t* format, ...) {
  KWLogRecord record;
  record.file = u"KWHttpDownloadEngine.cpp";
  record.function = u"CKWHttpDownload";
  record.level = level;
  va_list args;
  va_start(args, format);
  KWLog_DoKWLogVW(&record, u"Http", format, args);
  va_end(args);
}

// Folds ASCII letters only, so the locale plays no part: "content-length" matches
// "Content-Length".
bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Saturates instead of wrapping: 5,000,000,000 becomes 4,294,967,295, where a plain cast would
// give 705,032,704.
DWORD Cap32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// OnHeader treats a status outside this list, such as 304, as the final reply even when it has a
// Location.
bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Holds a shared reference, so the transfer outlives its download until the notice has run. For
// progress the a and b given here are ignored and replaced by the counts at delivery time.
class NoticeTask : public Relay::Task {
 public:
  NoticeTask(std::shared_ptr<KWHttpTransfer> transfer, KWHttpNotice notice, DWORD a, DWORD b,
             std::u16string text)
      : transfer_(std::move(transfer)), notice_(notice), a_(a), b_(b), text_(std::move(text)) {}

  void Run() override {
    if (notice_ == kKWHttpProgress) {
      // Cleared before reading, so bytes that arrive meanwhile post a notice of their own.
      transfer_->progressPosted.store(false);
      uint64_t received = transfer_->received.load();
      // A notice that an earlier one already covered (it read the count late) says nothing new.
      if (received <= transfer_->progressDelivered) return;
      // If 100 bytes queue a notice and 50 more arrive just after the flag is cleared, this run
      // reports 150 and the second notice finds 150 <= 150 and returns.
      transfer_->progressDelivered = received;
      a_ = Cap32(received);
      b_ = Cap32(transfer_->progressTotal.load());
    }
    std::shared_ptr<KWHttpTransfer> keep = transfer_;  // the sink may delete its download
    KWHttpDeliverNotice(*keep, notice_, a_, b_, text_);
  }

 private:
  std::shared_ptr<KWHttpTransfer> transfer_;
  KWHttpNotice notice_;
  DWORD a_;
  DWORD b_;
  std::u16string text_;
};

// libcurl callbacks, on the transfer thread.

size_t OnBody(char* ptr, size_t size, size_t count, void* user) {
  KWHttpTransfer* t = static_cast<KWHttpTransfer*>(user);
  size_t n = size * count;
  uint64_t had = t->received.load();
  // The whole chunk is refused before any of it is stored: with a limit of 100, 90 bytes held and
  // 20 arriving, 110 is over. Returning 0 makes libcurl abort with a write error, and the flag
  // tells CompletionCode the real cause.
  if (t->maxSize && had + n > t->maxSize) {
    t->tooLarge = true;
    return 0;
  }
  if (t->toMemory) {
    std::lock_guard<std::mutex> lock(t->mutex);
    t->memoryBody.append(ptr, n);
  } else {
    size_t done = 0;
    // A write may take only part of the data: if 10,000 of 16,384 bytes go out, the next pass
    // writes the other 6,384.
    while (done < n) {
      ssize_t w = ::write(t->fd, ptr + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t->localFailed = true;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  }
  t->received.store(had + n);
  t->activity.fetch_add(n);
  t->progressTotal.store(t->expected);
  // At most one progress notice waits at a time. The count must be stored before this exchange: if
  // the flag is already set, the waiting task has yet to read the count and will pick up the new
  // one.
  if (!t->progressPosted.exchange(true)) KWHttpEngine::Post(t->shared_from_this(), kKWHttpProgress, 0, 0);
  return n;
}

size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
  KWHttpTransfer* t = static_cast<KWHttpTransfer*>(user);
  size_t n = size * count;
  t->activity.fetch_add(n);
  std::string line(buffer, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();

  // Every reply of a request, interim, redirect or final, opens with a status line, so what was
  // gathered from the one before is dropped here. For "HTTP/1.1 404 Not Found" the number is read
  // after the first space, giving 404.
  if (line.compare(0, 5, "HTTP/") == 0) {
    size_t sp = line.find(' ');
    t->responseStatus = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
    t->responseHasLocation = false;
    t->responseHeaders.clear();
    return n;
  }
  if (!line.empty()) {
    size_t colon = line.find(':');
    // A line without a colon is skipped, yet still returns n, because any other count makes
    // libcurl abort the transfer.
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    if (EqualNoCase(name, "Location")) t->responseHasLocation = true;
    t->responseHeaders.emplace_back(std::move(name), line.substr(v));
    return n;
  }

  // The end of one reply's head. Interim replies (1xx) say nothing about the outcome.
  if (t->responseStatus < 200) return n;
  {
    // The response* fields are this thread's working copy; status and replyHeaders are the
    // published one, replaced together under the lock. A redirect is published too, and stays
    // visible until the next reply's head ends.
    std::lock_guard<std::mutex> lock(t->mutex);
    t->status = static_cast<DWORD>(t->responseStatus);
    t->replyHeaders = t->responseHeaders;
  }
  if (t->responseHasLocation && IsFollowedRedirect(t->responseStatus)) {
    if (!t->sameOrigin.empty()) {
      std::string location;
      for (const auto& h : t->responseHeaders)
        if (EqualNoCase(h.first, "Location")) location = h.second;
      char* current = nullptr;
      // The effective URL is still that of the request just answered, which is the base a relative
      // Location resolves against.
      curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &current);
      // Stopped before libcurl sends the request (and its body) again.
      if (KWHttpEngine::OriginOf(location, current ? current : "") != t->sameOrigin) {
        t->redirectRefused = true;
        return 0;
      }
    }
    // Only counted here; OnRequestReady reports it once the next connection stands, when the
    // effective URL is already the new one.
    ++t->redirectsSeen;
    return n;
  }
  uint64_t length = 0;
  for (const auto& h : t->responseHeaders)
    if (EqualNoCase(h.first, "Content-Length")) length = std::strtoull(h.second.c_str(), nullptr, 10);
  // Without a Content-Length the length is 0 and passes, leaving the limit to OnBody. With a limit
  // of 1000, a stated 1500 ends the transfer before any body byte.
  if (t->maxSize && length > t->maxSize) {
    t->tooLarge = true;
    return 0;
  }
  t->expected = length;
  t->progressTotal.store(length);
  KWHttpEngine::Post(t->shared_from_this(), kKWHttpStart, static_cast<DWORD>(t->responseStatus),
                     Cap32(length));
  return n;
}

int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  KWHttpTransfer* t = static_cast<KWHttpTransfer*>(user);
  // libcurl passes a running total, so only the growth counts as activity: from 1000 to 1500 adds
  // 500. Received bytes are left out because OnHeader and OnBody already add them.
  const uint64_t now = sent > 0 ? static_cast<uint64_t>(sent) : 0;
  if (now > t->sentSeen) {
    t->activity.fetch_add(now - t->sentSeen);
    t->sentSeen = now;
  } else if (now < t->sentSeen) {
    t->sentSeen = now;  // a redirect sends the body again
  }
  return 0;
}

int OnRequestReady(void* user, char*, char*, int, int) {
  KWHttpTransfer* t = static_cast<KWHttpTransfer*>(user);
  // libcurl calls this when the connection is ready and before the request goes out, so the
  // redirect notice is posted ahead of the connected notice that belongs to it.
  if (t->redirectsSeen > t->redirectsReported) {
    t->redirectsReported = t->redirectsSeen;
    char* url = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
    KWHttpEngine::Post(t->shared_from_this(), kKWHttpRedirected, 0, 0, KWFromUtf8(url ? url : ""));
  }
  KWHttpEngine::Post(t->shared_from_this(), kKWHttpConnected, 0, 0);
  return CURL_PREREQFUNC_OK;
}

DWORD CompletionCode(const KWHttpTransfer& t, CURLcode rc, DWORD status) {
  // The flags go before rc: a callback that returned 0 shows up as a libcurl write error, which
  // the switch would report as BROKEN.
  if (t.redirectRefused) return KWHTTP_RESULT_REDIRECT_REFUSED;
  if (t.tooLarge) return KWHTTP_RESULT_TOO_LARGE;
  if (t.localFailed) return KWHTTP_RESULT_LOCAL;
  switch (rc) {
    case CURLE_OK:
      // CURLE_OK only says that the exchange went through, so a 304 or 404 lands here and becomes
      // HTTP_ERROR.
      return status >= 200 && status < 300 ? KWHTTP_RESULT_OK : KWHTTP_RESULT_HTTP_ERROR;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return KWHTTP_RESULT_REFUSED;
    case CURLE_OPERATION_TIMEDOUT:
      return KWHTTP_RESULT_TIMEOUT;
    case CURLE_FILESIZE_EXCEEDED:
      return KWHTTP_RESULT_TOO_LARGE;
    default:
      return KWHTTP_RESULT_BROKEN;
  }
}

// Resetting fd makes a second call harmless; both Detach and the transfer's destructor close the
// file.
void CloseFile(KWHttpTransfer& t) {
  if (t.fd >= 0) {
    ::close(t.fd);
    t.fd = -1;
  }
}

class Engine {
 public:
  Engine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Engine::LockShare);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Engine::UnlockShare);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    multi_ = curl_multi_init();
    // Started last, in the body rather than an initializer, because Run uses multi_ and also
    // members declared after thread_, such as mutex_ and quit_.
    thread_ = std::thread([this] { Run(); });
  }

  ~Engine() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    curl_multi_wakeup(multi_);
    // The thread must be gone before the multi handle it polls is freed.
    thread_.join();
    curl_multi_cleanup(multi_);
    // Easy handles that still use the jar keep it alive; libcurl refuses to free it then.
    curl_share_cleanup(share_);
  }

  void Start(const std::shared_ptr<KWHttpTransfer>& t) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      t->queued = true;
      // Nobody would pick the transfer up any more, so it is marked detached at once and a later
      // Stop does not wait for it.
      if (quit_) {
        t->detached = true;
        return;
      }
      adds_.push_back(t);
    }
    curl_multi_wakeup(multi_);
  }

  // Must not be called on the transfer thread, which would then wait for itself. A transfer that
  // already finished, or was never queued, returns without waiting.
  void Stop(const std::shared_ptr<KWHttpTransfer>& t) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (t->detached) return;
    if (!t->queued) {
      t->detached = true;
      return;
    }
    removes_.push_back(t);
    curl_multi_wakeup(multi_);
    detachedCv_.wait(lock, [&] { return t->detached; });
  }

  CURLSH* Share() { return share_; }

 private:
  static void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Engine*>(user)->shareLocks_[ShareIndex(data)].lock();
  }
  static void UnlockShare(CURL*, curl_lock_data data, void* user) {
    static_cast<Engine*>(user)->shareLocks_[ShareIndex(data)].unlock();
  }
  static size_t ShareIndex(curl_lock_data data) {
    size_t i = static_cast<size_t>(data);
    return i < kShareLocks ? i : 0;
  }

  // Sets the flag under mutex_, the lock Stop waits with, so the wake-up cannot slip between its
  // test and its sleep.
  void MarkDetached(const std::shared_ptr<KWHttpTransfer>& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    t->detached = true;
    detachedCv_.notify_all();
  }

  void Detach(const std::shared_ptr<KWHttpTransfer>& t) {
    curl_multi_remove_handle(multi_, t->easy);
    active_.erase(t->easy);
    CloseFile(*t);
  }

  void Finish(const std::shared_ptr<KWHttpTransfer>& t, CURLcode rc) {
    Detach(t);
    DWORD status;
    {
      std::lock_guard<std::mutex> lock(t->mutex);
      status = t->status;
    }
    DWORD code = CompletionCode(*t, rc, status);
    // The file is closed and the thread lets go before anyone hears of the end.
    MarkDetached(t);
    // Plain HTTP errors skip this block: a 404 gives code 1 and only the completion notice.
    if (code >= KWHTTP_RESULT_REFUSED) {
      HttpLog(3, u"CKWHttpDownload!transfer failed[code=%u][curl=%d][status=%u]", code, static_cast<int>(rc),
              status);
      KWHttpEngine::Post(t, kKWHttpError, code, 0);
    }
    KWHttpEngine::Post(t, kKWHttpComplete, code, status);
  }

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<KWHttpTransfer>> adds, removes;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (quit_) break;
        adds.swap(adds_);
        removes.swap(removes_);
      }
      // Adds go before removes: a transfer started and stopped between two passes is in both
      // lists, and the other order would mark it detached and then run it.
      for (const auto& t : adds) {
        if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
          Finish(t, CURLE_FAILED_INIT);
          continue;
        }
        active_[t->easy] = t;
      }
      for (const auto& t : removes) {
        // A transfer that finished while its Stop was being queued is no longer in active_, so
        // only the flag is set again.
        if (active_.count(t->easy)) Detach(t);
        MarkDetached(t);
      }

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode rc = msg->data.result;
        auto it = active_.find(easy);
        if (it == active_.end()) continue;
        // A copy, since Detach erases the map entry; easy and rc are copied out too, because the
        // message does not survive curl_multi_remove_handle.
        std::shared_ptr<KWHttpTransfer> t = it->second;
        Finish(t, rc);
      }
      // Sleeps up to a second when idle. A curl_multi_wakeup sent before the call still makes it
      // return at once, so work queued meanwhile is not held up.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }

    // Shutting down: what still runs ends without a notice.
    std::vector<std::shared_ptr<KWHttpTransfer>> left;
    // Collected first because Detach erases from active_, which would upset a loop over the map.
    for (auto& entry : active_) left.push_back(entry.second);
    for (const auto& t : left) {
      Detach(t);
      MarkDetached(t);
    }
    // Transfers still queued are released as well, so that a Stop waiting for one of them returns.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& t : adds_) t->detached = true;
    for (const auto& t : removes_) t->detached = true;
    adds_.clear();
    removes_.clear();
    detachedCv_.notify_all();
  }

  static constexpr size_t kShareLocks = 8;

  // Driven by the transfer thread; other threads only call curl_multi_wakeup on it, which libcurl
  // allows.
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::mutex shareLocks_[kShareLocks];
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable detachedCv_;
  bool quit_ = false;
  std::vector<std::shared_ptr<KWHttpTransfer>> adds_;
  std::vector<std::shared_ptr<KWHttpTransfer>> removes_;
  std::unordered_map<CURL*, std::shared_ptr<KWHttpTransfer>> active_;  // transfer thread only
};

// Built on first use, which also starts the thread; its destructor at process exit stops and joins
// it.
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

}  // namespace

KWHttpTransfer::~KWHttpTransfer() {
  CloseFile(*this);
  // The easy handle goes before the list, since libcurl does not copy a header list it is given.
  if (easy) curl_easy_cleanup(easy);
  if (headerList) curl_slist_free_all(headerList);
}

namespace KWHttpEngine {

void Start(const std::shared_ptr<KWHttpTransfer>& transfer) {
  CURL* easy = transfer->easy;
  // The raw pointer stays valid for the callbacks because adds_ and then active_ hold a reference
  // until Detach has removed the handle.
  KWHttpTransfer* raw = transfer.get();
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnRequestReady);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, raw);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, raw);
  // Without this libcurl does not call OnTransferInfo, and sent bytes would not count as activity.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  TheEngine().Start(transfer);
}

void Stop(const std::shared_ptr<KWHttpTransfer>& transfer) { TheEngine().Stop(transfer); }

CURLSH* CookieShare() { return TheEngine().Share(); }

std::string OriginOf(const std::string& url, const std::string& base) {
  CURLU* u = curl_url();
  if (!u) return std::string();
  std::string origin;
  bool ok = base.empty() || curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK;
  // Set over a base, a relative reference resolves against it.
  if (ok && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      std::string h = host;
      for (char& c : h)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      origin = std::string(scheme) + "://" + h + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return origin;
}

void Post(const std::shared_ptr<KWHttpTransfer>& transfer, KWHttpNotice notice, DWORD a, DWORD b,
          std::u16string text) {
  // Without a main loop the notice is dropped.
  Util::Misc::PostToMainThreadLoop(new NoticeTask(transfer, notice, a, b, std::move(text)));
}

}  // namespace KWHttpEngine
