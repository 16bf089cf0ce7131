// Two threads write one plain int with nothing between them: a race ThreadSanitizer must report.
// Relaxed flags keep both threads alive across both writes without ordering them, so the report
// does not hang on the sanitizer still remembering a thread that has already ended.
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
int g_shared = 0;
std::atomic<bool> g_written{false};
std::atomic<bool> g_done{false};
}  // namespace

int main() {
  std::thread other([] {
    g_shared = 1;
    g_written.store(true, std::memory_order_relaxed);
    while (!g_done.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  while (!g_written.load(std::memory_order_relaxed)) std::this_thread::yield();
  g_shared = 2;
  g_done.store(true, std::memory_order_relaxed);
  other.join();
  std::printf("probe ended with %d\n", g_shared);
  return 0;
}
