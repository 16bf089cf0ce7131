/*
 * Keeps opened addresses in one process-wide list that the two open calls append to and
 * TakeOpenedUrls empties, with a mutex held around each access. The browser option is a separate
 * atomic and needs no lock.
 */
#include "client/granite/KWOpenUrl.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;
// Callers must hold g_mutex for as long as they use the returned reference. The list is built on
// first use.
std::vector<Util::URL::OpenedUrl>& Opened() {
  static std::vector<Util::URL::OpenedUrl> opened;
  return opened;
}
std::atomic<DWORD> g_richBrowser{kKWBrowserDefault};
}  // namespace

namespace Util {
namespace URL {
HRESULT OpenUrlInIM(const char16_t* url) {
  if (!url || !*url) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  Opened().push_back({CKWStringW(url), false, kKWBrowserDefault});
  return S_OK;
}
HRESULT OpenUrlWithBrowserInIM(const char16_t* url, DWORD /*modifyLevel*/, DWORD browserKind,
                               const char16_t* /*text*/) {
  if (!url || !*url) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  Opened().push_back({CKWStringW(url), true, browserKind});
  return S_OK;
}
std::vector<OpenedUrl> TakeOpenedUrls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<OpenedUrl> out;
  // Swapping with an empty vector hands over the records and leaves the list empty, so each record
  // is returned once.
  out.swap(Opened());
  return out;
}
}  // namespace URL

namespace Misc {
namespace AIO {
BOOL IsRichInfoShowVelaBrowser() { return g_richBrowser.load() == kKWBrowserVela ? TRUE : FALSE; }
BOOL IsRichInfoShowSogouBrowser() { return g_richBrowser.load() == kKWBrowserSogou ? TRUE : FALSE; }
void SetRichInfoBrowser(DWORD browserKind) { g_richBrowser.store(browserKind); }
}  // namespace AIO
}  // namespace Misc
}  // namespace Util
