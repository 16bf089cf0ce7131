// The size text of file rows and views, and of download speeds: "0KB", bytes below 1 KiB, then
// KB, MB, GB and TB with two decimals, no blank before the unit.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

void FormatFileSize(CKWStringW& out, UINT64 size);
