#include "client/trellis/Trellis.h"

#include <http_parser.h>
#include <uv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "client/basalt/KWClock.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
// Bytes a decided connection still reads (so the peer sees the reply, not a reset) before it
// is closed.
constexpr uint64_t kMaxDrainBytes = 1 << 20;
// Bytes of a next request kept while the current one waits for its reply; reading pauses past it.
constexpr size_t kMaxPendingBytes = 64 * 1024;
// A connection still without a whole head is not dropped for a newcomer before this: under load
// its bytes may be on their way. Short beside the head limit, so a newcomer waits little.
constexpr uint64_t kNewConnectionGraceMs = 250;
// Connections lingering after a closing reply hold no slot but an open file each: past this share
// of the cap a closing reply's connection closes at once, so that a flood of refused requests
// cannot hold more files than the cap and a quarter of it beside.
constexpr size_t kLingerShareOfCap = 4;

bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const char* ReasonOf(unsigned code) {
  switch (code) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

uint64_t Now() { return KWClock::TickCount64(); }

// Where a connection stands; each phase has its own limit, counted from `since`.
enum class Phase {
  Idle,      // no byte of a request yet (new, or kept open after a reply)
  Head,      // a request's head is arriving
  Body,      // its body is being received
  Replying,  // the request is decided: its reply is awaited or being written
  Draining,  // a closing reply is out; the peer's last bytes are read until it closes
};

}  // namespace

struct http_request {
  http_server* server = nullptr;
  struct Connection* conn = nullptr;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  uint16_t port = 0;
  // Receiving.
  bool receiving = false;
  http_recv_data_cb on_data = nullptr;
  http_recv_done_cb on_done = nullptr;
  void* recv_ctx = nullptr;
  uint64_t max_body = 0;
  uint64_t body_bytes = 0;
  // Replying.
  bool responded = false;
  std::unique_ptr<http_response> response;
  std::string out;
};

struct Connection {
  uv_tcp_t tcp{};
  http_parser parser{};
  http_server* server = nullptr;
  http_request request;
  Phase phase = Phase::Idle;
  uint64_t since = 0;
  size_t header_bytes = 0;
  bool last_was_value = false;
  bool headers_done = false;
  bool message_done = false;
  bool keep_alive = false;  // decided when the reply's head is written
  bool discarding = false;  // a closing reply is decided; later bytes are read and dropped
  bool closing = false;
  bool reading = true;
  size_t served = 0;
  std::string pending;  // bytes after the current request, parsed once it is answered
  uv_write_t write_req{};
  uv_shutdown_t shutdown_req{};
  uv_write_t continue_req{};
  bool continue_pending = false;  // a kept connection's next request may ask again
  uint64_t drained = 0;
  http_write_done_cb write_done = nullptr;
  void* write_ctx = nullptr;
  bool write_pending = false;
  bool written_at_once = false;  // its reply is out; its end waits in the server's list
};

struct http_server {
  uv_loop_t loop{};
  uv_tcp_t listener{};
  uv_async_t stop_async{};
  uv_timer_t sweep{};
  uint16_t port = 0;
  void* user = nullptr;
  http_server_options options;
  http_request_cb on_request = nullptr;
  std::set<Connection*> connections;
  size_t active = 0;  // connections but those lingering after a closing reply
  size_t lingering = 0;
  // A connection waits in the backlog: libuv stops accepting until we take it.
  bool accept_paused = false;
  std::atomic<size_t> open_count{0};
  std::atomic<uint64_t> accepted{0};
  std::atomic<uint64_t> bytes_read{0};
  std::atomic<uint64_t> requests{0};
  bool ran = false;
  bool closed = false;
  std::atomic<bool> stop_requested{false};
  // Connections whose reply went out at once; their ends run in the loop's next round, which
  // does not wait for I/O while any is listed.
  uv_idle_t write_ends{};
  std::vector<Connection*> written;
  // Every read lands here: its bytes are dealt with (or copied) before the next read.
  std::unique_ptr<char[]> read_buffer;
  size_t read_buffer_size = 0;
};

