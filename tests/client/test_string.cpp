/*
 * These tests pin down what callers may rely on in the wide and narrow string classes:
 * printf-style formatting, UTF-8 and UTF-16 conversion, and the cutting, searching and editing
 * calls. Most are tables whose rows hold an input or a ready result beside the expected text,
 * walked by one loop that labels a failure with the row's name, text or index. Expected values are
 * spelled out as literals or escaped bytes, so a mistake shared by both conversion directions
 * can't hide. The editing tests instead run a sequence on one string, where each step starts from
 * the result of the one before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "client/basalt/KWString.h"

namespace {

// Wraps the va_list form so that tests can pass plain arguments. A char16_t format gets no
// compile-time check, so each argument must have exactly the type its conversion reads.
std::string Utf8Of(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = KWFormatWideToUtf8V(fmt, ap);
  va_end(ap);
  return s;
}

// Turns wide text into UTF-8 so that a failed comparison prints readable text. A pointer argument
// converts to a string first and so must not be null.
std::string Show(const std::u16string& s) { return KWToUtf8(s); }

// The result is computed while the table is being built, so every row has been formatted before
// the first one is compared.
struct FormatCase {
  const char* what;
  CKWStringW got;
  const char16_t* want;
};

// Several rows put a second conversion after the one under test: if %lu took the wrong size, the 7
// after 4294967295 would come out wrong too. The short forms keep only the low bits: 70000 - 65536
// = 4464 for %hd, and 257 - 256 = 1 for %hhu. A negative star width means left-justified, so -4
// with 7 gives "7" and three spaces.
TEST(KWStringFormat, ConversionsReadArgumentsOfTheirOwnSize) {
  // There is no closing zero here, so %.3s has to stop on its precision; looking for a terminator
  // would read past the array.
  const char16_t unterminated[3] = {u'x', u'y', u'z'};
  const FormatCase cases[] = {
      {"I64u max", CKWStringW::Formatted(u"%I64u", 0xFFFFFFFFFFFFFFFFull), u"18446744073709551615"},
      {"llu max", CKWStringW::Formatted(u"%llu", 0xFFFFFFFFFFFFFFFFull), u"18446744073709551615"},
      {"I64d min", CKWStringW::Formatted(u"%I64d", INT64_MIN), u"-9223372036854775808"},
      {"lu is 32-bit", CKWStringW::Formatted(u"%lu|%d", DWORD{4294967295u}, 7), u"4294967295|7"},
      {"ld is 32-bit", CKWStringW::Formatted(u"%ld|%d", LONG{-2}, 9), u"-2|9"},
      {"64-bit then 32-bit", CKWStringW::Formatted(u"%I64u %u %lld", 1ull << 40, 3u, -5ll),
       u"1099511627776 3 -5"},
      {"I32d", CKWStringW::Formatted(u"%I32d", -1), u"-1"},
      {"hd truncates", CKWStringW::Formatted(u"%hd", 70000), u"4464"},
      {"hhu truncates", CKWStringW::Formatted(u"%hhu", 257), u"1"},
      {"zu", CKWStringW::Formatted(u"%zu", SIZE_MAX), u"18446744073709551615"},
      {"ju", CKWStringW::Formatted(u"%jd", intmax_t{-3}), u"-3"},
      {"hex", CKWStringW::Formatted(u"%x %X %#x %o", 255u, 255u, 255u, 8u), u"ff FF 0xff 10"},
      {"08X of 32-bit", CKWStringW::Formatted(u"%08X", 0xBEEFu), u"0000BEEF"},
      {"width", CKWStringW::Formatted(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 5, 5),
       u"[   42][42   ][00042][+5][ 5]"},
      {"star width", CKWStringW::Formatted(u"[%*d][%*d]", 4, 7, -4, 7), u"[   7][7   ]"},
      {"precision", CKWStringW::Formatted(u"[%.3d][%.*s]", 7, 2, u"abcdef"), u"[007][ab]"},
      {"wide s", CKWStringW::Formatted(u"%s|%ls|%ws", u"h\u00e9", u"\u4e2d", u"\U0001F600"),
       u"h\u00e9|\u4e2d|\U0001F600"},
      {"narrow S", CKWStringW::Formatted(u"%S|%hs", "caf\xC3\xA9", "\xE4\xB8\xAD"), u"caf\u00e9|\u4e2d"},
      {"null strings",
       CKWStringW::Formatted(u"%s %S", static_cast<const char16_t*>(nullptr),
                             static_cast<const char*>(nullptr)),
       u"(null) (null)"},
      {"string width", CKWStringW::Formatted(u"[%5s][%-4s][%.2s]", u"ab", u"ab", u"\u00e9\u00e8\u00ea"),
       u"[   ab][ab  ][\u00e9\u00e8]"},
      {"precision stops at unterminated end", CKWStringW::Formatted(u"%.3s", unterminated), u"xyz"},
      {"chars", CKWStringW::Formatted(u"%c%c%C", u'\u00e9', u'a', 'b'), u"\u00e9ab"},
      {"percent", CKWStringW::Formatted(u"100%% sure"), u"100% sure"},
      {"pointer", CKWStringW::Formatted(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234"},
      {"double g", CKWStringW::Formatted(u"%.16g", 1.0 / 3), u"0.3333333333333333"},
      {"double f e", CKWStringW::Formatted(u"%.2f|%6.1f|%.2lf|%e", 3.14159, 2.25, 0.5, 1000.0),
       u"3.14|   2.2|0.50|1.000000e+03"},
      {"unknown copied, no argument taken", CKWStringW::Formatted(u"%k %5y %d", 3), u"%k %5y 3"},
      {"trailing percent", CKWStringW::Formatted(u"50%"), u"50%"},
      {"trailing flags", CKWStringW::Formatted(u"x%-0"), u"x%-0"},
      {"n writes nothing", CKWStringW::Formatted(u"a%nb", static_cast<int*>(nullptr)), u"ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c.got.str()), Show(c.want)) << c.what;
}

TEST(KWStringFormat, HugeWidthIsCappedInsteadOfExhaustingMemory) {
  // The width doesn't even fit a 32-bit int. The result is held to 1 << 20 = 1048576 characters
  // including the digit, which still stands last after the padding.
  const CKWStringW s = CKWStringW::Formatted(u"%999999999999d", 1);
  EXPECT_EQ(s.GetLength(), 1 << 20);
  EXPECT_EQ(s.Right(1), CKWStringW(u"1"));
}

TEST(KWStringFormat, AppendFormatAndSelfArgument) {
  CKWStringW s(u"id=");
  s.AppendFormat(u"%d;", 5);
  // The argument points into the string being changed, so the new text must be complete before the
  // old buffer is altered or released. The same holds for the Format call below.
  s.AppendFormat(u"%s", s.c_str());
  EXPECT_EQ(s, u"id=5;id=5;");
  s.Format(u"[%s]", s.c_str());
  EXPECT_EQ(s, u"[id=5;id=5;]");
  s.Format(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(KWStringFormat, WideToUtf8EncodesSurrogatePairsAndLoneSurrogates) {
  EXPECT_EQ(Utf8Of(u"%s=%d", u"\U0001F600\u00e9", 3), "\xF0\x9F\x98\x80\xC3\xA9=3");
  // 0xD800 is followed by an ordinary letter, not a low surrogate, so it alone becomes U+FFFD (EF
  // BF BD) and the b survives. The expected literal is split because b is a hex digit and would
  // otherwise extend the \xBD escape.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(Utf8Of(u"%s", lone),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf8Of(nullptr), "");
}

TEST(KWStringFormat, NarrowFormatUsesPrintf) {
  // The second dash of the pair is the minus sign of -1.
  EXPECT_EQ(CKWStringA::Formatted("%s-%lld-%03d", "ab", -1ll, 7), CKWStringA("ab--1-007"));
  const CKWStringA big = CKWStringA::Formatted("%300d", 1);
  EXPECT_EQ(big.GetLength(), 300);
  EXPECT_EQ(big.str().back(), '1');
}

struct Utf8Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

// A cut-off but so far valid sequence yields one U+FFFD: E4 B8 before "a" gives one. Where the
// second byte is already impossible after the lead, each byte is replaced by itself, so E0 80 AF
// gives three and F4 90 80 80 gives four.
TEST(KWStringUtf8, DecodesValidAndReplacesEachBrokenSequence) {
  const Utf8Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two bytes", "\xC3\xA9", u"\u00e9"},
      {"three bytes", "\xE4\xB8\xAD", u"\u4e2d"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"bad lead",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"lone continuation", "\x80", u"\uFFFD"},
      {"truncated at end", "a\xC3", u"a\uFFFD"},
      {"truncated three",
       "\xE4\xB8"
       "a",
       u"\uFFFDa"},
      {"truncated four", "\xF0\x9F\x98", u"\uFFFD"},
      {"broken by ascii", "\xC3(", u"\uFFFD("},
      {"overlong two", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"embedded nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KWFromUtf8(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(CKWStringW::FromUtf8(c.utf8).str(), c.utf16) << c.what;
  }
}

// The last text ends in a genuine U+FFFD, which must pass through like any other character.
TEST(KWStringUtf8, ValidTextRoundTrips) {
  const std::string texts[] = {"", "plain", "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87",
                               "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D", "\xF4\x8F\xBF\xBF\xEF\xBF\xBD"};
  for (const auto& t : texts) EXPECT_EQ(KWToUtf8(KWFromUtf8(t)), t);
}

TEST(KWStringUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  const struct {
    std::u16string in;
    std::string want;
  } cases[] = {
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xD83D), u'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string{u'x', char16_t(0xD83D), char16_t(0xDE00)}, "x\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(CKWStringW(c.in).ToUtf8(), c.want);
}

// A negative count means nothing for Left and Right but the whole rest for Mid. A negative start
// moves to 0 without shortening the count, so Mid(-3, 2) is "he". With INT_MAX twice, start plus
// count would overflow an int.
TEST(KWStringOps, CutsAreClampedToTheText) {
  const CKWStringW s(u"hello");
  const struct {
    CKWStringW got;
    const char16_t* want;
  } cases[] = {
      {s.Left(-1), u""},
      {s.Left(0), u""},
      {s.Left(3), u"hel"},
      {s.Left(99), u"hello"},
      {s.Right(-2), u""},
      {s.Right(2), u"lo"},
      {s.Right(99), u"hello"},
      {s.Mid(-3, 2), u"he"},
      {s.Mid(1, 3), u"ell"},
      {s.Mid(3), u"lo"},
      {s.Mid(5), u""},
      {s.Mid(99, 1), u""},
      {s.Mid(2, 99), u"llo"},
      {s.Mid(1, 0), u""},
      {s.Mid(1, -1), u"ello"},
      {s.Mid(INT_MAX, INT_MAX), u""},
      {CKWStringW().Mid(0, 1), u""},
      {CKWStringW().Right(1), u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Show(cases[i].got.str()), Show(cases[i].want)) << i;

  const CKWStringA a("hello");
  EXPECT_EQ(a.Left(99), CKWStringA("hello"));
  EXPECT_EQ(a.Left(-1), CKWStringA(""));
  EXPECT_EQ(a.Mid(-1, 2), CKWStringA("he"));
  EXPECT_EQ(a.Mid(9), CKWStringA(""));
  EXPECT_EQ(a.Mid(3), CKWStringA("lo"));
}

TEST(KWStringOps, FindStaysInRange) {
  const CKWStringW s(u"hello");
  EXPECT_EQ(s.Find(u'l'), 2);
  EXPECT_EQ(s.Find(u'l', 3), 3);
  EXPECT_EQ(s.Find(u'l', 4), -1);
  EXPECT_EQ(s.Find(u'l', 99), -1);
  EXPECT_EQ(s.Find(u'h', -5), 0);
  EXPECT_EQ(s.Find(u"lo"), 3);
  EXPECT_EQ(s.Find(u"lo", 4), -1);
  // An empty needle matches at any start up to and including the length, so 5 is found in "hello"
  // and 6 is not.
  EXPECT_EQ(s.Find(u"", 5), 5);
  EXPECT_EQ(s.Find(u"", 6), -1);
  EXPECT_EQ(s.Find(static_cast<const char16_t*>(nullptr)), -1);
  EXPECT_EQ(s.ReverseFind(u'l'), 3);
  EXPECT_EQ(s.ReverseFind(u'z'), -1);
  EXPECT_EQ(CKWStringA("a=b=c").Find("=", 2), 3);
  EXPECT_EQ(CKWStringA("abc").Find("c", 99), -1);
}

// Matches are taken left to right without overlap, and inserted text is not searched again: "aaa"
// with "aa" to "b" gives "ba", and "abab" growing to "abababab" still counts 2. An empty or null
// search text changes nothing, while a null replacement deletes the match.
TEST(KWStringOps, ReplaceEdgeCases) {
  const struct {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    const char16_t* want;
    int count;
  } cases[] = {
      {u"aaa", u"a", u"b", u"bbb", 3},   {u"aaaa", u"aa", u"a", u"aa", 2},
      {u"aaa", u"aa", u"b", u"ba", 1},   {u"abab", u"ab", u"abab", u"abababab", 2},
      {u"abc", u"", u"x", u"abc", 0},    {u"abc", nullptr, u"x", u"abc", 0},
      {u"abc", u"b", nullptr, u"ac", 1}, {u"abc", u"abcd", u"x", u"abc", 0},
      {u"", u"a", u"b", u"", 0},         {u"%25%25", u"%25", u"%", u"%%", 2},
  };
  for (const auto& c : cases) {
    CKWStringW s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << Show(c.text);
    EXPECT_EQ(Show(s.str()), Show(c.want));
  }
  CKWStringW s(u"a\\b\\c");
  EXPECT_EQ(s.Replace(u'\\', u'/'), 2);
  EXPECT_EQ(s, u"a/b/c");
  EXPECT_EQ(s.Remove(u'/'), 2);
  EXPECT_EQ(s, u"abc");

  CKWStringA a("x.y.z");
  EXPECT_EQ(a.Replace(".", "::"), 2);
  EXPECT_EQ(a, "x::y::z");
  EXPECT_EQ(a.Replace("", "q"), 0);
}

TEST(KWStringOps, InsertAndDeleteClampPositions) {
  CKWStringW s(u"abc");
  // Position 99 appends and -1 prepends, giving "abcZ" and then "AabcZ"; inserting null leaves the
  // text alone.
  s.Insert(99, u"Z");
  s.Insert(-1, u"A");
  s.Insert(2, nullptr);
  EXPECT_EQ(s, u"AabcZ");
  s.Delete(3, 99);
  EXPECT_EQ(s, u"Aab");
  // Neither call removes anything: one starts past the end, the other has a negative count, which
  // here doesn't mean the rest as it does for Mid.
  s.Delete(99);
  s.Delete(1, -1);
  EXPECT_EQ(s, u"Aab");
  s.Delete(0);
  EXPECT_EQ(s, u"ab");
}

TEST(KWStringOps, CaseAndTrimTouchOnlyWhatTheyShould) {
  EXPECT_EQ(CKWStringW(u"ABC").CompareNoCase(u"abc"), 0);
  EXPECT_LT(CKWStringW(u"abc").CompareNoCase(u"ABD"), 0);
  EXPECT_LT(CKWStringW(u"ab").CompareNoCase(u"ABC"), 0);
  EXPECT_GT(CKWStringW(u"b").CompareNoCase(u"A"), 0);
  EXPECT_NE(CKWStringW(u"\u00c9").CompareNoCase(u"\u00e9"), 0);
  EXPECT_EQ(CKWStringW().CompareNoCase(nullptr), 0);

  EXPECT_EQ(Show(CKWStringW(u"AbZ\u00c9").MakeLower().str()), Show(u"abz\u00c9"));
  EXPECT_EQ(Show(CKWStringW(u"aBz\u00e9").MakeUpper().str()), Show(u"ABZ\u00e9"));
  EXPECT_EQ(CKWStringA("AbC").MakeLower(), "abc");

  EXPECT_EQ(CKWStringW(u" \t a b \r\n").Trim(), u"a b");
  EXPECT_EQ(CKWStringW(u"  a ").TrimLeft(), u"a ");
  EXPECT_EQ(CKWStringW(u"  a ").TrimRight(), u"  a");
  EXPECT_EQ(CKWStringW(u" \n ").Trim(), u"");
  // The argument is a set of characters, not a prefix: x and y go from both ends in any order, but
  // the x between a and b stays.
  EXPECT_EQ(CKWStringW(u"xyaxbyx").Trim(u"xy"), u"axb");
  EXPECT_EQ(CKWStringW(u"xyyx").Trim(u"xy"), u"");
  EXPECT_EQ(CKWStringW(u"xax").Trim(nullptr), u"xax");

  const CKWStringW s(u"file.txt");
  EXPECT_TRUE(s.StartsWith(u"file"));
  EXPECT_TRUE(s.EndsWith(u".txt"));
  EXPECT_TRUE(s.StartsWith(u""));
  EXPECT_FALSE(s.StartsWith(u"file.txt!"));
  EXPECT_FALSE(s.EndsWith(u"TXT"));
}

}  // namespace
