// The client's message serialiser: packs a data tree as a named message of the schema and parses
// a named message back into a tree.
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWMsgSchemaService : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F40");
  // typeName: the message's full name, e.g. "nimbra.MsgBody".
  virtual HRESULT Pack(const char* typeName, IKWData* tree, IKWBuffer** out) = 0;
  virtual HRESULT Parse(const char* typeName, const BYTE* data, size_t size, IKWData** out) = 0;

 protected:
  ~IKWMsgSchemaService() = default;
};

// The service id under which the client registers its serialiser.
inline constexpr GUID SID_KWMsgSchemaService = KW_IID(IKWMsgSchemaService);
