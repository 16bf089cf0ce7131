// Cleans a page that arrived from a browser before the editor loads it: the page is parsed
// with an HTML parser and written out again without anything that runs or loads a document
// (script, iframe, frame, object, embed, base, meta refresh), without on* attributes and without
// javascript:, vbscript: or data:text/html addresses.
#pragma once

#include <string>

namespace HtmlSanitizer {

// UTF-8 in, UTF-8 out: the styles of the page's head and the children of its body.
std::string SanitizePage(const std::string& html);

}  // namespace HtmlSanitizer
