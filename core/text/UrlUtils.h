// URL tests and URL cutting for collected texts and links.
#pragma once

#include "client/basalt/KWString.h"

// TRUE when the text's last word (its trailing run of printable ASCII without blanks) is
// longer than 3 characters and holds one of the link schemes anywhere, compared lower-case.
BOOL EndsWithUrl(const CKWStringW& text);

// 0 with the host name (a leading "www."/"WWW." cut) or 1 when there is none. A url without a
// scheme is read as http.
int GetUrlHostName(const CKWStringW& url, CKWStringW& host);

// The url unchanged when it holds ':'; "http://" or "ftp://" before a "www." or "ftp." start
// (exact case); otherwise empty.
void CompleteUrlScheme(CKWStringW& out, const CKWStringW& url);

// TRUE when the query (after '?', before '#') has a parameter of exactly that name; its raw,
// undecoded value goes to `value`, which is empty otherwise.
BOOL GetUrlQueryValue(const CKWStringW& url, const CKWStringW& name, CKWStringW& value);
