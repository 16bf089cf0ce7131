// The loopback collection server: a real HTTP server on 127.0.0.1 (a port the system picks) with
// a thread of its own, which the tests and the host's demo point the client at.
//
// What it answers, in this order:
//   1. a reply queued for the request's method and path (QueueReply), used once, oldest first;
//   2. a handler set for them (SetHandler / SetReply);
//   3. the built-in endpoints: POST kCmdPath goes to the command handler (SetCommandHandler,
//      which the protocol layer installs to decode frames and route by command); POST
//      kUploadPath keeps the picture bytes under the "pid" of the request's Cookie header and
//      answers "User-ReturnCode: 0" (or refuses, RefuseUploads); GET kPicturePrefix +
//      "<id>/<size>" serves a kept picture in that size (PutPictureSize; the picture itself for
//      any other size) with "X-ErrNo: 0", a refused one (RefusePicture) with its X-ErrNo, an
//      unknown one as 404 with "X-ErrNo: 404"; GET kFilePrefix... serves a file put with PutFile;
//   4. else 404.
// Paths match exactly, or by prefix when the registered path ends with '*'; an exact path wins
// over a prefix, a longer prefix over a shorter one.
//
// Two replies can be put in order (After / MarkWhenSent): a reply that waits for a mark is held
// until a reply carrying that mark has been written to its connection, so the client reads them
// in that order even when it asked for both at once.
//
// Every request is captured (method, path, query, headers, body) before it is answered, and a
// test can wait for it without sleeping. Handlers run on the server's threads.
//
// The server ignores SIGPIPE for the process: a client that gives up on a reply must not take
// the test down with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
struct Response;
}

struct KWServerRequest {
  std::string method;
  std::string path;   // decoded, without the query
  std::string query;  // as sent, after '?' (empty when none)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  bool HasHeader(const std::string& name) const;
  // The first value of the header (case-insensitive name), empty when absent.
  std::string Header(const std::string& name) const;
  // The value of `name` in the Cookie header ("a=1;b=2" or "a=1; b=2"), empty when absent.
  std::string Cookie(const std::string& name) const;
};

struct KWServerReply {
  enum class Action {
    kSend,  // the whole reply
    kCut,   // the head with the full Content-Length, `sendBytes` of the body, then the
            // connection closes
    kHold,  // waits until ReleaseHeld (or the server stops), then sends the whole reply
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType = "application/octet-stream";
  Action action = Action::kSend;
  size_t sendBytes = 0;
  // Held, before anything else, until the mark is set (empty: not held).
  std::string waitForMark;
  // Set once the whole reply was written (empty: none).
  std::string markWhenSent;

  static KWServerReply Bytes(std::string body, int status = 200);
  static KWServerReply Status(int status);
  // The connection breaks after `sendBytes` of `body` (sendBytes < body size).
  static KWServerReply Cut(std::string body, size_t sendBytes);
  // The connection breaks right after the reply's head, before any body byte.
  static KWServerReply Drop();
  static KWServerReply Held(KWServerReply then);
  KWServerReply& WithHeader(std::string name, std::string value);
  KWServerReply& After(std::string mark);
  KWServerReply& MarkWhenSent(std::string mark);
};

class KWLoopbackServer {
 public:
  static constexpr const char* kCmdPath = "/trovary/cmd";
  static constexpr const char* kUploadPath = "/trovary/upload";
  static constexpr const char* kPicturePrefix = "/trovary/pic/";
  static constexpr const char* kFilePrefix = "/pdm_handler/";
  // How long a wait for the server gives up after: long, since it only bounds a broken test.
  static constexpr std::chrono::milliseconds kWaitBound{20000};

  using Handler = std::function<KWServerReply(const KWServerRequest&)>;

  // Listens at once; IsListening tells whether that worked.
  KWLoopbackServer();
  ~KWLoopbackServer();
  KWLoopbackServer(const KWLoopbackServer&) = delete;
  KWLoopbackServer& operator=(const KWLoopbackServer&) = delete;

