// The picture command and the page command over real HTTP: the picture lands in the temporary
// picture folder under a fresh name, the page is made local and clean, and the editor (a
// recording double behind the manager's editor call) gets the page's item.
#include <cstring>

#include "core/records/ItemRecord.h"
#include "integration/PluginItemKeys.h"
#include "tests/integration/http_service_fixture.h"

namespace httptest {
namespace {

using HttpPictureCommand = HttpServiceTest;
using HttpPageCommand = HttpServiceTest;

TEST_F(HttpPictureCommand, StoresTheBytesUnderAFreshNameAndAnswersItsAliasPath) {
  // The length 6 is passed along with the literal, and the CR LF and the byte above 127 must come
  // through unchanged. In all 70006 bytes are sent, more than 64 KiB.
  const std::string bytes = std::string("\x89PNG\r\n", 6) + std::string(70000, 'p');
  const LoopbackHttpReply reply = Post("cmd=1200&fileName=shot.png", "application/octet-stream", bytes);
  EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 Ok");
  EXPECT_EQ(reply.Header("Content-Type"), "text/html");
  EXPECT_EQ(reply.Header("Access-Control-Allow-Origin"), "*");
  // rfind from position 0 tests for a prefix. It is an ASSERT because the substr below relies on
  // the alias being there.
  ASSERT_EQ(reply.body.rfind("TrovaryTempImagePath:", 0), 0u);
  const std::string name = reply.body.substr(std::string("TrovaryTempImagePath:").size());
  // A stem of 38 characters and the four of ".png" make 42; nothing of "shot" is kept.
  EXPECT_EQ(name.size(), 38u + 4u);
  EXPECT_EQ(name.substr(38), ".png");
  EXPECT_EQ(ReadFile(temp_ + "/Image/" + name), bytes);
  // A picture alone opens no editor. Its alias path is what a later page command names in its
  // pic_list.
  EXPECT_TRUE(Delivered("OpenEditWnd").empty());
}

TEST_F(HttpPictureCommand, KeepsNothingOfAFileNameButAPlainSuffix) {
  struct Case {
    const char* fileName;
    const char* suffix;
  };
  // A suffix is kept whole or dropped whole, not repaired: the encoded quote in a.p%22ng and the
  // zero byte after .exe each cost the entire suffix. Slashes before a plain suffix do not matter,
  // so evil.png still gives .png.
  const Case cases[] = {
      {"../../x", ""}, {"..%2F..%2Fevil.png", ".png"}, {"a.p%22ng", ""}, {"", ""}, {"C:%5Cwin%5Cx.exe%00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const LoopbackHttpReply reply = Post(std::string("cmd=1200&fileName=") + c.fileName, "image/png", "px");
    ASSERT_EQ(reply.status, 200);
    const std::string name = reply.body.substr(std::string("TrovaryTempImagePath:").size());
    EXPECT_EQ(name.size(), 38u + std::strlen(c.suffix));
    EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos);
    EXPECT_EQ(ReadFile(temp_ + "/Image/" + name), "px");
  }
  // Five requests with the same two bytes leave five files, so no name was used twice.
  EXPECT_EQ(FilesIn(temp_ + "/Image"), std::size(cases));
  // Taken literally, ../../x from Temp/Image would land at x in the client's own folder.
  EXPECT_FALSE(std::filesystem::exists(client().PathIn("x")));
}

TEST_F(HttpPictureCommand, AnOversizePictureGets413AndLeavesNoFile) {
  // (10 << 20) + 1 is 10485761 bytes, one more than 10 MiB.
  const LoopbackHttpReply reply = Post("cmd=1200&fileName=big.jpg", "image/jpeg", std::string((10u << 20) + 1, 'j'));
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(FilesIn(temp_ + "/Image"), 0u);
}

TEST_F(HttpPictureCommand, AFailedWriteAnswers500AndLeavesNoFile) {
  // Without its folder the file cannot be made: the picture is refused, not answered as kept.
  std::filesystem::remove_all(temp_ + "/Image");
  const LoopbackHttpReply reply = Post("cmd=1200&fileName=a.png", "image/png", "bytes");
  EXPECT_EQ(reply.status, 500);
  EXPECT_TRUE(client().HasLogLine("CHttpRecvFileInfo createFile failed :FILE "));
  // The service does not make the missing folder again, so the folder has to exist before pictures
  // are sent.
  EXPECT_FALSE(std::filesystem::exists(temp_ + "/Image"));
}

TEST_F(HttpPageCommand, OpensTheEditorWithTheLocalCleanPageAndItsTwoPictures) {
  // The first picture came ahead through the picture command, the second is in the browser cache.
  const LoopbackHttpReply pic = Post("cmd=1200&fileName=one.png", "image/png", "first");
  ASSERT_EQ(pic.status, 200);
  const std::string cacheRoot = client().PathIn("cache");
  std::filesystem::create_directories(cacheRoot);
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // service reads them.
  std::ofstream(cacheRoot + "/b.gif") << "second";
  Util::UrlCache::SetCacheRoot(CKWStringW::FromUtf8(cacheRoot));
  // The entry has no query, while the page and the list ask for b.gif?v=1&w=2; the picture is
  // still expected to be found.
  Util::UrlCache::AddEntry(u"http://img.example/b.gif", CKWStringW::FromUtf8(cacheRoot + "/b.gif"));

  // The src spells the ampersand as &amp; and the picture list as a bare &, so the two match only
  // once the entity is decoded. PIC_ONE is a placeholder that the list's first entry ties to the
  // stored picture.
  const std::string html =
      "<html><head><style>p{color:red}</style><script>alert(1)</script></head><body>"
      "<p onclick=\"steal()\">Hi <img src=\"PIC_ONE\"> <img src=\"http://img.example/b.gif?v=1&amp;w=2\"></p>"
      "<iframe src=\"http://evil.example/\"></iframe><a href=\" JaVaScript:go()\">x</a>"
      "<meta http-equiv=\"refresh\" content=\"0;url=http://evil.example\"></body></html>";
  // Type 1 gives the alias path answered to the picture command and the placeholder name, type 2 a
  // URL to look up in the cache. The entry of type 7 is passed over, which leaves two pictures.
  const std::string picList = R"([{"uri":")" + pic.body + R"(","type":1,"name":"PIC_ONE"},)"
                              R"({"uri":"http://img.example/b.gif?v=1&w=2","type":2},{"uri":"x","type":7}])";
  // Content type 2 sends the HTML as gzip in Base64. The application number, browser, save type
  // and attachment number travel in the query, the rest in the body.
  const LoopbackHttpReply reply =
      Post("cmd=20009&appid=3&BrowserType=chrome&SaveType=Article&AttachMentNumber=2", "application/json",
           PageBody(html, picList, 2));
  EXPECT_EQ(reply.body, R"({"ret":0})");

  const auto calls = Delivered("OpenEditWnd");
  ASSERT_EQ(calls.size(), 1u);
  CKWComPtr<IKWData> item = calls[0].Data();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetDWord(ItemKey::dwAppId), 3u);
  EXPECT_EQ(item->GetInt(ItemKey::nFromBrowser), 1);
  EXPECT_EQ(item->GetInt(ItemKey::nBPCollectType), 1);
  EXPECT_EQ(item->GetDWord(ItemKey::dwContentType), 5u);
  EXPECT_EQ(item->GetDWord(ItemKey::dwCategory), 3u);
  EXPECT_EQ(item->GetString(ItemKey::strTitle).ToUtf8(), "T");
  EXPECT_EQ(item->GetString(ItemKey::strSubTitle).ToUtf8(), "S");
  EXPECT_EQ(item->GetString(ItemKey::strPublisher).ToUtf8(), "Pub");
  EXPECT_EQ(item->GetString(ItemKey::strOriginalUri).ToUtf8(), "http://news.example/a");
  EXPECT_EQ(item->GetString(ItemKey::strBrief).ToUtf8(), "B");
  EXPECT_EQ(item->GetDWord(PluginItemKey::dwAttachmnetNumber), 2u);

