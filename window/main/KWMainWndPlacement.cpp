#include "window/main/KWMainWndPlacement.h"

bool IsMainWndPlacementUsable(const KWMainWndRect& rc, int32_t screenWidth, int32_t screenHeight) {
  if (rc.width > screenWidth || rc.height > screenHeight) return false;
  if (rc.width < kMinMainWndWidth || rc.height < kMinMainWndHeight) return false;
  // 64-bit sums: a stored value near the limits must not wrap into the screen.
  const int64_t right = static_cast<int64_t>(rc.x) + rc.width;
  const int64_t bottom = static_cast<int64_t>(rc.y) + rc.height;
  if (right <= kMainWndVisibleMargin || static_cast<int64_t>(rc.x) + kMainWndVisibleMargin >= screenWidth) return false;
  if (bottom <= kMainWndVisibleMargin || static_cast<int64_t>(rc.y) + kMainWndVisibleMargin >= screenHeight) return false;
  return true;
}
