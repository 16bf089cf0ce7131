/*
 * Queues state queries until AnswerStateQueries is called with a result, and records the request
 * numbers sent. One interface takes queries and requests; the other, on the same object, answers
 * and inspects them. A mutex guards the lists and is released before callbacks run.
 */
#include <mutex>
#include <utility>
#include <vector>

#include "client/services/IKWMobileStateService.h"

namespace {

class CKWMobileStateService : public IKWMobileStateService, public IKWMobileStateScript, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWMobileStateService)
    KW_INTERFACE_ENTRY(IKWMobileStateScript)
  KW_END_INTERFACE_MAP()

  HRESULT QueryMobileState(IKWCallback* callback) override {
    if (!callback) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.emplace_back(callback);
    return S_OK;
  }
  HRESULT SendMobileRequest(DWORD request, IKWCallback* callback) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The number is recorded with or without a callback, in call order.
    requests_.push_back(request);
    if (callback) held_.emplace_back(callback);
    return S_OK;
  }
  size_t AnswerStateQueries(int code, IKWData* data) override {
    std::vector<CKWComPtr<IKWCallback>> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Taking the whole list at once means that each query is answered once; one added by a
      // running callback waits for the next call.
      due.swap(pending_);
    }
    // Outside the lock: an answer may ask again.
    for (auto& cb : due) cb->Invoke(code, data);
    // Counts the callbacks invoked, whatever they returned.
    return due.size();
  }
  size_t PendingStateQueries() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }
  std::vector<DWORD> SentRequests() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<CKWComPtr<IKWCallback>> pending_;
  std::vector<CKWComPtr<IKWCallback>> held_;
  std::vector<DWORD> requests_;
};

}  // namespace

HRESULT KWCreateMobileStateService(IKWMobileStateService** out) {
  return KWCreateObject<CKWMobileStateService>(out);
}
