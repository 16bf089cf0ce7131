// Levels of the module's log lines, as the client's log files them.
#pragma once

#include "client/com/KWTypes.h"

inline constexpr DWORD kLogProgress = 2;  // progress of an operation
inline constexpr DWORD kLogDetail = 3;    // errors and detail lines
inline constexpr DWORD kLogError = 4;     // a fault the user must hear of (a store kept unread)
