/*
 * Turns bytes into hexadecimal text and back, and text into its percent-encoded form. The
 * functions keep no state between calls. One table of hex digits serves both Encode16A and
 * EncodeUrl, and Encode16 just widens what Encode16A returns. EncodeUrl works on UTF-8 bytes
 * rather than characters, so one non-ASCII letter yields several escapes: é becomes %C3%A9.
 */
#include "client/basalt/KWEncode.h"

#include <cstring>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// strchr also finds the terminating zero, so without the first test a zero byte would count as
// reserved.
bool IsReserved(unsigned char c) { return c && std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr; }

}  // namespace

namespace Util {
namespace Encode {

CKWStringA Encode16A(const void* data, size_t size) {
  std::string out;
  if (!data) return CKWStringA();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return CKWStringA(std::move(out));
}

CKWStringW Encode16(const void* data, size_t size) {
  CKWStringA a = Encode16A(data, size);
  return CKWStringW(std::u16string(a.str().begin(), a.str().end()));
}

bool Decode16(const char16_t* text, std::vector<uint8_t>* out) {
  if (!out) return false;
  // Emptied before parsing and filled by the swap at the end, so a failure leaves it empty; null
  // text counts as empty and succeeds.
  out->clear();
  if (!text) return true;
  std::u16string_view t(text);
  if (t.size() % 2) return false;
  std::vector<uint8_t> bytes;
  bytes.reserve(t.size() / 2);
  for (size_t i = 0; i < t.size(); i += 2) {
    int hi = HexValue(t[i]), lo = HexValue(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  out->swap(bytes);
  return true;
}

CKWStringW EncodeUrl(const char16_t* text, bool encodeReserved, bool spaceAsPlus) {
  if (!text) return CKWStringW();
  std::string utf8 = KWToUtf8(text);
  std::u16string out;
  out.reserve(utf8.size() * 3);
  // Taken as unsigned, because a negative char from a byte above 0x7F would index kHex out of
  // range.
  for (unsigned char c : utf8) {
    if (IsUnreserved(c) || (!encodeReserved && IsReserved(c))) {
      out += static_cast<char16_t>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += u'+';
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[c >> 4]);
      out += static_cast<char16_t>(kHex[c & 15]);
    }
  }
  return CKWStringW(std::move(out));
}

}  // namespace Encode
}  // namespace Util
