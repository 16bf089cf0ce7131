// The client's search matcher: does a keyword occur in a text. Matching is by substring with
// letter case ignored (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters, full-width
// Latin). The client's own matcher also matches names by their pinyin; here the analysis of a
// keyword exists as the hook for that and holds only the case-folded keyword, so a pinyin match
// finds what the plain match finds.
#pragma once

#include "client/basalt/KWString.h"

namespace Util {
namespace Search {

// What AnalyseKey makes of a keyword once, for matching it against many texts.
struct KeyAnalysis {
  CKWStringW strKey;  // the keyword with letter case folded
};

// Where a match was found, in UTF-16 units of the text; -1 and 0 when there is none.
struct SearchHit {
  int nStart = -1;
  int nLength = 0;
};

// The case-folded form of a character (itself when it has none).
char16_t FoldCase(char16_t c);

// E_POINTER for a null out; a null key analyses as the empty keyword.
HRESULT AnalyseKey(const char16_t* key, KeyAnalysis* out);

// TRUE when the keyword occurs in the text. An empty keyword matches nothing, nor does a null
// or empty text. With bUsePinyin and an analysis, the analysed keyword is matched as well.
// The hit, when given, receives the first match (and is reset when there is none).
BOOL Match(const char16_t* key, const char16_t* text, BOOL bUsePinyin, const KeyAnalysis* analysis,
           SearchHit* hit);

}  // namespace Search
}  // namespace Util
