/*
 * Parses HTML with Gumbo and writes the resulting tree out again as new markup, so the output
 * follows the parser's reading and not the source text. SanitizePage picks the parts to keep, and
 * Write walks them recursively through WriteChildren, appending to one string. Elements and
 * attributes are filtered on the way, and text is escaped again because the parser has already
 * resolved its entities. The tree belongs to the parser output and must outlive the walk.
 */
#include "integration/HtmlSanitizer.h"

#include <gumbo.h>

#include <cctype>
#include <cstring>

namespace {

// Write returns at these tags before it reaches their children, so the whole subtree goes with
// them.
bool IsDroppedTag(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_NOSCRIPT:
      return true;
    default:
      return false;
  }
}

// HTML gives these elements no content and no end tag, so Write stops after their start tag.
bool IsVoidTag(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_HR: case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META: case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

std::string Lower(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  return out;
}

// An address that runs script or loads a page: browsers ignore blanks and control characters
// inside the scheme, so they are ignored here too.
bool IsDangerousAddress(const char* value) {
  std::string compact;
  for (const char* p = value; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Skipping everything up to 0x20 makes "Java", a tab and "Script:x" compact to "javascript:x",
    // which the prefix test then catches.
    if (c <= 0x20) continue;
    compact += static_cast<char>(std::tolower(c));
    // Only the start matters: the longest prefix tested has 14 characters, so a long value need
    // not be copied whole.
    if (compact.size() > 32) break;
  }
  return compact.rfind("javascript:", 0) == 0 || compact.rfind("vbscript:", 0) == 0 ||
         compact.rfind("data:text/html", 0) == 0;
}

// The value is compared in lower case, so "Refresh" matches as well; other meta elements stay.
bool IsMetaRefresh(const GumboElement& e) {
  const GumboAttribute* equiv = gumbo_get_attribute(&e.attributes, "http-equiv");
  return equiv && Lower(equiv->value) == "refresh";
}

void Escape(std::string& out, const char* text, bool attribute) {
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // A double quote ends only an attribute value, which Write always puts in double quotes; in
      // text it can stay as it is.
      case '"':
        if (attribute) out += "&quot;";
        else out += '"';
        break;
      default: out += *p;
    }
  }
}

// Gumbo has no normalized name for a tag it does not know, so the name is cut from the source text
// up to the first character that is not a letter, digit, hyphen or underscore: "My-Tag:x" gives
// "my-tag".
std::string TagName(const GumboNode* node) {
  const GumboElement& e = node->v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece piece = e.original_tag;
  gumbo_tag_from_original_text(&piece);
  std::string name;
  for (size_t i = 0; i < piece.length; ++i) {
    const char c = piece.data[i];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else
      break;
  }
  return name;
}

void Write(std::string& out, const GumboNode* node, bool rawText);

void WriteChildren(std::string& out, const GumboVector& children, bool rawText) {
  for (unsigned i = 0; i < children.length; ++i) Write(out, static_cast<const GumboNode*>(children.data[i]), rawText);
}

void Write(std::string& out, const GumboNode* node, bool rawText) {
  switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      if (rawText) {
        // Style text goes out as it came, but it can never close its element early.
        std::string text = node->v.text.text;
        // The replacement is three characters long, so the search goes on right behind it.
        for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3)) text.replace(at, 2, "<\\/");
        out += text;
      } else {
        Escape(out, node->v.text.text, false);
      }
      return;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = node->v.element;
      if (IsDroppedTag(e.tag) || (e.tag == GUMBO_TAG_META && IsMetaRefresh(e))) return;
      const std::string name = TagName(node);
      // Without a usable name no tag can be written; the element's content is kept and only its
      // wrapper is lost.
      if (name.empty()) {
        WriteChildren(out, e.children, false);
        return;
      }
      out += '<';
      out += name;
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string attr = Lower(a->name);
        // The address test runs on every attribute and not just on href or src, so a title that
        // starts with "javascript:" is left out too.
        if (attr.empty() || attr.rfind("on", 0) == 0 || IsDangerousAddress(a->value)) continue;
        // Names are written unescaped, so one holding a quote, bracket, slash, equals sign or
        // blank could change the markup around it.
        if (attr.find_first_of("\"'<>/= \t\r\n") != std::string::npos) continue;
        out += ' ';
        out += attr;
        out += "=\"";
        Escape(out, a->value, true);
        out += '"';
      }
      out += '>';
      if (IsVoidTag(e.tag)) return;
      // Only the direct text of a style element is raw; for other elements the flag goes back to
      // false.
      WriteChildren(out, e.children, e.tag == GUMBO_TAG_STYLE);
      out += "</";
      out += name;
      out += '>';
      return;
    }
    default:
      return;  // comments and the document node's doctype
  }
}

const GumboNode* ChildElement(const GumboNode* parent, GumboTag tag) {
  const GumboVector& children = parent->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

}  // namespace

namespace HtmlSanitizer {

std::string SanitizePage(const std::string& html) {
  GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::string out;
  if (!parsed) return out;
  const GumboNode* root = parsed->root;
  if (const GumboNode* head = ChildElement(root, GUMBO_TAG_HEAD)) {
    const GumboVector& children = head->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      // Of the head only its direct style children are kept; Write turns on raw text for their
      // content itself.
      if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_STYLE) Write(out, child, false);
    }
  }
  // The body's children are written without the body tag, so its own attributes are lost as well.
  if (const GumboNode* body = ChildElement(root, GUMBO_TAG_BODY)) WriteChildren(out, body->v.element.children, false);
  // Every node pointer above leads into this tree, so it is freed only after the last Write.
  gumbo_destroy_output(&kGumboDefaultOptions, parsed);
  return out;
}

}  // namespace HtmlSanitizer
