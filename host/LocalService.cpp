/*
 * Uses the module's local HTTP service in two ways: it posts one link to it with libcurl and waits
 * for the item to reach the server, or it keeps the service up until a signal comes. Both start
 * the service inside the first task of a UI loop run from ListPull. The signal handler and the
 * loop share one flag, which the loop polls. SetUpCollectorHost stores the collector's host in the
 * string table, where RunLocalService reads it for printing.
 */
#include "host/LocalService.h"

#include <curl/curl.h>

#include <csignal>
#include <cstdio>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "host/ListPull.h"

namespace {

constexpr char16_t kCollectorHostKey[] = u"URL_Trovary_PluginHost";
constexpr long kRequestTimeoutMs = 10000;

// `volatile sig_atomic_t` is what a signal handler may portably write; the handler does nothing
// else, and the loop is quit from the poll.
volatile std::sig_atomic_t g_interrupted = 0;
// A signal brings no task to the UI loop: the run looks for it this often.
constexpr DWORD kSignalPollMs = 200;

void OnSignal(int) { g_interrupted = 1; }

std::string CollectorHost() { return KWLoadString(kCollectorHostKey, u"platform").ToUtf8(); }

// libcurl may deliver the reply in several pieces, so each is appended. Returning another number
// than it passed in would make it abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The plug-in's link command: text/plain JSON, the reply {"ret":0} when it was read.
bool PostLink(DWORD port, const std::string& url) {
  const std::string body = R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
                           R"("author":{"num_id":0,"type":0}},"link_summary":{"uri":")" + url + R"("}}}})";
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  const std::string target = "http://127.0.0.1:" + std::to_string(port) + "/?cmd=20004&appid=1&BrowserType=chrome";
  std::string reply;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain");
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps the pointer and does not copy the text, so `body` has to live until the transfer
  // is over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  // The request blocks the UI loop's first task, so the service has to answer without that loop;
  // the limit ends the wait after 10 s.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  // Keeps a proxy set in the environment from being used for this loopback request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  printf("local service: POST %s -> %ld %s\n", target.c_str(), status, rc == CURLE_OK ? reply.c_str() : curl_easy_strerror(rc));
  // The reply is compared as a whole, so even an added space counts as a failure. Without any
  // response `status` stays 0.
  return rc == CURLE_OK && status == 200 && reply == "{\"ret\":0}";
}

}  // namespace

void SetUpCollectorHost(const std::string& host, const std::string& serverBase) {
  std::string collector = host;
  if (collector.empty() && !serverBase.empty()) {
    const size_t scheme = serverBase.find("://");
    collector = serverBase.substr(scheme == std::string::npos ? 0 : scheme + 3);
    collector = collector.substr(0, collector.find('/'));
  }
  if (collector.empty()) collector = "localhost";
  KWStringTable::Set(kCollectorHostKey, CKWStringW::FromUtf8(collector));
}

bool CollectLinkThroughService(ITrovaryMgr* manager, const std::string& url) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  return CollectAndWait(
      manager, 2,
      [&] {
        DWORD port = 0;
        if (FAILED(mgr->StartHttpServer(&port))) {
          printf("local service: did not start\n");
          return false;
        }
        printf("local service: listening on 127.0.0.1:%u\n", port);
        // A false from here or from the failed start ends CollectAndWait at once; true only means
        // the link was read, and the wait for its status follows.
        return PostLink(port, url);
      },
      "link " + url + " through the local service");
}

bool RunLocalService(ITrovaryMgr* manager) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  bool started = false;
  // Set before the service starts, so that an early Ctrl-C also ends the run in order.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  RunOnUiThread(
      [&](Relay::ThreadMessageLoop& loop) {
        DWORD port = 0;
        if (FAILED(mgr->StartHttpServer(&port))) {
          printf("local service: did not start\n");
          loop.Quit();
          return;
        }
        started = true;
        printf("local service: http://127.0.0.1:%u/ (commands ?cmd=20004 link, 20009 page, 1200 picture)\n", port);
        printf("local service: accepts pages of http://%s and browser extensions\n", CollectorHost().c_str());
        printf("local service: pictures in %s\n", FS::GetFileSystemDirectory(u"TrovaryTempImagePath:").ToUtf8().c_str());
        printf("local service: pages in %s\n", FS::GetFileSystemDirectory(u"TrovaryTempPath:").ToUtf8().c_str());
        printf("local service: running until interrupted (Ctrl-C)\n");
        // The loop may now run for a long time, and piped output would stay in the buffer with the
        // port unseen.
        fflush(stdout);
      },
      [] { return g_interrupted != 0; }, 0, kSignalPollMs);
  // With the default action back, a further Ctrl-C ends the process directly.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (started) printf("local service: interrupted, stopping\n");
  return started;
}
