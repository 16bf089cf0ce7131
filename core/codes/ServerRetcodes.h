// The collection server's result codes (retcode of a reply head or body) that the module acts on;
// any other non-zero code is a plain failure.
#pragma once

#include <cstdint>

inline constexpr int32_t kRetOk = 0;
inline constexpr int32_t kRetEndOfList = 215000;         // the list page was the last one
inline constexpr int32_t kRetItemGone = 215016;          // the item is no longer on the server
inline constexpr int32_t kRetStorageFull = 215021;       // the user's storage on the server is full
inline constexpr int32_t kRetFolderLimitReached = 215024;  // no room for another folder
inline constexpr int32_t kRetResetStartTimes = 190066;   // the list times are stale: pull afresh
