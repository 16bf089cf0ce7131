// Duration of AMR narrow-band voice files (RFC 4867 storage format: "#!AMR\n", then frames of
// 20 ms whose size follows from the mode in each frame's first byte).
#pragma once

#include <cstddef>

#include "client/basalt/KWString.h"

inline constexpr DWORD kAmrMaxSeconds = 60;

BOOL IsAmrHeader(const BYTE* data, size_t length);
// The sound length of the frames after the header (0 without a header); a frame cut short at
// the end still counts.
DWORD CountAmrMilliseconds(const BYTE* data, size_t length);
// Whole seconds, rounded and at most 60. S_OK with 0 for a file that cannot be opened or read,
// E_FAIL for one that is no AMR file. The path may be an alias path.
HRESULT GetAmrDuration(const CKWStringW& path, DWORD* seconds);
