// GUIDs: value type, compile-time literals, generation and the text form.
//
// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, Data1..Data3 as numbers
// and Data4 as bytes in order. Parsing accepts either case, with or without the braces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/com/KWTypes.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  constexpr bool operator==(const GUID& o) const {
    if (Data1 != o.Data1 || Data2 != o.Data2 || Data3 != o.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (Data4[i] != o.Data4[i]) return false;
    return true;
  }
  constexpr bool operator!=(const GUID& o) const { return !(*this == o); }
  constexpr bool operator<(const GUID& o) const {
    if (Data1 != o.Data1) return Data1 < o.Data1;
    if (Data2 != o.Data2) return Data2 < o.Data2;
    if (Data3 != o.Data3) return Data3 < o.Data3;
    for (int i = 0; i < 8; ++i)
      if (Data4[i] != o.Data4[i]) return Data4[i] < o.Data4[i];
    return false;
  }
};

typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace kwguid_detail {
constexpr int HexDigit(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : throw "bad hex digit in GUID literal";
}
constexpr uint64_t Hex(const char* s, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | static_cast<uint64_t>(HexDigit(s[i]));
  return v;
}
}  // namespace kwguid_detail

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters, no braces) at compile time.
constexpr GUID KWGuidLiteral(const char (&s)[37]) {
  using namespace kwguid_detail;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID literal";
  GUID g{};
  g.Data1 = static_cast<uint32_t>(Hex(s, 8));
  g.Data2 = static_cast<uint16_t>(Hex(s + 9, 4));
  g.Data3 = static_cast<uint16_t>(Hex(s + 14, 4));
  g.Data4[0] = static_cast<uint8_t>(Hex(s + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(Hex(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(Hex(s + 24 + 2 * i, 2));
  return g;
}

// Interfaces carry their id as a static member; KW_IID(T) reads it.
#define KW_DECLARE_IID(text) static constexpr GUID kIID = KWGuidLiteral(text)
// A creatable class declares its class id in its class body; the module's class map reads it.
#define KW_DECLARE_CLSID(text) static constexpr CLSID kCLSID = KWGuidLiteral(text)
#define KW_CLSID(T) (T::kCLSID)
#define KW_IID(T) (T::kIID)

// A new random (version 4) GUID.
GUID KWNewGuid();
// The text form above (38 characters with braces).
std::string KWGuidToStringA(REFGUID g);
std::u16string KWGuidToString(REFGUID g);
// Parses the text form; false (and `out` untouched) when the text is not a GUID.
bool KWGuidFromString(const std::string& text, GUID* out);
bool KWGuidFromString(const std::u16string& text, GUID* out);

struct KWGuidHash {
  size_t operator()(const GUID& g) const noexcept;
};
