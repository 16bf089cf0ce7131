/*
 * Fetches the signature through the platform core and its login-key service, turning a failure at
 * any step into an empty string.
 */
#include "client/services/KWValueAddedSign.h"

#include <string_view>

#include "client/basalt/KWCore.h"
#include "client/services/IKWLoginKeyService.h"

namespace Util {
namespace Misc {

CKWStringW Get32ByteValueAddedSign() {
  CKWComPtr<IKWCore> core;
  if (FAILED(Util::Core::GetPlatformCore(&core)) || !core) return CKWStringW();
  CKWComPtr<IKWLoginKeyService> keys;
  if (FAILED(core->GetService(SID_KWLoginKeyService, KW_IID(IKWLoginKeyService), reinterpret_cast<void**>(&keys))) ||
      !keys)
    return CKWStringW();
  CKWComPtr<IKWBuffer> key;
  if (FAILED(keys->GetKey(kValueAddedSignKeyName, &key)) || !key || !key->GetSize()) return CKWStringW();
  // The size is passed explicitly, so the key bytes need no terminating zero.
  return CKWStringW::FromUtf8(std::string_view(reinterpret_cast<const char*>(key->GetData()), key->GetSize()));
}

}  // namespace Misc
}  // namespace Util
