// The request handler behind the local HTTP service: commands 20004 (a link), 20009 (a page)
// and 1200 (a picture ahead of a page). It reads each request on the server thread, answers at
// once and hands what it collected to the UI thread as a task: a link to the manager's link
// logic, a page to the plug-in editor window.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "client/basalt/KWData.h"
#include "core/base/KWModuleObjects.h"
#include "core/async/KWWeakRefOwner.h"
#include "integration/TrovaryHttpServer.h"

class CHttpRecvInfo;
class CUrlQuery;

class CHttpCollectHandler : public IUnknown, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IUnknown)
  KW_END_INTERFACE_MAP()

  CHttpCollectHandler();
  ~CHttpCollectHandler() override;

  // Server thread.
  int OnRequest(CTrovaryHttpServer* server, const HttpRequestRecord& record);
  int OnBodyReceived(CTrovaryHttpServer* server, const HttpRequestRecord& record, CHttpRecvInfo* receiver,
                     int status);

  // A link (20004) or page (20009) body as the request's query and content type say: the reply's
  // ret, and the item when it is 0.
  static DWORD ReadCommandBody(const HttpRequestRecord& record, DWORD cmd, const std::string& bytes,
                               CKWComPtr<IKWData>& item);
  // The body layers: UTF-8, an optional "MsgBody=", the form or '+' decoding of the content type.
  static std::string DecodeBodyText(const std::string& bytes, const std::string& contentType);
  // Base64 text of gzip data, inflated up to `limit`; false when either step fails.
  static bool UnpackGzipBody(const std::string& text, uint64_t limit, std::string& out);
  // What a link body says, read on the server thread; the item is made from it on the UI thread.
  struct LinkFields {
    int64_t category = 0;
    int64_t numId = 0;
    int64_t type = 0;
    std::string uri;
    DWORD appId = 0;
  };
  static DWORD ReadLinkFields(const std::string& body, DWORD appId, LinkFields& link);
  static HRESULT MakeLinkItem(const LinkFields& link, CKWComPtr<IKWData>& item);
  static DWORD ReadRichMediaBody(const std::string& body, DWORD appId, DWORD browser, DWORD kind,
                                 CKWComPtr<IKWData>& item);
  static void PrepareRichMediaPage(int encoding, const std::string& raw, IKWArray* entries, CKWStringW& pagePath,
                                   CKWComPtr<IKWArray>& pictures);
  static std::string MakeReplyBody(const std::string& name, const std::string& contentType, DWORD ret);
  // "Access-Control-Allow-Origin" for the request's Origin ("*" without one), with "Vary".
  static void AddOriginHeaders(const HttpRequestRecord& record, std::vector<std::string>& lines);

  // UI thread task bodies.
  void OpenBPEditWndTask(IKWData* item);
  void CollectLinkTask(IKWData* item);

  // Items on their way to the UI thread that it has not taken yet.
  size_t QueuedItems() const;

 private:
  // The items on their way, in order. One task on the UI loop at a time takes a few of them, so
  // that a stream of requests does not wake the UI thread once an item.
  // A page comes as its item; a link as its fields, made into an item when the UI thread takes it.
  struct QueuedCollect {
    CKWComPtr<IKWData> item;
    LinkFields link;
  };
  struct CollectQueue {
    mutable std::mutex lock;
    std::deque<QueuedCollect> items;
    bool taskPosted = false;
    uint64_t ticket = 0;  // the posted task's: a task dropped unrun empties only its own queue
  };
  // Held by a posted task; a task dropped without running gives the queue up.
  using QueueTicket = std::shared_ptr<void>;

  // False when the queue is at its bound: nothing is queued.
  bool PostCollectTask(QueuedCollect entry);
  // The task that takes the queue's next items, marked posted (the queue's lock held).
  Relay::Task* MakeTakeTaskLocked();
  void TakeQueuedItems(QueueTicket ticket);
  // The same, with the request's query read once for the whole request: a page's item goes to
  // `item`, a link's body is read into `link` (its item is made later).
  static DWORD ReadCommandBody(const HttpRequestRecord& record, const CUrlQuery& query, DWORD cmd,
                               const std::string& bytes, CKWComPtr<IKWData>& item, LinkFields& link);
  static HttpResponseRecord* MakeReply(const HttpRequestRecord& record, const CUrlQuery& query, DWORD ret);
  int AnswerStatus(CTrovaryHttpServer* server, const HttpRequestRecord& record, unsigned status, const char* text);
  // OPTIONS: the browser's preflight (and its local-network one); it changes nothing.
  int AnswerPreflight(CTrovaryHttpServer* server, const HttpRequestRecord& record);

  std::shared_ptr<CollectQueue> m_queue = std::make_shared<CollectQueue>();
  CKWWeakRefOwner<CHttpCollectHandler> m_weak{this};
};
