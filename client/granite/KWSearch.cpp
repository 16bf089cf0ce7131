/*
 * Finds a keyword in a text by comparing folded characters, one UTF-16 unit at a time. FoldCase
 * picks a rule by character range and maps one unit to one unit, so a position or length in folded
 * text holds for the original too. Match searches with the raw key first and turns to the folded
 * key from AnalyseKey only when that fails. FindFolded folds both sides itself, and folding a
 * folded key again changes nothing.
 */
#include "client/granite/KWSearch.h"

#include <cstddef>

namespace Util {
namespace Search {

namespace {

// Latin Extended-A pairs capitals and small letters in turn; the runs differ in which of the
// two comes first.
char16_t FoldLatinExtendedA(char16_t c) {
  // This must precede the parity rules: 0x0130 is even and would otherwise become 0x0131, the
  // dotless i.
  if (c == 0x0130) return u'i';
  if (c == 0x0178) return 0x00FF;
  const bool oddIsCapital = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
  const bool evenIsCapital = (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
  // 0x0141 is odd in a run whose capitals are odd, so it becomes 0x0142, while 0x0142 itself
  // stays.
  if (oddIsCapital && (c & 1)) return static_cast<char16_t>(c + 1);
  if (evenIsCapital && !(c & 1)) return static_cast<char16_t>(c + 1);
  return c;
}

char16_t FoldGreek(char16_t c) {
  // 0x03A2 is unassigned; adding 0x20 would turn it into the final sigma, 0x03C2.
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);
  switch (c) {
    case 0x0386: return 0x03AC;
    case 0x0388: return 0x03AD;
    case 0x0389: return 0x03AE;
    case 0x038A: return 0x03AF;
    case 0x038C: return 0x03CC;
    case 0x038E: return 0x03CD;
    case 0x038F: return 0x03CE;
    default: return c;
  }
}

size_t Length(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The first position of the folded key in the folded text, or -1.
int FindFolded(const char16_t* key, const char16_t* text, int* length) {
  const size_t keyLength = Length(key);
  const size_t textLength = Length(text);
  if (keyLength == 0 || keyLength > textLength) return -1;
  for (size_t i = 0; i + keyLength <= textLength; ++i) {
    size_t j = 0;
    while (j < keyLength && FoldCase(text[i + j]) == FoldCase(key[j])) ++j;
    if (j == keyLength) {
      *length = static_cast<int>(keyLength);
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  // 0x00D7 is the multiplication sign, and adding 0x20 would fold it into the division sign,
  // 0x00F7.
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x0100 && c <= 0x017F) return FoldLatinExtendedA(c);
  if (c >= 0x0386 && c <= 0x03A9) return FoldGreek(c);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

HRESULT AnalyseKey(const char16_t* key, KeyAnalysis* out) {
  if (!out) return E_POINTER;
  std::u16string folded(key ? key : u"");
  for (char16_t& c : folded) c = FoldCase(c);
  out->strKey = CKWStringW(std::move(folded));
  return S_OK;
}

BOOL Match(const char16_t* key, const char16_t* text, BOOL bUsePinyin, const KeyAnalysis* analysis,
           SearchHit* hit) {
  if (hit) *hit = SearchHit();
  if (!text) return FALSE;
  int length = 0;
  // A null key skips this search, yet an analysis can still match below when bUsePinyin is set.
  int start = key ? FindFolded(key, text, &length) : -1;
  // The pinyin forms of the keyword would be tried here; the analysis holds none beyond the
  // keyword itself.
  if (start < 0 && bUsePinyin && analysis) start = FindFolded(analysis->strKey.c_str(), text, &length);
  if (start < 0) return FALSE;
  if (hit) {
    hit->nStart = start;
    hit->nLength = length;
  }
  return TRUE;
}

}  // namespace Search
}  // namespace Util
