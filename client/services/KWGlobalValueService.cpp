/*
 * Records each Open call, with its path, numbers and data, in one list that Opened returns. A
 * mutex guards the list because both interfaces reach the same object.
 */
#include <mutex>

#include "client/services/IKWGlobalValueService.h"

namespace {

class CKWGlobalValueService : public IKWGlobalValueService, public IKWGlobalValueScript, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGlobalValueService)
    KW_INTERFACE_ENTRY(IKWGlobalValueScript)
  KW_END_INTERFACE_MAP()

  HRESULT Open(const char16_t* path, DWORD reserved, DWORD kind, IKWData* data) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null path is stored as an empty one, so the call is still recorded.
    opened_.push_back({CKWStringW(path ? path : u""), reserved, kind, CKWComPtr<IKWData>(data)});
    return S_OK;
  }
  std::vector<KWGlobalValueOpen> Opened() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can walk it without the lock.
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::vector<KWGlobalValueOpen> opened_;
};

}  // namespace

HRESULT KWCreateGlobalValueService(IKWGlobalValueService** out) { return KWCreateObject<CKWGlobalValueService>(out); }
