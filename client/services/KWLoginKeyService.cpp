/*
 * Holds named keys as byte vectors in memory, written through the store interface and read through
 * the service interface of the same object. A mutex guards the map, and bytes are copied both on
 * the way in and on the way out.
 */
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/services/IKWLoginKeyService.h"

namespace {

class CKWLoginKeyService : public IKWLoginKeyService, public IKWLoginKeyStore, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLoginKeyService)
    KW_INTERFACE_ENTRY(IKWLoginKeyStore)
  KW_END_INTERFACE_MAP()

  HRESULT GetKey(const char* name, IKWBuffer** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!name) return E_FAIL;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(name);
    // A missing name and a null one both answer E_FAIL, with *out already null.
    if (it == keys_.end()) return E_FAIL;
    // Every caller gets its own copy: a key handed out cannot change under its reader.
    return Util::Data::CreateKWBuffer(it->second.data(), it->second.size(), out);
  }

  HRESULT SetKey(const char* name, const void* data, size_t size) override {
    if (!name || !*name || (size && !data)) return E_INVALIDARG;
    const BYTE* p = static_cast<const BYTE*>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier key of that name. Size 0 stores an empty key, which GetKey still finds,
    // unlike a removed one.
    keys_[name] = size ? std::vector<BYTE>(p, p + size) : std::vector<BYTE>();
    return S_OK;
  }

  HRESULT RemoveKey(const char* name) override {
    if (!name) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    // S_FALSE is still a success code, so a caller that tests with SUCCEEDED does not see that the
    // name was absent.
    return keys_.erase(name) ? S_OK : S_FALSE;
  }

  void ClearKeys() override {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<BYTE>> keys_;
};

}  // namespace

HRESULT KWCreateLoginKeyService(IKWLoginKeyService** out) { return KWCreateObject<CKWLoginKeyService>(out); }
