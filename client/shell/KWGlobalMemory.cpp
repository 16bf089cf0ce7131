/*
 * Backs each handle with a heap Block and keeps the addresses of the live ones in a set. The mutex
 * guards the set and each call's look at a block, but not the bytes behind a pointer that Lock
 * returned; the caller must keep the block from being freed while using them.
 */
#include "client/shell/KWGlobalMemory.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace {
// One block refuses more than this, as a real allocator would fail.
constexpr size_t kMaxBlock = size_t{1} << 30;

struct Block {
  std::vector<unsigned char> bytes;
};
struct Blocks {
  std::mutex mutex;
  std::set<Block*> live;
};
Blocks& TheBlocks() {
  static Blocks b;
  return b;
}
// The caller must hold the mutex. The handle is looked up by address before anything reads through
// it.
Block* Live(HGLOBAL handle) {
  auto* b = static_cast<Block*>(handle);
  return TheBlocks().live.count(b) ? b : nullptr;
}
}  // namespace

namespace Shell {
namespace Global {
HGLOBAL Alloc(DWORD /*flags*/, size_t bytes) {
  if (bytes > kMaxBlock) return nullptr;
  auto* b = new (std::nothrow) Block;
  if (!b) return nullptr;
  b->bytes.assign(bytes, 0);  // always zeroed: deterministic for tests
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  TheBlocks().live.insert(b);
  return b;
}
void* Lock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  Block* b = Live(block);
  if (!b) return nullptr;
  // A block of no bytes still locks to a pointer.
  static unsigned char none = 0;
  return b->bytes.empty() ? &none : b->bytes.data();
}
// Locks are not counted; this only tells whether the handle is live.
BOOL Unlock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  return Live(block) ? TRUE : FALSE;
}
size_t Size(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  Block* b = Live(block);
  return b ? b->bytes.size() : 0;
}
HGLOBAL Free(HGLOBAL block) {
  Block* b = nullptr;
  {
    std::lock_guard<std::mutex> lock(TheBlocks().mutex);
    b = Live(block);
    if (!b) return block;
    TheBlocks().live.erase(b);
  }
  // Once out of the set the block can no longer be found, so deleting it needs no lock.
  delete b;
  return nullptr;
}
HGLOBAL Duplicate(HGLOBAL block) {
  std::vector<unsigned char> copy;
  {
    std::lock_guard<std::mutex> lock(TheBlocks().mutex);
    Block* b = Live(block);
    if (!b) return nullptr;
    // Copied out so that the mutex is free again before Alloc and Lock, which take it themselves
    // and would deadlock inside this scope.
    copy = b->bytes;
  }
  HGLOBAL out = Alloc(kGMEM_MOVEABLE, copy.size());
  if (out && !copy.empty()) std::memcpy(Lock(out), copy.data(), copy.size());
  return out;
}
size_t LiveCount() {
  std::lock_guard<std::mutex> lock(TheBlocks().mutex);
  return TheBlocks().live.size();
}
}  // namespace Global
}  // namespace Shell
