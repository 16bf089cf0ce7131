// Text helpers every subsystem shares: splitting, blank tests, HTML and XML escaping, HTML to
// plain text, display cuts of file names, and cuts that keep UTF-16 surrogate pairs whole.
#pragma once

#include <vector>

#include "client/basalt/KWString.h"

// Splits at any of the delimiter characters; an empty rest is pushed too ("a&b&" gives "a",
// "b", ""). FALSE (vector emptied) when the text or the delimiter set is empty.
BOOL SplitString(const CKWStringW& text, const CKWStringW& delimiters, std::vector<CKWStringW>& out);

// TRUE for a non-empty text made only of blanks, CRs and LFs.
BOOL IsBlankText(const CKWStringW& text);

// & < > " ' become entities (the ampersand first, so inserted entities stay as they are).
HRESULT EscapeXml(const CKWStringW& text, CKWStringW& out);

// Message text to HTML: entities, blanks as &nbsp;, line breaks and vertical tabs as <br>.
void TextToHtml(CKWStringW& text);

// Appends the text outside tags to `out`, without any "&nbsp;". Always 0.
HRESULT HtmlToPlainText(const CKWStringW& html, CKWStringW& out);

// The name cut for display around "..." (at most 6 characters over the maximum, which is at
// least 8).
void ShortenFileName(CKWStringW& out, const CKWStringW& name, int maxLength);

// The first (last) n characters, one fewer when the cut would split a surrogate pair.
CKWStringW CutTextLeft(const CKWStringW& text, int n);
CKWStringW CutTextRight(const CKWStringW& text, int n);