namespace {

void AcceptOne(http_server* s);
void Feed(Connection* c, const char* data, size_t len);
void StartReading(Connection* c);

void Enter(Connection* c, Phase phase) {
  c->phase = phase;
  c->since = Now();
}

void FinishRecv(Connection* c, int status) {
  http_request& r = c->request;
  if (!r.receiving) return;
  r.receiving = false;
  if (r.on_done) r.on_done(&r, r.recv_ctx, status);
}

void OnWritten(uv_write_t* req, int status);

void OnHandleClosed(uv_handle_t* h) {
  auto* c = static_cast<Connection*>(h->data);
  // A reply's end still waiting is run now, as libuv runs a cancelled write's.
  if (c->written_at_once) {
    std::vector<Connection*>& written = c->server->written;
    written.erase(std::remove(written.begin(), written.end(), c), written.end());
    c->written_at_once = false;
    OnWritten(&c->write_req, UV_ECANCELED);
  }
  delete c;
}

void OnWriteEnds(uv_idle_t* idle) {
  auto* s = static_cast<http_server*>(idle->data);
  std::vector<Connection*> ends;
  ends.swap(s->written);
  for (Connection* c : ends) {
    c->written_at_once = false;
    OnWritten(&c->write_req, c->closing ? UV_ECANCELED : 0);
  }
  if (s->written.empty()) uv_idle_stop(idle);
}

// A connection stops counting against the cap: one waiting in the backlog may come in.
void ReleaseSlot(http_server* s) {
  --s->active;
  if (s->accept_paused && !s->closed && s->active < s->options.max_connections) {
    s->accept_paused = false;
    AcceptOne(s);
  }
}

void CloseConnection(Connection* c) {
  if (c->closing) return;
  c->closing = true;
  FinishRecv(c, kHttpRecvAborted);
  // A pending write's own callback runs with ECANCELED and hands the reply back.
  http_server* s = c->server;
  const bool held_slot = c->phase != Phase::Draining;
  if (!held_slot) --s->lingering;
  s->connections.erase(c);
  s->open_count.store(s->connections.size());
  uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), OnHandleClosed);
  if (held_slot) ReleaseSlot(s);
}

void OnShutdown(uv_shutdown_t*, int) {
  // The reply is out; the peer's remaining bytes are drained until it closes or lingers too long.
}

void ResetRequest(Connection* c) {
  http_request& r = c->request;
  r.url.clear();
  r.headers.clear();
  r.receiving = false;
  r.on_data = nullptr;
  r.on_done = nullptr;
  r.recv_ctx = nullptr;
  r.max_body = 0;
  r.body_bytes = 0;
  r.responded = false;
  r.response.reset();
  r.out.clear();
  c->header_bytes = 0;
  c->last_was_value = false;
  c->headers_done = false;
  c->message_done = false;
  c->keep_alive = false;
}

int SendOut(Connection* c, http_write_done_cb done, void* ctx) {
  c->write_done = done;
  c->write_ctx = ctx;
  c->write_pending = true;
  if (!c->keep_alive) c->discarding = true;
  Enter(c, Phase::Replying);
  uv_buf_t buf = uv_buf_init(c->request.out.data(), static_cast<unsigned>(c->request.out.size()));
  c->write_req.data = c;
  auto* stream = reinterpret_cast<uv_stream_t*>(&c->tcp);
  http_server* s = c->server;
  // A reply that fits the socket's buffer goes out at once, without a write request and the
  // watch for writability it takes; its end runs in the loop's next round, as libuv's would.
  int rc = s->closed ? UV_EAGAIN : uv_try_write(stream, &buf, 1);
  if (rc == static_cast<int>(buf.len)) {
    c->written_at_once = true;
    if (s->written.empty()) uv_idle_start(&s->write_ends, OnWriteEnds);
    s->written.push_back(c);
    return 0;
  }
  if (rc > 0) {
    buf.base += rc;
    buf.len -= static_cast<unsigned>(rc);
  }
  rc = rc >= 0 || rc == UV_EAGAIN ? uv_write(&c->write_req, stream, &buf, 1, OnWritten) : rc;
  if (rc != 0) {
    c->write_pending = false;
    c->write_done = nullptr;
    if (done) done(&c->request, ctx);
    CloseConnection(c);
  }
  return rc;
}

