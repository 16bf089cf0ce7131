/*
 * Keeps registry text values in one process-wide map, ordered by root, key path and value name.
 * Each operation builds its key with MakeKey and holds the mutex for its whole run. Names compare
 * unit by unit, so spellings that differ in case are separate values.
 */
#include "client/shell/KWRegistry.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

using Key = std::tuple<DWORD, std::u16string, std::u16string>;

struct Settings {
  std::mutex mutex;
  std::map<Key, std::u16string> values;
};

Settings& TheSettings() {
  static Settings s;
  return s;
}

// The checks keep null pointers out of the string constructor, where they would be undefined
// behaviour.
Key MakeKey(DWORD root, const char16_t* keyPath, const char16_t* valueName) {
  return Key{root, keyPath ? keyPath : u"", valueName ? valueName : u""};
}

}  // namespace

namespace Util {
namespace Registry {

bool ReadString(DWORD root, const char16_t* keyPath, const char16_t* valueName, size_t capacityBytes,
                CKWStringW* out) {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.values.find(MakeKey(root, keyPath, valueName));
  if (it == s.values.end()) return false;
  // A null out makes this a plain test for existence.
  if (out) {
    const size_t units = capacityBytes / 2;
    std::u16string text = it->second;
    // Ten bytes are five units and leave four characters beside the zero. With no room for one
    // unit the text is empty, still a success; without this case units - 1 would wrap around.
    if (units == 0) text.clear();
    else if (text.size() > units - 1) text.resize(units - 1);
    *out = CKWStringW(text);
  }
  return true;
}

void WriteString(DWORD root, const char16_t* keyPath, const char16_t* valueName, const CKWStringW& value) {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values[MakeKey(root, keyPath, valueName)] = value.str();
}

void DeleteValue(DWORD root, const char16_t* keyPath, const char16_t* valueName) {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values.erase(MakeKey(root, keyPath, valueName));
}

void Reset() {
  Settings& s = TheSettings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values.clear();
}

}  // namespace Registry
}  // namespace Util
