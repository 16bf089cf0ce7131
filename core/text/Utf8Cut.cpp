/*
 * Adds up the UTF-8 size of each character from the start and stops at the first one that would
 * pass the limit.
 */
#include "core/text/Utf8Cut.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

CKWStringW CutToUtf8Bytes(const CKWStringW& text, size_t maxBytes) {
  const std::u16string& s = text.str();
  size_t bytes = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    size_t units = 1;
    size_t need = 3;  // a lone surrogate is written as the replacement character
    if (c < 0x80) {
      need = 1;
    } else if (c < 0x800) {
      need = 2;
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      need = 4;
      units = 2;
    }
    // Nothing after the first misfit is tried. Characters of 1, 2 and 3 bytes with a limit of 5
    // keep the first two, 3 bytes in all.
    if (bytes + need > maxBytes) break;
    bytes += need;
    i += units;
  }
  return CKWStringW(s.substr(0, i));
}
