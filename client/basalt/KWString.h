// The client's strings: CKWStringW holds UTF-16 code units (char16_t) whatever the platform's
// wchar_t is; CKWStringA holds bytes (UTF-8 where text is meant). Lengths, cuts and hashes are
// in UTF-16 units. Conversions happen at the edges (files, SQLite, HTTP, logs).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "client/com/KWTypes.h"

class CKWStringA;

class CKWStringW {
 public:
  static constexpr int npos = -1;

  CKWStringW() = default;
  CKWStringW(const char16_t* s) : s_(s ? s : u"") {}
  CKWStringW(const char16_t* s, int len) : s_(s ? std::u16string(s, static_cast<size_t>(len < 0 ? 0 : len)) : std::u16string()) {}
  CKWStringW(std::u16string s) : s_(std::move(s)) {}
  CKWStringW(std::u16string_view s) : s_(s) {}

  // UTF-8 in, UTF-16 out; invalid sequences become U+FFFD.
  static CKWStringW FromUtf8(std::string_view utf8);
  // UTF-16 in, UTF-8 out; a lone surrogate becomes U+FFFD.
  std::string ToUtf8() const;

  const char16_t* c_str() const { return s_.c_str(); }
  const char16_t* GetString() const { return s_.c_str(); }
  operator const char16_t*() const { return s_.c_str(); }
  const std::u16string& str() const { return s_; }
  std::u16string& str() { return s_; }

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char16_t GetAt(int i) const { return s_[static_cast<size_t>(i)]; }
  char16_t operator[](int i) const { return s_[static_cast<size_t>(i)]; }
  void SetAt(int i, char16_t c) { s_[static_cast<size_t>(i)] = c; }

  CKWStringW& operator=(const char16_t* s) {
    s_ = s ? s : u"";
    return *this;
  }
  CKWStringW& operator+=(const CKWStringW& o) {
    s_ += o.s_;
    return *this;
  }
  CKWStringW& operator+=(const char16_t* o) {
    if (o) s_ += o;
    return *this;
  }
  CKWStringW& operator+=(char16_t c) {
    s_ += c;
    return *this;
  }
  void Append(const char16_t* s, int len) { s_.append(s, static_cast<size_t>(len)); }

  friend CKWStringW operator+(const CKWStringW& a, const CKWStringW& b) { return CKWStringW(a.s_ + b.s_); }
  friend CKWStringW operator+(const CKWStringW& a, const char16_t* b) { return a + CKWStringW(b); }
  friend CKWStringW operator+(const char16_t* a, const CKWStringW& b) { return CKWStringW(a) + b; }
  friend bool operator==(const CKWStringW& a, const CKWStringW& b) { return a.s_ == b.s_; }
  friend bool operator==(const CKWStringW& a, const char16_t* b) { return a.s_ == (b ? b : u""); }
  friend bool operator!=(const CKWStringW& a, const CKWStringW& b) { return !(a == b); }
  friend bool operator<(const CKWStringW& a, const CKWStringW& b) { return a.s_ < b.s_; }

  int Compare(const char16_t* o) const { return s_.compare(o ? o : u""); }
  // Case-insensitive for ASCII letters, as the client's comparisons of keys and paths are.
  int CompareNoCase(const char16_t* o) const;

  int Find(char16_t c, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(char16_t c) const;
  CKWStringW Left(int n) const;
  CKWStringW Right(int n) const;
  CKWStringW Mid(int start, int n = -1) const;
  // Replaces every occurrence; an empty search text replaces nothing. Returns the count.
  int Replace(const char16_t* from, const char16_t* to);
  int Replace(char16_t from, char16_t to);
  int Remove(char16_t c);
  void Insert(int at, const char16_t* s);
  void Delete(int at, int n = 1);
  CKWStringW& MakeLower();  // ASCII letters only
  CKWStringW& MakeUpper();
  CKWStringW& Trim();
  CKWStringW& TrimLeft();
  CKWStringW& TrimRight();
  CKWStringW& Trim(const char16_t* chars);
  bool StartsWith(const char16_t* p) const;
  bool EndsWith(const char16_t* p) const;

  // printf-style formatting with the client's conventions for wide formats:
  //   %s / %ls / %ws  a wide string (const char16_t*; null prints "(null)")
  //   %S / %hs        a narrow UTF-8 string (const char*)
  //   %c              a wide character (passed as int)
  //   %d %i %u %x %X %o with the length modifiers hh h l ll z j, and I64 / I32
  //   %f %e %g %a (double), %p, %%
  // l on integers means 32 bits, as on the original platform (long is 32-bit there); use ll or
  // I64 for 64-bit values. %C / %hc take a narrow character. %p prints upper-case hex padded to
  // the pointer's width, without "0x". %n writes nothing. An unknown conversion is copied as
  // written and takes no argument. Widths and precisions are capped at 1 << 20.
  // A CKWStringW must be passed as c_str(), never as an object, through the "...".
  void Format(const char16_t* fmt, ...);
  void FormatV(const char16_t* fmt, va_list ap);
  void AppendFormat(const char16_t* fmt, ...);
  static CKWStringW Formatted(const char16_t* fmt, ...);

 private:
  std::u16string s_;
};

class CKWStringA {
 public:
  CKWStringA() = default;
  CKWStringA(const char* s) : s_(s ? s : "") {}
  CKWStringA(const char* s, int len) : s_(s ? std::string(s, static_cast<size_t>(len < 0 ? 0 : len)) : std::string()) {}
  CKWStringA(std::string s) : s_(std::move(s)) {}
  CKWStringA(std::string_view s) : s_(s) {}

  const char* c_str() const { return s_.c_str(); }
  const char* GetString() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }

  CKWStringA& operator+=(const CKWStringA& o) {
    s_ += o.s_;
    return *this;
  }
  CKWStringA& operator+=(const char* o) {
    if (o) s_ += o;
    return *this;
  }
  friend CKWStringA operator+(const CKWStringA& a, const CKWStringA& b) { return CKWStringA(a.s_ + b.s_); }
  friend bool operator==(const CKWStringA& a, const CKWStringA& b) { return a.s_ == b.s_; }
  friend bool operator==(const CKWStringA& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator<(const CKWStringA& a, const CKWStringA& b) { return a.s_ < b.s_; }

  int Find(const char* sub, int start = 0) const;
  CKWStringA Left(int n) const;
  CKWStringA Mid(int start, int n = -1) const;
  int Replace(const char* from, const char* to);
  CKWStringA& MakeLower();

  // Plain printf (vsnprintf) formatting.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list ap);
  static CKWStringA Formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

 private:
  std::string s_;
};

// Conversions at the edges.
std::string KWToUtf8(std::u16string_view w);
std::u16string KWFromUtf8(std::string_view s);
// The wide printf of CKWStringW::Format into a UTF-8 text (what the log writes).
std::string KWFormatWideToUtf8V(const char16_t* fmt, va_list ap);

struct KWStringWHash {
  size_t operator()(const CKWStringW& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
