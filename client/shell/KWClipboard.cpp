/*
 * Keeps one board of formats and their bytes behind a mutex. A writer calls Open, Empty, SetData
 * and Close in that order; Empty and SetData refuse while the board is not open, whereas the
 * readers work either way. Each call locks only for its own duration, so the `open` flag is what
 * spans a writer's whole sequence. The handle variants move the bytes through global memory
 * blocks.
 */
#include "client/shell/KWClipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace {
struct Board {
  std::mutex mutex;
  bool open = false;
  bool openFails = false;
  std::vector<std::pair<DWORD, std::vector<unsigned char>>> data;  // in the order set
  // The caller must hold the mutex for as long as it uses the pointer, since a change to `data`
  // can invalidate it.
  std::vector<unsigned char>* Find(DWORD format) {
    for (auto& d : data)
      if (d.first == format) return &d.second;
    return nullptr;
  }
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
  // Format 0 is refused because EnumFormats uses it as start and end mark. Null data passes only
  // with zero bytes and stores an empty entry.
  if (!b.open || !format || (!data && bytes)) return FALSE;
  const auto* p = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> copy(p, p + bytes);
  if (std::vector<unsigned char>* existing = b.Find(format))
    existing->swap(copy);
  else
    b.data.emplace_back(format, std::move(copy));
  return TRUE;
}
BOOL SetDataHandle(DWORD format, HGLOBAL block) {
  const void* p = Global::Lock(block);
  if (!p) return FALSE;
  BOOL ok = SetData(format, p, Global::Size(block));
  // Freed only after the bytes were copied; on FALSE the caller still owns the block.
  if (ok) Global::Free(block);
  return ok;
}
BOOL Close() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (!b.open) return FALSE;
  b.open = false;
  return TRUE;
}
DWORD EnumFormats(DWORD format) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  if (format == 0) return b.data.empty() ? 0 : b.data.front().first;
  // Stops before the last entry, so the last format and an unknown one both give 0. With 13 and 8
  // set in that order, 0 gives 13, 13 gives 8 and 8 gives 0.
  for (size_t i = 0; i + 1 < b.data.size(); ++i)
    if (b.data[i].first == format) return b.data[i + 1].first;
  return 0;
}
size_t CountFormats() {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  return b.data.size();
}
BOOL GetData(DWORD format, std::vector<unsigned char>* bytes) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  const std::vector<unsigned char>* d = b.Find(format);
  if (!d) return FALSE;
  if (bytes) *bytes = *d;
  return TRUE;
}
HGLOBAL GetDataHandle(DWORD format) {
  std::vector<unsigned char> bytes;
  if (!GetData(format, &bytes)) return nullptr;
  HGLOBAL block = Global::Alloc(kGMEM_MOVEABLE, bytes.size());
  if (block && !bytes.empty()) std::memcpy(Global::Lock(block), bytes.data(), bytes.size());
  return block;
}
BOOL GetUnicodeText(CKWStringW* text) {
  std::vector<unsigned char> bytes;
  if (!GetData(kCF_UNICODETEXT, &bytes)) return FALSE;
  std::u16string t;
  // An odd byte at the end is ignored: 5 bytes give at most two units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = 0;
    std::memcpy(&c, &bytes[i], 2);
    if (!c) break;
    t.push_back(c);
  }
  if (text) *text = CKWStringW(t);
  return TRUE;
}
BOOL HasFormat(DWORD format) { return GetData(format, nullptr); }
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
