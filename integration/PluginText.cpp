/*
 * Reads numbers, percent codes and media types from request text and decides which web origins the
 * service answers. IsAllowed takes an origin apart step by step: an empty one passes, then the
 * extension schemes are tried, and an http or https origin is cut down to its lower-cased host and
 * compared with the loopback names and the collector host. The functions share no changing state,
 * so they need no order of calls.
 */
#include "integration/PluginText.h"

#include <cctype>

#include "client/basalt/KWStringTable.h"

namespace {

constexpr char kDefaultCollectorHost[] = "collector.trovary.test";
constexpr char16_t kCollectorHostKey[] = u"URL_Trovary_PluginHost";
constexpr char16_t kStringModule[] = u"platform";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "scheme://host[:port]" with nothing after it: the host part (lower-cased), or empty.
std::string HostOfOrigin(const std::string& origin, const char* scheme) {
  const std::string lead = std::string(scheme) + "://";
  if (!StartsWith(origin, lead.c_str())) return {};
  const std::string rest = origin.substr(lead.size());
  // A path, query, fragment, user part or blank makes the text more than a bare origin, so it
  // yields no host.
  if (rest.empty() || rest.find_first_of("/?#@ \t") != std::string::npos) return {};
  return Lower(rest);
}

// Whatever follows the loopback name must be nothing or a port: "localhost:8080" leaves ":8080"
// and passes, "localhost.example" leaves ".example" and fails, as does a lone ':'.
bool IsLoopbackHost(const std::string& hostPort) {
  std::string host = hostPort;
  if (StartsWith(host, "[::1]")) host = host.substr(5);
  else if (StartsWith(host, "127.0.0.1")) host = host.substr(9);
  else if (StartsWith(host, "localhost")) host = host.substr(9);
  else return false;
  if (host.empty()) return true;
  if (host[0] != ':' || host.size() == 1) return false;
  for (size_t i = 1; i < host.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(host[i]))) return false;
  return true;
}

}  // namespace

namespace PluginText {

bool LeadingNumber(const CKWStringW& text, DWORD* value) {
  if (text.IsEmpty() || text[0] < u'0' || text[0] > u'9') return false;
  uint64_t n = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n = n * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Clamping after each digit keeps the next multiplication within 64 bits; "4294967296" ends as
    // 4294967295.
    if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
  }
  if (value) *value = static_cast<DWORD>(n);
  return true;
}

std::string UrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A; the index then skips both digits.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string StrictUrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: '/' is 0x2F and becomes "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string MediaType(const std::string& contentType) {
  // Without a ';' find returns npos and substr keeps the whole value; "Text/HTML; charset=utf-8"
  // ends as "text/html".
  std::string type = contentType.substr(0, contentType.find(';'));
  std::string out;
  for (char c : type)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace PluginText

namespace PluginOrigin {

std::string CollectorHost() {
  const CKWStringW host = KWLoadString(kCollectorHostKey, kStringModule);
  return host.IsEmpty() ? std::string(kDefaultCollectorHost) : host.ToUtf8();
}

bool IsAllowed(const std::string& origin) {
  if (origin.empty()) return true;
  if (StartsWith(origin, "chrome-extension://") || StartsWith(origin, "moz-extension://"))
    return origin.find_first_of(" \t\r\n") == std::string::npos;
  for (const char* scheme : {"http", "https"}) {
    const std::string host = HostOfOrigin(origin, scheme);
    // An empty host means the other scheme or a malformed origin. "null" fits neither scheme and
    // falls through to the refusal.
    if (host.empty()) continue;
    if (IsLoopbackHost(host)) return true;
    if (host == Lower(CollectorHost())) return true;
  }
  return false;
}

}  // namespace PluginOrigin
