#include "client/com/KWEnvironment.h"

#include <mutex>

namespace {

std::mutex& FolderMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::string& Folder() {
  static std::string* f = new std::string;
  return *f;
}

}  // namespace

namespace KWClientEnv {

void SetDataFolder(const std::string& utf8Path) {
  std::string path = utf8Path;
  // Callers join names with '/', so the folder is kept without one; "/" itself stays.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::lock_guard<std::mutex> lock(FolderMutex());
  Folder() = std::move(path);
}

std::string GetDataFolder() {
  std::lock_guard<std::mutex> lock(FolderMutex());
  return Folder();
}

}  // namespace KWClientEnv
