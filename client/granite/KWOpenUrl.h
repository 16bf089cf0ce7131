// Opening addresses in the client: in its own browser window, or in a browser of a kind the
// client's options name. Headless, both record the call (tests read them); the host's options
// say which browser shows rich links.
#pragma once

#include <vector>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// Browser kinds of OpenUrlWithBrowserInIM.
inline constexpr DWORD kKWBrowserDefault = 0;
inline constexpr DWORD kKWBrowserVela = 1;
inline constexpr DWORD kKWBrowserSogou = 2;

namespace Util {
namespace URL {
HRESULT OpenUrlInIM(const char16_t* url);
HRESULT OpenUrlWithBrowserInIM(const char16_t* url, DWORD modifyLevel, DWORD browserKind,
                               const char16_t* text);

struct OpenedUrl {
  CKWStringW url;
  bool withBrowser = false;
  DWORD browserKind = kKWBrowserDefault;
};
std::vector<OpenedUrl> TakeOpenedUrls();
}  // namespace URL

namespace Misc {
namespace AIO {
BOOL IsRichInfoShowVelaBrowser();
BOOL IsRichInfoShowSogouBrowser();
// The option behind both (kKWBrowserDefault: neither).
void SetRichInfoBrowser(DWORD browserKind);
}  // namespace AIO
}  // namespace Misc
}  // namespace Util
