// Where downloaded files may go: names from outside never lead out of their folder.
#include <string>

#include "core/transfers/CollectFileDownloader.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsDotName(const std::u16string& name) { return name == u"." || name == u".."; }

}  // namespace

// Accepts only an absolute path that ends in a name and has no segment "." or "..": "/a/b.txt"
// passes, "/a/../b.txt" does not.
BOOL IsSafeDownloadTarget(const CKWStringW& path) {
  const std::u16string& p = path.str();
  if (p.empty() || !IsSeparator(p[0]) || IsSeparator(p.back())) return FALSE;
  // A zero inside the name would cut the path short wherever it is read as a C string.
  if (p.find(u'\0') != std::u16string::npos) return FALSE;
  size_t start = 1;
  while (start <= p.size()) {
    size_t end = start;
    while (end < p.size() && !IsSeparator(p[end])) ++end;
    if (IsDotName(p.substr(start, end - start))) return FALSE;
    start = end + 1;
  }
  return TRUE;
}

HRESULT MakeDownloadTarget(const CKWStringW& folder, const CKWStringW& name, CKWStringW& path) {
  // Emptied before the inputs are read: a failure leaves no target behind, and path must be
  // another object than folder and name.
  path.Empty();
  const std::u16string& n = name.str();
  // Everything up to the last slash, backslash or colon is dropped, so "..\x/a.png" becomes
  // "a.png".
  const size_t cut = n.find_last_of(u"/\\:");
  const std::u16string last = cut == std::u16string::npos ? n : n.substr(cut + 1);
  if (last.empty() || IsDotName(last)) return E_INVALIDARG;
  std::u16string base = folder.str();
  while (base.size() > 1 && IsSeparator(base.back())) base.pop_back();
  CKWStringW joined(base == u"/" ? base + last : base + u"/" + last);
  if (!IsSafeDownloadTarget(joined)) return E_INVALIDARG;
  path = joined;
  return S_OK;
}
