#include "testing/server/KWLoopbackServer.h"

#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "client/basalt/KWStringTable.h"

namespace {

// tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// How well a registered path fits: -1 not at all, else higher for a better fit.
long Fit(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    std::string prefix = pattern.substr(0, pattern.size() - 1);
    return path.compare(0, prefix.size(), prefix) == 0 ? static_cast<long>(prefix.size()) : -1;
  }
  return pattern == path ? 1L << 30 : -1;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  // A first non-blank character was found, so the search from the end finds one too.
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

bool KWServerRequest::HasHeader(const std::string& name) const {
  for (const auto& h : headers)
    if (EqualNoCase(h.first, name)) return true;
  return false;
}

std::string KWServerRequest::Header(const std::string& name) const {
  for (const auto& h : headers)
    if (EqualNoCase(h.first, name)) return h.second;
  return std::string();
}

// Splits the header at ';' and trims around names and values: "a=1; pid=7" gives "7" for "pid".
// The name's case counts here, unlike a header's. A missing cookie and an empty value both come
// back as an empty string.
std::string KWServerRequest::Cookie(const std::string& name) const {
  std::string cookie = Header("Cookie");
  size_t start = 0;
  while (start <= cookie.size()) {
    size_t end = cookie.find(';', start);
    if (end == std::string::npos) end = cookie.size();
    std::string part = cookie.substr(start, end - start);
    size_t eq = part.find('=');
    // Only the first '=' separates, so a value may contain more of them.
    if (eq != std::string::npos && Trim(part.substr(0, eq)) == name) return Trim(part.substr(eq + 1));
    start = end + 1;
  }
  return std::string();
}

KWServerReply KWServerReply::Bytes(std::string body, int status) {
  KWServerReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

KWServerReply KWServerReply::Status(int status) {
  KWServerReply r;
  r.status = status;
  return r;
}

// Keeps at least one byte back so that the reply is really incomplete: for a 10-byte body, a
// sendBytes of 50 becomes 9. An empty body gives 0.
KWServerReply KWServerReply::Cut(std::string body, size_t sendBytes) {
  KWServerReply r;
  r.body = std::move(body);
  r.action = Action::kCut;
  r.sendBytes = std::min(sendBytes, r.body.empty() ? 0 : r.body.size() - 1);
  return r;
}

// The ten bytes only serve to announce a length; none of them is sent before the connection
// closes.
KWServerReply KWServerReply::Drop() { return Cut("0123456789", 0); }

// Replaces whatever action the reply had, so a cut reply passed in here would be sent whole.
KWServerReply KWServerReply::Held(KWServerReply then) {
  then.action = Action::kHold;
  return then;
}

KWServerReply& KWServerReply::WithHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

KWServerReply& KWServerReply::After(std::string mark) {
  waitForMark = std::move(mark);
  return *this;
}

KWServerReply& KWServerReply::MarkWhenSent(std::string mark) {
  markWhenSent = std::move(mark);
  return *this;
}

struct KWLoopbackServer::Impl {
  httplib::Server server;
};

// Returns once the server is running, or with port_ at -1 when no port could be bound. SIGPIPE is
// ignored for the whole process, because writing to a connection that the client has closed could
// otherwise end it.
KWLoopbackServer::KWLoopbackServer() : impl_(std::make_unique<Impl>()) {
  ::signal(SIGPIPE, SIG_IGN);
  httplib::Server& s = impl_->server;
  // One request per connection: a worker waiting for a kept-alive connection's next request
  // would hold up Stop for the whole keep-alive time.
  s.set_keep_alive_max_count(1);
  // Runs on the HTTP library's worker threads; a held reply blocks its worker until it is let go.
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    KWServerRequest r;
    r.method = req.method;
    r.path = req.path;
    size_t q = req.target.find('?');
    // The query is kept without its '?'.
    if (q != std::string::npos) r.query = req.target.substr(q + 1);
    for (const auto& h : req.headers) r.headers.emplace_back(h.first, h.second);
    r.body = req.body;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the reply is chosen, so WaitForRequests can return while the reply is
      // still held or not yet written.
      requests_.push_back(r);
    }
    changed_.notify_all();

    KWServerReply reply = Answer(r);
    // The two waits add up: a reply with both first waits for its mark and then for a ReleaseHeld
    // that comes after that.
    if (!reply.waitForMark.empty()) HoldForMark(reply.waitForMark);
    if (reply.action == KWServerReply::Action::kHold) Hold();
    res.status = reply.status;
    for (const auto& h : reply.headers) res.set_header(h.first, h.second);
    if (!reply.markWhenSent.empty()) {
      // Comes ahead of the cut branch because a marked reply needs the provider's releaser;
      // SendMarked does the cutting itself.
      SendMarked(res, std::move(reply));
    } else if (reply.action == KWServerReply::Action::kCut) {
      // The provider runs after this lambda has returned, so the body must be owned by the
      // provider, not by the local reply.
      auto body = std::make_shared<std::string>(std::move(reply.body));
      size_t cut = reply.sendBytes;
      // Announces the full size. With a 10-byte body cut at 4, the first call writes 4 bytes, and
      // the next one, at offset 4, fails, so the client misses 6.
      res.set_content_provider(body->size(), reply.contentType,
                               [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= cut) return false;  // closes the connection
                                 sink.write(body->data() + offset, std::min(length, cut - offset));
                                 return true;
                               });
    } else if (!reply.body.empty()) {
      res.set_content(reply.body, reply.contentType);
    }
  };
  // Every path goes to the same lambda; choosing by path is left to Answer.
  s.Get(".*", serve);
  s.Post(".*", serve);
  s.Put(".*", serve);
  s.Delete(".*", serve);

  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    // No thread is started in this case, so Stop finds nothing to join.
    port_ = -1;
    return;
  }
  thread_ = std::thread([&s] { s.listen_after_bind(); });
  // Stop only takes effect on a running server, so the start must have happened.
  while (!s.is_running()) std::this_thread::yield();
}