  bool IsListening() const { return port_ > 0; }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  std::string Url(const std::string& path) const { return BaseUrl() + path; }
  std::string CmdUrl() const { return Url(kCmdPath); }
  std::string UploadUrl() const { return Url(kUploadPath); }
  // The server address of a kept picture, ending with '/' so a size can follow it.
  std::string PictureUrl(const std::string& id) const { return Url(std::string(kPicturePrefix) + id + "/"); }
  // Sets "URL_Trovary_CMD" and "URL_Trovary_Upload" in the client's string table to this server.
  void ApplyToStringTable() const;
  // Ends every held reply and stops listening; the destructor does it otherwise.
  void Stop();

  void SetHandler(const std::string& method, const std::string& path, Handler handler);
  void SetReply(const std::string& method, const std::string& path, KWServerReply reply);
  void QueueReply(const std::string& method, const std::string& path, KWServerReply reply);
  // Forgets the handlers, replies and queued replies (the command handler stays).
  void ClearHandlers();
  // The protocol layer's hook for POSTs to kCmdPath: it gets the raw body (the framed packet).
  void SetCommandHandler(Handler handler);

  void PutPicture(const std::string& id, std::string bytes);
  bool GetPicture(const std::string& id, std::string* bytes) const;
  // The bytes served for the picture's address followed by `size` (140, 280, ...).
  void PutPictureSize(const std::string& id, unsigned size, std::string bytes);
  // Downloads of the picture are answered 200 with "X-ErrNo: <errNo>" and no picture from now on.
  void RefusePicture(const std::string& id, int errNo);
  // The next `count` uploads are answered with "User-ReturnCode: <returnCode>" and not kept.
  void RefuseUploads(size_t count, int returnCode);
  void PutFile(const std::string& path, std::string bytes);
  // A file at the transfer servers' address form: served at kFilePrefix + dir + "/" + name, and
  // fetched through PdmFileUrl(dir, name) ("http://127.0.0.1:<port>/pdm_handler/<dir>/<name>?cn=4&cv=0",
  // the name URL-encoded; the query is not looked at).
  void PutPdmFile(const std::string& dir, const std::string& name, std::string bytes);
  std::string PdmFileUrl(const std::string& dir, const std::string& name, int cn = 4, int cv = 0) const;

  std::vector<KWServerRequest> Requests() const;
  std::vector<KWServerRequest> RequestsTo(const std::string& path) const;
  size_t RequestCount() const;
  // Waits until `count` requests in all were captured; false when kWaitBound ran out first.
  bool WaitForRequests(size_t count) const;
  void ClearRequests();

  // Replies held right now (kHold, or waiting for a mark), waiting for that number, and letting them all go.
  size_t HeldCount() const;
  bool WaitForHeld(size_t count) const;
  void ReleaseHeld();

  // Marks of the replies written so far (MarkWhenSent); waiting for one, as WaitForHeld.
  bool HasMark(const std::string& mark) const;
  bool WaitForMark(const std::string& mark) const;

 private:
  struct Impl;
  KWServerReply Answer(const KWServerRequest& request);
  KWServerReply BuiltIn(const KWServerRequest& request);
  void Hold();
  // Waits until the mark is set or the server stops; gives up after kWaitBound, so a reply whose
  // mark never comes still goes and the broken test fails on what it sees.
  void HoldForMark(const std::string& mark);
  void SetMark(const std::string& mark);
  // Writes the reply through a content provider whose end sets the reply's mark.
  void SendMarked(httplib::Response& res, KWServerReply reply);

  std::unique_ptr<Impl> impl_;
  int port_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::vector<std::pair<std::pair<std::string, std::string>, KWServerReply>> queued_;
  Handler commandHandler_;
  std::map<std::string, std::string> pictures_;
  std::map<std::pair<std::string, std::string>, std::string> sizedPictures_;
  std::map<std::string, int> refusedPictures_;
  size_t refuseUploads_ = 0;
  int uploadRefusal_ = 0;
  std::map<std::string, std::string> files_;
  std::vector<KWServerRequest> requests_;
  size_t held_ = 0;
  size_t releases_ = 0;
  std::set<std::string> marks_;
  bool stopping_ = false;
};
