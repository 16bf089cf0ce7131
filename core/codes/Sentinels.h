// Values that stand for "none": the receiver treats them as absent rather than as a number.
#pragma once

#include "client/com/KWTypes.h"

// The per-entry result of an entry that got no answer from the server (delete, folders, moves).
inline constexpr DWORD kNoAnswer = 0xFFFFFFFFu;
// Read in place of a missing 32-bit value (a size, a file id, a type).
inline constexpr DWORD kNoValue = 0xFFFFFFFFu;
// The movements pull starting from the time the store keeps instead of a given one.
inline constexpr DWORD kStoredMovementsTime = 0xFFFFFFFFu;
// A chat type that is not known.
inline constexpr int kNoChatType = -1;
// A rich-edit object type that is not known.
inline constexpr BYTE kNoRichEditType = 0xFF;
// A report table's mark for "no report id for any other value".
inline constexpr DWORD kNoDataReport = 0;
// A row's collection time when none is shown.
inline constexpr DWORD kNoCollectionTime = 0xFFFFFFFFu;