KWLoopbackServer::~KWLoopbackServer() { Stop(); }

// Sets the flag and wakes the held replies first: a worker still waiting in Hold would keep the
// listening thread from finishing, and the join would hang. A second call, such as the
// destructor's, finds no joinable thread and does nothing more.
void KWLoopbackServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    impl_->server.stop();
    thread_.join();
  }
}

std::string KWLoopbackServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void KWLoopbackServer::ApplyToStringTable() const {
  KWStringTable::Set(u"URL_Trovary_CMD", CKWStringW::FromUtf8(CmdUrl()).c_str());
  KWStringTable::Set(u"URL_Trovary_Upload", CKWStringW::FromUtf8(UploadUrl()).c_str());
}

void KWLoopbackServer::SetHandler(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

// The handler keeps a copy and returns it for each request, unlike QueueReply, whose entry is used
// up.
void KWLoopbackServer::SetReply(const std::string& method, const std::string& path, KWServerReply reply) {
  SetHandler(method, path, [reply](const KWServerRequest&) { return reply; });
}

void KWLoopbackServer::QueueReply(const std::string& method, const std::string& path, KWServerReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back({{method, path}, std::move(reply)});
}

// Leaves the command handler, pictures, files and recorded requests as they are.
void KWLoopbackServer::ClearHandlers() {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.clear();
  queued_.clear();
}

// A null handler makes the command path answer 404.
void KWLoopbackServer::SetCommandHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandHandler_ = std::move(handler);
}

void KWLoopbackServer::PutPicture(const std::string& id, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  pictures_[id] = std::move(bytes);
}

bool KWLoopbackServer::GetPicture(const std::string& id, std::string* bytes) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pictures_.find(id);
  if (it == pictures_.end()) return false;
  if (bytes) *bytes = it->second;
  return true;
}

