/*
 * Checks an address by cutting it up as plain text: the scheme before the first colon, the two
 * slashes, then the host within the authority. IsWebUrl applies IsFollowableUrl first and then
 * narrows the schemes, so it can only accept less.
 */
#include "core/text/FollowableUrl.h"

#include <string>

namespace {

constexpr const char16_t* kFollowableSchemes[] = {u"http", u"https", u"ftp"};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

BOOL IsFollowableUrl(const CKWStringW& url) {
  const std::u16string& s = url.str();
  const size_t colon = s.find(u':');
  if (colon == std::u16string::npos || colon == 0) return FALSE;
  std::u16string scheme;
  for (size_t i = 0; i < colon; ++i) scheme.push_back(Lower(s[i]));
  bool known = false;
  for (const char16_t* candidate : kFollowableSchemes) known = known || scheme == candidate;
  // A text that ends too early compares unequal here, so colon + 3 below lies within the text.
  if (!known || s.compare(colon + 1, 2, u"//") != 0) return FALSE;
  // The host runs up to the port, path, query or fragment, past any "user:password@".
  const size_t start = colon + 3;
  size_t end = s.find_first_of(u"/?#", start);
  if (end == std::u16string::npos) end = s.size();
  std::u16string authority = s.substr(start, end - start);
  // The user part goes before the port because a password may follow a colon too: u:p@host:80
  // becomes host:80, then host.
  const size_t at = authority.rfind(u'@');
  if (at != std::u16string::npos) authority.erase(0, at + 1);
  const size_t port = authority.find(u':');
  if (port != std::u16string::npos) authority.erase(port);
  if (authority.empty()) return FALSE;
  // Blanks and control characters have no place in a host.
  for (char16_t c : authority)
    if (c <= u' ' || c == 0x7F) return FALSE;
  return TRUE;
}

BOOL IsWebUrl(const CKWStringW& url) {
  if (!IsFollowableUrl(url)) return FALSE;
  const std::u16string& s = url.str();
  std::u16string scheme;
  for (size_t i = 0; i < s.size() && s[i] != u':'; ++i) scheme.push_back(Lower(s[i]));
  return scheme == u"http" || scheme == u"https";
}
