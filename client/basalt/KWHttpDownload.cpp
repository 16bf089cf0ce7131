/*
 * Runs one HTTP request at a time per object and keeps the reply in a caller's file, a temp file
 * or memory. Start checks the URL, opens the reply's place, sets up a libcurl handle inside a
 * shared transfer and hands that to KWHttpEngine. KWHttpDeliverNotice turns the transfer's notices
 * into state changes and sink calls, while a timer watches for stalls. The transfer's owner
 * pointer ties it to the object: clearing it cuts a cancelled, finished or replaced transfer off.
 */
#include "client/basalt/KWHttpDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "client/basalt/KWClock.h"
#include "client/com/KWEnvironment.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHttpDownloadEngine.h"
#include "client/basalt/KWTimer.h"

namespace {

// Folds ASCII letters only, independent of the locale, which is what header names need.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A line break inside a header would end it early and turn the rest into another header line.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Only http and https: the jar and the headers are the user's, and nothing else is meant.
bool IsHttpUrl(const std::string& url) {
  // Flags of 0 make libcurl refuse a URL without a scheme instead of guessing one, so
  // "example.com/a" fails here.
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
      ok = (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && host && *host;
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

// The folder of the object's temp files: under the client's data folder when there is one.
std::string TempFolder() {
  std::string data = KWClientEnv::GetDataFolder();
  if (!data.empty()) {
    std::string folder = data + "/HttpTemp";
    // Mode 0700 keeps the replies private to the user; a folder left from an earlier run is used
    // again.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return folder;
  }
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Made with open(O_CREAT | O_EXCL) rather than mkstemp: the file is close-on-exec, so a child
// process never inherits a reply, and its descriptor is one the thread checker sees being made.
int MakeTempFile(std::string* path) {
  static std::atomic<uint32_t> counter{0};
  const std::string folder = TempFolder();
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    // The process id separates processes and the counter separates threads of one process; the
    // random part makes a clash with leftover files unlikely.
    snprintf(name, sizeof(name), "/kwhttp.%d.%08x%04x", static_cast<int>(::getpid()), seed(),
             static_cast<unsigned>(counter.fetch_add(1) & 0xFFFFu));
    const std::string candidate = folder + name;
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *path = candidate;
      return fd;
    }
    // Only a name clash is worth another try; an error such as a missing folder would come back
    // for each new name.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives an empty string for a null, empty or unresolvable path, which the callers take as failure.
std::string PurePath(const char16_t* path) {
  if (!path || !*path) return std::string();
  return FS::ConvertToPureFile(path).ToUtf8();
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Without overwrite, O_EXCL makes an existing target an error in the same step that creates the
  // file, leaving no gap between check and creation.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  char chunk[65536];
  bool ok = true;
  for (;;) {
    ssize_t r = ::read(in, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    // write may take fewer bytes than offered: if 40000 of 65536 are taken, the next call starts
    // at offset 40000 with 25536 left.
    for (ssize_t done = 0; done < r;) {
      ssize_t w = ::write(out, chunk + done, static_cast<size_t>(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // close can report a write error that was delayed until now, so its result decides success as
  // well.
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// Renames or links where the file system can, and copies then deletes the source where it cannot.
// On failure the source stays where it was.
bool MoveFile(const std::string& from, const std::string& to, bool overwrite) {
  if (overwrite) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  } else {
    // link() refuses an existing target, so no other writer's file is ever replaced.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
  }
  // errno still holds the failure of rename or link. EXDEV means another file system and EPERM can
  // mean one without hard links; both can still be served by copying. Other errors, such as an
  // existing target, end the move.
  if (errno != EXDEV && errno != EPERM) return false;
  if (!CopyFile(from, to, overwrite)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

// The stall watch's timer callback; it lives while its download watches, which erases it first.
class KWHttpStallTimer : public IKWTimerCallback, public CKWObjectRoot {
 public:
  // The owner is a plain pointer, so the owner must stop the watch before it goes away; its
  // destructor does.
  explicit KWHttpStallTimer(CKWHttpDownload* owner) : owner_(owner) {}
  HRESULT OnTimer(DWORD) override {
    // The check may drop the owner's reference to this object, so nothing here is read after it.
    owner_->OnStallCheck();
    return S_OK;
  }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }

  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()

 private:
  CKWHttpDownload* owner_;
};

// Restarts the watch from the present moment; a stallMs_ of 0 switches it off. If the timer object
// cannot be made, the download simply runs unwatched.
void CKWHttpDownload::StartStallWatch() {
  StopStallWatch();
  if (!stallMs_) return;
  CKWObject<KWHttpStallTimer>* timer = nullptr;
  if (FAILED(CKWObject<KWHttpStallTimer>::Create(&timer, this))) return;
  stallTimer_.Attach(timer);
  stallSeen_ = 0;
  stallSinceMs_ = KWClock::TickCount64();
  KWTimer::SetInterval(KWHTTP_STALL_CHECK_MS, stallTimer_, KWHTTP_STALL_TIMER_ID);
}

void CKWHttpDownload::StopStallWatch() {
  if (!stallTimer_) return;
  // The local pointer keeps the callback alive until the erase has returned, while the emptied
  // member makes a repeated stop do nothing.
  CKWComPtr<IKWTimerCallback> timer(std::move(stallTimer_));
  KWTimer::EraseTimerCallback(timer, KWHTTP_STALL_TIMER_ID);
}

// Ends the transfer once its activity value has stood still for stallMs_. Any change of the value
// restarts the period, however slow the transfer is.
void CKWHttpDownload::OnStallCheck() {
  if (!running_ || !transfer_) {
    StopStallWatch();
    return;
  }
  const uint64_t now = KWClock::TickCount64();
  const uint64_t seen = transfer_->activity.load();
  if (seen != stallSeen_) {
    stallSeen_ = seen;
    stallSinceMs_ = now;
    return;
  }
  // With stallMs_ at 30000 and the last change noticed at 100000, checks up to 129999 return here
  // and the first one from 130000 on ends the transfer.
  if (now - stallSinceMs_ < stallMs_) return;
  StopStallWatch();
  // The thread lets go of the transfer first; then the end is told as the thread would tell it.
  std::shared_ptr<KWHttpTransfer> t = transfer_;
  KWHttpEngine::Stop(t);
  // The error has to go before the completion, because delivering the completion clears the owner
  // and later notices are then dropped.
  KWHttpEngine::Post(t, kKWHttpError, KWHTTP_RESULT_TIMEOUT, 0);
  KWHttpEngine::Post(t, kKWHttpComplete, KWHTTP_RESULT_TIMEOUT, GetStatusCode());
}

CKWHttpDownload::CKWHttpDownload() = default;

// Deletes a temp file that was not moved away, so a path from GetDownloadedFilePath to such a file
// is good only while the object lives.
CKWHttpDownload::~CKWHttpDownload() {
  StopStallWatch();
  CancelDownload();
  if (transfer_) transfer_->owner = nullptr;
  DropTempFile();
}

void CKWHttpDownload::SetUIInterface(CKWHttpDownloadSink* sink) { sink_ = sink; }

// Checks and stores one request header. The list is not cleared by Start, so a header goes out
// with later requests too. A null value counts as empty.
BOOL CKWHttpDownload::AddInfo(const char16_t* name, const char16_t* value) {
  if (!name) return FALSE;
  std::string n = Trimmed(KWToUtf8(name));
  std::string v = Trimmed(value ? KWToUtf8(value) : std::string());
  if (n.empty() || n.find(':') != std::string::npos || HasLineBreak(n) || HasLineBreak(v)) return FALSE;
  headers_.push_back(n + ": " + v);
  return TRUE;
}

BOOL CKWHttpDownload::AddInfo(const char16_t* headerLine) {
  if (!headerLine) return FALSE;
  std::string line = KWToUtf8(headerLine);
  size_t colon = line.find(':');
  if (colon == std::string::npos) return FALSE;
  return AddInfo(KWFromUtf8(line.substr(0, colon)).c_str(), KWFromUtf8(line.substr(colon + 1)).c_str());
}

void CKWHttpDownload::SetCustomData(IKWData* data) { customData_ = data; }

HRESULT CKWHttpDownload::GetCustomData(IKWData** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!customData_) return E_FAIL;
  return customData_.CopyTo(out);
}

BOOL CKWHttpDownload::Upload(const char16_t* url, const void* data, size_t size) {
  if (size && !data) return FALSE;
  return Start(url, true, data, size, nullptr, nullptr, FALSE, nullptr);
}

BOOL CKWHttpDownload::Download(const char16_t* url, const uint64_t* ifModifiedSince, const char16_t* filePath,
                               BOOL overwrite, const uint64_t* maxSize) {
  return Start(url, false, nullptr, 0, ifModifiedSince, filePath, overwrite, maxSize);
}

// Does everything that can fail before touching the object's fields, so a FALSE return leaves the
// last reply's state in place. Refused while a request is running.
BOOL CKWHttpDownload::Start(const char16_t* url, bool post, const void* data, size_t size,
                            const uint64_t* ifModifiedSince, const char16_t* filePath, BOOL overwrite,
                            const uint64_t* maxSize) {
  if (running_ || !url) return FALSE;
  std::string u = KWToUtf8(url);
  if (!IsHttpUrl(u)) return FALSE;

  auto t = std::make_shared<KWHttpTransfer>();
  t->easy = curl_easy_init();
  if (!t->easy) return FALSE;

  // The reply's place. The caller's file is made now, so a bad path fails the start.
  std::string ownTemp;
  bool toFile = filePath && *filePath;
  if (toFile) {
    std::string pure = PurePath(filePath);
    if (pure.empty()) return FALSE;
    t->fd = ::open(pure.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0644);
    if (t->fd < 0) return FALSE;
  } else if (toMemory_) {
    t->toMemory = true;
  } else {
    t->fd = MakeTempFile(&ownTemp);
    if (t->fd < 0) return FALSE;
  }

  // A new request forgets the last one's reply.
  if (transfer_) transfer_->owner = nullptr;
  // The old temp file must go before tempPath_ takes the new name, or the new file would be
  // deleted; that is why the name waits in ownTemp.
  DropTempFile();
  tempPath_ = ownTemp;
  callerPath_ = toFile ? CKWStringW(filePath) : CKWStringW();
  movedPath_.Empty();
  completed_ = false;
  result_ = 0;

  CURL* e = t->easy;
  // libcurl copies string options, so the local URL may go out of scope while the request runs.
  curl_easy_setopt(e, CURLOPT_URL, u.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not work in a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // IsHttpUrl saw only the first URL; these two options hold redirects to the same schemes.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // The client has proxy settings of its own; the environment's must not reroute its requests.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  // This limits the whole request, however busy it is, whereas the stall watch limits only the
  // time without activity.
  if (timeoutMs_) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
  // A limit given for this call replaces the object's own, even when it is 0, and then no size
  // option is set below.
  t->maxSize = maxSize ? *maxSize : maxSize_;
  if (sameOrigin_) t->sameOrigin = KWHttpEngine::OriginOf(u);
  if (t->maxSize) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxSize));
  if (withCookie_) {
    curl_easy_setopt(e, CURLOPT_SHARE, KWHttpEngine::CookieShare());
    // An empty file name turns on the cookie engine of the handle without reading a file.
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
  }
  if (ifModifiedSince) {
    curl_easy_setopt(e, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    curl_easy_setopt(e, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(*ifModifiedSince));
  }

  bool hasContentType = false;
  for (const std::string& h : headers_) {
    t->headerList = curl_slist_append(t->headerList, h.c_str());
    if (EqualNoCase(h.substr(0, h.find(':')), "Content-Type")) hasContentType = true;
  }
  if (post) {
    // libcurl does not copy the bytes given with CURLOPT_POSTFIELDS, so they are kept in the
    // transfer, which lives as long as the request.
    t->body.assign(static_cast<const char*>(data), size);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    // The bytes are no form; and waiting for "100 Continue" only slows every large post down.
    if (!hasContentType)
      t->headerList = curl_slist_append(t->headerList, "Content-Type: application/octet-stream");
    // A name with nothing after the colon tells libcurl to leave out the header it would add
    // itself.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
  }
  if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

  // The owner, transfer_ and running_ are set before the first notice, since KWHttpDeliverNotice
  // drops a notice whose transfer is not the owner's current one. Connecting is posted before the
  // engine starts, so it precedes what the transfer itself reports.
  t->owner = this;
  transfer_ = t;
  running_ = true;
  KWHttpEngine::Post(t, kKWHttpConnecting, 0, 0, std::u16string(url));
  KWHttpEngine::Start(t);
  StartStallWatch();
  return TRUE;
}

// Ends a running request without a completion call to the sink. Does nothing more than stop the
// watch when no request is running.
void CKWHttpDownload::CancelDownload() {
  StopStallWatch();
  if (!running_) return;
  running_ = false;
  std::shared_ptr<KWHttpTransfer> t = transfer_;
  // Cleared before the engine is stopped, so notices still on their way find no owner and are
  // dropped.
  t->owner = nullptr;
  KWHttpEngine::Stop(t);
  DropTempFile();
}

void CKWHttpDownload::DropTempFile() {
  if (tempPath_.empty()) return;
  ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

// Gives 0 before the first request; the status is read under the transfer's mutex, like the
// headers and the reply body.
DWORD CKWHttpDownload::GetStatusCode() const {
  if (!transfer_) return 0;
  std::lock_guard<std::mutex> lock(transfer_->mutex);
  return transfer_->status;
}

// Looks a reply header up without regard to case. When a name occurs several times, the first
// entry wins.
BOOL CKWHttpDownload::QueryInfo(const char16_t* name, CKWStringW& value) const {
  value.Empty();
  if (!transfer_ || !name) return FALSE;
  std::string n = KWToUtf8(name);
  std::lock_guard<std::mutex> lock(transfer_->mutex);
  for (const auto& h : transfer_->replyHeaders) {
    if (EqualNoCase(h.first, n)) {
      value = CKWStringW::FromUtf8(h.second);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CKWHttpDownload::QueryInfo(const char16_t* name, DWORD* value) const {
  if (!value) return FALSE;
  *value = 0;
  CKWStringW text;
  if (!QueryInfo(name, text)) return FALSE;
  std::string s = Trimmed(text.ToUtf8());
  if (s.empty()) return FALSE;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // Accepts the signed and the unsigned 32-bit range and nothing after the digits: "-1" is stored
  // as 0xFFFFFFFF, while "12abc" and "4294967296" fail and leave 0.
  if (errno != 0 || !end || *end != '\0' || v < -2147483648LL || v > 0xFFFFFFFFLL) return FALSE;
  *value = static_cast<DWORD>(v);
  return TRUE;
}

// Prefers the place the file was moved to, then the caller's file, then the temp file. completed_
// is set for failed requests too, so a path alone does not mean success. An empty reply in a temp
// file counts as no file.
BOOL CKWHttpDownload::GetDownloadedFilePath(CKWStringW& path) const {
  path.Empty();
  if (!completed_) return FALSE;
  if (!movedPath_.IsEmpty()) {
    path = movedPath_;
  } else if (!callerPath_.IsEmpty()) {
    path = callerPath_;
  } else if (!tempPath_.empty() && transfer_ && transfer_->received.load() > 0) {
    path = CKWStringW::FromUtf8(tempPath_);
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL CKWHttpDownload::MoveDownloadFile(const char16_t* target, BOOL overwrite) {
  CKWStringW source;
  if (running_ || !GetDownloadedFilePath(source)) return FALSE;
  std::string from = PurePath(source.c_str());
  std::string to = PurePath(target);
  if (from.empty() || to.empty()) return FALSE;
  // Moving a file onto itself succeeds at once; without overwrite, link would refuse the existing
  // name.
  if (from == to) return TRUE;
  if (!MoveFile(from, to, overwrite != FALSE)) return FALSE;
  // Forgetting the name hands the file over: DropTempFile would otherwise delete a later file of
  // that name.
  if (from == tempPath_) tempPath_.clear();
  // A second move starts from here, as GetDownloadedFilePath looks at movedPath_ first.
  movedPath_ = target;
  return TRUE;
}

// Works only for a completed request that was started with its reply in memory.
HRESULT CKWHttpDownload::GetReplyData(IKWBuffer** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!completed_ || !transfer_ || !transfer_->toMemory) return E_FAIL;
  std::lock_guard<std::mutex> lock(transfer_->mutex);
  return Util::Data::CreateKWBuffer(transfer_->memoryBody.data(), transfer_->memoryBody.size(), out);
}

BOOL CKWHttpDownload::SetClientCookie(const char* host, const char* name, const char* value) {
  if (!host || !*host || !name || !*name || !value) return FALSE;
  auto bad = [](const char* s, const char* forbidden) { return std::strpbrk(s, forbidden) != nullptr; };
  // Tabs and line breaks separate the fields and lines of the jar format, and ';' ends a cookie's
  // value in a header, so none may occur inside a field.
  if (bad(host, "\t\r\n /;") || bad(name, "\t\r\n =;") || bad(value, "\t\r\n;")) return FALSE;
  // Netscape jar line: host, subdomains, path, secure, expiry (0: for the session), name, value.
  std::string line = std::string(host) + "\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value;
  // The handle only gives access to the shared jar; the cookie stays there after the handle is
  // cleaned up.
  CURL* e = curl_easy_init();
  if (!e) return FALSE;
  curl_easy_setopt(e, CURLOPT_SHARE, KWHttpEngine::CookieShare());
  CURLcode rc = curl_easy_setopt(e, CURLOPT_COOKIELIST, line.c_str());
  curl_easy_cleanup(e);
  return rc == CURLE_OK ? TRUE : FALSE;
}

void CKWHttpDownload::ClearClientCookies() {
  CURL* e = curl_easy_init();
  if (!e) return;
  curl_easy_setopt(e, CURLOPT_SHARE, KWHttpEngine::CookieShare());
  // "ALL" empties the shared jar, so each download that uses cookies loses them, not just one
  // object's.
  curl_easy_setopt(e, CURLOPT_COOKIELIST, "ALL");
  curl_easy_cleanup(e);
}

// Applies a notice to the owner and passes it to the sink. A transfer that was cancelled, or
// replaced by a newer request, no longer matches its owner and is ignored.
void KWHttpDeliverNotice(KWHttpTransfer& transfer, int notice, DWORD a, DWORD b, const std::u16string& text) {
  CKWHttpDownload* owner = transfer.owner;
  if (!owner || owner->transfer_.get() != &transfer) return;
  CKWHttpDownloadSink* sink = owner->sink_;
  if (notice == kKWHttpComplete) {
    // The state is final before the sink is called, so the sink may start the next request from
    // OnDownloadComplete. The owner is not used after that call. Completion ignores mask_.
    owner->StopStallWatch();
    owner->running_ = false;
    owner->completed_ = true;
    owner->result_ = a;
    transfer.owner = nullptr;
    if (sink) sink->OnDownloadComplete(owner, a);
    return;
  }
  // Indexed by the notice number, so the order must follow the kKWHttp constants; the range check
  // below guards the access.
  static constexpr DWORD kBits[] = {KWHTTP_EVENT_CONNECTING, KWHTTP_EVENT_CONNECTED, KWHTTP_EVENT_START,
                                    KWHTTP_EVENT_PROGRESS,   KWHTTP_EVENT_COMPLETE,  KWHTTP_EVENT_REDIRECTED,
                                    KWHTTP_EVENT_ERROR};
  if (!sink || notice < 0 || notice >= static_cast<int>(sizeof kBits / sizeof kBits[0])) return;
  if (!(owner->mask_ & kBits[notice])) return;
  switch (notice) {
    case kKWHttpConnecting:
      sink->OnConnecting(owner, text.c_str());
      break;
    case kKWHttpConnected:
      sink->OnConnected(owner);
      break;
    case kKWHttpStart:
      sink->OnDownloadStart(owner, a, b);
      break;
    case kKWHttpProgress:
      sink->OnProgress(owner, a, b);
      break;
    case kKWHttpRedirected:
      sink->OnRedirected(owner, text.c_str());
      break;
    case kKWHttpError:
      sink->OnError(owner, a);
      break;
    default:
      break;
  }
}
