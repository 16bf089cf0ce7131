// The client's small HTTP server on libuv, with http-parser reading the requests.
//
// One instance listens on 127.0.0.1 on the first free port of a range, runs its loop on the
// thread that calls http_server_run, and hands each request to one request callback. A request
// whose Host is not "127.0.0.1:<port>" or "localhost:<port>" is refused with 403 before any
// callback sees it. Every connection carries one request and ends with "Connection: close".
// The callbacks below all run on the server thread; only http_server_stop may be called from
// another thread.
//
// The library answers on its own when the module does not: 400 for a request that a callback
// refused (or left without a reply), 413 for a body over the receive limit, 431 for a head over
// the header cap, 400 for a request that cannot be parsed. Idle connections are closed after a
// time-out and a connection over the cap is closed at once.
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

// The reply the module fills; the library adds Content-Length and "Connection: close".
struct http_response {
  int http_major = 1;
  int http_minor = 1;
  int flag = 0;  // kept for the caller; the library always closes after the reply
  std::string status_text;
  uint64_t content_length = 0;
  std::string content_type;
  unsigned status_code = 200;
  std::vector<std::string> header_lines;  // whole lines, each ending in "\r\n"
};

struct http_server_options {
  size_t max_header_bytes = 16 * 1024;
  uint64_t idle_timeout_ms = 30000;
  size_t max_connections = 64;
};

// Status of a receive's done callback.
inline constexpr int kHttpRecvComplete = 0;
inline constexpr int kHttpRecvTooLarge = 413;  // the library answers 413 unless the module did
inline constexpr int kHttpRecvFailed = -1;     // the data callback refused a piece
inline constexpr int kHttpRecvAborted = -2;    // the peer went or the server stopped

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
void http_server_set_options(http_server* server, const http_server_options& options);
void http_server_set_user(http_server* server, void* user);
void* http_server_get_user(http_server* server);
// Runs the loop on the calling thread until http_server_stop; 0 for a clean end.
int http_server_run(http_server* server, http_request_cb on_request);
// Thread-safe; the loop ends soon after (also when it has not started yet).
void http_server_stop(http_server* server);
// Frees a stopped instance once http_server_run has returned (or never ran).
void http_server_destroy(http_server* server);

// The request's head: path and query, and header values (the first of a name, compared
// without case; empty when absent).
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
// sends, then closes the connection. The write-done callback runs once, also when the peer left.
int http_start_write_response(http_server* server, http_request* request, http_response* response,
                              http_body_writer_cb body_writer, http_write_done_cb on_done, void* ctx);
int http_continue_write_buf(http_server* server, http_request* request, http_buf piece);
