/*
 * Turns JSON text from the page into a Json::Value tree and copies the wanted members into plain
 * structs. The content and menu readers both start with Parse, then fetch members through helpers
 * that turn a missing key, a wrong type or a non-object parent into an empty value instead of an
 * error. The picture reader takes an array that is already parsed, such as the imageList a content
 * read hands out. No state is kept between calls.
 */
#include "editor/page/KWPageJson.h"

#include <memory>

namespace KWPageJson {
namespace {
bool IsObject(const Json::Value& v) { return v.isObject() && !v.isNull(); }
// The object check comes first because a keyed lookup on, say, an array or a string is an error in
// the library. The reference points into `object` or at a static null, so it must not outlive the
// tree.
const Json::Value& Member(const Json::Value& object, const char* key) {
  return object.isObject() ? object[key] : Json::Value::nullSingleton();
}
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

bool Parse(const std::u16string& text, Json::Value* out) {
  if (!out) return false;
  const std::string utf8 = CKWStringW(text).ToUtf8();
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["stackLimit"] = kPageJsonDepthLimit;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Parsed into a local, so *out keeps its old value on every failure.
  Json::Value root;
  std::string errors;
  try {
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors)) return false;
  } catch (const std::exception&) {
    // The reader throws when the nesting passes its limit.
    return false;
  }
  if (root.isNull()) return false;
  *out = std::move(root);
  return true;
}

CKWStringW String(const Json::Value& object, const char* key) {
  const Json::Value& v = Member(object, key);
  return v.isString() ? CKWStringW::FromUtf8(v.asString()) : CKWStringW();
}

HRESULT ReadPageContent(const PWVariant& answer, PageContent* out) {
  if (!out || answer.vt != kPWVtBstr) return E_FAIL;
  Json::Value root;
  if (!Parse(answer.bstrVal.str(), &root) || !root.isObject()) return E_FAIL;
  out->title = String(root, "title");
  out->html = String(root, "html");
  out->origText = String(root, "origText");
  out->noblankText = String(root, "noblankText");
  out->parsed = true;
  // The lookup on a non-const root inserts a missing member as null, and null passes the check
  // below.
  out->imageList = root["imageList"];
  return out->imageList.isNull() || out->imageList.isArray() ? S_OK : E_FAIL;
}

bool ReadPictureList(const Json::Value& list, std::vector<PagePicture>* out) {
  if (!out || !list.isArray()) return false;
  for (const Json::Value& entry : list) {
    if (!IsObject(entry)) continue;
    // Appended to whatever *out already holds; a missing string member becomes empty and does not
    // drop the picture.
    out->push_back({String(entry, "id"), String(entry, "type"), String(entry, "rawData"), String(entry, "imgType")});
  }
  return true;
}

bool ReadPopupMenu(const std::u16string& text, PageMenu* out) {
  Json::Value root;
  if (!out || !Parse(text, &root)) return false;
  const Json::Value& pos = Member(root, "pos");
  const Json::Value& x = Member(pos, "x");
  const Json::Value& y = Member(pos, "y");
  // A coordinate that is missing, not a number, fractional or too large for an int becomes 0.
  out->x = x.isInt() ? x.asInt() : 0;
  out->y = y.isInt() ? y.asInt() : 0;
  const Json::Value& cfg = Member(root, "cfg");
  out->hasEntries = cfg.isArray() || cfg.isNull();
  if (!cfg.isArray()) return true;
  for (const Json::Value& entry : cfg) {
    // A null element passes and becomes a disabled entry with empty strings.
    if (!entry.isObject() && !entry.isNull()) continue;
    PageMenuEntry e;
    e.label = String(entry, "label");
    e.cmd = String(entry, "cmd");
    e.path = String(entry, "path");
    const Json::Value& enable = Member(entry, "enable");
    e.enable = enable.isBool() && enable.asBool();
    out->entries.push_back(std::move(e));
  }
  return true;
}

CKWStringW SaveAsPath(const CKWStringW& path) {
  const std::u16string& p = path.str();
  static constexpr char16_t kScheme[] = u"file:";
  if (p.size() < 5) return path;
  for (size_t i = 0; i < 5; ++i)
    if (LowerAscii(p[i]) != kScheme[i]) return path;
  size_t start = 5;
  while (start < p.size() && p[start] == u'/') ++start;
  return CKWStringW(p.substr(start));
}
}  // namespace KWPageJson
