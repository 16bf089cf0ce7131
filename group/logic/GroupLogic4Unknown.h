// The group logic registered for content type 0: it keeps server items whose kind this client
// cannot show, with the whole record as it came (OriginalData), so that nothing of it is lost.
// It collects, sends and fetches nothing: those operations are the default group logic's.
#pragma once

#include "group/logic/GroupLogicClass.h"

class CGroupLogic4Unknown : public CGroupLogicClass<CGroupLogic4Unknown, 0> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1220");

  // Stores the record's item with OriginalData; E_FAIL when the record does not convert.
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override;
  // The newer record's fields onto the stored tree (others stay); E_FAIL for a local id the
  // store does not hold or a record that does not convert.
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override;
};