// Whether the connection stays for another request after this reply.
bool KeepsAlive(Connection* c, unsigned status) {
  http_server* s = c->server;
  if (status >= 400 || s->accept_paused || s->stop_requested.load()) return false;
  if (c->served + 1 >= s->options.max_requests_per_connection) return false;
  if (!c->headers_done || !http_should_keep_alive(&c->parser)) return false;
  // A reply before the body ended leaves the rest of it unread: only a request without a body.
  const bool bodiless = (c->parser.flags & F_CHUNKED) == 0 &&
                        (c->parser.content_length == 0 || c->parser.content_length == ULLONG_MAX);
  return c->message_done || bodiless;
}

std::string HeadOf(const http_response& resp, uint64_t body_len, bool keep_alive) {
  // Built in place: this runs for every reply.
  size_t size = 96 + resp.status_text.size() + resp.content_type.size();
  for (const std::string& line : resp.header_lines) size += line.size();
  std::string head;
  head.reserve(size);
  head.append("HTTP/").append(std::to_string(resp.http_major)).append(".").append(std::to_string(resp.http_minor));
  head.append(" ").append(std::to_string(resp.status_code)).append(" ").append(resp.status_text).append("\r\n");
  if (!resp.content_type.empty()) head.append("Content-Type: ").append(resp.content_type).append("\r\n");
  head.append("Content-Length: ").append(std::to_string(body_len)).append("\r\n");
  for (const std::string& line : resp.header_lines) head.append(line);
  head.append(keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
  return head;
}

// The library's own answers: a fixed text, then close.
void RespondError(Connection* c, unsigned code) {
  http_request& r = c->request;
  if (r.responded || c->closing) return;
  r.responded = true;
  http_response resp;
  resp.status_code = code;
  resp.status_text = ReasonOf(code);
  resp.content_type = "text/plain";
  const std::string body = resp.status_text + "\n";
  c->keep_alive = false;
  r.out = HeadOf(resp, body.size(), false) + body;
  SendOut(c, nullptr, nullptr);
}

// The reply of a kept connection is out: the next request starts with the bytes already here.
void NextRequest(Connection* c) {
  ++c->served;
  ResetRequest(c);
  Enter(c, Phase::Idle);
  http_parser_pause(&c->parser, 0);
  if (!c->reading) StartReading(c);
  if (c->pending.empty()) return;
  const std::string bytes = std::move(c->pending);
  c->pending.clear();
  Feed(c, bytes.data(), bytes.size());
}

void OnWritten(uv_write_t* req, int status) {
  auto* c = static_cast<Connection*>(req->data);
  c->write_pending = false;
  http_write_done_cb done = c->write_done;
  c->write_done = nullptr;
  if (done) done(&c->request, c->write_ctx);
  c->request.response.reset();
  if (c->closing) return;
  if (status < 0) {
    CloseConnection(c);
    return;
  }
  if (c->keep_alive && c->message_done) {
    NextRequest(c);
    return;
  }
  http_server* s = c->server;
  if (s->lingering >= std::max<size_t>(1, s->options.max_connections / kLingerShareOfCap)) {
    CloseConnection(c);
    return;
  }
  c->discarding = true;
  c->pending.clear();
  // Lingering for the peer's last bytes is bounded in time and bytes; it holds no slot.
  Enter(c, Phase::Draining);
  ++s->lingering;
  ReleaseSlot(s);
  if (uv_shutdown(&c->shutdown_req, reinterpret_cast<uv_stream_t*>(&c->tcp), OnShutdown) != 0) CloseConnection(c);
}

Connection* ConnOf(http_parser* p) { return static_cast<Connection*>(p->data); }

bool AddHeaderBytes(Connection* c, size_t n) {
  c->header_bytes += n;
  return c->header_bytes <= c->server->options.max_header_bytes;
}

int OnMessageBegin(http_parser* p) {
  Connection* c = ConnOf(p);
  if (c->phase != Phase::Idle) return 0;
  // A new connection's head limit counts from its start: a first byte late buys no more time.
  if (c->served == 0)
    c->phase = Phase::Head;
  else
    Enter(c, Phase::Head);
  return 0;
}

int OnUrl(http_parser* p, const char* at, size_t n) {
  Connection* c = ConnOf(p);
  if (!AddHeaderBytes(c, n)) return -1;
  c->request.url.append(at, n);
  return 0;
}

int OnHeaderField(http_parser* p, const char* at, size_t n) {
  Connection* c = ConnOf(p);
  if (!AddHeaderBytes(c, n)) return -1;
  if (c->last_was_value || c->request.headers.empty()) c->request.headers.emplace_back();
  c->request.headers.back().first.append(at, n);
  c->last_was_value = false;
  return 0;
}

int OnHeaderValue(http_parser* p, const char* at, size_t n) {
  Connection* c = ConnOf(p);
  if (!AddHeaderBytes(c, n)) return -1;
  if (c->request.headers.empty()) return -1;
  c->request.headers.back().second.append(at, n);
  c->last_was_value = true;
  return 0;
}

bool HostIsOurs(const http_request& r) {
  const std::string host = http_request_header(&r, "Host");
  const std::string port = ":" + std::to_string(r.port);
  return EqualsNoCase(host, (std::string(kLoopback) + port).c_str()) || EqualsNoCase(host, ("localhost" + port).c_str());
}

int OnHeadersComplete(http_parser* p) {
  Connection* c = ConnOf(p);
  c->headers_done = true;
  http_request& r = c->request;
  if (!HostIsOurs(r)) {
    RespondError(c, 403);
    return 0;
  }
  c->server->requests.fetch_add(1);
  if (c->server->on_request) c->server->on_request(c->server, &r);
  if (c->closing) return 0;
  if (r.receiving) {
    Enter(c, Phase::Body);
    // Chunked bodies have no length up front: they are checked as they arrive.
    if ((p->flags & F_CHUNKED) == 0 && p->content_length != ULLONG_MAX && p->content_length > r.max_body) {
      FinishRecv(c, kHttpRecvTooLarge);
      RespondError(c, 413);
    } else if (EqualsNoCase(http_request_header(&r, "Expect"), "100-continue") && !c->continue_pending) {
      uv_buf_t buf = uv_buf_init(const_cast<char*>(kContinue), sizeof(kContinue) - 1);
      c->continue_req.data = c;
      c->continue_pending = true;
      uv_write(&c->continue_req, reinterpret_cast<uv_stream_t*>(&c->tcp), &buf, 1,
               [](uv_write_t* w, int) { static_cast<Connection*>(w->data)->continue_pending = false; });
    }
    return 0;
  }
  if (!r.responded) RespondError(c, 400);
  return 0;
}

int OnBody(http_parser* p, const char* at, size_t n) {
  Connection* c = ConnOf(p);
  http_request& r = c->request;
  if (!r.receiving || c->discarding) return 0;
  r.body_bytes += n;
  if (r.body_bytes > r.max_body) {
    FinishRecv(c, kHttpRecvTooLarge);
    RespondError(c, 413);
    return 0;
  }
  http_buf piece{n, at};
  if (r.on_data && r.on_data(&r, r.recv_ctx, &piece) != 0) {
    FinishRecv(c, kHttpRecvFailed);
    if (!r.responded) RespondError(c, 400);
  }
  return 0;
}

int OnMessageComplete(http_parser* p) {
  Connection* c = ConnOf(p);
  http_request& r = c->request;
  c->message_done = true;
  if (r.receiving) FinishRecv(c, kHttpRecvComplete);
  if (!r.responded && !c->closing) RespondError(c, 400);
  if (c->closing) return 0;
  // The next request waits until this one is answered.
  http_parser_pause(p, 1);
  return 0;
}

const http_parser_settings kSettings = [] {
  http_parser_settings s;
  http_parser_settings_init(&s);
  s.on_message_begin = OnMessageBegin;
  s.on_url = OnUrl;
  s.on_header_field = OnHeaderField;
  s.on_header_value = OnHeaderValue;
  s.on_headers_complete = OnHeadersComplete;
  s.on_body = OnBody;
  s.on_message_complete = OnMessageComplete;
  return s;
}();

void OnAlloc(uv_handle_t* handle, size_t suggested, uv_buf_t* buf) {
  http_server* s = static_cast<Connection*>(handle->data)->server;
  if (s->read_buffer_size < suggested) {
    s->read_buffer.reset(new char[suggested]);
    s->read_buffer_size = suggested;
  }
  buf->base = s->read_buffer.get();
  buf->len = s->read_buffer_size;
}

// Parses bytes of the connection's requests, keeping what follows a request that waits.
void Feed(Connection* c, const char* data, size_t len) {
  const size_t used = http_parser_execute(&c->parser, &kSettings, data, len);
  if (c->closing) return;
  const http_errno err = HTTP_PARSER_ERRNO(&c->parser);
  if (err == HPE_PAUSED) {
    // The parser stops on the byte after the request; whatever is left belongs to the next.
    if (used < len && !c->discarding) c->pending.append(data + used, len - used);
    return;
  }
  if (err == HPE_OK) return;
  FinishRecv(c, kHttpRecvAborted);
  const bool header_overflow = c->header_bytes > c->server->options.max_header_bytes;
  RespondError(c, header_overflow ? 431 : 400);
  if (!c->write_pending) CloseConnection(c);
}

void OnRead(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* c = static_cast<Connection*>(stream->data);
  if (c->closing) return;
  if (nread < 0) {
    CloseConnection(c);
    return;
  }
  if (nread == 0) return;
  const size_t n = static_cast<size_t>(nread);
  // Counted once the bytes are dealt with: whoever watches the count sees their effect.
  http_server* s = c->server;
  struct CountRead {
    http_server* s;
    size_t n;
    ~CountRead() { s->bytes_read.fetch_add(n); }
  } count{s, n};
  if (c->discarding) {
    c->drained += n;
    if (c->drained > kMaxDrainBytes && !c->write_pending) CloseConnection(c);
    return;
  }
  if (HTTP_PARSER_ERRNO(&c->parser) == HPE_PAUSED) {
    c->pending.append(buf->base, n);
    if (c->pending.size() > kMaxPendingBytes) {
      uv_read_stop(stream);
      c->reading = false;
    }
    return;
  }
  Feed(c, buf->base, n);
}

void StartReading(Connection* c) {
  c->reading = true;
  uv_read_start(reinterpret_cast<uv_stream_t*>(&c->tcp), OnAlloc, OnRead);
}

// At the cap, the connection that has waited longest without a whole head (none yet, or one
// still arriving) makes room; false when every one has a request under way or has only just
// begun. Idle and slow peers so never keep a newcomer in the backlog for long.
bool DropLongestWaiting(http_server* s) {
  const uint64_t now = Now();
  const uint64_t grace = std::min<uint64_t>(kNewConnectionGraceMs, s->options.head_timeout_ms);
  Connection* oldest = nullptr;
  for (Connection* c : s->connections) {
    const bool waiting = c->phase == Phase::Idle || c->phase == Phase::Head;
    if (!waiting || c->write_pending || now < c->since + grace) continue;
    if (!oldest || c->since < oldest->since) oldest = c;
  }
  if (!oldest) return false;
  CloseConnection(oldest);
  return true;
}

void AcceptOne(http_server* s) {
  auto* c = new Connection;
  c->server = s;
  c->request.server = s;
  c->request.conn = c;
  c->request.port = s->port;
  uv_tcp_init(&s->loop, &c->tcp);
  c->tcp.data = c;
  http_parser_init(&c->parser, HTTP_REQUEST);
  c->parser.data = c;
  if (uv_accept(reinterpret_cast<uv_stream_t*>(&s->listener), reinterpret_cast<uv_stream_t*>(&c->tcp)) != 0) {
    c->closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), OnHandleClosed);
    return;
  }
  Enter(c, Phase::Idle);
  s->connections.insert(c);
  ++s->active;
  s->open_count.store(s->connections.size());
  s->accepted.fetch_add(1);
  StartReading(c);
}

