/*
 * Runs the server library's loop on a loopback port in a thread of its own and passes requests to
 * one collect handler. Start binds the port and stores `this` in the library instance before the
 * thread exists, so the library's callbacks can find the server again. StartReceive takes in a
 * request's body and WriteResponse sends a reply; both give the library a heap context that its
 * final callback frees. m_lock guards the instance and its thread, while two atomics carry the
 * port and the time of the last request across threads. The idle timer compares that time with the
 * clock and calls Stop.
 */
#include "integration/TrovaryHttpServer.h"

#include <sys/resource.h>

#include <algorithm>

#include "client/basalt/KWClock.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleObjects.h"
#include "core/text/UrlQuery.h"
#include "integration/HttpCollectHandler.h"
#include "integration/HttpRecvInfo.h"
#include "integration/HttpServiceCodes.h"

namespace {

constexpr char kLoopbackAddress[] = "127.0.0.1";

CTrovaryHttpServer* ServerOf(http_server* instance) {
  return static_cast<CTrovaryHttpServer*>(http_server_get_user(instance));
}

int OnLibraryRequest(http_server* instance, http_request* request) {
  CTrovaryHttpServer* server = ServerOf(instance);
  return server ? server->OnRequest(instance, request) : -1;
}

// Copies the head's strings into the record. The query is split here once, and copies of the
// record share the result through the shared_ptr.
HttpRequestRecord RecordOf(http_server* instance, http_request* request) {
  HttpRequestRecord record;
  record.server = instance;
  record.request = request;
  record.method = http_request_method(request);
  record.url = http_request_url(request);
  record.contentType = http_request_header(request, "Content-Type");
  record.origin = http_request_header(request, "Origin");
  record.query = std::make_shared<const CUrlQuery>(CKWStringW::FromUtf8(record.url));
  return record;
}

// The receive's context: the receiver and the request head it belongs to.
struct ReceiveContext {
  // A copy, so the context does not depend on how long the caller keeps its own record.
  HttpRequestRecord record;
  CHttpRecvInfo* receiver = nullptr;
  CHttpCollectHandler* handler = nullptr;
};

// Hands each piece straight to the receiver; nothing is gathered here. A missing receiver or a
// failed Write gives -1.
int OnData(http_request*, void* ctx, const http_buf* piece) {
  auto* receive = static_cast<ReceiveContext*>(ctx);
  if (!receive || !receive->receiver) return -1;
  return FAILED(receive->receiver->Write(reinterpret_cast<const BYTE*>(piece->base), piece->len)) ? -1 : 0;
}

// Takes the context over first, so it is freed on every way out, the early -1 included. The status
// goes to the handler unchanged, so a failed receive is the handler's to deal with.
int OnDone(http_request*, void* ctx, int status) {
  std::unique_ptr<ReceiveContext> receive(static_cast<ReceiveContext*>(ctx));
  if (!receive || !receive->receiver || !receive->receiver->m_server || !receive->handler) return -1;
  return receive->handler->OnBodyReceived(receive->receiver->m_server, receive->record, receive->receiver, status);
}

// Offers the whole body as one piece. The buffer points into the response itself, which therefore
// has to live until OnWritten deletes it.
int WriteBody(http_request* request, void* ctx) {
  auto* response = static_cast<HttpResponseRecord*>(ctx);
  if (!response) return -1;
  return http_continue_write_buf(response->instance, request, {response->body.size(), response->body.data()});
}

void OnWritten(http_request*, void* ctx) { delete static_cast<HttpResponseRecord*>(ctx); }

}  // namespace

CTrovaryHttpServer::CTrovaryHttpServer() {
  CKWObject<CHttpCollectHandler, KWModuleCounterTag>* handler = nullptr;
  // If Create fails, m_handler stays null, and OnRequest and StartReceive then return -1.
  if (SUCCEEDED((CKWObject<CHttpCollectHandler, KWModuleCounterTag>::Create(&handler)))) m_handler = handler;
  CreateTimerDelegate(m_idleTimer, this);
  if (m_idleTimer) ConnectHandler(m_idleTimer, &CTrovaryHttpServer::OnIdleTimer);
}

CTrovaryHttpServer::~CTrovaryHttpServer() {
  // Stop comes first because it joins the server thread: after that no request can still be using
  // the handler released below.
  Stop();
  if (m_idleTimer) {
    DisconnectHandlers1(m_idleTimer);
    ReleaseDelegate(m_idleTimer);
  }
  if (m_handler) m_handler->Release();
  m_handler = nullptr;
}

