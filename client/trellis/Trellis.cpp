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

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
// Bytes a decided connection still reads (so the peer sees the reply, not a reset) before it
// is closed.
constexpr uint64_t kMaxDrainBytes = 1 << 20;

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
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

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
  uv_timer_t idle{};
  http_parser parser{};
  http_server* server = nullptr;
  http_request request;
  size_t header_bytes = 0;
  bool last_was_value = false;
  bool headers_done = false;
  bool discarding = false;  // the reply is decided; later bytes are read and dropped
  bool closing = false;
  int open_handles = 0;
  uv_write_t write_req{};
  uv_shutdown_t shutdown_req{};
  uv_write_t continue_req{};
  uint64_t drained = 0;
  http_write_done_cb write_done = nullptr;
  void* write_ctx = nullptr;
  bool write_pending = false;
};

struct http_server {
  uv_loop_t loop{};
  uv_tcp_t listener{};
  uv_async_t stop_async{};
  uint16_t port = 0;
  void* user = nullptr;
  http_server_options options;
  http_request_cb on_request = nullptr;
  std::set<Connection*> connections;
  bool ran = false;
  bool closed = false;
  std::atomic<bool> stop_requested{false};
};

namespace {

void FinishRecv(Connection* c, int status) {
  http_request& r = c->request;
  if (!r.receiving) return;
  r.receiving = false;
  if (r.on_done) r.on_done(&r, r.recv_ctx, status);
}

void OnHandleClosed(uv_handle_t* h) {
  auto* c = static_cast<Connection*>(h->data);
  if (--c->open_handles == 0) delete c;
}

void CloseConnection(Connection* c) {
  if (c->closing) return;
  c->closing = true;
  FinishRecv(c, kHttpRecvAborted);
  if (c->write_pending) {
    // The write's own callback runs with ECANCELED and hands the record back.
  }
  c->server->connections.erase(c);
  uv_timer_stop(&c->idle);
  uv_close(reinterpret_cast<uv_handle_t*>(&c->idle), OnHandleClosed);
  uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), OnHandleClosed);
}

void OnShutdown(uv_shutdown_t* req, int) {
  // The reply is out; the peer's remaining bytes are drained until it closes or goes idle.
  (void)req;
}

void OnWritten(uv_write_t* req, int status) {
  auto* c = static_cast<Connection*>(req->data);
  c->write_pending = false;
  http_write_done_cb done = c->write_done;
  c->write_done = nullptr;
  if (done) done(&c->request, c->write_ctx);
  c->request.response.reset();
  if (c->closing) return;
  if (status < 0 || uv_shutdown(&c->shutdown_req, reinterpret_cast<uv_stream_t*>(&c->tcp), OnShutdown) != 0)
    CloseConnection(c);
}

int SendOut(Connection* c, http_write_done_cb done, void* ctx) {
  c->write_done = done;
  c->write_ctx = ctx;
  c->write_pending = true;
  c->discarding = true;
  uv_buf_t buf = uv_buf_init(c->request.out.data(), static_cast<unsigned>(c->request.out.size()));
  c->write_req.data = c;
  const int rc = uv_write(&c->write_req, reinterpret_cast<uv_stream_t*>(&c->tcp), &buf, 1, OnWritten);
  if (rc != 0) {
    c->write_pending = false;
    c->write_done = nullptr;
    if (done) done(&c->request, ctx);
    CloseConnection(c);
  }
  return rc;
}

std::string HeadOf(const http_response& resp, uint64_t body_len) {
  std::string head = "HTTP/" + std::to_string(resp.http_major) + "." + std::to_string(resp.http_minor) + " " +
                     std::to_string(resp.status_code) + " " + resp.status_text + "\r\n";
  if (!resp.content_type.empty()) head += "Content-Type: " + resp.content_type + "\r\n";
  head += "Content-Length: " + std::to_string(body_len) + "\r\n";
  for (const std::string& line : resp.header_lines) head += line;
  head += "Connection: close\r\n\r\n";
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
  r.out = HeadOf(resp, body.size()) + body;
  SendOut(c, nullptr, nullptr);
}

Connection* ConnOf(http_parser* p) { return static_cast<Connection*>(p->data); }

