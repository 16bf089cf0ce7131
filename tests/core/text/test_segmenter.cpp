#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/EmojiTables.h"
#include "core/text/TextSegment.h"
#include "testing/client/FaceServicesScope.h"

namespace {

const std::u16string kMark(1, kSystemFaceMark);

struct Seg {
  DWORD type;
  std::u16string extra;
  std::u16string text;
};

class SegmenterTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    faces_ = std::make_unique<FaceServicesScope>(client());
    faces_->NameFace(0, u"smile");  // code 14
    faces_->NameFace(5, u"abc");    // code 5
    faces_->NameFace(9, u"ab");     // code 9
    faces_->NameFace(20, u"dup");   // code 20
    faces_->NameFace(30, u"dup");   // code 30
    faces_->AddFace(u"[e:cat]", 500, u"", u"", u"/cat", u"cat.gif");
    client().SetText(u"VelaEmojiFace_DefaultText", u"[emoji]");
    client().SetText(u"EmojiFace", u"[face]");
  }
  void TearDown() override {
    faces_.reset();
    KWClientFixture::TearDown();
  }

  std::unique_ptr<FaceServicesScope> faces_;
};

TEST_F(SegmenterTest, SplitsLinksCustomFacesAndSystemFacesInTextOrder) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<Seg> segments;
    std::u16string flat;
  } cases[] = {
      {"link inside text",
       u"see http://a.b/c now",
       {{0, u"", u"see "}, {1, u"", u"http://a.b/c"}, {0, u"", u" now"}},
       u"see http://a.b/c now"},
      {"link at the start keeps an empty text before it",
       u"http://a.b x",
       {{0, u"", u""}, {1, u"", u"http://a.b"}, {0, u"", u" x"}},
       u"http://a.b x"},
      {"link at the end", u"go www.x.org", {{0, u"", u"go "}, {1, u"", u"www.x.org"}}, u"go www.x.org"},
      {"custom faces, known and unknown",
       u"a[e:cat]b[e:dog]",
       {{0, u"", u"a"}, {2, u"[e:cat]", u"cat.gif"}, {0, u"", u"b"}, {0, u"", u"[emoji]"}},
       u"a[face]b[emoji]"},
      {"system faces, the rest searched again",
       u"x" + kMark + u"/smiley" + kMark + u"/ab!",
       {{0, u"", u"x"}, {3, u"14", u"smile"}, {0, u"", u"y"}, {3, u"9", u"ab"}, {0, u"", u"!"}},
       u"x[smile]y[ab]!"},
      {"shorter face name first", kMark + u"/abcd", {{3, u"9", u"ab"}, {0, u"", u"cd"}}, u"[ab]cd"},
      {"lone mark at the end", u"end" + kMark, {{0, u"", u"end"}, {0, u"", u""}}, u"end"},
      {"mark starting no face is dropped",
       u"a" + kMark + u"b",
       {{0, u"", u"a"}, {0, u"", u""}, {0, u"", u"b"}},
       u"ab"},
      {"face right after a link",
       u"www.x.com" + kMark + u"/smile",
       {{0, u"", u""}, {1, u"", u"www.x.com"}, {3, u"14", u"smile"}},
       u"www.x.com[smile]"},
      {"links are not searched for faces",
       u"http://a.b/[e:cat]x",
       {{0, u"", u""}, {1, u"", u"http://a.b/[e:cat]x"}},
       u"http://a.b/[e:cat]x"},
      {"plain text", u"just words", {{0, u"", u"just words"}}, u"just words"},
      {"empty text", u"", {{0, u"", u""}}, u""},
  };
  for (const Case& c : cases) {
    TextSegmentList out = {TextSegment{7, u"stale", u"stale"}};
    CKWStringW flat;
    SplitSummaryText(GetTextSegmenter(), c.text, out, flat);
    EXPECT_EQ(c.flat, flat.str()) << c.what;
    ASSERT_EQ(c.segments.size(), out.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(c.segments[i].type, out[i].type) << c.what << " #" << i;
      EXPECT_EQ(c.segments[i].extra, out[i].extra.str()) << c.what << " #" << i;
      EXPECT_EQ(c.segments[i].text, out[i].text.str()) << c.what << " #" << i;
    }
  }
}

TEST_F(SegmenterTest, SegmenterIsOneProcessWideObject) {
  TextSegmenter* first = GetTextSegmenter();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, GetTextSegmenter());
}

TEST_F(SegmenterTest, TipTextNamesAFaceOnlyWhenItIsExactlySlashAndName) {
  struct Case {
    const char16_t* text;
    HRESULT hr;
    const char16_t* code;
  } cases[] = {
      {u"/smile", S_OK, u"14"}, {u"/ab", S_OK, u"9"},     {u"/abc", S_OK, u"5"},      {u"/dup", S_OK, u"20"},
      {u"smile", E_FAIL, u"-"}, {u"/smil", E_FAIL, u"-"}, {u"/smile ", E_FAIL, u"-"}, {u"/", E_FAIL, u"-"},
  };
  for (const Case& c : cases) {
    CKWStringW code(u"-");
    EXPECT_EQ(c.hr, FaceCodeFromTipText(c.text, code)) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(std::u16string(c.code), code.str()) << CKWStringW(c.text).ToUtf8();
  }
}

TEST_F(SegmenterTest, FaceAtAPositionTakesTheShortestName) {
  struct Case {
    std::u16string text;
    int pos;
    std::u16string name;
    int length;
    std::u16string code;
    DWORD type;
  } cases[] = {
      {u"x" + kMark + u"/abcd", 1, u"ab", 3, u"9", TextSegment_SystemFace},
      {kMark + u"/smile", 0, u"smile", 6, u"14", TextSegment_SystemFace},
      {kMark + u"/smil", 0, u"", 0, u"-", TextSegment_Text},
      {kMark + u"smile", 0, u"", 0, u"-", TextSegment_Text},
      {kMark, 0, u"", 0, u"-", TextSegment_Text},
  };
  for (const Case& c : cases) {
    int length = -1;
    CKWStringW code(u"-");
    DWORD type = 99;
    EXPECT_EQ(c.name, ParseSystemFaceAt(c.text, c.pos, &length, &code, &type).str())
        << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(c.length, length) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(c.code, code.str()) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(c.type, type) << CKWStringW(c.text).ToUtf8();
  }
}

}  // namespace
