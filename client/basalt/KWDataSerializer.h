// The serialised form of a data tree: the bytes the stores keep in their data BLOBs.
// The format is written down in KWDataSerializer.cpp; it round-trips every kind but interfaces
// (which are left out) and refuses a truncated or foreign blob with KW_E_BADFORMAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/basalt/KWData.h"

HRESULT KWSerializeData(IKWData* data, std::vector<uint8_t>* out);
HRESULT KWSerializeData(IKWData* data, IKWBuffer** out);
HRESULT KWDeserializeData(const void* bytes, size_t size, IKWData** out);