void OnConnection(uv_stream_t* listener, int status) {
  auto* s = static_cast<http_server*>(listener->data);
  if (status < 0 || s->closed) return;
  // Left unaccepted, the connection waits in the backlog and libuv accepts no other meanwhile.
  if (s->active >= s->options.max_connections && !DropLongestWaiting(s)) {
    s->accept_paused = true;
    return;
  }
  if (s->accept_paused) return;  // the close above took the waiting one in already
  AcceptOne(s);
}

// Ends what overran its phase's limit.
void CheckLimits(Connection* c, uint64_t now) {
  const http_server_options& o = c->server->options;
  const uint64_t elapsed = now > c->since ? now - c->since : 0;
  switch (c->phase) {
    case Phase::Idle:
      if (elapsed >= (c->served == 0 ? o.head_timeout_ms : o.idle_timeout_ms)) CloseConnection(c);
      break;
    case Phase::Head:
      if (elapsed >= o.head_timeout_ms) RespondError(c, 408);
      break;
    case Phase::Body: {
      if (elapsed < o.body_grace_ms) break;
      const uint64_t owed = (elapsed - o.body_grace_ms) * o.body_min_bytes_per_sec / 1000;
      if (c->request.body_bytes < owed) {
        FinishRecv(c, kHttpRecvAborted);
        RespondError(c, 408);
      }
      break;
    }
    case Phase::Replying:
      // A peer that does not read its reply holds nothing for long.
      if (elapsed >= o.idle_timeout_ms) CloseConnection(c);
      break;
    case Phase::Draining:
      if (elapsed >= o.linger_ms) CloseConnection(c);
      break;
  }
}

