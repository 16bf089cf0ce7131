/*
 * Scans null-terminated UTF-16 text in one forward pass, either for link ranges or for pieces
 * split around face keys. Both scanners ask a helper for a match length at the current index; 0
 * means no match, and the index moves on by one. A null out vector turns either call into a plain
 * count, and a null text gives 0 after out is cleared.
 */
#include "client/granite/KWMsgText.h"

#include <cstring>

namespace {

const char16_t* const kUrlPrefixes[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"www.", u"ftp."};

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsUrlChar(char16_t c) {
  if (c <= 32 || c >= 127) return false;
  return std::strchr("<>\"`{}|\\^", static_cast<char>(c)) == nullptr;
}

bool IsTrailingPunct(char16_t c) {
  // The range test comes before the cast: U+012E narrowed to char would otherwise pass for '.',
  // since both end in 0x2E.
  return c < 127 && std::strchr(".,;:!?)]'", static_cast<char>(c)) != nullptr;
}

// Length of the link prefix at text[i], or 0.
size_t PrefixAt(const std::u16string_view& t, size_t i) {
  for (const char16_t* p : kUrlPrefixes) {
    size_t n = std::char_traits<char16_t>::length(p);
    if (i + n > t.size()) continue;
    size_t k = 0;
    while (k < n && AsciiLower(t[i + k]) == p[k]) ++k;
    if (k == n) return n;
  }
  return 0;
}

bool IsKeyChar(char16_t c) { return IsAsciiAlnum(c) || c == u'_' || c == u'-' || c == u'.'; }

// Length of the face key "[e:...]" at text[i], or 0.
size_t EmojiKeyAt(const std::u16string_view& t, size_t i) {
  constexpr size_t kMaxName = 64;
  if (t.compare(i, 3, u"[e:") != 0) return 0;
  // The loop takes at most 65 name characters, one past the limit, so that an overlong name shows
  // and is refused below. For "[e:smile01]" at 0, j stops at 10 on the bracket and the result is
  // 11.
  size_t j = i + 3;
  while (j < t.size() && j - (i + 3) <= kMaxName && IsKeyChar(t[j])) ++j;
  size_t name = j - (i + 3);
  if (name == 0 || name > kMaxName || j >= t.size() || t[j] != u']') return 0;
  return j + 1 - i;
}

}  // namespace

namespace Util {
namespace Msg {

int GetUrlPosition(const char16_t* text, std::vector<KWUrlRange>* out) {
  if (out) out->clear();
  if (!text) return 0;
  std::u16string_view t(text);
  int count = 0;
  size_t i = 0;
  while (i < t.size()) {
    size_t prefix = (i == 0 || !IsAsciiAlnum(t[i - 1])) ? PrefixAt(t, i) : 0;
    if (!prefix) {
      ++i;
      continue;
    }
    size_t end = i + prefix;
    while (end < t.size() && IsUrlChar(t[end])) ++end;
    while (end > i + prefix && IsTrailingPunct(t[end - 1])) --end;
    if (end == i + prefix) {
      i += prefix;
      continue;
    }
    if (out) out->push_back(KWUrlRange{static_cast<int>(i), static_cast<int>(end - 1)});
    ++count;
    i = end;
  }
  return count;
}

int ParseEmojiText(const char16_t* text, std::vector<KWEmojiPiece>* out) {
  if (out) out->clear();
  if (!text) return 0;
  std::u16string_view t(text);
  int count = 0;
  size_t plainStart = 0;
  // Skips an empty run, so two keys side by side yield no blank piece between them. "hi[e:a]"
  // gives "hi", then the key, and the last flush at 7 adds nothing.
  auto flushPlain = [&](size_t end) {
    if (end > plainStart) {
      if (out) out->push_back(KWEmojiPiece{false, CKWStringW(t.substr(plainStart, end - plainStart))});
      ++count;
    }
  };
  size_t i = 0;
  while (i < t.size()) {
    size_t key = t[i] == u'[' ? EmojiKeyAt(t, i) : 0;
    if (!key) {
      ++i;
      continue;
    }
    flushPlain(i);
    if (out) out->push_back(KWEmojiPiece{true, CKWStringW(t.substr(i, key))});
    ++count;
    i += key;
    plainStart = i;
  }
  flushPlain(t.size());
  return count;
}

}  // namespace Msg
}  // namespace Util
