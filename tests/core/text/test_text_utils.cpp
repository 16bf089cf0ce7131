#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/TextUtils.h"
#include "core/text/UrlQuery.h"
#include "core/text/UrlUtils.h"

namespace {

std::string U8(const CKWStringW& s) { return s.ToUtf8(); }

TEST(SplitStringTest, SplitsAtAnyDelimiterAndKeepsEmptyPieces) {
  struct Case {
    const char16_t* text;
    const char16_t* delimiters;
    BOOL result;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"a&b&", u"&", TRUE, {u"a", u"b", u""}},
      {u"&a", u"&", TRUE, {u"", u"a"}},
      {u"a,b;c", u",;", TRUE, {u"a", u"b", u"c"}},
      {u"abc", u"&", TRUE, {u"abc"}},
      {u"", u"&", FALSE, {}},
      {u"a&b", u"", FALSE, {}},
  };
  for (const Case& c : cases) {
    std::vector<CKWStringW> out = {CKWStringW(u"stale")};
    EXPECT_EQ(c.result, SplitString(c.text, c.delimiters, out)) << U8(c.text);
    ASSERT_EQ(c.pieces.size(), out.size()) << U8(c.text);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(c.pieces[i], out[i].str()) << U8(c.text);
  }
}

TEST(BlankTextTest, OnlyBlanksAndLineBreaksCount) {
  EXPECT_TRUE(IsBlankText(u" \r\n "));
  EXPECT_FALSE(IsBlankText(u""));
  EXPECT_FALSE(IsBlankText(u" \t "));
  EXPECT_FALSE(IsBlankText(u" x "));
}

TEST(EscapeTest, XmlEscapesEachSpecialCharacterOnce) {
  CKWStringW out;
  EXPECT_EQ(S_OK, EscapeXml(u"a&b<c>\"d'&amp;", out));
  EXPECT_EQ(u"a&amp;b&lt;c&gt;&quot;d&apos;&amp;amp;", out.str());
}

TEST(EscapeTest, TextToHtmlTurnsBlanksAndEveryLineBreakIntoHtml) {
  CKWStringW text(u"a b&<x>\"'\r\n1\r2\n3\v4");
  TextToHtml(text);
  EXPECT_EQ(u"a&nbsp;b&amp;&lt;x&gt;&quot;&#39;<br>1<br>2<br>3<br>4", text.str());
}

TEST(HtmlToPlainTextTest, KeepsTextOutsideTagsAndDropsNbsp) {
  struct Case {
    const char16_t* html;
    const char16_t* plain;
  } cases[] = {
      {u"a<b>c</b>d", u"acd"},
      {u"x&nbsp;y", u"xy"},
      {u"<p>one</p><p>two</p>", u"onetwo"},
      {u"no tags", u"no tags"},
      {u"a > b", u"a > b"},
      // An unclosed tag is dropped with its tail, and nothing is appended twice.
      {u"<b>keep</b> this <i unclosed", u"keep this "},
      {u"head<", u"head"},
  };
  for (const Case& c : cases) {
    CKWStringW out;
    EXPECT_EQ(S_OK, HtmlToPlainText(c.html, out));
    EXPECT_EQ(std::u16string(c.plain), out.str()) << U8(c.html);
  }
}

TEST(HtmlToPlainTextTest, AppendsToWhatTheOutTextHolds) {
  CKWStringW out(u"pre:");
  HtmlToPlainText(u"<a>b</a>", out);
  EXPECT_EQ(u"pre:b", out.str());
}

TEST(ShortenFileNameTest, CutsAroundEllipsis) {
  struct Case {
    const char16_t* name;
    int max;
    const char16_t* shown;
  } cases[] = {
      {u"averylongfilename.txt", 10, u"ave...ame.txt"},
      {u"abc.verylongext", 10, u"abc...ext"},
      {u"abcdefgh", 5, u"abcdefgh"},  // maximum raised to 8
      {u"abcdefghi", 5, u"a...ghi"},
      {u"short.txt", 10, u"short.txt"},
      {u"a_very_long_name_part", 10, u"a_v...ame_part"},  // split at the last "_"
      {u"nodotsnorunderscores", 10, u"nod...res"},
  };
  for (const Case& c : cases) {
    CKWStringW out;
    ShortenFileName(out, c.name, c.max);
    EXPECT_EQ(std::u16string(c.shown), out.str()) << U8(c.name);
  }
}

TEST(ShortenFileNameTest, NeverSplitsASurrogatePair) {
  // Stem "ab😀cdefghij" has the pair at units 2-3; keeping 3 units would split it.
  CKWStringW out;
  ShortenFileName(out, u"ab\U0001F600cdefghij.txt", 10);
  EXPECT_EQ(u"ab...hij.txt", out.str());
  ShortenFileName(out, u"abcdefghij\U0001F600.txt", 10);
  EXPECT_EQ(u"abc...j\U0001F600.txt", out.str());
}