void OnSweep(uv_timer_t* t) {
  auto* s = static_cast<http_server*>(t->data);
  const uint64_t now = Now();
  std::vector<Connection*> open(s->connections.begin(), s->connections.end());
  for (Connection* c : open)
    if (s->connections.count(c)) CheckLimits(c, now);
  // A connection without a whole head gives way to one waiting in the backlog.
  if (s->accept_paused) DropLongestWaiting(s);
}

void CloseAll(http_server* s) {
  if (s->closed) return;
  s->closed = true;
  s->accept_paused = false;
  std::vector<Connection*> open(s->connections.begin(), s->connections.end());
  for (Connection* c : open) CloseConnection(c);
  uv_close(reinterpret_cast<uv_handle_t*>(&s->listener), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&s->stop_async), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&s->sweep), nullptr);
  // The connections' own close callbacks run the ends still listed.
  uv_close(reinterpret_cast<uv_handle_t*>(&s->write_ends), nullptr);
}

void OnStopAsync(uv_async_t* a) { CloseAll(static_cast<http_server*>(a->data)); }

bool BindPort(http_server* s, uint16_t port, int backlog) {
  sockaddr_in addr{};
  uv_ip4_addr(kLoopback, port, &addr);
  if (uv_tcp_bind(&s->listener, reinterpret_cast<const sockaddr*>(&addr), 0) != 0) return false;
  if (uv_listen(reinterpret_cast<uv_stream_t*>(&s->listener), backlog, OnConnection) != 0) return false;
  sockaddr_in bound{};
  int len = sizeof(bound);
  uv_tcp_getsockname(&s->listener, reinterpret_cast<sockaddr*>(&bound), &len);
  s->port = ntohs(bound.sin_port);
  return true;
}

}  // namespace

