/*
 * Turns JsonCpp values into compact JSON text and strict JSON text back into values. Write walks
 * the value tree recursively, and every level appends to the same output string, so the text comes
 * out in one pass. Parse uses a reader kept per thread and hands over its result only after the
 * whole text was accepted. Nothing else is kept between calls, so threads share no state here.
 */
#include "client/basalt/KWJson.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong two-byte forms; from C2 on the
  // code point is at least 0x80.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not valid UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

void WriteString(const std::string& s, std::string& out) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      // Only one byte is skipped, so a cut-off sequence such as E2 82 at the end gives two
      // replacement characters, one for each byte.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  out += '"';
}

void WriteDouble(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[40];
  // Sixteen digits write 0.1 as 0.1, where seventeen would give 0.10000000000000001. A whole value
  // such as 2.0 comes out as 2, which a parser reads back as an integer.
  std::snprintf(buf, sizeof buf, "%.16g", d);
  // A locale with a decimal comma must not leak into JSON.
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';
  out += buf;
}

void WriteValue(const Json::Value& v, std::string& out) {
  switch (v.type()) {
    case Json::nullValue: out += "null"; break;
    case Json::intValue: out += std::to_string(v.asLargestInt()); break;
    case Json::uintValue: out += std::to_string(v.asLargestUInt()); break;
    case Json::realValue: WriteDouble(v.asDouble(), out); break;
    case Json::booleanValue: out += v.asBool() ? "true" : "false"; break;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (v.getString(&begin, &end)) WriteString(std::string(begin, end), out);
      else out += "\"\"";
      break;
    }
    case Json::arrayValue: {
      out += '[';
      for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        WriteValue(v[i], out);
      }
      out += ']';
      break;
    }
    case Json::objectValue: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        WriteString(it.name(), out);
        out += ':';
        WriteValue(*it, out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

namespace KWJson {

std::string Write(const Json::Value& value) {
  std::string out;
  WriteValue(value, out);
  return out;
}

namespace {

// Building a reader reads its whole settings tree: one reader a thread, made once.
Json::CharReader& StrictReader() {
  thread_local std::unique_ptr<Json::CharReader> reader = [] {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["allowTrailingCommas"] = false;
    // The root may be a plain number, string or literal, not only an array or object.
    builder["strictRoot"] = false;
    builder["allowDroppedNullPlaceholders"] = false;
    builder["allowNumericKeys"] = false;
    builder["allowSingleQuotes"] = false;
    builder["failIfExtra"] = true;
    // A repeated key is no error; the later value replaces the earlier one.
    builder["rejectDupKeys"] = false;
    builder["allowSpecialFloats"] = false;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
  }();
  return *reader;
}

}  // namespace

bool Parse(const std::string& text, Json::Value* out, std::string* err) {
  if (!out) return false;
  // Parsing into a local keeps a failure halfway through from leaving a partial tree in the
  // caller's value.
  Json::Value parsed;
  std::string errors;
  try {
    if (!StrictReader().parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
      if (err) *err = errors;
      return false;
    }
  } catch (const std::exception& e) {
    // The reader throws instead of failing past its nesting limit; to callers both are refusals.
    if (err) *err = e.what();
    return false;
  }
  *out = std::move(parsed);
  return true;
}

}  // namespace KWJson
