/*
 * Builds the HTML page around a note's content and names the path of the editor page. The fixed
 * pieces are joined once into a template, and BuildEditorHtmlPage fills its two fields through
 * CFmtString, turns the result into UTF-8 and puts it in a buffer. The field names set there have
 * to match the ones written between dollar signs in the body piece.
 */
#include "core/ui/EditorPage.h"

#include <iterator>
#include <string>

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "core/records/FileNames.h"

namespace {

// Neighbouring literals without a comma form one piece. The commas therefore decide where the tabs
// go, and a lost comma joins two pieces without them.
constexpr const char16_t* kTemplatePieces[] = {
    u"<html>",
    u"<head>",
    u"<meta http-equiv='Content-Type' content='text/html; charset=utf8'/>",
    u"<style>",
    u"body {margin:0;overflow:auto;font:normal 14px Microsoft YaHei;background:#fff;padding:2px "
    u"0;cursor:text; "
    u"margin:0 3px 0 15px;}",
    u"body, p, font, div, li { line-height: 1.5;}",
    u"body, td, th {color:#000000;}",
    u".i {width:100%;*width:auto;table-layout:fixed;}",
    u"pre {white-space: pre-wrap;white-space: -moz-pre-wrap;white-space: -pre-wrap;white-space: "
    u"-o-pre-wrap;word-wrap: break-word;}",
    u"a img {border:none;}",
    u"a { cursor:hand; color: -moz-hyperlinktext !important;text-decoration: -moz-anchor-decoration;}",
    u"html { padding-bottom: 5px; background: transparent;}",
    u"body { overflow-y:scroll; overflow-x:auto; }",
    u"body::-webkit-scrollbar { width: 7px; height: 7px;}",
    u"body::-webkit-scrollbar-thumb { border-radius: 3px; background-color: rgba(0, 0, 0, 0.5); border: 1px "
    u"solid rgba(0, 0, 0, 0.25); }",
    u"body::-webkit-scrollbar-thumb:hover { background-color: rgba(0, 0, 0, 0.55); }",
    u"body::-webkit-scrollbar-track { background-color: transparent; }",
    u"</style>",
    u"</head>",
    u"<body contentEditable='$editable$' style='word-break:break-all;' aria-live='assertive' "
    u"aria-atomic='true' "
    u"aria-label='正文编辑区'>$content$</body>",
    u"</html>",
};
constexpr size_t kTabsAfterPiece = 11;

}  // namespace

// The static is filled on the first call and shared afterwards, so the returned reference stays
// valid for later callers.
const CKWStringW& GetEditorHtmlTemplate() {
  static const CKWStringW page = [] {
    std::u16string text;
    for (size_t i = 0; i < std::size(kTemplatePieces); ++i) {
      text += kTemplatePieces[i];
      // Tabs stand between pieces only; none follow the last one.
      if (i + 1 < std::size(kTemplatePieces)) text.append(kTabsAfterPiece, u'\t');
    }
    return CKWStringW(std::move(text));
  }();
  return page;
}

void GetEditorHtmlPath(CKWStringW& path) {
  CKWStringW misc;
  GetMiscPathPrefix(misc);
  path = FS::ConvertToPureFile(misc + u"Editor\\" + u"html\\editor.html");
}

void BuildEditorHtmlPage(const CKWStringW& content, BOOL editable, IKWBuffer** out) {
  if (!out) return;
  CFmtString fmt;
  // Any nonzero value counts as editable; the word becomes the value of the contentEditable
  // attribute.
  fmt.PropertyString(u"editable", editable ? u"true" : u"false");
  fmt.PropertyString(u"content", content);
  const std::string page = fmt.DoFormat(GetEditorHtmlTemplate()).ToUtf8();
  Util::Data::CreateKWBuffer(page.data(), page.size(), out);
}
