/*
 * Checks how face numbers, codes, names and keys lead to one another, and the text made from them.
 * The fixture names five system faces through FaceServicesScope, and single tests add faces by
 * key. A name found after the mark leads to a face number and from there to its code, which is why
 * "/smile", face 0 and code 14 meet again in the matching, shortcut and message tests. The last
 * test runs on the bare client fixture to show the result without the face service.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/text/EmojiTables.h"
#include "testing/client/FaceServicesScope.h"

namespace {

// One char16_t, so the tests wrap it in a std::u16string before joining: adding it to a literal
// would be pointer arithmetic.
constexpr char16_t kMark = kSystemFaceMark;

class EmojiTablesTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Needs the running client, so it comes after the base SetUp; TearDown goes the opposite way.
    faces_ = std::make_unique<FaceServicesScope>(client());
    // Names are given without the slash that the text carries: "smile" is matched as "/smile".
    faces_->NameFace(0, u"smile");   // code 14
    faces_->NameFace(5, u"abc");     // code 5
    faces_->NameFace(9, u"ab");      // code 9
    faces_->NameFace(17, u"cry");    // code 96
    faces_->NameFace(170, u"last");  // code 65
  }
  void TearDown() override {
    faces_.reset();
    KWClientFixture::TearDown();
  }

  std::unique_ptr<FaceServicesScope> faces_;
};

// As many distinct codes as faces, the lowest 0 and the highest 170, means that each code from 0
// to 170 occurs once. The set is ordered, so its ends are the extremes.
TEST(SystemFaceCodeTest, CodesArePermutationOfTheFaceNumbers) {
  std::set<DWORD> codes;
  for (int i = 0; i < kSystemFaceCount; ++i) codes.insert(SystemFaceCode(i));
  EXPECT_EQ(size_t(kSystemFaceCount), codes.size());
  EXPECT_EQ(0u, *codes.begin());
  EXPECT_EQ(170u, *codes.rbegin());
  struct Case {
    int index;
    DWORD code;
  } cases[] = {{0, 14}, {14, 0}, {17, 96}, {56, 89}, {140, 135}, {141, 17}, {170, 65}};
  for (const Case& c : cases) EXPECT_EQ(c.code, SystemFaceCode(c.index)) << c.index;
  // The first index past the last face gives the all-ones value instead of a code.
  EXPECT_EQ(0xFFFFFFFFu, SystemFaceCode(171));
}

// The position is that of the mark, and the length counts mark and slash: "/smile" has 6
// characters, so 7 are matched and the "!" stays outside.
TEST_F(EmojiTablesTest, MatchAfterTheMarkTakesTheLowestFaceNumber) {
  struct Case {
    std::u16string text;
    int pos;
    HRESULT hr;
    int length;
    DWORD code;
  } cases[] = {
      {std::u16string(1, kMark) + u"/smile!", 0, S_OK, 7, 14},
      {u"x" + std::u16string(1, kMark) + u"/cry", 1, S_OK, 5, 96},
      {std::u16string(1, kMark) + u"/abcd", 0, S_OK, 5, 5},  // "abc" (face 5) before "ab" (face 9)
      {std::u16string(1, kMark) + u"/ab", 0, S_OK, 4, 9},
      {std::u16string(1, kMark) + u"/last", 0, S_OK, 6, 65},
      {std::u16string(1, kMark) + u"/smil", 0, E_FAIL, -1, 0xEEu},
      {std::u16string(1, kMark) + u"smile", 0, E_FAIL, -1, 0xEEu},
      {std::u16string(1, kMark), 0, E_FAIL, -1, 0xEEu},
      {std::u16string(1, kMark) + u"/", 0, E_FAIL, -1, 0xEEu},  // unnamed faces match nothing
  };
  for (const Case& c : cases) {
    // Failing rows expect -1 and 0xEE back, so a failed match must leave both outputs untouched.
    int length = -1;
    DWORD code = 0xEE;
    EXPECT_EQ(c.hr, MatchSystemFaceAt(c.text, c.pos, &length, &code)) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(c.length, length) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(c.code, code) << CKWStringW(c.text).ToUtf8();
  }
}

TEST_F(EmojiTablesTest, TextHasFaceWhenAnyMarkStartsOne) {
  // The first mark is followed by "x " and starts no face, so the search has to go on to the
  // second.
  EXPECT_TRUE(
      TextHasFace(u"a" + CKWStringW(std::u16string(1, kMark)) + u"x " + std::u16string(1, kMark) + u"/cry"));
  EXPECT_FALSE(TextHasFace(u"a" + CKWStringW(std::u16string(1, kMark)) + u"/nope"));
  // The name alone is not enough without the mark before it.
  EXPECT_FALSE(TextHasFace(u"/smile"));
  EXPECT_FALSE(TextHasFace(u""));
}

// Key "14" is a code and leads to face 0, whose "/smile" wins over the texts added with it. For
// the other keys the first non-empty of the last three arguments is used: "own text" for own,
// "mao" for cat, "/dog" for dog.
TEST_F(EmojiTablesTest, ShortcutTextOfASystemFaceIsItsTooltipName) {
  faces_->AddFace(u"14", 0, u"chinese", u"py", u"/sc");
  faces_->AddFace(u"[e:cat]", 500, u"", u"mao", u"/cat");
  faces_->AddFace(u"[e:dog]", 501, u"", u"", u"/dog");
  faces_->AddFace(u"[e:own]", 502, u"own text", u"py", u"/own");
  struct Case {
    const char16_t* key;
    HRESULT hr;
    const char16_t* text;
  } cases[] = {
      {u"14", S_OK, u"/smile"},        {u"[e:cat]", S_OK, u"mao"}, {u"[e:dog]", S_OK, u"/dog"},
      {u"[e:own]", S_OK, u"own text"}, {u"[e:none]", E_FAIL, u""},
  };
  for (const Case& c : cases) {
    // The unknown key must clear this text as well as fail.
    CKWStringW text(u"stale");
    EXPECT_EQ(c.hr, GetFaceShortcutTextByKey(c.key, text)) << CKWStringW(c.key).ToUtf8();
    EXPECT_EQ(std::u16string(c.text), text.str()) << CKWStringW(c.key).ToUtf8();
  }
  CKWStringW byCode;
  // Takes the code, not the face number: face 14 has code 0.
  EXPECT_EQ(S_OK, GetFaceShortcutText(14, byCode));
  EXPECT_EQ(u"/smile", byCode.str());
}

TEST_F(EmojiTablesTest, MsgPackTextJoinsTextsFacesAndCustomFaces) {
  faces_->AddFace(u"14", 0, u"", u"", u"");
  faces_->AddFace(u"[e:cat]", 500, u"", u"", u"/cat");
  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
  CKWComPtr<IKWMsgTextElement> text;
  // The element comes back through a void pointer, so the interface id must match the type of the
  // pointer passed.
  ASSERT_EQ(S_OK,
            pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  text->SetText(u"hi ");
  CKWComPtr<IKWMsgFaceElement> face;
  ASSERT_EQ(S_OK,
            pack->AddElement(KWMsgElement_Face, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face)));
  face->SetFaceIndex(14);
  // Left unfilled; the expected text below has nothing for it.
  CKWComPtr<IKWMsgPicElement> pic;
  ASSERT_EQ(S_OK,
            pack->AddElement(KWMsgElement_Pic, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic)));
  CKWComPtr<IKWMsgEmojiElement> emoji;
  ASSERT_EQ(S_OK, pack->AddElement(KWMsgElement_Emoji, KW_IID(IKWMsgEmojiElement),
                                   reinterpret_cast<void**>(&emoji)));
  emoji->SetFaceId(u"[e:cat]");

  // Building the pack loads no faces; the first conversion to text does, and once covers both face
  // elements.
  EXPECT_EQ(0u, faces_->manager->GetLoadCount());
  CKWStringW out(u"stale");
  EXPECT_EQ(S_OK, MsgPackToText(pack, out));
  // A system face is written as mark and name, a custom face as its key followed by its shortcut.
  EXPECT_EQ(u"hi " + std::u16string(1, kMark) + u"/smile[e:cat]/cat", out.str());
  EXPECT_EQ(1u, faces_->manager->GetLoadCount());

  // Loaded faces are not loaded again.
  EXPECT_EQ(S_OK, MsgPackToText(pack, out));
  EXPECT_EQ(1u, faces_->manager->GetLoadCount());
}

using EmojiTablesNoServiceTest = KWClientFixture;

// The output is emptied on this failure too, so no earlier text remains.
TEST_F(EmojiTablesNoServiceTest, WithoutTheFaceServiceThereIsNoShortcutText) {
  CKWStringW text(u"stale");
  EXPECT_EQ(E_FAIL, GetFaceShortcutTextByKey(u"14", text));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