  CKWComPtr<IKWArray> pictures;
  item->GetArray(PluginItemKey::arrayReplacePicList, &pictures);
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->GetCount(), 2u);
  // The array follows the list's order and holds real file paths, not aliases, which is why
  // ReadFile can open them directly.
  const std::string first = pictures->GetString(0).ToUtf8();
  const std::string second = pictures->GetString(1).ToUtf8();
  EXPECT_EQ(ReadFile(first), "first");
  EXPECT_EQ(ReadFile(second), "second");
  // The cached picture was copied into the temporary picture folder; the item does not point into
  // the browser's cache.
  EXPECT_EQ(std::filesystem::path(second).parent_path(), std::filesystem::path(temp_ + "/Image"));

  // The page's own path, unlike those of the pictures, is still an alias, so the test swaps the
  // prefix for the folder mounted under it.
  const std::string pagePath = item->GetString(PluginItemKey::strContentHtmlPath).ToUtf8();
  ASSERT_EQ(pagePath.rfind("TrovaryTempPath:", 0), 0u);
  const std::string page = ReadFile(temp_ + "/" + pagePath.substr(std::string("TrovaryTempPath:").size()));
  EXPECT_NE(page.find("src=\"file://" + first + "\""), std::string::npos);
  EXPECT_NE(page.find("src=\"file://" + second + "\""), std::string::npos);
  EXPECT_NE(page.find("p{color:red}"), std::string::npos);
  // The search begins at the body, and a page without one would make substr throw. The style rule
  // checked just above shows that cleaning keeps harmless CSS.
  const std::string content = page.substr(page.find("<body"));
  for (const char* gone : {"<script", "onclick", "<iframe", "avaScript:", "http-equiv", "steal()"})
    EXPECT_EQ(content.find(gone), std::string::npos) << gone;
}

