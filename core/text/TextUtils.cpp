/*
 * Splits, tests, escapes, strips and shortens UTF-16 texts without keeping state between calls.
 * The escaping functions run one replacement pass after another over the whole text, so the order
 * of the passes decides the result. ShortenFileName builds on CutTextLeft and CutTextRight, so its
 * cuts leave surrogate pairs whole.
 */
#include "core/text/TextUtils.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

BOOL SplitString(const CKWStringW& text, const CKWStringW& delimiters, std::vector<CKWStringW>& out) {
  out.clear();
  if (text.IsEmpty() || delimiters.IsEmpty()) return FALSE;
  const std::u16string& s = text.str();
  size_t start = 0;
  for (;;) {
    const size_t hit = s.find_first_of(delimiters.str(), start);
    if (hit == std::u16string::npos) break;
    out.emplace_back(s.substr(start, hit - start));
    // After a trailing delimiter `start` equals the text's length; the next search then finds
    // nothing and the final substr yields the empty last piece.
    start = hit + 1;
  }
  out.emplace_back(s.substr(start));
  return TRUE;
}

BOOL IsBlankText(const CKWStringW& text) {
  if (text.IsEmpty()) return FALSE;
  for (char16_t c : text.str())
    if (c != u' ' && c != u'\r' && c != u'\n') return FALSE;
  return TRUE;
}

HRESULT EscapeXml(const CKWStringW& text, CKWStringW& out) {
  out = text;
  out.Replace(u"&", u"&amp;");
  out.Replace(u"<", u"&lt;");
  out.Replace(u">", u"&gt;");
  out.Replace(u"\"", u"&quot;");
  out.Replace(u"'", u"&apos;");
  return S_OK;
}

void TextToHtml(CKWStringW& text) {
  text.Replace(u"&", u"&amp;");
  text.Replace(u" ", u"&nbsp;");
  text.Replace(u"<", u"&lt;");
  text.Replace(u">", u"&gt;");
  text.Replace(u"\"", u"&quot;");
  text.Replace(u"'", u"&#39;");
  // CR LF goes before the single characters so that the pair gives one break, not two. The break
  // passes follow those for the angle brackets, which would otherwise escape the inserted tags.
  text.Replace(u"\r\n", u"<br>");
  text.Replace(u"\r", u"<br>");
  text.Replace(u"\n", u"<br>");
  text.Replace(u"\v", u"<br>");
}

HRESULT HtmlToPlainText(const CKWStringW& html, CKWStringW& out) {
  const std::u16string& s = html.str();
  std::u16string plain;
  // The bracket that ends the current state: '<' while in text, '>' while in a tag. A second '<'
  // inside a tag is therefore skipped.
  char16_t expected = u'<';
  size_t textStart = 0;  // first character after the last '>'
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != expected) continue;
    if (expected == u'<') {
      plain.append(s, textStart, i - textStart);
      expected = u'>';
    } else {
      textStart = i + 1;
      expected = u'<';
    }
  }
  // A tag still open at the end is dropped with everything after its '<': that text was
  // either appended already or belongs to the broken tag.
  if (expected == u'<') plain.append(s, textStart, std::u16string::npos);
  CKWStringW result(std::move(plain));
  result.Replace(u"&nbsp;", u"");
  out += result;
  return S_OK;
}

void ShortenFileName(CKWStringW& out, const CKWStringW& name, int maxLength) {
  // Keeps maxLength - 7 below at 1 or more.
  if (maxLength < 8) maxLength = 8;
  if (name.GetLength() <= maxLength) {
    out = name;
    return;
  }
  int sep = name.ReverseFind(u'.');
  if (sep < 0) sep = name.ReverseFind(u'_');
  const CKWStringW stem = sep < 0 ? name : name.Left(sep);
  const CKWStringW ext = sep < 0 ? CKWStringW() : name.Mid(sep);
  // `ext` includes its separator. With maxLength 20, a 21-character stem and ".docx" give 13 + 3 +
  // 3 + 5 = 24 characters.
  if (ext.GetLength() > 6) {
    out = CutTextLeft(stem, maxLength) + u"..." + CutTextRight(ext, 3);
  } else {
    out = CutTextLeft(stem, maxLength - 7) + u"..." + CutTextRight(stem, 3) + ext;
  }
}

CKWStringW CutTextLeft(const CKWStringW& text, int n) {
  if (n <= 0) return CKWStringW();
  if (n >= text.GetLength()) return text;
  // Both indexes are in range because the two returns above leave 0 < n < length.
  if (IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return text.Left(n);
}

CKWStringW CutTextRight(const CKWStringW& text, int n) {
  const int len = text.GetLength();
  if (n <= 0) return CKWStringW();
  if (n >= len) return text;
  const int start = len - n;
  if (IsLowSurrogate(text[start]) && IsHighSurrogate(text[start - 1])) --n;
  return text.Right(n);
}