// The size is stored as decimal text because BuiltIn compares it with the path's last piece: 200
// matches "200" but not "0200".
void KWLoopbackServer::PutPictureSize(const std::string& id, unsigned size, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  sizedPictures_[{id, std::to_string(size)}] = std::move(bytes);
}

// Takes precedence over stored pictures of this id, in every size.
void KWLoopbackServer::RefusePicture(const std::string& id, int errNo) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusedPictures_[id] = errNo;
}

// Replaces what is left of an earlier count; uploads are accepted again once `count` of them were
// refused.
void KWLoopbackServer::RefuseUploads(size_t count, int returnCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuseUploads_ = count;
  uploadRefusal_ = returnCode;
}

void KWLoopbackServer::PutFile(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = std::move(bytes);
}

void KWLoopbackServer::PutPdmFile(const std::string& dir, const std::string& name, std::string bytes) {
  PutFile(std::string(kFilePrefix) + dir + "/" + name, std::move(bytes));
}

// Encodes each byte outside the unreserved URL characters: a space (0x20) becomes "%20", from 0x20
// >> 4 = 2 and 0x20 & 15 = 0. The slash before the name is added unencoded, while one inside the
// name becomes "%2F".
std::string KWLoopbackServer::PdmFileUrl(const std::string& dir, const std::string& name, int cn, int cv) const {
  static const char digits[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += digits[c >> 4];
      encoded += digits[c & 15];
    }
  }
  return Url(std::string(kFilePrefix) + dir + "/" + encoded + "?cn=" + std::to_string(cn) + "&cv=" + std::to_string(cv));
}

KWServerReply KWLoopbackServer::Answer(const KWServerRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The oldest queued reply that fits at all is taken, however loosely; the best fit only counts
    // among handlers.
    for (auto it = queued_.begin(); it != queued_.end(); ++it) {
      if (it->first.first == request.method && Fit(it->first.second, request.path) >= 0) {
        // Moved out before the erase, which destroys the entry.
        KWServerReply reply = std::move(it->second);
        queued_.erase(it);
        return reply;
      }
    }
    // Starting at -1 with a strict comparison leaves out patterns that do not fit, while "*" with
    // its 0 can still win.
    long best = -1;
    for (const auto& entry : handlers_) {
      if (entry.first.first != request.method) continue;
      long fit = Fit(entry.first.second, request.path);
      if (fit > best) {
        best = fit;
        handler = entry.second;
      }
    }
  }
  // Handlers run outside the lock: they may script the server themselves.
  if (handler) return handler(request);
  return BuiltIn(request);
}

KWServerReply KWLoopbackServer::BuiltIn(const KWServerRequest& request) {
  if (request.method == "POST" && request.path == kCmdPath) {
    Handler command;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Copied so that it runs without the lock; a handler taken off meanwhile still finishes this
      // request.
      command = commandHandler_;
    }
    return command ? command(request) : KWServerReply::Status(404);
  }
  if (request.method == "POST" && request.path == kUploadPath) {
    std::string pid = request.Cookie("pid");
    // The cookie names the picture to store. An upload without it gets 400 and does not use up a
    // refusal.
    if (pid.empty()) return KWServerReply::Status(400);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (refuseUploads_ > 0) {
        --refuseUploads_;
        // A refusal is still HTTP 200; only the User-ReturnCode header tells it from a success.
        return KWServerReply::Status(200).WithHeader("User-ReturnCode", std::to_string(uploadRefusal_));
      }
    }
    // The lock above has to be released by now, because PutPicture takes the same non-recursive
    // mutex.
    PutPicture(pid, request.body);
    return KWServerReply::Status(200).WithHeader("User-ReturnCode", "0");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (request.method == "GET" && request.path.compare(0, std::strlen(kPicturePrefix), kPicturePrefix) == 0) {
    std::string rest = request.path.substr(std::strlen(kPicturePrefix));
    // "abc/200" gives the id "abc" and the size "200"; "abc" alone gives the whole rest as id and
    // an empty size.
    const size_t slash = rest.find('/');
    const std::string id = rest.substr(0, slash);
    const std::string size = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    auto refused = refusedPictures_.find(id);
    if (refused != refusedPictures_.end())
      return KWServerReply::Bytes("refused").WithHeader("X-ErrNo", std::to_string(refused->second));
    // A size that was not stored falls through to the picture kept under the id alone.
    auto sized = sizedPictures_.find({id, size});
    if (sized != sizedPictures_.end()) return KWServerReply::Bytes(sized->second).WithHeader("X-ErrNo", "0");
    auto it = pictures_.find(id);
    if (it != pictures_.end()) return KWServerReply::Bytes(it->second).WithHeader("X-ErrNo", "0");
    return KWServerReply::Status(404).WithHeader("X-ErrNo", "404");
  }
  if (request.method == "GET" && request.path.compare(0, std::strlen(kFilePrefix), kFilePrefix) == 0) {
    auto it = files_.find(request.path);
    if (it != files_.end()) return KWServerReply::Bytes(it->second);
  }
  return KWServerReply::Status(404);
}

