// The converter from a chat message (its message pack) to the HTML of a note: text runs, links,
// system faces, pictures and custom faces, each filled into a small template. A class of the
// module (made by the platform core under the converter's interface id); no state.
#pragma once

#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"
#include "core/records/IKWRichText2WebFmtConvert.h"

class CKWRichText2WebFmtConvert : public IKWRichText2WebFmtConvert, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1155");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichText2WebFmtConvert)
  KW_END_INTERFACE_MAP()

  HRESULT Convert(IKWData* in, IKWData** out) override;
};
