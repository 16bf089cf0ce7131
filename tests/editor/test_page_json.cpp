// The readers of the editor page's JSON: picture lists, the context-menu request and its save-as
// path, and the document the page reports.
#include <gtest/gtest.h>

#include "editor/page/KWPageJson.h"

namespace {

// The list has five elements, and the null, the number and the string drop out, leaving two. The
// second picture stays although its id is a number, so one bad field does not cost the whole
// entry.
TEST(PageJsonTest, APictureListKeepsItsObjectsInOrderAndSkipsTheRest) {
  Json::Value list;
  ASSERT_TRUE(KWPageJson::Parse(u"[{\"id\":\"1\",\"type\":\"file\",\"rawData\":\"/p/a.png\",\"imgType\":\"png\"},"
                                u"null,3,\"x\",{\"id\":2,\"type\":\"https\",\"rawData\":\"https://a/b\"}]",
                                &list));
  std::vector<KWPageJson::PagePicture> pictures;
  ASSERT_TRUE(KWPageJson::ReadPictureList(list, &pictures));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].rawData.ToUtf8(), "/p/a.png");
  EXPECT_EQ(pictures[0].imgType.ToUtf8(), "png");
  EXPECT_EQ(pictures[1].id.ToUtf8(), "") << "a number where a string was wanted reads as empty";
  EXPECT_EQ(pictures[1].type.ToUtf8(), "https");
  // Parsing succeeds because the text is valid JSON; the reader then turns it down for its form.
  ASSERT_TRUE(KWPageJson::Parse(u"{\"a\":1}", &list));
  EXPECT_FALSE(KWPageJson::ReadPictureList(list, &pictures)) << "not an array";
}

TEST(PageJsonTest, TheMenuRequestGivesItsEntriesPositionAndSaveAsPath) {
  KWPageJson::PageMenu menu;
  ASSERT_TRUE(KWPageJson::ReadPopupMenu(
      u"{\"cfg\":[{\"label\":\"Copy\",\"cmd\":\"copy\",\"enable\":true},null,5,{\"label\":\"Off\",\"enable\":1}],"
      u"\"pos\":{\"x\":10,\"y\":\"20\"}}",
      &menu));
  EXPECT_TRUE(menu.hasEntries);
  // Four elements give three entries: Copy, the empty one made from null, and Off. The 5 is
  // dropped.
  ASSERT_EQ(menu.entries.size(), 3u) << "a null entry is an empty disabled one; a number is skipped";
  EXPECT_TRUE(menu.entries[0].enable);
  EXPECT_EQ(menu.entries[1].label.ToUtf8(), "");
  EXPECT_FALSE(menu.entries[1].enable);
  EXPECT_FALSE(menu.entries[2].enable) << "only a boolean enables";
  EXPECT_EQ(menu.x, 10);
  // The position was sent as the string "20", which is not converted and reads as 0.
  EXPECT_EQ(menu.y, 0);
  KWPageJson::PageMenu odd;
  // Wrong types inside a valid object are tolerated and leave the menu without entries, while text
  // that is no object or is cut short fails as a whole.
  ASSERT_TRUE(KWPageJson::ReadPopupMenu(u"{\"cfg\":{},\"pos\":[]}", &odd));
  EXPECT_FALSE(odd.hasEntries);
  EXPECT_FALSE(KWPageJson::ReadPopupMenu(u"null", &odd));
  EXPECT_FALSE(KWPageJson::ReadPopupMenu(u"{", &odd));

  // The file prefix is removed in either case and with one slash or three. The bare word "file"
  // has no colon and stays, as do an ordinary path and a web address.
  struct Case {
    const char16_t* path;
    const char* saved;
  } cases[] = {{u"file:///C:/p/a.png", "C:/p/a.png"}, {u"FILE:/D:/x.png", "D:/x.png"}, {u"C:/y.png", "C:/y.png"},
               {u"file", "file"}, {u"https://a/b.png", "https://a/b.png"}};
  for (const Case& c : cases) EXPECT_EQ(KWPageJson::SaveAsPath(c.path).ToUtf8(), c.saved);
}

// Result and parsed flag are separate. A missing imageList is accepted, but one of the wrong type
// fails with parsed still true and the title already read. The two thousand open braces check that
// very deep nesting ends in a plain failure too.
TEST(PageJsonTest, TheReportedDocumentFailsForEveryWrongForm) {
  struct Case {
    PWVariant answer;
    HRESULT hr;
    bool parsed;
  } cases[] = {
      {PWVariant::String(u"{\"title\":\"t\",\"html\":\"h\",\"imageList\":[]}"), S_OK, true},
      {PWVariant::String(u"{\"title\":\"t\"}"), S_OK, true},
      {PWVariant::String(u"{\"title\":\"t\",\"imageList\":\"no\"}"), E_FAIL, true},
      {PWVariant::String(u"[1,2]"), E_FAIL, false},
      {PWVariant::String(u"null"), E_FAIL, false},
      {PWVariant::String(u"{\"title\":"), E_FAIL, false},
      {PWVariant::String(std::u16string(2000, u'{')), E_FAIL, false},
      {PWVariant::Int(3), E_FAIL, false},
      {PWVariant::Bool(true), E_FAIL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.bstrVal.ToUtf8().substr(0, 30));
    KWPageJson::PageContent content;
    EXPECT_EQ(KWPageJson::ReadPageContent(c.answer, &content), c.hr);
    EXPECT_EQ(content.parsed, c.parsed);
    if (c.parsed) {
      EXPECT_EQ(content.title.ToUtf8(), "t");
    }
  }
}

}  // namespace