TEST(CutTextTest, KeepsSurrogatePairsWhole) {
  const CKWStringW text(u"a\U0001F600b");  // a, high, low, b
  struct Case {
    int n;
    std::u16string left;
    std::u16string right;
  } cases[] = {
      {0, u"", u""},
      {1, u"a", u"b"},
      {2, u"a", u"b"},
      {3, u"a\U0001F600", u"\U0001F600b"},
      {9, u"a\U0001F600b", u"a\U0001F600b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left, CutTextLeft(text, c.n).str()) << c.n;
    EXPECT_EQ(c.right, CutTextRight(text, c.n).str()) << c.n;
  }
}

TEST(UrlTest, EndsWithUrlLooksAtTheLastWord) {
  struct Case {
    const char16_t* text;
    BOOL result;
  } cases[] = {
      {u"see www.x", TRUE},   {u"ftp.", TRUE},          {u"go http", FALSE},
      {u"x:HTTP://a", TRUE},  {u"www", FALSE},          {u"see https", TRUE},
      {u"corvane:abc", TRUE}, {u"xmailto:y", TRUE},     {u"www.x then words", FALSE},
      {u"", FALSE},           {u"\u4E2Dwww.a.b", TRUE}, {u"plain text", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, EndsWithUrl(c.text)) << U8(c.text);
}

TEST(UrlTest, HostNameCutsLeadingWww) {
  struct Case {
    const char16_t* url;
    int result;
    const char16_t* host;
  } cases[] = {
      {u"www.example.org/a", 0, u"example.org"},
      {u"WWW.X.COM", 0, u"X.COM"},
      {u"https://user:pw@www.site.net:8080/p?q#f", 0, u"site.net"},
      {u"http://Www.keep.com", 0, u"Www.keep.com"},
      {u"http://www.", 0, u"www."},
      {u"mailto:a@b.c", 1, u"unchanged"},
      {u"http://", 1, u"unchanged"},
  };
  for (const Case& c : cases) {
    CKWStringW host(u"unchanged");
    EXPECT_EQ(c.result, GetUrlHostName(c.url, host)) << U8(c.url);
    EXPECT_EQ(std::u16string(c.host), host.str()) << U8(c.url);
  }
}

TEST(UrlTest, CompleteUrlSchemeAddsOnlyKnownStarts) {
  struct Case {
    const char16_t* url;
    const char16_t* out;
  } cases[] = {
      {u"www.a.b", u"http://www.a.b"},
      {u"ftp.a.b", u"ftp://ftp.a.b"},
      {u"Www.a.b", u""},
      {u"a:b", u"a:b"},
      {u"example.com", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    CKWStringW out(u"stale");
    CompleteUrlScheme(out, c.url);
    EXPECT_EQ(std::u16string(c.out), out.str()) << U8(c.url);
  }
}

TEST(UrlTest, QueryValueTakesTheFirstExactNameUndecoded) {
  struct Case {
    const char16_t* url;
    const char16_t* name;
    BOOL result;
    const char16_t* value;
  } cases[] = {
      {u"p?a=1&b=2#c", u"b", TRUE, u"2"},
      {u"p?a", u"a", FALSE, u""},
      {u"p?a=1&a=2", u"a", TRUE, u"1"},
      {u"p?x=%41+b&y==z", u"x", TRUE, u"%41+b"},
      {u"p?x=1&y==z", u"y", TRUE, u"=z"},
      {u"a=1&b=2", u"b", TRUE, u"2"},  // no "?": the whole url is the query
      {u"p?A=1", u"a", FALSE, u""},
      {u"p?a=1#b=2", u"b", FALSE, u""},
      {u"", u"a", FALSE, u""},
      {u"p?a=1", u"", FALSE, u""},
  };
  for (const Case& c : cases) {
    CKWStringW value(u"stale");
    EXPECT_EQ(c.result, GetUrlQueryValue(c.url, c.name, value)) << U8(c.url);
    EXPECT_EQ(std::u16string(c.value), value.str()) << U8(c.url);
  }
}

TEST(UrlTest, OneQueryAnswersEveryNameAsTheSingleLookupDoes) {
  const CUrlQuery query(u"/?cmd=20004&appid=7&ce=&cmd=1&x&redirection=a%20b#appid=9");
  struct Case {
    const char16_t* name;
    BOOL result;
    const char16_t* value;
  } cases[] = {
      {u"cmd", TRUE, u"20004"}, {u"appid", TRUE, u"7"}, {u"ce", TRUE, u""},      {u"x", FALSE, u""},
      {u"redirection", TRUE, u"a%20b"}, {u"CMD", FALSE, u""}, {u"", FALSE, u""},
  };
  for (const Case& c : cases) {
    CKWStringW value(u"stale");
    EXPECT_EQ(c.result, query.GetValue(c.name, value)) << U8(c.name);
    EXPECT_EQ(std::u16string(c.value), value.str()) << U8(c.name);
  }
}

}  // namespace
