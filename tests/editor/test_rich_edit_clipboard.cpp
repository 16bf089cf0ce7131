// The rich-edit clipboard format the editor adds when the user copies from the page, and the
// clipboard reads the page asks for, through the page's calls on a real editor.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "client/shell/KWClipboard.h"
#include "editor/page/KWRichEditClipFormat.h"
#include "tests/editor/editor_test_support.h"

namespace editortest {
namespace {

// Drives the page's clipboard calls on a real editor and checks what they leave on the clipboard
// or answer. PageCopied seeds five formats, Copy makes the page's call and reads the rich-edit
// block back, and Formats lists what remains in clipboard order. The clipboard is state shared by
// the tests, so the fixture resets it before and after each one. One test skips the page and hands
// a byte block straight to FindSourceUrl, to check its reading limits.
std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

class RichEditClipboardTest : public EditorFixture {
 protected:
  // The ids come from registering the format names here as well. The reads through rich_ work
  // because the editor's registration of the same name gives the same id.
  void SetUp() override {
    EditorFixture::SetUp();
    Shell::Clipboard::Reset();
    html_ = Shell::RegisterClipboardFormat(kCF_HtmlFormatName);
    rich_ = Shell::RegisterClipboardFormat(kRichEditFormatName);
    editor_ = Make<IKWEmbedRichEditor>();
    PageLoadedQuietly();
  }
  void TearDown() override {
    // Some tests end with the open failure still switched on. It is cleared here so that it can't
    // reach the next test.
    Shell::Clipboard::SetOpenFails(false);
    Shell::Clipboard::Reset();
    EditorFixture::TearDown();
  }
  // What the page puts on the clipboard before it asks for the rich-edit format: text, a picture,
  // a private format, Unicode text and HTML.
  void PageCopied(const std::string& htmlData = "Version:0.9\r\nSourceURL:https://a.example/\r\n<b>x</b>") {
    // A failed ASSERT in this helper returns from the helper alone; the calling test still runs
    // on.
    ASSERT_TRUE(Shell::Clipboard::Open(0));
    Shell::Clipboard::Empty();
    // The size counts the terminator: "x" and its NUL are 2 bytes. The Unicode text below takes 4
    // for the same reason.
    Shell::Clipboard::SetData(kCF_TEXT, "x", 2);
    // The picture is set before the Unicode text on purpose: the test of the first pasteable
    // format depends on this order.
    Shell::Clipboard::SetData(8, "DIB", 3);
    Shell::Clipboard::SetData(Shell::RegisterClipboardFormat(u"Other Private"), "p", 1);
    Shell::Clipboard::SetData(kCF_UNICODETEXT, u"x", 4);
    // The HTML goes in with its exact length and no NUL, so a reader has to stop by size.
    Shell::Clipboard::SetData(html_, htmlData.data(), htmlData.size());
    Shell::Clipboard::Close();
  }
  // The page's call; the rich-edit data as text without its terminator (checked to be there).
  std::string Copy(const std::u16string& json) {
    EXPECT_EQ(page_->CallModule(u"NotifyMakeVClipboardFormat", {PWVariant::String(json)}), S_OK);
    std::vector<unsigned char> data;
    if (!Shell::Clipboard::GetData(rich_, &data)) return "<none>";
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(data.back(), 0) << "NUL-terminated";
    return std::string(data.begin(), data.end() - 1);
  }
  // Enumeration starts from 0, passes the last format back in to get the next, and ends when 0
  // comes back.
  std::vector<DWORD> Formats() {
    std::vector<DWORD> out;
    for (DWORD f = Shell::Clipboard::EnumFormats(0); f; f = Shell::Clipboard::EnumFormats(f)) out.push_back(f);
    return out;
  }

