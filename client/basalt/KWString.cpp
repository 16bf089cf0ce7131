/*
 * Converts between UTF-8 and UTF-16, implements the editing methods of the wide and narrow string
 * classes, and formats char16_t text with a printf of its own. That printf parses each conversion,
 * reads the argument by its length modifier and leaves the number formatting to snprintf. The wide
 * formatting calls all end in FormatWideV, which works on a copy of the argument list and builds a
 * new string. Positions and counts are code units or bytes, not characters, and a search without a
 * hit gives npos or -1. Case changes touch ASCII letters alone.
 */
#include "client/basalt/KWString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// UTF-8 <-> UTF-16

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The lead byte's prefix tells the length and each later byte carries six bits, so U+20AC gives E2
// 82 AC. Surrogates are not checked here; a caller has to combine or replace them first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, which
    // gives the pair D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string KWToUtf8(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    // Testing i + 1 first keeps a high surrogate at the end from looking past the text. It then
    // falls to the next branch and becomes U+FFFD, like any other unpaired half.
    if (IsHighSurrogate(c) && i + 1 < w.size() && IsLowSurrogate(w[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra increment skips the
      // low half just used.
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Each maximal ill-formed subsequence becomes one U+FFFD, so a broken byte never swallows the
// valid text after it.
std::u16string KWFromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // valid range of the second byte
    char32_t c = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      c = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
      if (b0 == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      c = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;  // no overlong forms
      if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each costs one
      // U+FFFD.
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(s[j]);
      // Only the second byte has a narrowed range. E0 80 80 therefore fails at once, and as
      // neither 80 can start a sequence either, it yields three replacements.
      const unsigned char l = k == 0 ? lo : 0x80;
      const unsigned char h = k == 0 ? hi : 0xBF;
      if (b < l || b > h) {
        ok = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!ok) {
      // For E2 82 41 the loop stops at 41, so the first two bytes share one U+FFFD and the 'A'
      // survives. Since j is at least i + 1, the outer loop still moves forward.
      out += kReplacement;
      i = j;  // resume at the byte that broke the sequence
      continue;
    }
    AppendUtf16(out, c);
    i = j;
  }
  return out;
}

CKWStringW CKWStringW::FromUtf8(std::string_view utf8) { return CKWStringW(KWFromUtf8(utf8)); }

std::string CKWStringW::ToUtf8() const { return KWToUtf8(s_); }

// ---------------------------------------------------------------------------------------------
// CKWStringW

namespace {

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// ASCII white space only: the texts trimmed here are keys, paths and protocol values.
bool IsTrimSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Brings a count into the range 0 to size: with size 5, -2 gives 0, 9 gives 5 and 3 stays 3.
// Negatives must go first, as the cast to size_t would turn them into huge numbers.
int ClampCount(int n, size_t size) {
  if (n < 0) return 0;
  return static_cast<size_t>(n) > size ? static_cast<int>(size) : n;
}

}  // namespace

int CKWStringW::CompareNoCase(const char16_t* o) const {
  // Null compares like the empty string.
  std::u16string_view b(o ? o : u"");
  const size_t n = std::min(s_.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(s_[i]);
    const char16_t y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With one text a prefix of the other, the shorter sorts first: "ab" against "ABC" gives -1.
  if (s_.size() == b.size()) return 0;
  return s_.size() < b.size() ? -1 : 1;
}

int CKWStringW::Find(char16_t c, int start) const {
  if (start < 0) start = 0;
  // A start at the length is refused too, since no unit is left there to match.
  if (static_cast<size_t>(start) >= s_.size()) return npos;
  const size_t p = s_.find(c, static_cast<size_t>(start));
  return p == std::u16string::npos ? npos : static_cast<int>(p);
}

int CKWStringW::Find(const char16_t* sub, int start) const {
  if (!sub) return npos;
  if (start < 0) start = 0;
  // Here a start equal to the length is let through, so an empty `sub` is found at the very end:
  // searching "abc" from 3 gives 3.
  if (static_cast<size_t>(start) > s_.size()) return npos;
  const size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::u16string::npos ? npos : static_cast<int>(p);
}

int CKWStringW::ReverseFind(char16_t c) const {
  const size_t p = s_.rfind(c);
  return p == std::u16string::npos ? npos : static_cast<int>(p);
}

CKWStringW CKWStringW::Left(int n) const {
  return CKWStringW(s_.substr(0, static_cast<size_t>(ClampCount(n, s_.size()))));
}

CKWStringW CKWStringW::Right(int n) const {
  // Clamping first keeps the subtraction below from wrapping when n exceeds the length.
  const size_t k = static_cast<size_t>(ClampCount(n, s_.size()));
  return CKWStringW(s_.substr(s_.size() - k));
}

CKWStringW CKWStringW::Mid(int start, int n) const {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) >= s_.size()) return CKWStringW();
  const size_t rest = s_.size() - static_cast<size_t>(start);
  // A negative n asks for everything up to the end, and a count that is too large is cut: Mid(3,
  // 10) of "abcde" gives "de".
  const size_t k = n < 0 ? rest : std::min(rest, static_cast<size_t>(n));
  return CKWStringW(s_.substr(static_cast<size_t>(start), k));
}

int CKWStringW::Replace(const char16_t* from, const char16_t* to) {
  // An empty pattern would match without moving pos, and the loop below would not end.
  if (!from || !*from) return 0;
  const std::u16string_view f(from);
  const std::u16string_view t(to ? to : u"");
  std::u16string out;
  int count = 0;
  size_t pos = 0;
  for (;;) {
    // The search runs over the unchanged s_ and continues behind each hit, so inserted text is not
    // searched again: replacing "a" by "aa" in "aba" gives "aabaa" and a count of 2.
    const size_t hit = s_.find(f.data(), pos, f.size());
    if (hit == std::u16string::npos) break;
    out.append(s_, pos, hit - pos);
    out.append(t);
    pos = hit + f.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(s_, pos, std::u16string::npos);
  // s_ changes only here, after the last use of f and t, so `from` and `to` may point into this
  // string.
  s_ = std::move(out);
  return count;
}

int CKWStringW::Replace(char16_t from, char16_t to) {
  int count = 0;
  for (char16_t& c : s_) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int CKWStringW::Remove(char16_t c) {
  const size_t before = s_.size();
  std::erase(s_, c);
  return static_cast<int>(before - s_.size());
}

void CKWStringW::Insert(int at, const char16_t* s) {
  if (!s) return;
  // A position below zero inserts at the front and one past the end appends.
  s_.insert(static_cast<size_t>(ClampCount(at, s_.size())), s);
}

void CKWStringW::Delete(int at, int n) {
  // Moving a negative position to 0 does not shorten n, so Delete(-2, 3) removes the first three
  // units.
  if (at < 0) at = 0;
  if (n <= 0 || static_cast<size_t>(at) >= s_.size()) return;
  s_.erase(static_cast<size_t>(at), static_cast<size_t>(n));
}

CKWStringW& CKWStringW::MakeLower() {
  for (char16_t& c : s_) c = AsciiLower(c);
  return *this;
}

CKWStringW& CKWStringW::MakeUpper() {
  for (char16_t& c : s_) c = AsciiUpper(c);
  return *this;
}

CKWStringW& CKWStringW::Trim() { return TrimRight().TrimLeft(); }

CKWStringW& CKWStringW::TrimLeft() {
  // Counting first and erasing once moves the remaining text a single time.
  size_t i = 0;
  while (i < s_.size() && IsTrimSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CKWStringW& CKWStringW::TrimRight() {
  size_t n = s_.size();
  while (n > 0 && IsTrimSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

CKWStringW& CKWStringW::Trim(const char16_t* chars) {
  if (!chars || !*chars) return *this;
  const size_t last = s_.find_last_not_of(chars);
  // No unit lies outside the set, so all of the text is trimmed away, and last + 1 must not be
  // used as a length.
  if (last == std::u16string::npos) {
    s_.clear();
    return *this;
  }
  s_.resize(last + 1);
  // A unit outside the set is known to exist by now, so this search cannot return npos.
  s_.erase(0, s_.find_first_not_of(chars));
  return *this;
}

// A null prefix matches every text, just as an empty one does; EndsWith treats its argument the
// same way.
bool CKWStringW::StartsWith(const char16_t* p) const { return !p || s_.starts_with(p); }

bool CKWStringW::EndsWith(const char16_t* p) const { return !p || s_.ends_with(p); }

// ---------------------------------------------------------------------------------------------
// Wide printf

namespace {

// Caps width and precision so that a hostile or mistaken format cannot ask for gigabytes.
constexpr int kMaxFieldSize = 1 << 20;

// Selects the argument type to read. For integers kL is 32 bits wide, the same as kNone; for
// characters and strings kH forces narrow text, while kL and kW force wide.
enum class LengthMod { kNone, kHH, kH, kL, kLL, kLongDouble, kSize, kIntMax, kPtrDiff, kW };

// What one conversion asks for between the '%' and its letter. A width of 0 means none, but a
// precision of 0 is a real request, so its absence needs a value of its own.
struct ConvField {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  LengthMod length = LengthMod::kNone;
};

void AppendAscii(std::u16string& out, const char* s, size_t n) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a unit such
  // as 0xFFE9.
  for (size_t i = 0; i < n; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
}

// Runs snprintf on one conversion whose value is already of the right type.
template <typename T>
void AppendSnprintf(std::u16string& out, const ConvField& sp, const char* lengthText, char conv, T value) {
  char fmt[32];
  int k = 0;
  fmt[k++] = '%';
  if (sp.left) fmt[k++] = '-';
  if (sp.plus) fmt[k++] = '+';
  if (sp.space) fmt[k++] = ' ';
  if (sp.alt) fmt[k++] = '#';
  if (sp.zero) fmt[k++] = '0';
  fmt[k] = '\0';
  // The format is rebuilt from the parsed fields: "%08X" with the length text "ll" becomes
  // "%08llX". T must be the type that lengthText and conv name, because snprintf reads the value
  // on their word alone.
  std::string f(fmt);
  if (sp.width > 0) f += std::to_string(sp.width);
  if (sp.precision >= 0) f += '.' + std::to_string(sp.precision);
  f += lengthText;
  f += conv;
  char small[128];
  const int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return;
  // snprintf returns the full length without the terminator, so 127 characters still fit, while
  // 128 were cut and take the second pass with an exact buffer.
  if (static_cast<size_t>(n) < sizeof small) {
    AppendAscii(out, small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f.c_str(), value);
  AppendAscii(out, big.data(), static_cast<size_t>(n));
}

void AppendPadded(std::u16string& out, const ConvField& sp, std::u16string_view text) {
  // The width is a minimum and does not cut: "abc" with width 5 gets two blanks, with width 2
  // none. The zero flag has no effect on text.
  const size_t pad = sp.width > 0 && static_cast<size_t>(sp.width) > text.size() ? sp.width - text.size() : 0;
  if (!sp.left) out.append(pad, u' ');
  out.append(text);
  if (sp.left) out.append(pad, u' ');
}

// Reads a length not past `max` units, for strings that a precision may leave unterminated.
template <typename C>
size_t BoundedLength(const C* s, int max) {
  // The count is tested before the unit is read, so with max 3 s[3] is not touched. With a
  // negative max the string must be terminated.
  size_t n = 0;
  while ((max < 0 || n < static_cast<size_t>(max)) && s[n]) ++n;
  return n;
}

void AppendWideString(std::u16string& out, const ConvField& sp, const char16_t* s) {
  if (!s) s = u"(null)";
  AppendPadded(out, sp, std::u16string_view(s, BoundedLength(s, sp.precision)));
}

// The precision of a narrow string counts UTF-16 units of the converted text.
void AppendNarrowString(std::u16string& out, const ConvField& sp, const char* s) {
  if (!s) s = "(null)";
  // Look at most 4 bytes per unit ahead so that a precision keeps us inside the caller's buffer.
  const int byteLimit =
      sp.precision < 0 ? -1 : (sp.precision > kMaxFieldSize ? kMaxFieldSize : sp.precision) * 4;
  // With precision 2 at most 8 bytes are looked at, and the converted text is then cut to two
  // units. Cutting before the conversion would count bytes instead of units.
  std::u16string w = KWFromUtf8(std::string_view(s, BoundedLength(s, byteLimit)));
  if (sp.precision >= 0 && w.size() > static_cast<size_t>(sp.precision))
    w.resize(static_cast<size_t>(sp.precision));
  AppendPadded(out, sp, w);
}

void AppendSigned(std::u16string& out, const ConvField& sp, char conv, long long v) {
  // ReadSigned has already widened the value to long long, so "ll" is right whatever modifier the
  // format carried.
  AppendSnprintf(out, sp, "ll", conv, v);
}

void AppendUnsigned(std::u16string& out, const ConvField& sp, char conv, unsigned long long v) {
  AppendSnprintf(out, sp, "ll", conv, v);
}

long long ReadSigned(LengthMod m, va_list& ap) {
  switch (m) {
    case LengthMod::kHH:
      // Types narrower than int are passed as int in a variadic call, so an int is read and then
      // cut down: %hhd with 300 prints 44.
      return static_cast<signed char>(va_arg(ap, int));
    case LengthMod::kH:
      return static_cast<short>(va_arg(ap, int));
    case LengthMod::kLL:
    case LengthMod::kLongDouble:
      return va_arg(ap, long long);
    case LengthMod::kSize:
      return static_cast<long long>(va_arg(ap, ptrdiff_t));
    case LengthMod::kIntMax:
      return static_cast<long long>(va_arg(ap, intmax_t));
    case LengthMod::kPtrDiff:
      return static_cast<long long>(va_arg(ap, ptrdiff_t));
    default:
      return va_arg(ap, int);  // none, l (32-bit), w
  }
}

unsigned long long ReadUnsigned(LengthMod m, va_list& ap) {
  switch (m) {
    case LengthMod::kHH:
      return static_cast<unsigned char>(va_arg(ap, unsigned int));
    case LengthMod::kH:
      return static_cast<unsigned short>(va_arg(ap, unsigned int));
    case LengthMod::kLL:
    case LengthMod::kLongDouble:
      return va_arg(ap, unsigned long long);
    case LengthMod::kSize:
      return va_arg(ap, size_t);
    case LengthMod::kIntMax:
      return static_cast<unsigned long long>(va_arg(ap, uintmax_t));
    case LengthMod::kPtrDiff:
      return static_cast<unsigned long long>(va_arg(ap, ptrdiff_t));
    default:
      // Reading 32 bits before widening keeps %x of -1 at ffffffff; a signed read would widen it
      // to sixteen f digits.
      return va_arg(ap, unsigned int);
  }
}

int ReadNumber(const char16_t*& p) {
  long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    // Past the cap digits are still consumed but no longer added. So v stays below about ten times
    // the cap and cannot overflow, and p still ends up behind the number.
    if (v <= kMaxFieldSize) v = v * 10 + (*p - u'0');
    ++p;
  }
  return v > kMaxFieldSize ? kMaxFieldSize : static_cast<int>(v);
}

// Formats one conversion starting after '%'; returns false (nothing consumed from `ap`) when the
// conversion is unknown, so that the caller copies the text literally.
bool FormatOne(std::u16string& out, const char16_t*& p, va_list& ap) {
  ConvField sp;
  for (;; ++p) {
    if (*p == u'-')
      sp.left = true;
    else if (*p == u'+')
      sp.plus = true;
    else if (*p == u' ')
      sp.space = true;
    else if (*p == u'#')
      sp.alt = true;
    else if (*p == u'0')
      sp.zero = true;
    else
      break;
  }
  // A '*' takes an int argument; only known conversions get here with their arguments read,
  // so the star values are parsed first and read once the conversion is known.
  bool widthStar = false, precStar = false;
  if (*p == u'*') {
    widthStar = true;
    ++p;
  } else {
    sp.width = ReadNumber(p);
  }
  // A point without digits means precision 0, because ReadNumber returns 0 when it finds none;
  // "%.f" thus prints no decimals.
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      precStar = true;
      ++p;
    } else {
      sp.precision = ReadNumber(p);
    }
  }
  switch (*p) {
    case u'h':
      ++p;
      sp.length = LengthMod::kH;
      if (*p == u'h') {
        ++p;
        sp.length = LengthMod::kHH;
      }
      break;
    case u'l':
      ++p;
      sp.length = LengthMod::kL;
      if (*p == u'l') {
        ++p;
        sp.length = LengthMod::kLL;
      }
      break;
    case u'L':
      ++p;
      sp.length = LengthMod::kLongDouble;
      break;
    case u'q':
      ++p;
      sp.length = LengthMod::kLL;
      break;
    case u'z':
      ++p;
      sp.length = LengthMod::kSize;
      break;
    case u'j':
      ++p;
      sp.length = LengthMod::kIntMax;
      break;
    case u't':
      ++p;
      sp.length = LengthMod::kPtrDiff;
      break;
    case u'w':
      ++p;
      sp.length = LengthMod::kW;
      break;
    case u'I':
      // Looking ahead cannot run past the format's end: the terminator fails the first comparison
      // that meets it, and && then skips the next one.
      if (p[1] == u'6' && p[2] == u'4') {
        p += 3;
        sp.length = LengthMod::kLL;
      } else if (p[1] == u'3' && p[2] == u'2') {
        p += 3;
        sp.length = LengthMod::kNone;
      } else {
        ++p;
        sp.length = LengthMod::kSize;  // pointer-sized
      }
      break;
    default:
      break;
  }
  // A format that ends within a conversion, such as "%5", leaves the terminator here. It counts as
  // unknown and p stays on it, so the loop in FormatWide ends.
  const char16_t conv = *p;
  const bool known =
      conv != 0 && std::u16string_view(u"diuoxXcCsSpfFeEgGaAn").find(conv) != std::u16string_view::npos;
  if (!known) return false;
  ++p;
  // Width, precision and value must be read in this order, the order in which printf arguments are
  // passed.
  if (widthStar) {
    const int w = va_arg(ap, int);
    if (w < 0) sp.left = true;
    // A negative star width means left alignment, so -8 acts like "%-8". Widening comes before the
    // negation because the smallest int has no positive counterpart in int.
    const long long aw = w < 0 ? -static_cast<long long>(w) : w;
    sp.width = aw > kMaxFieldSize ? kMaxFieldSize : static_cast<int>(aw);
  }
  if (precStar) {
    const int pr = va_arg(ap, int);
    // A negative star precision counts as none given, as in C.
    sp.precision = pr < 0 ? -1 : (pr > kMaxFieldSize ? kMaxFieldSize : pr);
  }
  switch (conv) {
    case u'd':
    case u'i':
      AppendSigned(out, sp, 'd', ReadSigned(sp.length, ap));
      break;
    case u'u':
    case u'o':
    case u'x':
    case u'X':
      AppendUnsigned(out, sp, static_cast<char>(conv), ReadUnsigned(sp.length, ap));
      break;
    case u'c':
    case u'C': {
      // In wide printf %c is a wide character and %C a narrow one; h and l/w force either.
      const bool narrow = sp.length == LengthMod::kH ||
                          (conv == u'C' && sp.length != LengthMod::kL && sp.length != LengthMod::kW);
      // char and char16_t both arrive promoted to int, so one read serves the narrow and the wide
      // form.
      const int v = va_arg(ap, int);
      char16_t ch = narrow ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
      if (narrow && ch >= 0x80) ch = kReplacement;  // half of a UTF-8 sequence is no character
      AppendPadded(out, sp, std::u16string_view(&ch, 1));
      break;
    }
    case u's':
    case u'S': {
      const bool narrow = sp.length == LengthMod::kH ||
                          (conv == u'S' && sp.length != LengthMod::kL && sp.length != LengthMod::kW);
      if (narrow)
        AppendNarrowString(out, sp, va_arg(ap, const char*));
      else
        AppendWideString(out, sp, va_arg(ap, const char16_t*));
      break;
    }
    case u'p': {
      // As the original platform prints pointers: upper-case hex, zero-padded, no "0x".
      const auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
      ConvField ps;
      ps.left = sp.left;
      ps.width = sp.width;
      // The precision supplies the leading zeros, two digits a byte: with 8-byte pointers 0x1234
      // prints as 0000000000001234. A larger width then adds blanks, and the other flags are
      // dropped.
      ps.precision = static_cast<int>(sizeof(void*) * 2);
      AppendUnsigned(out, ps, 'X', static_cast<unsigned long long>(v));
      break;
    }
    case u'n':
      // Writing through a format argument is a classic exploit; the pointer is taken and ignored.
      (void)va_arg(ap, void*);
      break;
    default: {
      const char c = static_cast<char>(conv);
      // A float is passed as double in a variadic call, so only the L modifier needs another read.
      // Taking the wrong type would also misplace the arguments that follow.
      if (sp.length == LengthMod::kLongDouble)
        AppendSnprintf(out, sp, "L", c, va_arg(ap, long double));
      else
        AppendSnprintf(out, sp, "", c, va_arg(ap, double));
      break;
    }
  }
  return true;
}

void FormatWide(std::u16string& out, const char16_t* fmt, va_list& ap) {
  if (!fmt) return;
  const char16_t* p = fmt;
  while (*p) {
    if (*p != u'%') {
      const char16_t* start = p;
      while (*p && *p != u'%') ++p;
      out.append(start, static_cast<size_t>(p - start));
      continue;
    }
    // Only an immediate "%%" is a percent sign. "%5%" goes to FormatOne, is refused there and is
    // copied as written.
    if (p[1] == u'%') {
      out += u'%';
      p += 2;
      continue;
    }
    // Kept at the '%' because FormatOne moves p even when it refuses the conversion, and the
    // literal copy needs the whole text.
    const char16_t* start = p;
    ++p;
    if (!FormatOne(out, p, ap)) {
      // Unknown conversion: copy it as written, including the offending character.
      if (*p) ++p;
      out.append(start, static_cast<size_t>(p - start));
    }
  }
}

std::u16string FormatWideV(const char16_t* fmt, va_list ap) {
  std::u16string out;
  va_list copy;
  // FormatWide takes the list by reference, and where va_list is an array type a parameter is only
  // a pointer and would not bind; the local copy has the true type. The caller's list also stays
  // where it was.
  va_copy(copy, ap);
  FormatWide(out, fmt, copy);
  va_end(copy);
  return out;
}

}  // namespace

void CKWStringW::Format(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  FormatV(fmt, ap);
  va_end(ap);
}

// The new text is complete before s_ is replaced, so an argument may point into this same string.
void CKWStringW::FormatV(const char16_t* fmt, va_list ap) { s_ = FormatWideV(fmt, ap); }

void CKWStringW::AppendFormat(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  s_ += FormatWideV(fmt, ap);
  va_end(ap);
}

CKWStringW CKWStringW::Formatted(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  CKWStringW s(FormatWideV(fmt, ap));
  va_end(ap);
  return s;
}

std::string KWFormatWideToUtf8V(const char16_t* fmt, va_list ap) { return KWToUtf8(FormatWideV(fmt, ap)); }

// ---------------------------------------------------------------------------------------------
// CKWStringA

int CKWStringA::Find(const char* sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // As in the wide class, a start equal to the length is allowed and finds an empty `sub` there.
  if (static_cast<size_t>(start) > s_.size()) return -1;
  const size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CKWStringA CKWStringA::Left(int n) const {
  // Counts are bytes here, so in UTF-8 text a cut can fall inside a character.
  return CKWStringA(s_.substr(0, static_cast<size_t>(ClampCount(n, s_.size()))));
}

CKWStringA CKWStringA::Mid(int start, int n) const {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) >= s_.size()) return CKWStringA();
  const size_t rest = s_.size() - static_cast<size_t>(start);
  const size_t k = n < 0 ? rest : std::min(rest, static_cast<size_t>(n));
  return CKWStringA(s_.substr(static_cast<size_t>(start), k));
}

int CKWStringA::Replace(const char* from, const char* to) {
  // The empty pattern is refused for the same reason as in the wide Replace: pos would stand
  // still.
  if (!from || !*from) return 0;
  const std::string_view f(from);
  const std::string_view t(to ? to : "");
  std::string out;
  int count = 0;
  size_t pos = 0;
  for (;;) {
    const size_t hit = s_.find(f.data(), pos, f.size());
    if (hit == std::string::npos) break;
    out.append(s_, pos, hit - pos);
    out.append(t);
    pos = hit + f.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(s_, pos, std::string::npos);
  s_ = std::move(out);
  return count;
}

CKWStringA& CKWStringA::MakeLower() {
  for (char& c : s_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return *this;
}

void CKWStringA::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  FormatV(fmt, ap);
  va_end(ap);
}

void CKWStringA::FormatV(const char* fmt, va_list ap) {
  if (!fmt) {
    s_.clear();
    return;
  }
  va_list copy;
  // vsnprintf uses up the list it is given and a long text needs two passes, so each pass gets its
  // own copy.
  va_copy(copy, ap);
  char small[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  // A formatting error leaves the string empty rather than keeping the old text.
  if (n < 0) {
    s_.clear();
  } else if (static_cast<size_t>(n) < sizeof small) {
    s_.assign(small, static_cast<size_t>(n));
  } else {
    // One byte more than the text for the terminator that vsnprintf writes; the resize below drops
    // it again.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_copy(copy, ap);
    std::vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    big.resize(static_cast<size_t>(n));
    s_ = std::move(big);
  }
#pragma GCC diagnostic pop
}

CKWStringA CKWStringA::Formatted(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  CKWStringA s;
  s.FormatV(fmt, ap);
  va_end(ap);
  return s;
}
