/*
 * Recognises link schemes in text, extracts host names, adds missing schemes and reads query
 * values. GetUrlHostName relies on the local CrackUrl to take an address apart, while
 * GetUrlQueryValue hands the work to CUrlQuery. The functions share only the constant scheme list.
 */
#include "core/text/UrlUtils.h"

#include <vector>

#include "core/text/TextUtils.h"
#include "core/text/UrlQuery.h"

namespace {

// Entries must be lower-case, since EndsWithUrl lowers the word before searching it.
constexpr const char16_t* kUrlSchemes[] = {u"http:", u"ftp:",  u"ftp.",  u"www.",     u"mailto:", u"mms:",
                                           u"rtsp:", u"mmst:", u"mmsu:", u"corvane:", u"https"};

bool IsSchemeChar(char16_t c, bool first) {
  const bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (first) return alpha;
  return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// What the platform's URL cracker gives for the two parts asked of it: the scheme (the text
// before the first ':' when it is a valid scheme name) and, for "scheme://" addresses, the
// host (after any "user:password@", up to the port, path, query or fragment).
struct CrackedUrl {
  std::u16string scheme;
  std::u16string host;
  bool hasHost = false;
};

// False means there is no valid scheme name before a ':'. An address such as "mailto:x" still
// succeeds, with hasHost left false.
bool CrackUrl(const std::u16string& url, CrackedUrl& out) {
  const size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(url[i], i == 0)) return false;
  out.scheme = url.substr(0, colon);
  if (url.compare(colon + 1, 2, u"//") != 0) return true;  // no authority part
  const size_t start = colon + 3;
  size_t end = url.find_first_of(u"/?#", start);
  if (end == std::u16string::npos) end = url.size();
  std::u16string authority = url.substr(start, end - start);
  const size_t at = authority.rfind(u'@');
  // User and password go before the port is looked for, as a password's ':' would otherwise be
  // taken for the port's: "u:p@h:80" becomes "h:80", then "h".
  if (at != std::u16string::npos) authority.erase(0, at + 1);
  const size_t port = authority.find(u':');
  if (port != std::u16string::npos) authority.erase(port);
  out.host = std::move(authority);
  out.hasHost = true;
  return true;
}

}  // namespace

BOOL EndsWithUrl(const CKWStringW& text) {
  const std::u16string& s = text.str();
  // Walks back over characters 33 to 126, so a blank, a line break or any non-ASCII character ends
  // the word; a link written straight after Chinese text is still found.
  size_t start = s.size();
  while (start > 0 && s[start - 1] >= 33 && s[start - 1] <= 126) --start;
  if (s.size() - start <= 3) return FALSE;
  CKWStringW word(s.substr(start));
  word.MakeLower();
  for (const char16_t* scheme : kUrlSchemes)
    if (word.Find(scheme) != CKWStringW::npos) return TRUE;
  return FALSE;
}

int GetUrlHostName(const CKWStringW& url, CKWStringW& host) {
  CrackedUrl probe;
  // The first crack only tells whether a scheme is present; "a.b/c" has none and is cracked again
  // with the http prefix. `host` is left untouched when 1 is returned.
  const std::u16string target = CrackUrl(url.str(), probe) ? url.str() : u"http://" + url.str();
  CrackedUrl cracked;
  if (!CrackUrl(target, cracked) || !cracked.hasHost || cracked.host.empty()) return 1;
  CKWStringW name(std::move(cracked.host));
  if (name.GetLength() > 4 && (name.StartsWith(u"www.") || name.StartsWith(u"WWW."))) name = name.Mid(4);
  host = name;
  return 0;
}

void CompleteUrlScheme(CKWStringW& out, const CKWStringW& url) {
  if (url.Find(u':') != CKWStringW::npos) {
    out = url;
  } else if (url.StartsWith(u"www.")) {
    out = u"http://" + url;
  } else if (url.StartsWith(u"ftp.")) {
    out = u"ftp://" + url;
  } else {
    out.Empty();
  }
}

// Splits the whole query for one lookup; a reader of several values does better to keep one
// CUrlQuery.
BOOL GetUrlQueryValue(const CKWStringW& url, const CKWStringW& name, CKWStringW& value) {
  return CUrlQuery(url).GetValue(name, value);
}
