// Movable global memory blocks, the handles the clipboard and data objects pass around. A
// handle is valid from Alloc until Free; Lock gives its bytes (null for a handle that is not
// one). Thread-safe.
#pragma once

#include <cstddef>

#include "client/com/KWTypes.h"

typedef void* HGLOBAL;

inline constexpr DWORD kGMEM_MOVEABLE = 0x0002;
inline constexpr DWORD kGMEM_ZEROINIT = 0x0040;

namespace Shell {
namespace Global {
// Null when out of memory (or for more than the block limit).
HGLOBAL Alloc(DWORD flags, size_t bytes);
void* Lock(HGLOBAL block);
BOOL Unlock(HGLOBAL block);
size_t Size(HGLOBAL block);
// Null on success, the handle when it was not a live block.
HGLOBAL Free(HGLOBAL block);
// A new block with a copy of the bytes; null when the handle is not a live block.
HGLOBAL Duplicate(HGLOBAL block);
// The live blocks (leak checks of tests).
size_t LiveCount();
}  // namespace Global
}  // namespace Shell
