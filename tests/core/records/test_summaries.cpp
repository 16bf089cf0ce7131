/*
 * Checks how message text is shortened into a summary, recognised as a single link and split into
 * message pack elements. The fixture registers one system face and one emoji face, since the
 * results depend on which face codes are known. The same kinds of input, links and faces mixed
 * with words, run through both the summary and the pack tests, with different forms expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/EmojiTables.h"
#include "core/base/KWResources.h"
#include "core/records/Summaries.h"
#include "testing/client/FaceServicesScope.h"

namespace {

// Kept as a string so it can be joined with literals; the mark followed by /smile spells the
// system face in the inputs below.
const std::u16string kMark(1, kSystemFaceMark);

class SummariesTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // The scope is built on client(), so it is created after the base setup and released before
    // the base teardown.
    faces_ = std::make_unique<FaceServicesScope>(client());
    faces_->NameFace(0, u"smile");  // code 14
    faces_->AddFace(u"[e:cat]", 500, u"", u"", u"/cat", u"cat.gif");
    client().SetText(u"EmojiFace", u"[face]");
  }
  void TearDown() override {
    faces_.reset();
    KWClientFixture::TearDown();
  }

  std::unique_ptr<FaceServicesScope> faces_;
};

// Text over 200 UTF-16 units is cut to 199, and only then is leading white space removed. A space
// and 200 letters make 201 units, are cut to the space and 198 letters, and end as 198 letters.
// Trailing white space stays, as "hello " shows.
TEST_F(SummariesTest, SummaryIsTheFlatTextCutAndTrimmed) {
  // With 198 letters before it, the emoji's surrogate pair fills units 199 and 200. A cut at 199
  // would split it, so the whole pair is dropped and 198 units remain. With 197 letters the pair
  // ends exactly at the cut and is kept.
  const std::u16string a198(198, u'a');
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string summary;
  } cases[] = {
      {"201 characters keep 199", std::u16string(201, u'x'), std::u16string(199, u'x')},
      {"200 characters stay", std::u16string(200, u'x'), std::u16string(200, u'x')},
      {"cut before trim", u" " + std::u16string(200, u'x'), std::u16string(198, u'x')},
      {"leading white space goes", u" \t\r\nhello ", u"hello "},
      {"a pair at the cut stays whole", a198 + u"\U0001F600b", a198},
      {"a pair before the cut stays", std::u16string(197, u'a') + u"\U0001F600bc",
       std::u16string(197, u'a') + u"\U0001F600"},
      {"faces in their summary form", u"hi " + kMark + u"/smile[e:cat] http://a.b",
       u"hi [smile][face] http://a.b"},
  };
  for (const Case& c : cases) {
    CKWStringW summary(u"stale");
    EXPECT_EQ(0, MakeSummaryText(c.text, 0, summary)) << c.what;
    EXPECT_EQ(c.summary, summary.str()) << c.what;
  }
}

// Empty text returns 1 instead of 0 and leaves the output untouched, so a caller must not take the
// string for a new summary.
TEST_F(SummariesTest, EmptyTextLeavesTheSummary) {
  CKWStringW summary(u"kept");
  EXPECT_EQ(1, MakeSummaryText(u"", 0, summary));
  EXPECT_EQ(u"kept", summary.str());
}

// The link has to span the text from first to last character. A single space on either side, or a
// second link, is enough to fail.
TEST_F(SummariesTest, WholeTextUrlMeansOneLinkCoveringEverything) {
  struct Case {
    const char16_t* text;
    BOOL whole;
  } cases[] = {
      {u"http://a.b/c?d=e", TRUE},
      {u"www.x.org", TRUE},
      {u"http://a.b ", FALSE},
      {u" http://a.b", FALSE},
      {u"http://a.b http://c.d", FALSE},
      {u"words", FALSE},
      {u"", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.whole, IsWholeTextUrl(c.text)) << CKWStringW(c.text).ToUtf8();
}

TEST_F(SummariesTest, MsgPackGetsOneElementPerSegment) {
  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
  // This splits into "hi ", the link, the single space after it, the system face and the emoji
  // face. The lone space gets its own text element, which makes five.
  ASSERT_EQ(S_OK, AppendTextToMsgPack(pack, u"hi http://a.b " + kMark + u"/smile[e:cat]"));

  DWORD count = 0;
  pack->GetElementCount(&count);
  ASSERT_EQ(5u, count);
  const BYTE kinds[] = {KWMsgElement_Text, KWMsgElement_Text, KWMsgElement_Text, KWMsgElement_Face,
                        KWMsgElement_Emoji};
  for (DWORD i = 0; i < count; ++i) {
    BYTE kind = 0;
    pack->GetElementType(i, &kind);
    EXPECT_EQ(kinds[i], kind) << i;
  }

  CKWComPtr<IKWMsgTextElement> text;
  CKWStringW s;
  GUID linkId = GUID_NULL;
  CKWStringW linkName;
  CKWComPtr<IKWData> linkData;
  ASSERT_EQ(S_OK, pack->GetElement(0, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  text->GetText(&s);
  EXPECT_EQ(u"hi ", s.str());
  // Only the id is wanted here, so the other two outputs are passed as null. Plain text yields
  // GUID_NULL.
  text->GetLinkInfo(&linkId, nullptr, nullptr);
  EXPECT_EQ(GUID_NULL, linkId);

  ASSERT_EQ(S_OK, pack->GetElement(1, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  text->GetText(&s);
  EXPECT_EQ(u"http://a.b", s.str());
  // A link is still a text element; what sets it apart is the extension id, the module name and
  // the address under strUrl.
  ASSERT_EQ(S_OK, text->GetLinkInfo(&linkId, &linkName, &linkData));
  EXPECT_EQ(KW_GUID_MsgLinkExtension, linkId);
  EXPECT_EQ(GetPlatformModuleName(), linkName);
  ASSERT_TRUE(linkData);
  EXPECT_EQ(u"http://a.b", linkData->GetString("strUrl").str());

  CKWComPtr<IKWMsgFaceElement> face;
  BYTE code = 0;
  ASSERT_EQ(S_OK, pack->GetElement(3, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face)));
  face->GetFaceIndex(&code);
  // The element carries the face's code, 14, not the index 0 it was named by in the setup.
  EXPECT_EQ(14, code);

  CKWComPtr<IKWMsgEmojiElement> emoji;
  ASSERT_EQ(S_OK, pack->GetElement(4, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji)));
  emoji->GetFaceId(&s);
  EXPECT_EQ(u"[e:cat]", s.str());
}

TEST_F(SummariesTest, MsgPackNeedsAPackAndAText) {
  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
  EXPECT_EQ(E_FAIL, AppendTextToMsgPack(pack, u""));
  EXPECT_EQ(E_FAIL, AppendTextToMsgPack(nullptr, u"x"));
  // Starting from 9 shows that the count was really written as 0, so neither failed call added an
  // element.
  DWORD count = 9;
  pack->GetElementCount(&count);
  EXPECT_EQ(0u, count);
}

}  // namespace
