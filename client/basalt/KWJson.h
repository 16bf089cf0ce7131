// Writing and reading JSON with JsonCpp in the client's form: compact (no blanks, no line
// break at the end), object keys in JsonCpp's (sorted) order, 64-bit integers as plain decimal
// numbers, doubles as printf "%.16g" (non-finite doubles as null), strings as UTF-8 with only
// the characters JSON requires escaped (", \, and controls below 0x20; invalid UTF-8 becomes
// U+FFFD).
#pragma once

#include <json/json.h>

#include <string>

namespace KWJson {
std::string Write(const Json::Value& value);
// Strict parse of a whole text (one value, nothing after it but blanks). False (and `err`, when
// given, the reader's message) on any error; `out` is unchanged then.
bool Parse(const std::string& text, Json::Value* out, std::string* err = nullptr);
}  // namespace KWJson
