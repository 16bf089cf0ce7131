/*
 * Holds the primary screen's size and its DPI as two atomic 64-bit words. Setters pack a pair and
 * store it whole, getters load once and unpack, so no lock is needed. Values are stored as given,
 * without a range check.
 */
#include "client/shell/KWScreen.h"

#include <atomic>
#include <cstdint>

namespace {

// Both halves in one word, so a reader never sees the width of one size with the height of another.
constexpr uint64_t Pack(int width, int height) {
  // The casts through uint32_t stop a negative height from sign-extending over the width. 1920 x
  // 1080 packs to 0x0000078000000438.
  return (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height);
}

void Unpack(uint64_t packed, int* high, int* low) {
  if (high) *high = static_cast<int>(static_cast<uint32_t>(packed >> 32));
  if (low) *low = static_cast<int>(static_cast<uint32_t>(packed & 0xFFFFFFFFu));
}

// Relaxed order is enough for both words, because no other data is published through them.
std::atomic<uint64_t> g_screenSize{Pack(Util::Shell::kDefaultScreenWidth, Util::Shell::kDefaultScreenHeight)};

std::atomic<uint64_t> g_screenDpi{Pack(Util::Shell::kDefaultScreenDpi, Util::Shell::kDefaultScreenDpi)};

}  // namespace

namespace Util {
namespace Shell {

void GetPrimaryScreenSize(int* width, int* height) { Unpack(g_screenSize.load(std::memory_order_relaxed), width, height); }

void SetPrimaryScreenSize(int width, int height) { g_screenSize.store(Pack(width, height), std::memory_order_relaxed); }

void ResetPrimaryScreenSize() { SetPrimaryScreenSize(kDefaultScreenWidth, kDefaultScreenHeight); }

void GetScreenDpi(int* dpiX, int* dpiY) { Unpack(g_screenDpi.load(std::memory_order_relaxed), dpiX, dpiY); }

void SetScreenDpi(int dpiX, int dpiY) { g_screenDpi.store(Pack(dpiX, dpiY), std::memory_order_relaxed); }

void ResetScreenDpi() { SetScreenDpi(kDefaultScreenDpi, kDefaultScreenDpi); }

}  // namespace Shell
}  // namespace Util
