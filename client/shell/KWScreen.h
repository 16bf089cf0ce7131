// What the system tells of the screens. Headless, the primary screen has a size that the host
// (or a test) sets; until then it answers 1920 x 1080. Thread-safe.
#pragma once

namespace Util {
namespace Shell {
inline constexpr int kDefaultScreenWidth = 1920;
inline constexpr int kDefaultScreenHeight = 1080;

// The primary screen's width and height in pixels; either pointer may be null.
void GetPrimaryScreenSize(int* width, int* height);
// The size the primary screen answers from now on.
void SetPrimaryScreenSize(int width, int height);
// Back to 1920 x 1080.
void ResetPrimaryScreenSize();

// The display's logical pixels per inch, across and down: 96 until the host (or a test) sets
// other values.
inline constexpr int kDefaultScreenDpi = 96;
void GetScreenDpi(int* dpiX, int* dpiY);
void SetScreenDpi(int dpiX, int dpiY);
void ResetScreenDpi();
}  // namespace Shell
}  // namespace Util