  DWORD html_ = 0, rich_ = 0;
};

TEST_F(RichEditClipboardTest, ATextAndAPictureGiveTheHostsXmlBesideTextUnicodeAndHtmlOnly) {
  PageCopied();
  // Page type 1 becomes element type 0 with the text in CDATA, and page type 2 becomes element
  // type 1 with the path as an attribute. The entry of type 3 and the bare number 7 are dropped
  // without spoiling the rest.
  const std::string xml =
      Copy(u"[{\"type\":1,\"value\":\"Hello <b> & world\"},{\"type\":3,\"value\":\"skipped\"},7,"
           u"{\"type\":2,\"value\":\"C:\\\\pics\\\\a.png\"}]");
  EXPECT_EQ(xml,
            "<VelaRichEditFormat><Info version=\"1001\"></Info>"
            "<EditElement type=\"0\"><![CDATA[Hello <b> & world]]></EditElement>"
            "<EditElement type=\"1\" filepath=\"C:\\pics\\a.png\" shortcut=\"\"></EditElement>"
            "</VelaRichEditFormat>");
  // Of the five formats seeded, the picture and the private one are gone, the other three keep
  // their order, and the new one comes last.
  EXPECT_EQ(Formats(), (std::vector<DWORD>{kCF_TEXT, kCF_UNICODETEXT, html_, rich_}));
  std::vector<unsigned char> text;
  Shell::Clipboard::GetData(kCF_UNICODETEXT, &text);
  EXPECT_EQ(text.size(), 4u) << "the kept formats keep their data";
}

TEST_F(RichEditClipboardTest, AnEmptySelectionGivesExactlyTheHeadAndTheTail) {
  PageCopied();
  EXPECT_EQ(Copy(u"[]"), "<VelaRichEditFormat><Info version=\"1001\"></Info></VelaRichEditFormat>");
}

TEST_F(RichEditClipboardTest, ChineseTextArrivesAsGbkBytes) {
  PageCopied();
  // The two characters become the four bytes D6 D0 CE C4; in UTF-8 they would take six.
  const std::string xml = Copy(u"[{\"type\":1,\"value\":\"\u4e2d\u6587\"}]");
  EXPECT_NE(xml.find("\xd6\xd0\xce\xc4"), std::string::npos) << "GBK, not UTF-8";
}

TEST_F(RichEditClipboardTest, ASelectionThatIsNoArrayOrComesWronglyWritesNothing) {
  // Four of the inputs are refused: an object, a cut-off array, null and 5000 opening brackets.
  // The short nested array is valid, but its one entry is no object, so it gives a head and a tail
  // with nothing between.
  for (const std::u16string& json : {std::u16string(u"{\"type\":1}"), std::u16string(u"[{"), std::u16string(u"null"),
                                     std::u16string(5000, u'['), std::u16string(u"[[[[[[[]]]]]]]")}) {
    SCOPED_TRACE(CKWStringW(json).ToUtf8().substr(0, 20));
    // Seeding again in each round empties the clipboard, so a block from an earlier round can't be
    // taken for this one's.
    PageCopied();
    const bool array = json[0] == u'[' && json.size() < 100 && json != u"[{";
    EXPECT_EQ(Copy(json), array ? "<VelaRichEditFormat><Info version=\"1001\"></Info></VelaRichEditFormat>" : "<none>");
  }
  PageCopied();
  // An integer where the JSON text belongs still returns S_OK, so the untouched list of five
  // formats is the real check.
  EXPECT_EQ(page_->CallModule(u"NotifyMakeVClipboardFormat", {PWVariant::Int(1)}), S_OK);
  EXPECT_EQ(Formats().size(), 5u) << "a wrong argument changes nothing";
}

TEST_F(RichEditClipboardTest, AClipboardThatCannotBeOpenedIsLeftAsItWas) {
  PageCopied();
  // Counted after seeding, so the blocks the clipboard itself holds are in both counts and cancel
  // out.
  const size_t blocks = Shell::Global::LiveCount();
  Shell::Clipboard::SetOpenFails(true);
  EXPECT_EQ(page_->CallModule(u"NotifyMakeVClipboardFormat", {PWVariant::String(u"[]")}), S_OK);
  Shell::Clipboard::SetOpenFails(false);
  EXPECT_EQ(Formats().size(), 5u);
  EXPECT_EQ(Shell::Global::LiveCount(), blocks) << "the block made is freed again";
}

TEST_F(RichEditClipboardTest, TextsAndPathsThatLookLikeMarkupComeBackUnchangedFromWellFormedXml) {
  struct Case {
    // The first text tries to close its CDATA section and start a picture element of its own. The
    // second has overlapping "]]>" runs, a trailing "]]", and a path with quotes, angle brackets
    // and a ready-made entity.
    std::u16string text, path;
  } cases[] = {
      {u"a]]></EditElement><EditElement type=\"1\" filepath=\"/etc/passwd\">", u"C:\\Tom & Jerry\\a.png"},
      {u"]]>]]>x]]", u"C:\\a\"b<c>&amp;.png"},
      {u"plain", u"C:\\plain.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CKWStringW(c.text).ToUtf8());
    Json::Value selection(Json::arrayValue);
    Json::Value text, picture;
    text["type"] = 1;
    text["value"] = CKWStringW(c.text).ToUtf8();
    picture["type"] = 2;
    picture["value"] = CKWStringW(c.path).ToUtf8();
    selection.append(text);
    selection.append(picture);
    PageCopied();
    const std::string xml = Copy(CKWStringW::FromUtf8(Json::FastWriter().write(selection)).str());
    pugi::xml_document doc;
    // Latin-1 maps each byte to one character, so the parser doesn't try to read the GBK block as
    // UTF-8. The cases are plain ASCII, which makes the comparison with UTF-8 below exact.
    ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_latin1)) << xml;
    pugi::xml_node root = doc.child("VelaRichEditFormat");
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node e : root.children("EditElement")) elements.push_back(e);
    ASSERT_EQ(elements.size(), 2u) << "the text adds no element of its own";
    std::string parsedText;
    // One CDATA section can't contain "]]>", so such a text may arrive as several sections; their
    // values are joined before comparing.
    for (pugi::xml_node part : elements[0].children()) parsedText += part.value();
    EXPECT_EQ(parsedText, CKWStringW(c.text).ToUtf8());
    EXPECT_STREQ(elements[0].attribute("type").value(), "0");
    EXPECT_STREQ(elements[1].attribute("type").value(), "1");
    EXPECT_EQ(std::string(elements[1].attribute("filepath").value()), CKWStringW(c.path).ToUtf8());
  }
}

