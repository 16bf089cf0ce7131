// The readers of what the editor page answers and sends: JSON text that arrives as UTF-16 and is
// parsed as UTF-8 (comments allowed, nesting bounded), the content of the edited document, the
// context-menu request and the picture lists. All of it is outside input: a wrong answer gives a
// failure and nothing else.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/pw/PWVariant.h"

// Deeper nesting than this is refused (no page answer of the editor needs more than a few levels).
inline constexpr unsigned kPageJsonDepthLimit = 64;

namespace KWPageJson {
// False when the text does not parse or is null.
bool Parse(const std::u16string& text, Json::Value* out);
// A member as UTF-16 text; empty when it is missing or not a string.
CKWStringW String(const Json::Value& object, const char* key);

// The document as VGetHTMLData and VGetHTMLContent answer it.
struct PageContent {
  CKWStringW title, html, origText, noblankText;
  Json::Value imageList;  // an array, or null when the page gave none
  bool parsed = false;    // the answer was a JSON object (the strings are read)
};
// S_OK; E_FAIL for an answer that is not a string, not JSON, not an object, or whose imageList
// is present but not an array (the strings are read then all the same).
HRESULT ReadPageContent(const PWVariant& answer, PageContent* out);

// A picture of the page's lists: {"id", "type" ("data", "file", "http", "https"), "rawData",
// "imgType"}.
struct PagePicture {
  CKWStringW id, type, rawData, imgType;
};
// Every element that is an object; false when the value is not an array.
bool ReadPictureList(const Json::Value& list, std::vector<PagePicture>* out);

// The context menu the page asks for: its entries and where to show it.
struct PageMenuEntry {
  CKWStringW label, cmd, path;
  bool enable = false;
};
struct PageMenu {
  // False when cfg is neither an array nor null: the menu stays empty and has no command.
  bool hasEntries = false;
  std::vector<PageMenuEntry> entries;
  int x = 0, y = 0;
};
// False when the text does not parse or is null.
bool ReadPopupMenu(const std::u16string& text, PageMenu* out);
// The save-as path of a menu entry: "file:" (case ignored) and the slashes after it dropped.
CKWStringW SaveAsPath(const CKWStringW& path);
}  // namespace KWPageJson