// A second call while an instance exists changes nothing and returns true. Each failure leaves
// m_server null, so a later call can try again.
bool CTrovaryHttpServer::Start() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_server) return true;
  uint16_t port = 0;
  http_server* instance = http_server_init(kLoopbackAddress, HttpService::kFirstPort, HttpService::kLastPort,
                                           HttpService::kListenBacklog, &port);
  if (!instance) return false;
  http_server_options options;
  options.max_connections = ConnectionCap();
  options.head_timeout_ms = HttpService::kHeadTimeoutMs;
  http_server_set_options(instance, options);
  // Has to precede the thread's creation: ServerProc returns at once when the instance has no user
  // pointer.
  http_server_set_user(instance, this);
  m_server = instance;
  if (uv_thread_create(&m_thread, &CTrovaryHttpServer::ServerProc, instance) != 0) {
    http_server_stop(instance);
    http_server_destroy(instance);
    // Cleared so that Stop does not join a thread that was never created.
    m_server = nullptr;
    return false;
  }
  m_port.store(port);
  // A service that nobody uses stops at the first check after its start.
  m_lastRequest.store(Util::Time::GetRegulatedTime());
  if (m_idleTimer) KWTimer::SetInterval(HttpService::kIdleCheckIntervalMs, m_idleTimer.get(), HttpService::kIdleTimerId);
  return true;
}

// Without an instance only the timer callback is erased. The lock is held during the join, so the
// server thread must neither call Stop nor wait for m_lock: the join would never end.
void CTrovaryHttpServer::Stop() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_server) {
    http_server_stop(m_server);
    uv_thread_join(&m_thread);
    http_server_destroy(m_server);
    m_server = nullptr;
  }
  if (m_idleTimer) KWTimer::EraseTimerCallback(m_idleTimer.get(), HttpService::kIdleTimerId);
}

// Derives the cap from the soft open-file limit. An unreadable or unlimited value gives
// kMaxConnections; otherwise the integer share is clamped, so a soft limit of 0 gives share 0 and
// then kMinConnections.
size_t CTrovaryHttpServer::ConnectionCap() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return HttpService::kMaxConnections;
  const size_t share = static_cast<size_t>(files.rlim_cur) / HttpService::kOpenFilesShare;
  return std::clamp(share, HttpService::kMinConnections, HttpService::kMaxConnections);
}

bool CTrovaryHttpServer::IsRunning() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_server != nullptr;
}

http_server_stats CTrovaryHttpServer::GetStats() {
  std::lock_guard<std::mutex> lock(m_lock);
  return http_server_get_stats(m_server);
}

void CTrovaryHttpServer::ServerProc(void* arg) {
  // The thread gets the instance itself: Stop may hold the lock while it waits for this thread.
  auto* instance = static_cast<http_server*>(arg);
  if (!instance || !ServerOf(instance)) return;
  // Blocks for as long as the loop runs. A failed run is only logged; the instance stays in place
  // for Stop to join and free.
  const int result = http_server_run(instance, OnLibraryRequest);
  if (result != 0)
    TROVARY_LOG(kLogProgress, u"the CTrovaryHttpServer::ServerProc run http server failed ，the error is %d ", result);
}

int CTrovaryHttpServer::OnRequest(http_server* server, http_request* request) {
  // Stored before the handler is tested, so every request counts as use of the service.
  m_lastRequest.store(Util::Time::GetRegulatedTime());
  if (!m_handler) return -1;
  return m_handler->OnRequest(this, RecordOf(server, request));
}

int CTrovaryHttpServer::StartReceive(const HttpRequestRecord& record, CHttpRecvInfo* receiver, uint64_t maxBody) {
  if (!receiver || !m_handler) return -1;
  // Set before the receive starts, since OnDone reads the server from the receiver.
  receiver->m_server = this;
  auto* receive = new ReceiveContext{record, receiver, m_handler};
  const int result = http_start_recv_buf(record.server, record.request, OnData, OnDone, receive, maxBody);
  // The context is deleted here only when the receive did not start; after a successful start it
  // belongs to OnDone.
  if (result != 0) delete receive;
  return result;
}

// Owns `response` from the call on, so the caller must not touch it afterwards, even when -1 comes
// back.
int CTrovaryHttpServer::WriteResponse(const HttpRequestRecord& record, HttpResponseRecord* response) {
  if (!response) return -1;
  http_response* out = http_create_response(record.server, record.request);
  if (!out) {
    delete response;
    return -1;
  }
  out->http_major = 1;
  out->http_minor = 1;
  out->flag = 1;
  out->status_text = response->statusText;
  out->content_length = response->body.size();
  out->content_type = response->contentType;
  out->status_code = response->statusCode;
  // The reply's lines are needed only for its head, which the library builds from `out`.
  out->header_lines = std::move(response->headerLines);
  // WriteBody is given only the request and this context, so the instance has to travel in the
  // response.
  response->instance = record.server;
  return http_start_write_response(record.server, record.request, out, WriteBody, OnWritten, response);
}

HRESULT CTrovaryHttpServer::OnIdleTimer(DWORD timerId) {
  if (timerId != HttpService::kIdleTimerId) return S_OK;
  const uint32_t now = Util::Time::GetRegulatedTime();
  // Widened to signed 64 bits so that a clock set back shows as negative: now 100 and last 160
  // give -60, where unsigned 32-bit arithmetic would give 4294967236. A negative span stops the
  // service just as an expired one does.
  const int64_t idle = static_cast<int64_t>(now) - static_cast<int64_t>(m_lastRequest.load());
  if (idle < 0 || idle >= static_cast<int64_t>(HttpService::kIdleLimitSec)) Stop();
  return S_OK;
}
