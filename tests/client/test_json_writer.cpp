/*
 * Checks how KWJson turns a Json::Value into text and back. Tables pair a value with its exact
 * text, so a change in number format, escaping or key order shows up as a string mismatch. Two
 * further tests take the way back, one by writing and parsing the same value, the other by feeding
 * the parser texts it must accept or refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "client/basalt/KWJson.h"

namespace {

TEST(JsonWriter, NumbersAsTheClientWritesThem) {
  const struct {
    // The wrapper type picks the writer's path: the unsigned maximum does not fit Int64, and
    // 0x7FFFFFFFFFFFFFFF held as UInt64 must print like the signed maximum. Doubles with no JSON
    // form, NaN and infinity, become null.
    Json::Value value;
    const char* text;
  } cases[] = {
      {Json::Value(Json::Int64(std::numeric_limits<int64_t>::min())), "-9223372036854775808"},
      {Json::Value(Json::Int64(std::numeric_limits<int64_t>::max())), "9223372036854775807"},
      {Json::Value(Json::UInt64(std::numeric_limits<uint64_t>::max())), "18446744073709551615"},
      {Json::Value(Json::UInt64(0x7FFFFFFFFFFFFFFFull)), "9223372036854775807"},
      {Json::Value(0), "0"},
      {Json::Value(-17), "-17"},
      {Json::Value(0.1), "0.1"},
      {Json::Value(1.0 / 3), "0.3333333333333333"},
      // Sixteen significant digits, not the seventeen a shortest round trip would need.
      {Json::Value(0.1 + 0.2), "0.3"},
      {Json::Value(2.0 / 3), "0.6666666666666666"},
      {Json::Value(3.0), "3"},
      {Json::Value(-0.0), "-0"},
      {Json::Value(1e21), "1e+21"},
      {Json::Value(1.5e-7), "1.5e-07"},
      {Json::Value(123456789012345678.0), "1.234567890123457e+17"},
      {Json::Value(std::nan("")), "null"},
      {Json::Value(std::numeric_limits<double>::infinity()), "null"},
      {Json::Value(true), "true"},
      {Json::Value(false), "false"},
      {Json::Value(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, KWJson::Write(c.value));
}

TEST(JsonWriter, StringsEscapeOnlyWhatJsonRequires) {
  const struct {
    // A std::string rather than a char pointer, because one input holds a zero byte and needs its
    // length given. In the invalid UTF-8 rows each bad byte yields its own U+FFFD, so the three
    // bytes of the surrogate give three.
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("nul\0in", 6), "\"nul\\u0000in\""},
      {"\xE6\x96\x87 \xF0\x9F\x98\x80", "\"\xE6\x96\x87 \xF0\x9F\x98\x80\""},
      // Invalid UTF-8: a stray continuation byte, a cut sequence, an overlong form, a surrogate.
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"a\xE6\x96", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, KWJson::Write(Json::Value(c.in)));
}

TEST(JsonWriter, CompactNestedValuesWithKeysInOrder) {
  Json::Value v(Json::objectValue);
  v["zeta"] = 1;
  // 2^63 is one above the Int64 maximum, so it prints correctly only if the value stays unsigned.
  v["alpha"]["n"] = Json::UInt64(1ull << 63);
  v["list"].append(0.25);
  v["list"].append("x");
  v["list"].append(Json::Value(Json::objectValue));
  v["list"].append(Json::Value(Json::arrayValue));
  v["key \"q\""] = Json::Value();
  EXPECT_EQ("{\"alpha\":{\"n\":9223372036854775808},\"key \\\"q\\\"\":null,"
            "\"list\":[0.25,\"x\",{},[]],\"zeta\":1}",
            KWJson::Write(v));
}

TEST(JsonWriter, WrittenTextParsesBackToTheSameValue) {
  Json::Value v(Json::arrayValue);
  v.append(Json::Int64(-5000000000ll));
  v.append(Json::UInt64(18446744073709551615ull));
  // 0.000125 needs few digits and survives the sixteen-digit format; 0.1 + 0.2 would come back as
  // 0.3, a different double.
  v.append(0.125e-3);
  v.append("\xE6\x96\x87\n");
  Json::Value back;
  ASSERT_TRUE(KWJson::Parse(KWJson::Write(v), &back));
  EXPECT_EQ(v[0].asInt64(), back[0].asInt64());
  EXPECT_EQ(v[1].asUInt64(), back[1].asUInt64());
  EXPECT_EQ(v[2].asDouble(), back[2].asDouble());
  EXPECT_EQ(v[3].asString(), back[3].asString());
}

TEST(JsonParse, StrictAboutWhatIsNotJson) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"{\"a\":1}", true},
      {"  [1,2]  ", true},
      {"5", true},
      {"\"s\"", true},
      {"{\"a\":1} x", false},
      {"{\"a\":1,}", false},
      {"// c\n{}", false},
      {"{'a':1}", false},
      {"[1,", false},
      {"", false},
      {"NaN", false},
  };
  for (const auto& c : cases) {
    // The preset string shows that a failed parse leaves the caller's value alone and reports its
    // reason through err.
    Json::Value out("untouched");
    std::string err;
    EXPECT_EQ(c.ok, KWJson::Parse(c.text, &out, &err)) << c.text;
    if (!c.ok) {
      EXPECT_EQ("untouched", out.asString()) << c.text;
      EXPECT_FALSE(err.empty()) << c.text;
    }
  }
}

}  // namespace
