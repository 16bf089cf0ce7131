/*
 * Generates random GUIDs, converts them to and from text and hashes them for use as keys. Both
 * parsing overloads run one template, and the UTF-16 formatter widens the narrow one's output, so
 * the two character types follow the same rules. The only changing state kept between calls is the
 * fallback random device, guarded by its mutex.
 */
#include "client/com/KWGuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace {

// The kernel's generator: thread-safe and unpredictable. Only if it is missing (very old kernels)
// do we fall back to the library's device, serialised because it is not thread-safe.
void FillRandom(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    // May return fewer bytes than asked or be interrupted by a signal, so the loop resumes at
    // `got`. Another error ends it, and the fallback fills only what remains.
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == n) return;
  static std::mutex mutex;
  static std::random_device device;
  std::lock_guard<std::mutex> lock(mutex);
  for (; got < n; ++got) out[got] = static_cast<uint8_t>(device());
}

constexpr char kHex[] = "0123456789ABCDEF";

template <typename C>
int HexValue(C c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <typename C>
bool ParseGuid(const C* s, size_t len, GUID* out) {
  if (!out) return false;
  // With the braces stepped over, the dash positions below fit both forms.
  if (len == 38) {
    if (s[0] != '{' || s[37] != '}') return false;
    ++s;
    len = 36;
  }
  if (len != 36) return false;
  uint8_t bytes[16];
  int b = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
      ++i;
      continue;
    }
    // Each group has an even number of digits, so in valid text a pair never straddles a dash, and
    // i + 1 stays below 36.
    const int hi = HexValue(s[i]);
    const int lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  GUID g{};
  // Shifts put the first digits highest on any host: "12345678" gives 0x12345678.
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *out = g;
  return true;
}

}  // namespace

GUID KWNewGuid() {
  uint8_t r[16];
  FillRandom(r, sizeof r);
  GUID g{};
  std::memcpy(&g.Data1, r, 4);
  std::memcpy(&g.Data2, r + 4, 2);
  std::memcpy(&g.Data3, r + 6, 2);
  std::memcpy(g.Data4, r + 8, 8);
  // Keeps 12 random bits under the version digit: 0xABCD becomes 0x4BCD.
  g.Data3 = static_cast<uint16_t>((g.Data3 & 0x0FFF) | 0x4000);   // version 4
  // The top two bits become 10, so 0xFF turns into 0xBF.
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

std::string KWGuidToStringA(REFGUID g) {
  std::string s;
  s.reserve(38);
  auto put = [&s](uint64_t v, int digits) {
    // Highest digit first, with leading zeros kept: 0x1F in 4 digits gives "001F".
    for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
  };
  s += '{';
  put(g.Data1, 8);
  s += '-';
  put(g.Data2, 4);
  s += '-';
  put(g.Data3, 4);
  s += '-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  s += '-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  s += '}';
  return s;
}

std::u16string KWGuidToString(REFGUID g) {
  const std::string a = KWGuidToStringA(g);
  // The text is pure ASCII, so widening each char gives valid UTF-16.
  return std::u16string(a.begin(), a.end());
}

bool KWGuidFromString(const std::string& text, GUID* out) { return ParseGuid(text.data(), text.size(), out); }

bool KWGuidFromString(const std::u16string& text, GUID* out) {
  return ParseGuid(text.data(), text.size(), out);
}

size_t KWGuidHash::operator()(const GUID& g) const noexcept {
  // FNV-1a over the fields, independent of struct padding and byte order.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(g.Data1, 4);
  mix(g.Data2, 2);
  mix(g.Data3, 2);
  for (uint8_t b : g.Data4) mix(b, 1);
  return static_cast<size_t>(h);
}
