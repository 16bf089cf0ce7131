/*
 * Pins the editor's HTML page down to the byte: the template by length and MD5, built pages by
 * size, hash and fragments. Page() runs the builder and copies its buffer into a string, and
 * Md5Hex() gives the lowercase hex the expected hashes use. Even a whitespace change in the
 * template breaks them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/basalt/KWHash.h"
#include "core/ui/EditorPage.h"

namespace {

std::string Md5Hex(const std::string& bytes) {
  BYTE digest[16];
  EXPECT_TRUE(Md5HashBuffer(digest, bytes.data(), bytes.size()));
  std::string hex;
  char two[3];
  for (BYTE b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::string Page(const CKWStringW& content, BOOL editable) {
  CKWComPtr<IKWBuffer> page;
  BuildEditorHtmlPage(content, editable, &page);
  EXPECT_TRUE(page);
  if (!page) return std::string();
  // The explicit length keeps a trailing zero byte, if the buffer had one, visible to size() and
  // back().
  return std::string(reinterpret_cast<const char*>(page->GetData()), page->GetSize());
}

TEST(EditorPageTest, TemplateIsTheFixedPageWithItsTwoFields) {
  const CKWStringW& tpl = GetEditorHtmlTemplate();
  EXPECT_EQ(1374, tpl.GetLength());
  EXPECT_EQ("250402dc4dacaa292748f3b47d3ecfa5", Md5Hex(tpl.ToUtf8()));
  EXPECT_TRUE(tpl.StartsWith(u"<html>\t\t\t\t\t\t\t\t\t\t\t<head>\t"));
  EXPECT_TRUE(tpl.EndsWith(u"$content$</body>\t\t\t\t\t\t\t\t\t\t\t</html>"));
  EXPECT_EQ(&tpl, &GetEditorHtmlTemplate());
}

TEST(EditorPageTest, EmptyReadOnlyPageIsUtf8WithoutTerminatingZero) {
  const std::string page = Page(CKWStringW(), FALSE);
  EXPECT_EQ(size_t(1370), page.size());  // 1360 characters, the label's five take 3 bytes each
  // The template's 1374 characters lose $editable$ (10) and $content$ (9) and gain "false" (5),
  // which gives 1360.
  EXPECT_EQ(1360, CKWStringW::FromUtf8(page).GetLength());
  EXPECT_EQ("de9165027513ef59bba52bd514399fec", Md5Hex(page));
  EXPECT_NE(std::string::npos, page.find("contentEditable='false'"));
  EXPECT_NE(std::string::npos,
            page.find("aria-label='\xE6\xAD\xA3\xE6\x96\x87\xE7\xBC\x96\xE8\xBE\x91\xE5\x8C\xBA'></body>"));
  EXPECT_NE('\0', page.back());
}

TEST(EditorPageTest, ContentGoesInUnescapedAndIsNotReadAsFields) {
  // The content carries the field markers itself; replacing fields after inserting it would alter
  // them.
  const std::string page = Page(u"<p>a &amp; \u00E9 $editable$ $content$</p>", TRUE);
  EXPECT_NE(std::string::npos, page.find("contentEditable='true'"));
  EXPECT_NE(std::string::npos, page.find(">"
                                         "<p>a &amp; \xC3\xA9 $editable$ $content$</p></body>"));
}

TEST(EditorPageTest, NullOutPointerIsIgnored) { BuildEditorHtmlPage(u"x", TRUE, nullptr); }

}  // namespace
