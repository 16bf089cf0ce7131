// Fuzz target of the readers of what the editor page answers and sends: the document the page
// reports (an answer of VGetHTMLData, as text or as a value of another kind), picture lists,
// context-menu requests and copied selections made into the host's rich-edit XML. The first
// byte of an input picks the reader, the rest is the page's text (UTF-8, read as the page's
// UTF-16). Nothing may crash; a selection's XML must be well-formed and give back, in order,
// every text and path that went in.
//
// Built with libFuzzer (clang, -DTROVARY_LIBFUZZER=ON) the engine drives the entry function.
// Built without it, main() runs a fixed number of inputs from a fixed-seed generator: valid page
// texts, mutated (bytes flipped, cut, inserted, spliced), deep nesting, and random bytes. Usage:
// fuzz_editor_page_json [count] (default 20000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "editor/page/KWPageJson.h"
#include "editor/page/KWRichEditClipFormat.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "fuzz_editor_page_json: %s\ninput: %s\n", what, input.substr(0, 400).c_str());
  std::abort();
}

// The values a selection puts into the XML, in order: (is text, value).
std::vector<std::pair<bool, std::string>> Expected(const Json::Value& selection) {
  std::vector<std::pair<bool, std::string>> out;
  for (const Json::Value& e : selection) {
    if (!e.isObject()) continue;
    const Json::Value& type = e["type"];
    int kind = 0;
    if (type.isInt())
      kind = type.asInt();
    else if (type.isDouble() && type.asDouble() > -1e9 && type.asDouble() < 1e9)
      kind = static_cast<int>(type.asDouble());
    if (kind != 1 && kind != 2) continue;
    out.emplace_back(kind == 1, KWPageJson::String(e, "value").ToUtf8());
  }
  return out;
}

void CheckSelection(const std::u16string& text, const std::string& input) {
  Json::Value selection;
  std::u16string xml;
  if (!KWPageJson::Parse(text, &selection) || !KWRichEditClip::MakeXml(selection, &xml)) return;
  const std::string utf8 = CKWStringW(xml).ToUtf8();
  pugi::xml_document doc;
  if (!doc.load_buffer(utf8.data(), utf8.size())) Fail("the selection's XML is not well-formed", input);
  const auto expected = Expected(selection);
  size_t i = 0;
  for (pugi::xml_node e : doc.child("VelaRichEditFormat").children("EditElement")) {
    if (i >= expected.size()) Fail("the XML has an element no selection entry made", input);
    const auto& [isText, value] = expected[i++];
    // Values are read back as C strings: one holding a NUL cannot be compared whole.
    if (value.find('\0') != std::string::npos) continue;
    std::string got;
    if (isText) {
      for (pugi::xml_node part : e.children()) got += part.value();
    } else {
      got = e.attribute("filepath").value();
    }
    if (std::string(e.attribute("type").value()) != (isText ? "0" : "1")) Fail("an element of the wrong type", input);
    if (got != value) Fail("a text or path does not come back from the XML", input);
  }
  if (i != expected.size()) Fail("an entry of the selection is missing from the XML", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::u16string text = CKWStringW::FromUtf8(input).str();
  switch (data[0] % 5) {
    case 0: {
      KWPageJson::PageContent content;
      KWPageJson::ReadPageContent(PWVariant::String(text), &content);
      break;
    }
    case 1: {
      // An answer of another kind than text.
      KWPageJson::PageContent content;
      PWVariant answer = size % 2 ? PWVariant::Int(static_cast<int32_t>(size)) : PWVariant::Bool(true);
      if (SUCCEEDED(KWPageJson::ReadPageContent(answer, &content))) Fail("a non-text answer was read", input);
      break;
    }
    case 2: {
      Json::Value list;
      std::vector<KWPageJson::PagePicture> pictures;
      if (KWPageJson::Parse(text, &list)) KWPageJson::ReadPictureList(list, &pictures);
      break;
    }
    case 3: {
      KWPageJson::PageMenu menu;
      if (KWPageJson::ReadPopupMenu(text, &menu))
        for (const auto& entry : menu.entries) KWPageJson::SaveAsPath(entry.path);
      break;
    }
    default: CheckSelection(text, input);
  }
  return 0;
}

#ifndef TROVARY_LIBFUZZER

namespace {

using Bytes = std::string;

const char* const kSeeds[] = {
    "{\"title\":\"t\",\"html\":\"<p>h</p>\",\"origText\":\"h\",\"noblankText\":\"h\",\"imageList\":"
    "[{\"id\":\"1\",\"type\":\"file\",\"rawData\":\"/p/a.png\",\"imgType\":\"png\"}]}",
    "/* c */ {\"html\":\"x\",\"imageList\":{}}",
    "[{\"id\":\"1\",\"type\":\"data\",\"rawData\":\"data:image/png;base64,AAAA\"},null,3,{\"type\":\"http\"}]",
    "{\"cfg\":[{\"label\":\"Save\",\"cmd\":\"saveas\",\"enable\":true,\"path\":\"file:///C:/a.png\"},null,1],"
    "\"pos\":{\"x\":1,\"y\":2}}",
    "[{\"type\":1,\"value\":\"a]]>b\"},{\"type\":2,\"value\":\"C:\\\\Tom & Jerry\\\\\\\"<a>.png\"},{\"type\":3}]",
    "[{\"type\":1.5,\"value\":\"<![CDATA[\"},{\"type\":\"1\",\"value\":1},{\"type\":2,\"value\":\"&amp;\"}]",
};

Bytes Mutate(std::mt19937& rng) {
  Bytes b = kSeeds[rng() % (sizeof(kSeeds) / sizeof(kSeeds[0]))];
  const int edits = 1 + static_cast<int>(rng() % 4);
  static const char kPieces[] = "[]{}\",:\\]]>&<\"0123456789truefalsenull";
  for (int i = 0; i < edits && !b.empty(); ++i) {
    const size_t at = rng() % b.size();
    switch (rng() % 4) {
      case 0: b[at] = static_cast<char>(rng()); break;
      case 1: b.erase(at, 1 + rng() % 8); break;
      case 2: b.insert(at, 1, kPieces[rng() % (sizeof(kPieces) - 1)]); break;
      default: b.insert(at, b.substr(rng() % b.size(), rng() % 16)); break;
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  std::mt19937 rng(4711);
  for (long i = 0; i < count; ++i) {
    Bytes body;
    switch (i % 8) {
      case 0: body = std::string(1 + rng() % 3000, '[') + std::string(rng() % 3000, ']'); break;
      case 1: {
        for (size_t n = rng() % 64; n > 0; --n) body.push_back(static_cast<char>(rng()));
        break;
      }
      default: body = Mutate(rng);
    }
    std::string input(1, static_cast<char>(rng()));
    input += body;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("fuzz_editor_page_json: %ld inputs\n", count);
  return 0;
}

#endif
