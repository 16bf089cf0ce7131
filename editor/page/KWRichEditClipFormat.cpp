/*
 * Writes a copied selection as XML, converts it to GBK and puts the bytes on the clipboard beside
 * a few formats it carries over; a separate scan cuts the source address out of HTML clipboard
 * data. MakeClipboardBytes runs parsing, writing and conversion in a row and yields the bytes that
 * the clipboard step takes. Page text enters the XML through one of two escapers, one for CDATA
 * sections and one for the file path attribute.
 */
#include "editor/page/KWRichEditClipFormat.h"

#include <cstring>
#include <utility>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/shell/KWClipboard.h"
#include "client/shell/KWCodePage.h"
#include "editor/page/KWPageJson.h"

namespace KWRichEditClip {
namespace {
constexpr char16_t kHead[] = u"<VelaRichEditFormat><Info version=\"1001\"></Info>";
constexpr char16_t kTail[] = u"</VelaRichEditFormat>";
constexpr char16_t kTextOpen[] = u"<EditElement type=\"0\"><![CDATA[";
constexpr char16_t kTextClose[] = u"]]></EditElement>";
constexpr char16_t kPictureOpen[] = u"<EditElement type=\"1\" filepath=\"";
constexpr char16_t kPictureClose[] = u"\" shortcut=\"\"></EditElement>";

// Control characters XML cannot hold; a NUL would also end the NUL-terminated block early.
bool IsXmlControl(char16_t c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; }

// "]]>" would end the section: the "]]" stays in this one and ">" starts the next.
void AppendCData(std::u16string& xml, const std::u16string& text) {
  std::u16string clean;
  // Control characters go before the search: dropping one later could join "]]" and ">" into a new
  // section end.
  for (char16_t c : text)
    if (!IsXmlControl(c)) clean += c;
  size_t from = 0;
  for (size_t at = clean.find(u"]]>"); at != std::u16string::npos; at = clean.find(u"]]>", from)) {
    // For "a]]>b" the match is at 1, so "a]]" is copied, the section is closed and reopened, and
    // from = 3 makes the next piece start at ">".
    xml.append(clean, from, at + 2 - from);
    xml += u"]]><![CDATA[";
    from = at + 2;
  }
  xml.append(clean, from, std::u16string::npos);
}

// Blanks other than the space are written as references, which a reader keeps as they are.
void AppendAttribute(std::u16string& xml, const std::u16string& value) {
  // ">" and the apostrophe pass unchanged, which XML allows inside a double-quoted attribute.
  for (char16_t c : value) {
    switch (c) {
      case u'&': xml += u"&amp;"; break;
      case u'<': xml += u"&lt;"; break;
      case u'"': xml += u"&quot;"; break;
      case u'\t': xml += u"&#9;"; break;
      case u'\n': xml += u"&#10;"; break;
      case u'\r': xml += u"&#13;"; break;
      default:
        if (!IsXmlControl(c)) xml += c;
    }
  }
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool MakeXml(const Json::Value& selection, std::u16string* xml) {
  if (!xml || !selection.isArray()) return false;
  // Built in a local and moved out at the end, so a refused value leaves *xml alone. An empty
  // array gives just the head and the tail.
  std::u16string out = kHead;
  for (const Json::Value& element : selection) {
    if (!element.isObject()) continue;
    const Json::Value& type = element["type"];
    // Read as an integer, as the page's numbers are; what is not a number is no element.
    int kind = 0;
    // The bounds keep the cast defined, since converting a double outside the int range is
    // undefined. 1.9 counts as 1; a number beyond the bounds leaves kind at 0 and writes nothing.
    if (type.isInt())
      kind = type.asInt();
    else if (type.isDouble() && type.asDouble() > -1e9 && type.asDouble() < 1e9)
      kind = static_cast<int>(type.asDouble());
    // A missing or non-string value still writes its element, with empty content.
    const std::u16string value = KWPageJson::String(element, "value").str();
    if (kind == 1) {
      out += kTextOpen;
      AppendCData(out, value);
      out += kTextClose;
    } else if (kind == 2) {
      out += kPictureOpen;
      AppendAttribute(out, value);
      out += kPictureClose;
    }
  }
  out += kTail;
  *xml = std::move(out);
  return true;
}

bool MakeClipboardBytes(const std::u16string& json, std::string* gbk) {
  Json::Value selection;
  std::u16string xml;
  if (!gbk || !KWPageJson::Parse(json, &selection) || !MakeXml(selection, &xml)) return false;
  return Shell::WideToCodePage(kCP_GBK, xml, gbk);
}

bool PutRichEditFormatOnClipboard(const std::string& gbk) {
  static const DWORD richFormat = Shell::RegisterClipboardFormat(kRichEditFormatName);
  // Allocated before the clipboard is opened, so running out of memory changes nothing there. The
  // clipboard takes movable memory, and the extra byte holds the NUL.
  HGLOBAL block = Shell::Global::Alloc(kGMEM_MOVEABLE, gbk.size() + 1);
  if (!block) return false;
  if (void* p = Shell::Global::Lock(block)) {
    memcpy(p, gbk.data(), gbk.size());
    static_cast<char*>(p)[gbk.size()] = '\0';
    Shell::Global::Unlock(block);
  }
  const DWORD htmlFormat = Shell::RegisterClipboardFormat(kCF_HtmlFormatName);
  if (!Shell::Clipboard::Open(0)) {
    Shell::Global::Free(block);
    return false;
  }
  // The formats to keep are collected before Empty drops the contents.
  std::vector<std::pair<DWORD, HGLOBAL>> kept;
  // Each step passes the format found last; 0 both starts the walk and ends it.
  for (DWORD format = Shell::Clipboard::EnumFormats(0); format; format = Shell::Clipboard::EnumFormats(format)) {
    if (format != kCF_TEXT && format != kCF_UNICODETEXT && format != htmlFormat) continue;
    if (HGLOBAL copy = Shell::Clipboard::GetDataHandle(format)) kept.emplace_back(format, copy);
  }
  Shell::Clipboard::Empty();
  // A handle the clipboard accepted belongs to it and must not be freed here; a refused one is
  // still ours and would leak.
  for (const auto& [format, copy] : kept)
    if (!Shell::Clipboard::SetDataHandle(format, copy)) Shell::Global::Free(copy);
  if (!Shell::Clipboard::SetDataHandle(richFormat, block)) Shell::Global::Free(block);
  Shell::Clipboard::Close();
  return true;
}

std::string FindSourceUrl(const unsigned char* data, size_t size) {
  if (!data) return std::string();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Only ASCII bytes change and the length stays, so a position found in `lower` is valid in
  // `text`, from which the address is cut with its own letter case.
  std::string lower = text;
  for (char& c : lower) c = LowerAscii(c);
  static constexpr char kKey[] = "sourceurl:";
  const size_t at = lower.find(kKey);
  if (at == std::string::npos) return std::string();
  // sizeof counts the key's NUL, hence the minus 1: with the key at 0 the value starts at 10.
  const size_t start = at + sizeof(kKey) - 1;
  size_t end = start;
  while (end < text.size() && text[end] != '\0' && text[end] != '\r') ++end;
  return text.substr(start, end - start);
}
}  // namespace KWRichEditClip
