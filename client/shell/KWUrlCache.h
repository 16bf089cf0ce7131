// The browser's URL cache as the system offered it: the local copy of a web address that a
// browser fetched. Headless, the host (or a test) names the cache's folder and adds entries.
// Process-wide and thread-safe.
#pragma once

#include "client/basalt/KWString.h"

namespace Util {
namespace UrlCache {
// The folder the cache keeps its files in (a plain absolute path); empty until set.
void SetCacheRoot(const CKWStringW& folder);
CKWStringW GetCacheRoot();
// Records that `url` (exact text) is cached in the file `localFile` (a plain absolute path).
void AddEntry(const CKWStringW& url, const CKWStringW& localFile);
void Clear();
// The local file of a cached address; FALSE (file emptied) when the cache does not hold it.
BOOL GetEntryFile(const CKWStringW& url, CKWStringW& localFile);
}  // namespace UrlCache
}  // namespace Util
