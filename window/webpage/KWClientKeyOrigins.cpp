/*
 * Decides whether a page's address matches one of the configured origins. The setting is read
 * once, when the singleton is constructed, and each entry is reduced to a lower-case host and a
 * port; a page's address goes through the same Parse, so both sides compare in the same form.
 */
#include "window/webpage/KWClientKeyOrigins.h"

#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"

namespace {

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

bool HostChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

}  // namespace

CKWClientKeyOrigins::CKWClientKeyOrigins() {
  Set(ConfigGetStrings(kClientKeyOriginsKey));
  TROVARY_LOG(kLogDetail, u"CKWClientKeyOrigins!allowed addresses[count=%u]", static_cast<unsigned>(allowed_.size()));
}

CKWClientKeyOrigins& CKWClientKeyOrigins::Get() { return CKWModuleContext::Singleton<CKWClientKeyOrigins>(); }

void CKWClientKeyOrigins::Set(const std::vector<CKWStringW>& addresses) {
  allowed_.clear();
  for (const CKWStringW& address : addresses) {
    std::u16string scheme;
    Origin origin;
    // An entry that can't be parsed is skipped without failing the others; if none is left, Allows
    // refuses every page.
    if (Parse(address, &scheme, &origin)) allowed_.push_back(origin);
  }
}

bool CKWClientKeyOrigins::Allows(const CKWStringW& pageUrl) const {
  std::u16string scheme;
  Origin page;
  // The scheme is tested here because the stored origins keep only host and port.
  if (!Parse(pageUrl, &scheme, &page) || scheme != u"https") return false;
  for (const Origin& origin : allowed_)
    if (origin.host == page.host && origin.port == page.port) return true;
  return false;
}

bool CKWClientKeyOrigins::Parse(const CKWStringW& url, std::u16string* scheme, Origin* origin) {
  const std::u16string text = url.str();
  const size_t colon = text.find(u"://");
  if (colon == std::u16string::npos) return false;
  *scheme = Lower(text.substr(0, colon));
  if (*scheme != u"https" && *scheme != u"http") return false;
  const size_t start = colon + 3;
  // The authority ends at the first of these characters. The backslash counts too, since browsers
  // read it as a slash in web addresses.
  size_t end = text.find_first_of(u"/?#\\", start);
  if (end == std::u16string::npos) end = text.size();
  const std::u16string authority = Lower(text.substr(start, end - start));
  // A user part ("user@host") would let the host read as another one.
  if (authority.empty() || authority.find(u'@') != std::u16string::npos) return false;
  const size_t portAt = authority.find(u':');
  // Without a colon portAt is npos and substr takes the whole authority. "Host:8443" gives host
  // "host" and port 8443; a bracketed IPv6 address fails the character check below.
  origin->host = authority.substr(0, portAt);
  if (origin->host.empty()) return false;
  for (char16_t c : origin->host)
    if (!HostChar(c)) return false;
  origin->port = *scheme == u"https" ? 443 : 80;
  if (portAt != std::u16string::npos) {
    const std::u16string digits = authority.substr(portAt + 1);
    // Five digits at most keep the sum within 99999, so the int can't overflow before the range
    // check; "70000" gets this far and is refused there.
    if (digits.empty() || digits.size() > 5) return false;
    int port = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return false;
      port = port * 10 + (c - u'0');
    }
    if (port <= 0 || port > 65535) return false;
    origin->port = port;
  }
  return true;
}