TEST_F(RichEditClipboardTest, AControlCharacterInATextOrPathIsLeftOutSoTheBlockEndsOnlyAtItsTerminator) {
  PageCopied();
  // The doubled backslashes leave the escapes to the JSON parser, so the NUL and the 0x01 arise
  // inside the editor. The tab survives: raw in CDATA, but as &#9; in the attribute, where XML
  // parsing would turn a raw tab into a space.
  const std::string xml = Copy(u"[{\"type\":1,\"value\":\"a\\u0000b\\u0001c\\td\"},"
                               u"{\"type\":2,\"value\":\"C:\\\\x\\u0000y\\ta.png\"}]");
  EXPECT_EQ(xml.find('\0'), std::string::npos);
  EXPECT_EQ(xml,
            "<VelaRichEditFormat><Info version=\"1001\"></Info>"
            "<EditElement type=\"0\"><![CDATA[abc\td]]></EditElement>"
            "<EditElement type=\"1\" filepath=\"C:\\xy&#9;a.png\" shortcut=\"\"></EditElement>"
            "</VelaRichEditFormat>");
}

TEST_F(RichEditClipboardTest, TheSourceAddressIsFoundInAnyCaseAndReadWithinTheData) {
  // The third case is 32 bytes: 27 up to the end of the address, a NUL, and "rest", so the address
  // must end at the NUL. A block without an address still answers S_OK with an empty string.
  struct Case {
    std::string data, url;
  } cases[] = {
      {"Version:0.9\r\nSourceURL:https://A.example/Path\r\nStartHTML:1", "https://A.example/Path"},
      {"sOURCEurl:http://b.example/x", "http://b.example/x"},  // the data ends without NUL or CR
      {std::string("SourceURL:http://c.example/\0rest", 32), "http://c.example/"},
      {"StartHTML:1\r\n<b>no address</b>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    PageCopied(c.data);
    PWVariant answer;
    EXPECT_EQ(page_->CallModule(u"RequireSourceUrlInClipboard", {}, &answer), S_OK);
    EXPECT_EQ(answer.vt, kPWVtBstr);
    EXPECT_EQ(answer.bstrVal.ToUtf8(), c.url);
  }
  Shell::Clipboard::SetOpenFails(true);
  // A fresh variant, so the string type checked below must come from the failing call itself.
  PWVariant answer;
  EXPECT_EQ(page_->CallModule(u"RequireSourceUrlInClipboard", {}, &answer), E_FAIL);
  EXPECT_EQ(answer.vt, kPWVtBstr) << "an empty text";
}

TEST_F(RichEditClipboardTest, ASourceAddressAtTheVeryEndOfTheBlockIsReadWithoutPassingIt) {
  // A block of its exact size: a reader that looks for a NUL runs past it.
  const std::string data = "SourceURL:https://end.example/";
  std::vector<unsigned char> bytes = Bytes(data);
  EXPECT_EQ(KWRichEditClip::FindSourceUrl(bytes.data(), bytes.size()), "https://end.example/");
  // The key "SourceURL:" takes 10 bytes, so a limit of 12 leaves just "ht" of the address. A limit
  // of 5 cuts the key itself and finds nothing.
  EXPECT_EQ(KWRichEditClip::FindSourceUrl(bytes.data(), 12), "ht");
  EXPECT_EQ(KWRichEditClip::FindSourceUrl(bytes.data(), 5), "");
}

TEST_F(RichEditClipboardTest, TheFirstPasteableFormatIsTheFirstInTheClipboardsOrder) {
  PageCopied();
  PWVariant answer;
  page_->CallModule(u"RequireGetDataFormatInClipboard", {}, &answer);
  EXPECT_EQ(answer.vt, kPWVtI4);
  // Plain text was set even earlier, yet the answer is 8, so kCF_TEXT doesn't count as pasteable
  // here. An empty clipboard answers 0.
  EXPECT_EQ(answer.intVal, 8) << "the picture comes before the Unicode text";
  Shell::Clipboard::Reset();
  page_->CallModule(u"RequireGetDataFormatInClipboard", {}, &answer);
  EXPECT_EQ(answer.intVal, 0);
  PageCopied();
  page_->CallModule(u"RequireGetDataInClipboard", {}, &answer);
  EXPECT_EQ(answer.bstrVal.ToUtf8(), "x");
  Shell::Clipboard::SetOpenFails(true);
  EXPECT_EQ(page_->CallModule(u"RequireGetDataFormatInClipboard", {}, &answer), E_FAIL);
  EXPECT_EQ(answer.intVal, 0);
}

}  // namespace
}  // namespace editortest
