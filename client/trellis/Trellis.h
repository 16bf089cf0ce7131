// The client's small HTTP server on libuv, with http-parser reading the requests.
//
// One instance listens on 127.0.0.1 on the first free port of a range, runs its loop on the
// thread that calls http_server_run, and hands each request to one request callback. A request
// whose Host is not "127.0.0.1:<port>" or "localhost:<port>" is refused with 403 before any
// callback sees it. The callbacks below all run on the server thread; only http_server_stop may
// be called from another thread.
//
// HTTP/1.1 connections stay open between requests (up to an idle limit and a number of requests
// a connection); a request asking for close, an HTTP/1.0 one, or any reply of status 400 and up
// ends its connection. Every limit is read on the client's clock (KWClock::TickCount64), so a
// test moves them with the virtual clock: a request's head must arrive within a deadline, its
// body at a minimum pace (a new connection's head deadline counts from its accept). At the
// connection cap a new connection waits in the listen backlog only until the connection that has
// waited longest without a whole head (after a moment's grace) is closed to make room for it.
// After a closing reply a connection lingers for the peer's last bytes outside the cap, but no
// more than a quarter of the cap linger at once: past that one closes as soon as its reply is out.
//
// The library answers on its own when the module does not: 400 for a request that a callback
// refused (or left without a reply), 408 for a head or body too slow, 413 for a body over the
// receive limit, 431 for a head over the header cap, 400 for a request that cannot be parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct http_server;
struct http_request;

struct http_buf {
  size_t len = 0;
  const char* base = nullptr;
};

// The reply the module fills; the library adds Content-Length and the Connection header.
struct http_response {
  int http_major = 1;
  int http_minor = 1;
  int flag = 0;  // kept for the caller; the library decides whether the connection stays
  std::string status_text;
  uint64_t content_length = 0;
  std::string content_type;
  unsigned status_code = 200;
  std::vector<std::string> header_lines;  // whole lines, each ending in "\r\n"
};

struct http_server_options {
  size_t max_header_bytes = 16 * 1024;
  // A connection kept open with no request under way is closed after this.
  uint64_t idle_timeout_ms = 15000;
  // From a new connection or a request's first byte to the end of its head.
  uint64_t head_timeout_ms = 5000;
  // After the head, a body must keep up this many bytes a second past its first grace period.
  uint64_t body_grace_ms = 5000;
  uint64_t body_min_bytes_per_sec = 4096;
  // After a closing reply, the peer's last bytes are read (so it sees the reply, not a reset)
  // for at most this long.
  uint64_t linger_ms = 2000;
  size_t max_connections = 64;
  size_t max_requests_per_connection = 100;
  // How often (real time) the limits above are looked at.
  uint64_t sweep_interval_ms = 100;
};

// What an instance has done so far; readable from any thread.
struct http_server_stats {
  size_t connections = 0;  // open now
  uint64_t accepted = 0;   // connections taken in since the start
  uint64_t bytes_read = 0;
  uint64_t requests = 0;  // heads handed to the request callback
};

// Status of a receive's done callback.
inline constexpr int kHttpRecvComplete = 0;
inline constexpr int kHttpRecvTooLarge = 413;  // the library answers 413 unless the module did
inline constexpr int kHttpRecvFailed = -1;     // the data callback refused a piece
inline constexpr int kHttpRecvAborted = -2;    // the peer went, was too slow, or the server stopped

using http_request_cb = int (*)(http_server* server, http_request* request);
using http_recv_data_cb = int (*)(http_request* request, void* ctx, const http_buf* piece);
using http_recv_done_cb = int (*)(http_request* request, void* ctx, int status);
using http_body_writer_cb = int (*)(http_request* request, void* ctx);
using http_write_done_cb = void (*)(http_request* request, void* ctx);

// Binds 127.0.0.1 (the only address served, whatever `address` says) on the first free port of
// [first_port, last_port] (0, 0: a port the system picks) with the listen backlog; the bound port
// goes to *out_port. Null when no port of the range could be bound.
http_server* http_server_init(const char* address, uint16_t first_port, uint16_t last_port, int backlog,
                              uint16_t* out_port);
// Before http_server_run.
void http_server_set_options(http_server* server, const http_server_options& options);
void http_server_set_user(http_server* server, void* user);
void* http_server_get_user(http_server* server);
http_server_stats http_server_get_stats(const http_server* server);
// Runs the loop on the calling thread until http_server_stop; 0 for a clean end.
int http_server_run(http_server* server, http_request_cb on_request);
// Thread-safe; the loop ends soon after (also when it has not started yet).
void http_server_stop(http_server* server);
// Frees a stopped instance once http_server_run has returned (or never ran).
void http_server_destroy(http_server* server);

// The request's head: method ("GET", "POST", ...), path and query, and header values (the first
// of a name, compared without case; empty when absent).
const char* http_request_method(const http_request* request);
const std::string& http_request_url(const http_request* request);
std::string http_request_header(const http_request* request, const char* name);
uint16_t http_request_port(const http_request* request);

// Receives the body piece by piece into `ctx`; at most max_body bytes (413 past that, decided
// on Content-Length before any byte is read when it is given). The done callback is called
// exactly once for a started receive.
int http_start_recv_buf(http_server* server, http_request* request, http_recv_data_cb on_data, http_recv_done_cb on_done,
                        void* ctx, uint64_t max_body);

http_response* http_create_response(http_server* server, http_request* request);
// Writes the head, calls the body writer (which passes the body with http_continue_write_buf),
// sends, then keeps the connection for the next request or closes it. The write-done callback
// runs once, also when the peer left.
int http_start_write_response(http_server* server, http_request* request, http_response* response,
                              http_body_writer_cb body_writer, http_write_done_cb on_done, void* ctx);
int http_continue_write_buf(http_server* server, http_request* request, http_buf piece);
