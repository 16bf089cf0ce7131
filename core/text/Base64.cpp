/*
 * Turns bytes into Base64 text and back, three bytes and four characters at a time. Base64Decode
 * takes whole groups into a bounded array, while Base64DecodeToPack gathers bits into a pack and
 * needs no full last group. Both read characters through SixBits.
 */
#include "core/text/Base64.h"

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet read as 0, like padding, but take no byte off the group.
DWORD SixBits(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<DWORD>(c - u'A');
  if (c >= u'a' && c <= u'z') return static_cast<DWORD>(c - u'a' + 26);
  if (c >= u'0' && c <= u'9') return static_cast<DWORD>(c - u'0' + 52);
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return 0;
}

}  // namespace

void Base64Encode(CKWStringW& out, const BYTE* data, int length) {
  out.Empty();
  if (length < 1 || !data) return;
  std::u16string text;
  text.reserve(static_cast<size_t>((length + 2) / 3) * 4);
  for (int i = 0; i < length; i += 3) {
    const int n = length - i < 3 ? length - i : 3;
    // The bytes fill the group from the top and absent ones stay 0: a single 0x41 gives 0x410000,
    // written as "QQ==".
    DWORD v = static_cast<DWORD>(data[i]) << 16;
    if (n > 1) v |= static_cast<DWORD>(data[i + 1]) << 8;
    if (n > 2) v |= data[i + 2];
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += n > 1 ? kAlphabet[(v >> 6) & 63] : u'=';
    text += n > 2 ? kAlphabet[v & 63] : u'=';
  }
  out = CKWStringW(std::move(text));
}

size_t Base64Decode(const CKWStringW& text, BYTE* out, size_t capacity) {
  const size_t len = static_cast<size_t>(text.GetLength());
  // Answered before out is checked, so a size query may pass null; 8 characters give 9, above the
  // 6 bytes they can hold.
  if (capacity == 0) return (len / 4 + 1) * 3;
  if (!out) return 0;
  const std::u16string& s = text.str();
  size_t written = 0;
  for (size_t i = 0; i + 4 <= len; i += 4) {
    DWORD v = 0;
    size_t padding = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (s[i + k] == u'=') ++padding;
      v = (v << 6) | SixBits(s[i + k]);
    }
    const size_t bytes = padding >= 3 ? 0 : 3 - padding;
    // Earlier groups are already in out when this returns 0.
    if (written + bytes > capacity) return 0;
    const BYTE group[3] = {static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
    for (size_t k = 0; k < bytes; ++k) out[written++] = group[k];
  }
  return written;
}

int Base64DecodeToPack(const CKWStringA& text, CKWCommPack& pack) {
  // Byte by byte: every 8 bits gathered give a byte, so a last group without its padding still
  // yields the bytes it holds.
  DWORD bits = 0;
  int count = 0;
  for (char c : text.str()) {
    if (c == '=') continue;
    // Fewer than 8 bits wait between steps, so 16 bits have room for them and the next 6; "QUI"
    // gives 0x41 and 0x42 and drops 2 bits.
    bits = ((bits << 6) | SixBits(static_cast<unsigned char>(c))) & 0xFFFFu;
    count += 6;
    if (count >= 8) {
      count -= 8;
      pack.AddByte(static_cast<BYTE>(bits >> count));
    }
  }
  return 0;
}
