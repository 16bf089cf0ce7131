// The rules of the personal window's stored placement: when a stored rectangle may be applied
// and how narrow the list and folder panes may become.
#pragma once

#include <cstdint>

struct KWMainWndRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

inline constexpr int32_t kMinListViewWidth = 260;
inline constexpr int32_t kMinFolderCtlWidth = 128;
inline constexpr int32_t kMinMainWndWidth = 730;
inline constexpr int32_t kMinMainWndHeight = 505;
// A window must keep more than this many pixels on the screen each way.
inline constexpr int32_t kMainWndVisibleMargin = 107;

// False when the rectangle is larger than the screen, smaller than the window's least size, or
// would leave fewer than 108 pixels of the window on the screen.
bool IsMainWndPlacementUsable(const KWMainWndRect& rc, int32_t screenWidth, int32_t screenHeight);
