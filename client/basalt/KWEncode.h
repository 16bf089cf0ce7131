// The client's text encoders: base-16 and URL encoding.
#pragma once

#include <cstddef>
#include <vector>

#include "client/basalt/KWString.h"

namespace Util {
namespace Encode {
// Bytes as upper-case hexadecimal digits, two per byte ("0A1B").
CKWStringW Encode16(const void* data, size_t size);
CKWStringA Encode16A(const void* data, size_t size);
// Hexadecimal text (either case) back to bytes; false (out emptied) for an odd length or a
// character that is not a hex digit.
bool Decode16(const char16_t* text, std::vector<uint8_t>* out);

// Percent-encodes the UTF-8 form of a text ("%XX", upper-case digits). Letters, digits and
// "-_.~" are never encoded.
//   encodeReserved: also encode the reserved characters :/?#[]@!$&'()*+,;= (set: a path
//                   segment or a query value; clear: they stay, as in a whole address).
//   spaceAsPlus:    a blank becomes "+" (form encoding) instead of "%20".
// Every other character (controls, blank, '%', non-ASCII) is encoded.
CKWStringW EncodeUrl(const char16_t* text, bool encodeReserved, bool spaceAsPlus);
}  // namespace Encode
}  // namespace Util