// Remembers the release count on entry, so ReleaseHeld frees the replies waiting at that moment
// and one held later waits for the next call. The held count goes up before the notification, so
// that WaitForHeld sees it.
void KWLoopbackServer::Hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t release = releases_;
  ++held_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || releases_ != release; });
  --held_;
}

void KWLoopbackServer::SendMarked(httplib::Response& res, KWServerReply reply) {
  // The provider's releaser runs once the response was written (or given up on).
  auto body = std::make_shared<std::string>(std::move(reply.body));
  // A cut reply stops at sendBytes while the full size is still announced; any other reply runs to
  // the body's end.
  const size_t end = reply.action == KWServerReply::Action::kCut ? reply.sendBytes : body->size();
  res.set_content_provider(
      body->size(), reply.contentType,
      [body, end](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= end) return false;  // a cut reply closes the connection
        sink.write(body->data() + offset, std::min(length, end - offset));
        return true;
      },
      [this, mark = reply.markWhenSent](bool) { SetMark(mark); });
}

// Counts as held for HeldCount, but ReleaseHeld does not free it: only the mark, Stop or the time
// limit does. After the limit the reply goes out even without the mark.
void KWLoopbackServer::HoldForMark(const std::string& mark) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++held_;
  changed_.notify_all();
  changed_.wait_for(lock, kWaitBound, [&] { return stopping_ || marks_.count(mark) != 0; });
  --held_;
}

// A mark stays set, so a reply that starts waiting after it was set goes straight on.
void KWLoopbackServer::SetMark(const std::string& mark) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    marks_.insert(mark);
  }
  changed_.notify_all();
}

bool KWLoopbackServer::HasMark(const std::string& mark) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return marks_.count(mark) != 0;
}

// False means that the mark did not come within kWaitBound.
bool KWLoopbackServer::WaitForMark(const std::string& mark) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kWaitBound, [&] { return marks_.count(mark) != 0; });
}

std::vector<KWServerRequest> KWLoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<KWServerRequest> KWLoopbackServer::RequestsTo(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<KWServerRequest> out;
  for (const KWServerRequest& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

size_t KWLoopbackServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

// Compares with the requests recorded since the last ClearRequests, not with those that arrive
// during the wait.
bool KWLoopbackServer::WaitForRequests(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kWaitBound, [&] { return requests_.size() >= count; });
}

void KWLoopbackServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

size_t KWLoopbackServer::HeldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// Looks at the replies held at the same time, including those waiting for a mark, not at a running
// total.
bool KWLoopbackServer::WaitForHeld(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kWaitBound, [&] { return held_ >= count; });
}

// With nothing held this has no later effect: the next Hold starts from the raised count and waits
// for another release.
void KWLoopbackServer::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++releases_;
  }
  changed_.notify_all();
}