bool AddHeaderBytes(Connection* c, size_t n) {
  c->header_bytes += n;
  return c->header_bytes <= c->server->options.max_header_bytes;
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
  const int rc = c->server->on_request ? c->server->on_request(c->server, &r) : -1;
  if (c->closing) return 0;
  if (r.receiving) {
    // Chunked bodies have no length up front: they are checked as they arrive.
    if ((p->flags & F_CHUNKED) == 0 && p->content_length != ULLONG_MAX && p->content_length > r.max_body) {
      FinishRecv(c, kHttpRecvTooLarge);
      RespondError(c, 413);
    } else if (EqualsNoCase(http_request_header(&r, "Expect"), "100-continue")) {
      uv_buf_t buf = uv_buf_init(const_cast<char*>(kContinue), sizeof(kContinue) - 1);
      uv_write(&c->continue_req, reinterpret_cast<uv_stream_t*>(&c->tcp), &buf, 1, [](uv_write_t*, int) {});
    }
    return 0;
  }
  if (!r.responded) RespondError(c, 400);
  (void)rc;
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
  if (r.receiving) FinishRecv(c, kHttpRecvComplete);
  if (!r.responded && !c->closing) RespondError(c, 400);
  http_parser_pause(p, 1);  // one request per connection
  return 0;
}

const http_parser_settings kSettings = [] {
  http_parser_settings s;
  http_parser_settings_init(&s);
  s.on_url = OnUrl;
  s.on_header_field = OnHeaderField;
  s.on_header_value = OnHeaderValue;
  s.on_headers_complete = OnHeadersComplete;
  s.on_body = OnBody;
  s.on_message_complete = OnMessageComplete;
  return s;
}();

void OnAlloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
  buf->base = new char[suggested];
  buf->len = suggested;
}

void OnIdle(uv_timer_t* t) { CloseConnection(static_cast<Connection*>(t->data)); }

void OnRead(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  std::unique_ptr<char[]> owned(buf->base);
  auto* c = static_cast<Connection*>(stream->data);
  if (c->closing) return;
  if (nread < 0) {
    CloseConnection(c);
    return;
  }
  if (nread == 0) return;
  uv_timer_again(&c->idle);
  if (c->discarding) {
    c->drained += static_cast<uint64_t>(nread);
    if (c->drained > kMaxDrainBytes && !c->write_pending) {
      CloseConnection(c);
      return;
    }
    if (HTTP_PARSER_ERRNO(&c->parser) == HPE_PAUSED) return;
  }
  const size_t used = http_parser_execute(&c->parser, &kSettings, buf->base, static_cast<size_t>(nread));
  (void)used;
  const http_errno err = HTTP_PARSER_ERRNO(&c->parser);
  if (c->closing || err == HPE_OK || err == HPE_PAUSED) return;
  FinishRecv(c, kHttpRecvAborted);
  const bool header_overflow = c->header_bytes > c->server->options.max_header_bytes;
  RespondError(c, header_overflow ? 431 : 400);
  if (!c->write_pending) CloseConnection(c);
}

void OnConnection(uv_stream_t* listener, int status) {
  auto* s = static_cast<http_server*>(listener->data);
  if (status < 0) return;
  auto* c = new Connection;
  c->server = s;
  c->request.server = s;
  c->request.conn = c;
  c->request.port = s->port;
  uv_tcp_init(&s->loop, &c->tcp);
  uv_timer_init(&s->loop, &c->idle);
  c->open_handles = 2;
  c->tcp.data = c;
  c->idle.data = c;
  http_parser_init(&c->parser, HTTP_REQUEST);
  c->parser.data = c;
  if (uv_accept(listener, reinterpret_cast<uv_stream_t*>(&c->tcp)) != 0 ||
      s->connections.size() >= s->options.max_connections) {
    c->closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&c->idle), OnHandleClosed);
    uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), OnHandleClosed);
    return;
  }
  s->connections.insert(c);
  uv_timer_start(&c->idle, OnIdle, s->options.idle_timeout_ms, s->options.idle_timeout_ms);
  uv_read_start(reinterpret_cast<uv_stream_t*>(&c->tcp), OnAlloc, OnRead);
}

void CloseAll(http_server* s) {
  if (s->closed) return;
  s->closed = true;
  std::vector<Connection*> open(s->connections.begin(), s->connections.end());
  for (Connection* c : open) CloseConnection(c);
  uv_close(reinterpret_cast<uv_handle_t*>(&s->listener), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&s->stop_async), nullptr);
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
  if (server) server->options = options;
}
void http_server_set_user(http_server* server, void* user) {
  if (server) server->user = user;
}
void* http_server_get_user(http_server* server) { return server ? server->user : nullptr; }

int http_server_run(http_server* server, http_request_cb on_request) {
  if (!server) return UV_EINVAL;
  server->on_request = on_request;
  server->ran = true;
  if (server->stop_requested.load()) CloseAll(server);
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
  request->out = HeadOf(*response, body.size()) + body;
  return SendOut(c, on_done, ctx);
}

int http_continue_write_buf(http_server* server, http_request* request, http_buf piece) {
  if (!server || !request || !request->responded) return -1;
  if (piece.len) request->out.append(piece.base, piece.len);
  return 0;
}
