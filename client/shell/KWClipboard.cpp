#include "client/shell/KWClipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {
struct Board {
  std::mutex mutex;
  bool open = false;
  bool openFails = false;
  std::map<DWORD, std::vector<unsigned char>> data;
};
Board& TheBoard() {
  static Board b;
  return b;
}
}  // namespace

namespace Shell {
namespace Clipboard {
BOOL Open(DWORD /*ownerHwnd*/) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (b.open || b.openFails) return FALSE;
  b.open = true;
  return TRUE;
}
BOOL Empty() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (!b.open) return FALSE;
  b.data.clear();
  return TRUE;
}
BOOL SetData(DWORD format, const void* data, size_t bytes) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (!b.open || (!data && bytes)) return FALSE;
  const auto* p = static_cast<const unsigned char*>(data);
  b.data[format].assign(p, p + bytes);
  return TRUE;
}
BOOL Close() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (!b.open) return FALSE;
  b.open = false;
  return TRUE;
}
BOOL GetUnicodeText(CKWStringW* text) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  auto it = b.data.find(kCF_UNICODETEXT);
  if (it == b.data.end()) return FALSE;
  std::u16string t;
  const std::vector<unsigned char>& bytes = it->second;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = 0;
    std::memcpy(&c, &bytes[i], 2);
    if (!c) break;
    t.push_back(c);
  }
  if (text) *text = CKWStringW(t);
  return TRUE;
}
BOOL HasFormat(DWORD format) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  return b.data.count(format) ? TRUE : FALSE;
}
void SetOpenFails(bool fails) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  b.openFails = fails;
}
void Reset() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  b.open = false;
  b.openFails = false;
  b.data.clear();
}
}  // namespace Clipboard
}  // namespace Shell
