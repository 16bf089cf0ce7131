// A URL's query split once into its named values, for a reader that looks up several of them.
#pragma once

#include <utility>
#include <vector>

#include "client/basalt/KWString.h"

class CUrlQuery {
 public:
  // The query is what follows '?' (the whole url without one), up to '#'.
  explicit CUrlQuery(const CKWStringW& url);

  // TRUE when a parameter has exactly that name: the first one's raw, undecoded value goes to
  // `value`, which is empty otherwise.
  BOOL GetValue(const CKWStringW& name, CKWStringW& value) const;

 private:
  std::vector<std::pair<CKWStringW, CKWStringW>> m_params;
};
