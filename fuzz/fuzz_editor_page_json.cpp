// Fuzz target of the readers of what the editor page answers and sends: the document the page
// reports (an answer of VGetHTMLData, as text or as a value of another kind), picture lists,
// context-menu requests and copied selections made into the host's rich-edit XML. The first
// byte of an input picks the reader, the rest is the page's text (UTF-8, read as the page's
// UTF-16). Nothing may crash; a selection's XML must be well-formed and give back, in order,
// every text and path that went in.
//
// Built with libFuzzer (clang, -DTROVARY_LIBFUZZER=ON) the engine drives the entry function.
// Built without it, main() runs the seeds (valid page texts under every reader, deep nesting among
// them) and then a fixed number of mutations of them from a fixed-seed generator. Usage:
// fuzz_editor_page_json [count] (default 20000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "editor/page/KWPageJson.h"
#include "editor/page/KWRichEditClipFormat.h"
#include "fuzz/FuzzSeedMutator.h"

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
    // Control characters XML cannot hold are left out by the writer.
    const CKWStringW raw = KWPageJson::String(e, "value");
    std::u16string value;
    for (char16_t c : raw.str())
      if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') value += c;
    out.emplace_back(kind == 1, CKWStringW(value).ToUtf8());
  }
  return out;
}

void CheckSelection(const std::u16string& text, const std::string& input) {
  Json::Value selection;
  std::u16string xml;
  if (!KWPageJson::Parse(text, &selection) || !KWRichEditClip::MakeXml(selection, &xml)) return;
  const std::string utf8 = CKWStringW(xml).ToUtf8();
  pugi::xml_document doc;
  // No line-end or attribute-blank normalisation: every character must come back as it went in.
  if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_cdata | pugi::parse_escapes))
    Fail("the selection's XML is not well-formed", input);
  const auto expected = Expected(selection);
  size_t i = 0;
  for (pugi::xml_node e : doc.child("VelaRichEditFormat").children("EditElement")) {
    if (i >= expected.size()) Fail("the XML has an element no selection entry made", input);
    const auto& [isText, value] = expected[i++];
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

// Every page text under every reader (the first byte).
std::vector<FuzzBytes> Seeds() {
  static const char* const kTexts[] = {
      "{\"title\":\"t\",\"html\":\"<p>h</p>\",\"origText\":\"h\",\"noblankText\":\"h\",\"imageList\":"
      "[{\"id\":\"1\",\"type\":\"file\",\"rawData\":\"/p/a.png\",\"imgType\":\"png\"}]}",
      "/* c */ {\"html\":\"x\",\"imageList\":{}}",
      "[{\"id\":\"1\",\"type\":\"data\",\"rawData\":\"data:image/png;base64,AAAA\"},null,3,{\"type\":\"http\"}]",
      "{\"cfg\":[{\"label\":\"Save\",\"cmd\":\"saveas\",\"enable\":true,\"path\":\"file:///C:/a.png\"},null,1],"
      "\"pos\":{\"x\":1,\"y\":2}}",
      "[{\"type\":1,\"value\":\"a]]>b\"},{\"type\":2,\"value\":\"C:\\\\Tom & Jerry\\\\\\\"<a>.png\"},{\"type\":3}]",
      "[{\"type\":1.5,\"value\":\"<![CDATA[\"},{\"type\":\"1\",\"value\":1},{\"type\":2,\"value\":\"&amp;\"}]",
  };
  std::vector<FuzzBytes> seeds;
  for (uint8_t reader = 0; reader < 5; ++reader) {
    for (const char* text : kTexts) {
      FuzzBytes b(1, reader);
      b.insert(b.end(), text, text + strlen(text));
      seeds.push_back(b);
    }
    // Nested past the reader's limit.
    FuzzBytes deep(1, reader);
    deep.insert(deep.end(), 3000, '[');
    deep.insert(deep.end(), 3000, ']');
    seeds.push_back(deep);
  }
  return seeds;
}

// JSON's own characters and the markup a selection must not break out with.
void OwnStep(FuzzBytes& b, std::mt19937& rng) {
  static const char* const kPieces[] = {"[", "]", "{", "}", "\"", ",", ":", "\\", "]]>", "&", "<", "\"type\":1",
                                        "\"type\":2", "null", "true", "1e999", "\\u0000", "\\ud800"};
  const std::string piece = kPieces[FuzzPick(rng, sizeof(kPieces) / sizeof(kPieces[0]))];
  b.insert(b.begin() + 1 + static_cast<long>(FuzzPick(rng, b.size())), piece.begin(), piece.end());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<FuzzBytes> seeds = Seeds();
  const long count = RunSeedsAndMutations(argc, argv, 20000, 4711u, seeds, 64, OwnStep, LLVMFuzzerTestOneInput);
  std::printf("fuzz_editor_page_json: %ld inputs run (%zu seeds first)\n", count, seeds.size());
  return 0;
}

#endif