http_server* http_server_init(const char* /*address*/, uint16_t first_port, uint16_t last_port, int backlog,
                              uint16_t* out_port) {
  if (last_port < first_port) return nullptr;
  for (uint32_t port = first_port; port <= last_port; ++port) {
    auto s = std::make_unique<http_server>();
    if (uv_loop_init(&s->loop) != 0) return nullptr;
    uv_tcp_init(&s->loop, &s->listener);
    s->listener.data = s.get();
    if (BindPort(s.get(), static_cast<uint16_t>(port), backlog > 0 ? backlog : 128)) {
      uv_async_init(&s->loop, &s->stop_async, OnStopAsync);
      s->stop_async.data = s.get();
      uv_timer_init(&s->loop, &s->sweep);
      s->sweep.data = s.get();
      uv_idle_init(&s->loop, &s->write_ends);
      s->write_ends.data = s.get();
      if (out_port) *out_port = s->port;
      return s.release();
    }
    uv_close(reinterpret_cast<uv_handle_t*>(&s->listener), nullptr);
    uv_run(&s->loop, UV_RUN_DEFAULT);
    uv_loop_close(&s->loop);
  }
  return nullptr;
}

void http_server_set_options(http_server* server, const http_server_options& options) {
  if (!server) return;
  server->options = options;
  if (server->options.max_connections == 0) server->options.max_connections = 1;
  if (server->options.max_requests_per_connection == 0) server->options.max_requests_per_connection = 1;
  if (server->options.sweep_interval_ms == 0) server->options.sweep_interval_ms = 1;
}
void http_server_set_user(http_server* server, void* user) {
  if (server) server->user = user;
}
void* http_server_get_user(http_server* server) { return server ? server->user : nullptr; }

