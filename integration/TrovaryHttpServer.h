// The local HTTP service that the browser plug-in sends links, pages and pictures to: one per
// collection manager, started on demand, running the server library's loop on a thread of its
// own and stopped by an idle check on the UI thread's timers.
//
// Start and Stop may be called from two threads at once: a lock serialises them, and Stop ends
// the loop, joins the thread and only then frees the library instance.
#pragma once

#include <uv.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/trellis/Trellis.h"
#include "core/async/KWTimerDelegate.h"

class CHttpCollectHandler;
class CHttpRecvInfo;
class CUrlQuery;

// One request as the handler sees it: the library instance and request it came on, its method,
// URL, content type and Origin.
struct HttpRequestRecord {
  http_server* server = nullptr;
  http_request* request = nullptr;
  std::string method;
  std::string url;
  std::string contentType;
  std::string origin;
  // The url's query, split once when the server read the head (empty for a record made by hand).
  std::shared_ptr<const CUrlQuery> query;
};

// One reply: owned by the server from WriteResponse until the library has written it.
struct HttpResponseRecord {
  unsigned statusCode = 200;
  std::string body;
  std::string statusText;
  std::string contentType;
  std::vector<std::string> headerLines;
  http_server* instance = nullptr;  // set by WriteResponse
};

class CTrovaryHttpServer {
 public:
  CTrovaryHttpServer();
  ~CTrovaryHttpServer();
  CTrovaryHttpServer(const CTrovaryHttpServer&) = delete;
  CTrovaryHttpServer& operator=(const CTrovaryHttpServer&) = delete;

  // True when the service runs (now or already).
  bool Start();
  // The port last bound; 0 before the first start.
  uint16_t GetPort() const { return m_port.load(); }
  void Stop();
  bool IsRunning();
  // What the running library instance has done (all zero when none runs).
  http_server_stats GetStats();
  // The connections a started instance serves at once, under the process's open-file limit.
  static size_t ConnectionCap();

  // Server thread.
  int OnRequest(http_server* server, http_request* request);
  int StartReceive(const HttpRequestRecord& record, CHttpRecvInfo* receiver, uint64_t maxBody);
  int WriteResponse(const HttpRequestRecord& record, HttpResponseRecord* response);

  // UI thread: the idle check.
  HRESULT OnIdleTimer(DWORD timerId);

 private:
  static void ServerProc(void* arg);

  std::mutex m_lock;
  http_server* m_server = nullptr;
  uv_thread_t m_thread{};
  std::atomic<uint16_t> m_port{0};
  std::atomic<uint32_t> m_lastRequest{0};
  CHttpCollectHandler* m_handler = nullptr;
  CKWComPtr<CKWTimerDelegate<CTrovaryHttpServer>> m_idleTimer;
};
