/*
 * Holds one configuration XML in memory as UTF-8 and hands it out wrapped in a data record. The
 * setup interface stores or clears the text, the service interface reads it, and a mutex lets both
 * be used from different threads.
 */
#include <mutex>
#include <optional>
#include <string>

#include "client/services/IKWServerConfigService.h"

namespace {

class CKWServerConfigService : public IKWServerConfigService, public IKWServerConfigSetup, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWServerConfigService)
    KW_INTERFACE_ENTRY(IKWServerConfigSetup)
  KW_END_INTERFACE_MAP()

  HRESULT GetConfigRecord(DWORD mainType, DWORD subType, IKWData** out) override {
    if (!out) return E_POINTER;
    std::string bytes;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A different type pair and a configuration that was never set both give E_FAIL; an XML set
      // to empty text still yields a record.
      if (mainType != kKWServerConfigMainType || subType != kKWServerConfigSubType || !xml_) return E_FAIL;
      // Copied out so that the record is built without holding the lock.
      bytes = *xml_;
    }
    CKWComPtr<IKWData> record;
    if (FAILED(Util::Data::CreateKWData(&record))) return E_OUTOFMEMORY;
    record->SetBytes("CommonServerConfig_bufContent", bytes.data(), bytes.size());
    *out = record.Detach();
    return S_OK;
  }
  void SetCommonServerConfigXml(const CKWStringW& xml) override {
    std::lock_guard<std::mutex> lock(mutex_);
    xml_ = xml.ToUtf8();
  }
  void ClearCommonServerConfig() override {
    std::lock_guard<std::mutex> lock(mutex_);
    xml_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> xml_;
};

}  // namespace

HRESULT KWCreateServerConfigService(IKWServerConfigService** out) {
  return KWCreateObject<CKWServerConfigService>(out);
}
