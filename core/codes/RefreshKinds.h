// Kinds of ITrovaryMgr::RefreshItem, named by what the collection window does with each: the window
// logic turns them into its UI events (1 -> 13, 2 -> 14, 3 -> 15, 4 -> 14 then 15, 5 -> 12).
#pragma once

#include "client/com/KWTypes.h"

inline constexpr DWORD kRefreshStatus = 1;          // the status changed: re-sort, redraw the row's status
inline constexpr DWORD kRefreshRow = 2;             // downloaded pictures applied: redraw the row
inline constexpr DWORD kRefreshContent = 3;         // content stored: keep the data, refill the pane
inline constexpr DWORD kRefreshRowAndContent = 4;   // pictures downloaded: redraw the row, then the pane
inline constexpr DWORD kRefreshRowPosition = 5;     // server id set: update the row and move it
