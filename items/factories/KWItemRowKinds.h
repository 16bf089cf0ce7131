// What the factories build for each content type: the item's interface id (its class id too),
// the row height and the anchor text. The anchor texts are passed as the skin expects them,
// with or without a blank after the comma.
#pragma once

#include "client/com/KWGuid.h"
#include "client/com/KWTypes.h"

struct KWItemRowKind {
  IID iid;
  int32_t height;
  const char16_t* anchor;
};

// The row kind of a content type; any type outside 1..8 is the unknown row's.
const KWItemRowKind& GetItemRowKind(DWORD contentType);
