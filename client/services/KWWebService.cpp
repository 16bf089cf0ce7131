/*
 * In-memory versions of a web request, a reply service and an account list, each built by a
 * factory below. A handler fills in a request's reply through the interface setters, and
 * ReadWebReply then takes a copy of it. The reply service only counts what it is sent and answers
 * with a preset result, which RecordedReplyCount complements by reading the count. Both readers
 * work only on objects made here.
 */
#include <atomic>
#include <mutex>

#include "client/basalt/KWDataSerializer.h"
#include "client/services/IKWWebService.h"

namespace {

class CKWWebRequest : public IKWWebRequest, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWebRequest)
  KW_END_INTERFACE_MAP()
  explicit CKWWebRequest(std::string url) : url_(std::move(url)) {}

  HRESULT GetUrl(CKWStringA* url) override {
    if (!url) return E_POINTER;
    *url = CKWStringA(url_.c_str());
    return S_OK;
  }
  // Replaces the earlier lines rather than adding to them; a null array leaves the list empty.
  HRESULT SetHeaderLines(IKWArray* lines) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_.headerLines.clear();
    for (size_t i = 0; lines && i < lines->GetCount(); ++i) reply_.headerLines.push_back(lines->GetString(i).ToUtf8());
    return S_OK;
  }
  HRESULT SetStatusCode(DWORD code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_.statusCode = code;
    return S_OK;
  }
  HRESULT SetStatusText(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_.statusText = text ? text : "";
    return S_OK;
  }
  HRESULT SetBody(IKWBuffer* body) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Built from pointer and size, so a body with zero bytes in it is kept whole.
    reply_.body = body ? std::string(reinterpret_cast<const char*>(body->GetData()), body->GetSize()) : std::string();
    return S_OK;
  }
  HRESULT SetContentType(const char* type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_.contentType = type ? type : "";
    return S_OK;
  }
  // Returns a copy taken under the lock. Each setter locks separately, so a reply read between two
  // of them holds only the parts set so far.
  KWWebReply Reply() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reply_;
  }

 private:
  // Set once in the constructor and not changed after, which is why GetUrl reads it without the
  // lock.
  std::string url_;
  std::mutex mutex_;
  KWWebReply reply_;
};

class CKWRecordingReplyService : public IKWWebReplyService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWebReplyService)
  KW_END_INTERFACE_MAP()
  explicit CKWRecordingReplyService(HRESULT result) : result_(result) {}
  HRESULT Send(IKWWebRequest* request) override {
    if (!request) return E_POINTER;
    // Counted even when result_ is a failure; a null request returns earlier and isn't counted.
    sent_.fetch_add(1);
    return result_;
  }
  size_t Sent() const { return sent_.load(); }

 private:
  HRESULT result_;
  std::atomic<size_t> sent_{0};
};

class CKWAccountListService : public IKWAccountListService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWAccountListService)
  KW_END_INTERFACE_MAP()
  explicit CKWAccountListService(IKWData* accounts) : accounts_(accounts) {}
  HRESULT GetPackedAccounts(IKWBuffer** packed) override {
    if (!packed) return E_POINTER;
    if (!accounts_) return E_FAIL;
    // Serialized anew on each call from the shared object, so later changes the caller makes to
    // its accounts show up in the next result.
    return KWSerializeData(accounts_.get(), packed);
  }

 private:
  CKWComPtr<IKWData> accounts_;
};

}  // namespace

HRESULT CreateWebRequest(const std::string& url, IKWWebRequest** out) {
  return CKWObject<CKWWebRequest>::CreateInstance(KW_IID(IKWWebRequest), reinterpret_cast<void**>(out), url);
}

KWWebReply ReadWebReply(IKWWebRequest* request) {
  // The cast gives null for a null request or one of another class, and the caller then gets a
  // default reply.
  auto* own = dynamic_cast<CKWWebRequest*>(request);
  return own ? own->Reply() : KWWebReply();
}

HRESULT CreateRecordingReplyService(HRESULT result, IKWWebReplyService** out) {
  return CKWObject<CKWRecordingReplyService>::CreateInstance(KW_IID(IKWWebReplyService), reinterpret_cast<void**>(out),
                                                             result);
}

size_t RecordedReplyCount(IKWWebReplyService* service) {
  auto* own = dynamic_cast<CKWRecordingReplyService*>(service);
  return own ? own->Sent() : 0;
}

HRESULT CreateAccountListService(IKWData* accounts, IKWAccountListService** out) {
  return CKWObject<CKWAccountListService>::CreateInstance(KW_IID(IKWAccountListService), reinterpret_cast<void**>(out),
                                                          accounts);
}
