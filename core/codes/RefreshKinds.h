// Kinds of ITrovaryMgr::RefreshItem, named by what the collection window does with each: the window
// logic turns them into its UI events (1 -> 13, 2 -> 14, 3 -> 15, 4 -> 14 then 15, 5 -> 12).
#pragma once

#include "client/com/KWTypes.h"

// The status changed (upload started, failed or finished): re-sort, redraw the row's status.
inline constexpr DWORD kRefreshStatus = 1;
// Downloaded pictures were applied: redraw the row.
inline constexpr DWORD kRefreshRow = 2;
// The content was fetched and stored: keep the new data, refill the content pane.
inline constexpr DWORD kRefreshContent = 3;
// The pictures were downloaded: redraw the row, then refill the content pane.
inline constexpr DWORD kRefreshRowAndContent = 4;
// The item got its server id after an add: update the row and move it to its place.
inline constexpr DWORD kRefreshRowPosition = 5;
