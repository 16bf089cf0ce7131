/*
 * Runs the text through iconv in pieces of up to 256 bytes and collects the result. `out` is
 * written only at the end, so an unknown code page leaves it alone.
 */
#include "client/shell/KWCodePage.h"

#include <iconv.h>

#include <cerrno>

namespace {
const char* IconvName(DWORD codePage) {
  switch (codePage) {
    case kCP_GBK: return "GBK";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}
}  // namespace

namespace Shell {
bool WideToCodePage(DWORD codePage, const std::u16string& text, std::string* out) {
  const char* name = IconvName(codePage);
  if (!name || !out) return false;
  iconv_t cd = iconv_open(name, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  char buffer[256];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    result.append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    // The buffer is merely full: iconv has moved `in` past what it converted, and the next round
    // goes on from there.
    if (errno == E2BIG) continue;
    // A character the code page lacks, or a lone surrogate: one unit becomes '?'.
    result.push_back('?');
    size_t skip = inLeft >= sizeof(char16_t) ? sizeof(char16_t) : inLeft;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  *out = std::move(result);
  return true;
}
}  // namespace Shell
