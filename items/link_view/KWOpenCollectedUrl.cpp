/*
 * Both open functions send the address through the same Followable check and turn the client's
 * HRESULT into TRUE or FALSE; they differ only in the client call they make.
 */
#include "items/link_view/KWOpenCollectedUrl.h"

#include "client/granite/KWOpenUrl.h"
#include "core/base/KWCoreLog.h"
#include "core/text/FollowableUrl.h"

namespace {
bool Followable(const CKWStringW& url) {
  if (IsWebUrl(url)) return true;
  TROVARY_LOG(kLogDetail, u"OpenCollectedUrl!not opened, not a web address[url=%s]", url.c_str());
  return false;
}
}  // namespace

BOOL OpenCollectedUrl(const CKWStringW& url) {
  // The empty test comes first, so an empty address returns FALSE without a log entry.
  if (url.IsEmpty() || !Followable(url)) return FALSE;
  return SUCCEEDED(Util::URL::OpenUrlInIM(url.c_str())) ? TRUE : FALSE;
}

BOOL OpenCollectedUrlWithBrowser(const CKWStringW& url, DWORD browserKind) {
  if (url.IsEmpty() || !Followable(url)) return FALSE;
  return SUCCEEDED(Util::URL::OpenUrlWithBrowserInIM(url.c_str(), 0, browserKind, u"")) ? TRUE : FALSE;
}
