/*
 * Maps a URL's exact text to a local file path in memory, beside a cache folder, under one mutex;
 * the disk is not consulted.
 */
#include "client/shell/KWUrlCache.h"

#include <map>
#include <mutex>

namespace {

struct CacheState {
  std::mutex mutex;
  CKWStringW root;
  std::map<std::u16string, CKWStringW> entries;
};

CacheState& State() {
  // Built on first call, so other static initializers can use it.
  static CacheState state;
  return state;
}

}  // namespace

namespace Util {
namespace UrlCache {

void SetCacheRoot(const CKWStringW& folder) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().root = folder;
}

CKWStringW GetCacheRoot() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // The returned copy is made before the lock is released.
  return State().root;
}

void AddEntry(const CKWStringW& url, const CKWStringW& localFile) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // A repeated address replaces its earlier file.
  State().entries[std::u16string(url.c_str())] = localFile;
}

void Clear() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().entries.clear();
  // The folder goes too, so it must be set again after a clear.
  State().root = CKWStringW();
}

BOOL GetEntryFile(const CKWStringW& url, CKWStringW& localFile) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto it = State().entries.find(std::u16string(url.c_str()));
  if (it == State().entries.end()) {
    localFile = CKWStringW();
    return FALSE;
  }
  localFile = it->second;
  return TRUE;
}

}  // namespace UrlCache
}  // namespace Util
