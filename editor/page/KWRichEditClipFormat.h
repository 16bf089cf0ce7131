// The host messenger's own clipboard format of rich content ("Vela_RichEdit_Format"): the XML
// made from the page's description of a copied selection, and the clipboard reads the page asks
// for (the first pasteable format, the source address of copied HTML).
#pragma once

#include <json/json.h>

#include <string>

#include "client/com/KWTypes.h"

inline constexpr char16_t kRichEditFormatName[] = u"Vela_RichEdit_Format";

namespace KWRichEditClip {
// The XML of a selection (an array of {type 1 text | 2 picture, value}); false when the value
// is not an array. Texts and paths keep every character XML can hold (control characters other
// than tab, line feed and carriage return are left out): "]]>" is split across two CDATA
// sections and a path's & < " and blanks are escaped, so the element structure is the writer's
// alone.
bool MakeXml(const Json::Value& selection, std::u16string* xml);
// The XML of the page's JSON text converted to GBK; false when it is not an array.
bool MakeClipboardBytes(const std::u16string& json, std::string* gbk);
// Puts the bytes (with a terminating NUL) under the rich-edit format beside the text, Unicode
// text and HTML already there; every other format goes. False when nothing was changed.
bool PutRichEditFormatOnClipboard(const std::string& gbk);
// The value after "sourceurl:" (case ignored) in HTML clipboard data, up to a NUL, a CR or the
// data's end; empty when absent.
std::string FindSourceUrl(const unsigned char* data, size_t size);
}  // namespace KWRichEditClip
