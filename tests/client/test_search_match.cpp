/*
 * Checks Match and AnalyseKey by their results: a table of key and text pairs for the plain
 * search, then calls with null arguments, then a search driven by a prepared KeyAnalysis. A hit is
 * reported both as the return value and as a start and length in SearchHit, and the tests hold the
 * two to the same answer. The last test depends on its order, since one KeyAnalysis is filled
 * again before Match gets it.
 */
#include <gtest/gtest.h>

#include "client/granite/KWSearch.h"

namespace {

using Util::Search::AnalyseKey;
using Util::Search::KeyAnalysis;
using Util::Search::Match;
using Util::Search::SearchHit;

TEST(SearchMatchTest, SubstringIgnoringLetterCase) {
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* text;
    // Counted in char16_t units from 0: "buy " takes four units, so "milk" starts at 4.
    int start;  // -1: no match
  } cases[] = {
      {"plain", u"milk", u"buy milk today", 4},
      {"ASCII case", u"MiLK", u"Buy MILK", 4},
      {"first of several", u"ab", u"xabab", 1},
      {"whole text", u"same", u"SAME", 0},
      {"Latin-1", u"\u00C9T\u00C9", u"un \u00E9t\u00E9", 3},
      {"Latin Extended-A", u"\u0141\u00F3d\u017A", u"\u0142\u00F3d\u017A", 0},
      {"Greek", u"\u0391\u0392", u"\u03B1\u03B2\u03B3", 0},
      {"Cyrillic", u"\u041C\u0418\u0420", u"\u043C\u0438\u0440", 0},
      {"Cyrillic with the upper range", u"\u0401", u"\u0451\u0436", 0},
      {"full-width Latin", u"\uFF21", u"\uFF41", 0},
      {"Han characters as they are", u"\u6536\u85CF", u"\u6211\u7684\u6536\u85CF", 2},
      {"absent", u"milk", u"bread", -1},
      {"key longer than text", u"longer", u"long", -1},
      {"empty key", u"", u"anything", -1},
      {"empty text", u"a", u"", -1},
      {"multiplication sign is no letter", u"\u00D7", u"\u00F7", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchHit hit;
    EXPECT_EQ(c.start >= 0, Match(c.key, c.text, FALSE, nullptr, &hit));
    EXPECT_EQ(c.start, hit.nStart);
    // Folding case must not change the length, so a hit is as long as the key, and a miss leaves
    // 0.
    EXPECT_EQ(c.start >= 0 ? CKWStringW(c.key).GetLength() : 0, hit.nLength);
  }
}

TEST(SearchMatchTest, MissingArgumentsMatchNothing) {
  // Stale values on purpose: the -1 below shows that a failed call resets the hit.
  SearchHit hit{3, 4};
  EXPECT_FALSE(Match(u"a", nullptr, FALSE, nullptr, &hit));
  EXPECT_EQ(-1, hit.nStart);
  EXPECT_FALSE(Match(nullptr, u"a", FALSE, nullptr, nullptr));
  EXPECT_TRUE(Match(u"a", u"a", FALSE, nullptr, nullptr));
}

TEST(SearchMatchTest, AnalysisFoldsTheKeyAndServesThePinyinMatch) {
  KeyAnalysis analysis;
  ASSERT_EQ(S_OK, AnalyseKey(u"Wang \u0412", &analysis));
  EXPECT_EQ(CKWStringW(u"wang \u0432"), analysis.strKey);
  EXPECT_EQ(E_POINTER, AnalyseKey(u"x", nullptr));
  ASSERT_EQ(S_OK, AnalyseKey(nullptr, &analysis));
  EXPECT_TRUE(analysis.strKey.IsEmpty());

  // The null key above emptied the analysis, so it has to be filled again before Match can use it.
  ASSERT_EQ(S_OK, AnalyseKey(u"Wang", &analysis));
  SearchHit hit;
  EXPECT_TRUE(Match(u"Wang", u"Mr WANG", TRUE, &analysis, &hit));
  EXPECT_EQ(3, hit.nStart);
  EXPECT_FALSE(Match(u"Wang", u"Mr Li", TRUE, &analysis, &hit));
  // Without the pinyin flag the analysis is not used.
  EXPECT_FALSE(Match(nullptr, u"Mr WANG", FALSE, &analysis, nullptr));
  EXPECT_TRUE(Match(nullptr, u"Mr WANG", TRUE, &analysis, nullptr));
}

}  // namespace
