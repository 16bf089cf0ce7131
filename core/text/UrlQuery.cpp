/*
 * Cuts a URL's query into name and value pairs once, in the constructor, so that each GetValue is
 * a plain search through them in URL order.
 */
#include "core/text/UrlQuery.h"

#include "core/text/TextUtils.h"

CUrlQuery::CUrlQuery(const CKWStringW& url) {
  if (url.IsEmpty()) return;
  const int question = url.Find(u'?');
  CKWStringW query = question < 0 ? url : url.Mid(question + 1);
  const int hash = query.Find(u'#');
  if (hash >= 0) query = query.Left(hash);
  std::vector<CKWStringW> pieces;
  SplitString(query, u"&", pieces);
  for (const CKWStringW& piece : pieces) {
    const int eq = piece.Find(u'=');
    // Only the first '=' separates, so "a=b=c" stores "b=c" under "a"; a piece without '=' is
    // dropped.
    if (eq >= 0) m_params.emplace_back(piece.Left(eq), piece.Mid(eq + 1));
  }
}

BOOL CUrlQuery::GetValue(const CKWStringW& name, CKWStringW& value) const {
  value.Empty();
  if (name.IsEmpty()) return FALSE;
  for (const auto& [key, text] : m_params)
    if (key == name) {
      value = text;
      return TRUE;
    }
  return FALSE;
}
