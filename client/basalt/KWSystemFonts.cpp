/*
 * Keeps one process-wide flag that threads may read and switch without a mutex.
 */
#include "client/basalt/KWSystemFonts.h"

#include <atomic>

namespace {
std::atomic<bool> g_yaHei{true};
}

namespace Util {
namespace Misc {
// Relaxed order makes only the flag itself atomic; it publishes no other data.
bool IsEnableYaHei() { return g_yaHei.load(std::memory_order_relaxed); }
void SetEnableYaHei(bool enabled) { g_yaHei.store(enabled, std::memory_order_relaxed); }
}  // namespace Misc
}  // namespace Util
