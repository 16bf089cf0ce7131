// The logic of server records whose kind this client does not know (content type 0): it keeps
// the whole record in the item, so that a newer client can still show it, and otherwise behaves
// as the default object.
#pragma once

#include "logic/LogicClass.h"
#include "client/com/KWGuid.h"

class CLogic4Unknown : public CKWLogicClass<CLogic4Unknown, 0> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1100");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1101");

  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
};