http_server_stats http_server_get_stats(const http_server* server) {
  http_server_stats stats;
  if (!server) return stats;
  stats.connections = server->open_count.load();
  stats.accepted = server->accepted.load();
  stats.bytes_read = server->bytes_read.load();
  stats.requests = server->requests.load();
  return stats;
}

int http_server_run(http_server* server, http_request_cb on_request) {
  if (!server) return UV_EINVAL;
  server->on_request = on_request;
  server->ran = true;
  if (server->stop_requested.load()) {
    CloseAll(server);
  } else {
    const uint64_t every = server->options.sweep_interval_ms;
    uv_timer_start(&server->sweep, OnSweep, every, every);
  }
  return uv_run(&server->loop, UV_RUN_DEFAULT) == 0 ? 0 : -1;
}

void http_server_stop(http_server* server) {
  if (!server) return;
  server->stop_requested.store(true);
  uv_async_send(&server->stop_async);
}

void http_server_destroy(http_server* server) {
  if (!server) return;
  CloseAll(server);
  uv_run(&server->loop, UV_RUN_DEFAULT);
  uv_loop_close(&server->loop);
  delete server;
}

const char* http_request_method(const http_request* request) {
  if (!request || !request->conn) return "";
  return http_method_str(static_cast<http_method>(request->conn->parser.method));
}

const std::string& http_request_url(const http_request* request) {
  static const std::string empty;
  return request ? request->url : empty;
}

std::string http_request_header(const http_request* request, const char* name) {
  if (!request || !name) return {};
  for (const auto& [key, value] : request->headers)
    if (EqualsNoCase(key, name)) return value;
  return {};
}

uint16_t http_request_port(const http_request* request) { return request ? request->port : 0; }

int http_start_recv_buf(http_server* server, http_request* request, http_recv_data_cb on_data, http_recv_done_cb on_done,
                        void* ctx, uint64_t max_body) {
  if (!server || !request || request->receiving || request->responded || request->conn->closing) return -1;
  request->receiving = true;
  request->on_data = on_data;
  request->on_done = on_done;
  request->recv_ctx = ctx;
  request->max_body = max_body;
  return 0;
}

http_response* http_create_response(http_server* server, http_request* request) {
  if (!server || !request || request->responded) return nullptr;
  request->response = std::make_unique<http_response>();
  return request->response.get();
}

int http_start_write_response(http_server* server, http_request* request, http_response* response,
                              http_body_writer_cb body_writer, http_write_done_cb on_done, void* ctx) {
  if (!server || !request || !response || response != request->response.get() || request->responded) return -1;
  Connection* c = request->conn;
  if (c->closing) return -1;
  request->responded = true;
  request->out.clear();
  if (body_writer && body_writer(request, ctx) != 0) {
    request->out.clear();
  }
  const std::string body = std::move(request->out);
  c->keep_alive = KeepsAlive(c, response->status_code);
  request->out = HeadOf(*response, body.size(), c->keep_alive) + body;
  return SendOut(c, on_done, ctx);
}

int http_continue_write_buf(http_server* server, http_request* request, http_buf piece) {
  if (!server || !request || !request->responded) return -1;
  if (piece.len) request->out.append(piece.base, piece.len);
  return 0;
}
