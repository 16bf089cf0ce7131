// Small text steps of the plug-in service: query numbers, percent codes, media types, and the
// origins the service answers.
#pragma once

#include <cstdint>
#include <string>

#include "client/basalt/KWString.h"

namespace PluginText {

// The leading decimal digits as a number (the host's text-to-integer reading); false when the
// text does not start with a digit.
bool LeadingNumber(const CKWStringW& text, DWORD* value);
// Form decoding: '+' is a blank, "%XY" a byte; a '%' without two hex digits stays as it is.
std::string UrlDecode(const std::string& text);
// Keeps only A-Z a-z 0-9 - _ . ~ and percent-encodes every other byte, so the result can stand
// inside any quoted script string or URL component.
std::string StrictUrlEncode(const std::string& text);
// The media type of a Content-Type value, lower-cased, without parameters or blanks.
std::string MediaType(const std::string& contentType);

}  // namespace PluginText

// Which web origins may use the service: none (a plug-in, curl), a browser extension, a
// loopback page, or the collector page's own host. Everything else, "null" included, is refused.
namespace PluginOrigin {

// The host (with ":port" when not 80) of the collector page the form replies send the browser
// to; the string-table text "URL_Trovary_PluginHost" when set, else the default.
std::string CollectorHost();
bool IsAllowed(const std::string& origin);

}  // namespace PluginOrigin
