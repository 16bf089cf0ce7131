// Resource-path prefixes of the client's resource module, and two accessors of client buffers.
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

// "platform": the resource module of every string-table key and of the skin's files.
CKWStringW GetPlatformModuleName();
// "platformres:", put before a path below the skin.
CKWStringW GetResPathPrefix();
// "platformres:Misc\"; callers append a file of the skin's Misc folder.
CKWStringW GetMiscResPath();

// The buffer's bytes and size; null and 0 for an empty holder.
const BYTE* GetBufferData(const CKWComPtr<IKWBuffer>& holder);
size_t GetBufferSize(const CKWComPtr<IKWBuffer>& holder);