TEST_F(HttpPageCommand, SkipsCachedPicturesOutsideTheCacheRootOrThatArePages) {
  const std::string cacheRoot = client().PathIn("cache");
  std::filesystem::create_directories(cacheRoot);
  std::ofstream(client().PathIn("secret.png")) << "secret";
  std::ofstream(cacheRoot + "/page.htm") << "<p>";
  // The link's path lies inside the cache root but its target outside, so comparing the path text
  // alone would let it pass.
  std::filesystem::create_symlink(client().PathIn("secret.png"), cacheRoot + "/link.png");
  Util::UrlCache::SetCacheRoot(CKWStringW::FromUtf8(cacheRoot));
  Util::UrlCache::AddEntry(u"http://x.example/outside.png", CKWStringW::FromUtf8(client().PathIn("secret.png")));
  // This path begins with the cache root as text and leaves it only through the "..".
  Util::UrlCache::AddEntry(u"http://x.example/dots.png",
                           CKWStringW::FromUtf8(cacheRoot + "/../secret.png"));
  Util::UrlCache::AddEntry(u"http://x.example/link.png", CKWStringW::FromUtf8(cacheRoot + "/link.png"));
  // This file does lie under the root; it is skipped for being a page rather than a picture.
  Util::UrlCache::AddEntry(u"http://x.example/page", CKWStringW::FromUtf8(cacheRoot + "/page.htm"));
  // The two type 1 entries try the alias way: one climbs out of the temporary folder, the other
  // starts with a prefix that the fixture has not mounted.
  const std::string picList =
      R"([{"uri":"http://x.example/outside.png","type":2},{"uri":"http://x.example/dots.png","type":2},)"
      R"({"uri":"http://x.example/link.png","type":2},{"uri":"http://x.example/page","type":2},)"
      R"({"uri":"TrovaryTempPath:../../secret.png","type":1,"name":"N"},{"uri":"Trovary:a.png","type":1,"name":"N"}])";
  Post("cmd=20009", "text/plain", PageBody("<img src=\"http://x.example/outside.png\">", picList));
  const auto calls = Delivered("OpenEditWnd");
  ASSERT_EQ(calls.size(), 1u);
  CKWComPtr<IKWArray> pictures;
  calls[0].Data()->GetArray(PluginItemKey::arrayReplacePicList, &pictures);
  // Refused pictures do not stop the page: the editor still opens, and the item carries an array
  // that is present but empty.
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->GetCount(), 0u);
  // Nothing was copied on the way either, so a refused picture leaves no file behind.
  EXPECT_EQ(FilesIn(temp_ + "/Image"), 0u);
}

TEST_F(HttpPageCommand, RawDataOfAnUnknownEncodingGivesNoPageFile) {
  // The last argument is the content type. PageBody sends plain Base64 for 3 as it does for 1, so
  // only the declared number differs.
  Post("cmd=20009", "text/plain", PageBody("<p>x</p>", "[]", 3));
  const auto calls = Delivered("OpenEditWnd");
  ASSERT_EQ(calls.size(), 1u);
  // The editor opens all the same, so whoever takes the item must cope with an empty page path.
  // The picture array is missing altogether here, not just empty as in the test before.
  EXPECT_TRUE(calls[0].Data()->GetString(PluginItemKey::strContentHtmlPath).IsEmpty());
  EXPECT_FALSE(calls[0].Data()->HasField(PluginItemKey::arrayReplacePicList));
}

}  // namespace
}  // namespace httptest
