// Two threads write one plain int with nothing between them: a race ThreadSanitizer must report.
#include <cstdio>
#include <thread>

namespace {
int g_shared = 0;
}  // namespace

int main() {
  std::thread other([] { g_shared = 1; });
  g_shared = 2;
  other.join();
  std::printf("probe ended with %d\n", g_shared);
  return 0;
}
