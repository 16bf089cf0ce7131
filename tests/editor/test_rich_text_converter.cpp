/*
 * Turns chat messages, described as short lists of pieces, into HTML through the real converter
 * and compares the markup character by character. Pack builds a message pack from the pieces, Html
 * puts it in a data object, converts it and reads the HTML back, and Span writes the frame
 * expected around a text run. The texts set for the font and the default face, and the faces and
 * folder alias the table test registers, reappear in the expected strings, so both sides must
 * change together. A second test covers input that holds no pack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWFileSystem.h"
#include "client/com/KWUnknown.h"
#include "client/granite/IKWMsgPack.h"
#include "core/records/ItemRecord.h"
#include "editor/convert/KWRichText2WebFmtConvert.h"
#include "testing/client/FaceServicesScope.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr GUID kUrlLink = KWGuidLiteral("11111111-2222-3333-4444-555555555555");

// One element of a chat message.
struct Piece {
  // Picks the branch in Pack. The table writes it as a number: 1 for text, 2 for a system face, 3
  // for a picture, 13 for a custom face.
  BYTE type;
  std::u16string text;  // text, picture path or emoji code
  std::u16string link;  // a link run's link text (with kUrlLink); empty for plain text
  // Read for system faces alone, so such a piece needs two empty strings before it, as in {2, u"",
  // u"", 14}.
  BYTE face = 0;
};

class RichTextConverterTest : public KWClientFixture {
 protected:
  // "Sans" comes back in the frame Span builds, and "[face]" is what an unregistered custom face
  // turns into. The ASSERT keeps a test body from running without a converter.
  void SetUp() override {
    KWClientFixture::SetUp();
    client().SetText(u"Trovary_HTMLFont_Style", u"Sans");
    client().SetText(u"VelaEmojiFace_DefaultText", u"[face]");
    ASSERT_EQ(S_OK, CKWObject<CKWRichText2WebFmtConvert>::CreateInstance(KW_IID(IKWRichText2WebFmtConvert),
                                                                          reinterpret_cast<void**>(&converter_)));
  }
  // Removing the alias here keeps it from reaching the next test even when an assertion ended the
  // body early. The second test never registers it, so the call must also cope with a missing
  // alias.
  void TearDown() override {
    converter_ = nullptr;
    FS::RemoveFileSystem(u"Notes:");
    KWClientFixture::TearDown();
  }

  // Uses EXPECT rather than ASSERT because gtest's fatal assertions can't return from a function
  // that yields a value.
  static CKWComPtr<IKWMsgPack> Pack(const std::vector<Piece>& pieces) {
    CKWComPtr<IKWMsgPack> pack;
    EXPECT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
    for (const Piece& p : pieces) {
      if (p.type == KWMsgElement_Text) {
        CKWComPtr<IKWMsgTextElement> run;
        EXPECT_EQ(S_OK, pack->AddElement(p.type, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&run)));
        run->SetText(p.text.c_str());
        if (!p.link.empty()) run->SetLinkInfo(kUrlLink, p.link.c_str(), nullptr);
      } else if (p.type == KWMsgElement_Face) {
        CKWComPtr<IKWMsgFaceElement> face;
        EXPECT_EQ(S_OK, pack->AddElement(p.type, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face)));
        face->SetFaceIndex(p.face);
      } else if (p.type == KWMsgElement_Pic) {
        CKWComPtr<IKWMsgPicElement> pic;
        EXPECT_EQ(S_OK, pack->AddElement(p.type, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic)));
        pic->SetFilePath(p.text.c_str());
      } else if (p.type == KWMsgElement_Emoji) {
        CKWComPtr<IKWMsgEmojiElement> emoji;
        EXPECT_EQ(S_OK, pack->AddElement(p.type, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji)));
        emoji->SetFaceId(p.text.c_str());
      } else {
        // A type with no branch of its own, such as 7 in the table, is added through the base
        // interface without content, so the converter really meets an element it has to skip.
        CKWComPtr<IKWMsgElement> other;
        EXPECT_EQ(S_OK, pack->AddElement(p.type, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&other)));
      }
    }
    return pack;
  }

  // The marker for a missing result differs from an empty string, because an empty message must
  // still produce an output object whose HTML field exists and is empty.
  std::u16string Html(const std::vector<Piece>& pieces) {
    CKWComPtr<IKWData> in;
    Util::Data::CreateKWData(&in);
    in->SetInterface(ItemKey::iMsgPack, Pack(pieces));
    CKWComPtr<IKWData> out;
    EXPECT_EQ(S_OK, converter_->Convert(in, &out));
    if (!out) return u"<no result>";
    EXPECT_TRUE(out->HasField(ItemKey::strHtml));
    return out->GetString(ItemKey::strHtml).str();
  }

  static std::u16string Span(const std::u16string& text) {
    return u"<span><font face='Sans' size='2'>" + text + u"</font></span>";
  }

  CKWComPtr<IKWRichText2WebFmtConvert> converter_;
};

TEST_F(RichTextConverterTest, ChatContentsBecomeEscapedHtml) {
  FaceServicesScope faces(client());
  faces.NameFace(14, u"smile");
  faces.AddFace(u"14", 14, u"", u"", u"");
  // Registered with the text ":wave:", so the piece {13, "e1"} becomes "e1:wave:"; "nope" is not
  // registered and gets the default text.
  faces.AddFace(u"e1", 500, u"", u"", u":wave:");
  const std::string folder = client().PathIn("notes");
  // Maps the alias to a real folder: "Notes:\a.png" must come out as that folder plus "/a.png",
  // with the backslash turned round.
  ASSERT_TRUE(SUCCEEDED(FS::AddFileSystem(1, CKWStringW::FromUtf8(folder).c_str(), u"Notes:")));
  const std::u16string plainFolder = CKWStringW::FromUtf8(folder).str();

  // Escaping depends on the place: a single quote becomes &#39; in running text but &apos; inside
  // an href or src. In the face rows \x14 is one control character, ended by the slash, and not
  // the face index 14; the unknown face 99 yields the same character without a name.
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::u16string html;
  } cases[] = {
      {"plain text", {{1, u"a<b"}}, Span(u"a&lt;b")},
      {"markup characters and breaks", {{1, u"x & \"y\" 'z'\n>"}},
       Span(u"x&nbsp;&amp;&nbsp;&quot;y&quot;&nbsp;&#39;z&#39;<br>&gt;")},
      {"a link", {{1, u"site", u"https://a.example/?q=1&r=2"}},
       u"<a href='https://a.example/?q=1&amp;r=2'><font face='Sans' size='2'>site</font></a>"},
      {"a known prefix gets its scheme", {{1, u"www", u"www.a.example"}},
       u"<a href='http://www.a.example'><font face='Sans' size='2'>www</font></a>"},
      {"a link text without scheme or prefix stays text", {{1, u"here", u"a.example"}}, Span(u"here")},
      {"a script address stays text", {{1, u"click", u"javascript:alert(1)"}}, Span(u"click")},
      {"a quote cannot leave the link", {{1, u"q", u"https://a.example/'onclick='x"}},
       u"<a href='https://a.example/&apos;onclick=&apos;x'><font face='Sans' size='2'>q</font></a>"},
      {"a system face", {{2, u"", u"", 14}}, Span(u"\x14/smile")},
      {"an unknown system face", {{2, u"", u"", 99}}, Span(u"\x14")},
      {"a picture by alias", {{3, u"Notes:\\a.png"}}, u"<img src='" + plainFolder + u"/a.png'></img>"},
      {"a picture path cannot leave its attribute", {{3, u"/tmp/x'><script>.png"}},
       u"<img src='/tmp/x&apos;&gt;&lt;script&gt;.png'></img>"},
      {"a known custom face", {{13, u"e1"}}, Span(u"e1:wave:")},
      {"an unknown custom face", {{13, u"nope"}}, Span(u"[face]")},
      {"other elements are skipped", {{7, u""}, {1, u"after"}}, Span(u"after")},
      {"in order", {{1, u"hi "}, {2, u"", u"", 14}, {3, u"/p.png"}, {1, u"bye"}},
       Span(u"hi&nbsp;") + Span(u"\x14/smile") + u"<img src='/p.png'></img>" + Span(u"bye")},
      {"an empty message", {}, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.html, Html(c.pieces)) << c.what;
}

TEST_F(RichTextConverterTest, WithoutAMessagePackTheOutputIsLeftAlone) {
  CKWComPtr<IKWData> in;
  Util::Data::CreateKWData(&in);
  // A sentinel that is only compared, never dereferenced. It is a raw pointer because a smart
  // pointer would try to release the address.
  IKWData* untouched = reinterpret_cast<IKWData*>(0x1);
  EXPECT_EQ(S_OK, converter_->Convert(in, &untouched));
  EXPECT_EQ(reinterpret_cast<IKWData*>(0x1), untouched);
  EXPECT_EQ(S_OK, converter_->Convert(nullptr, &untouched));
  EXPECT_EQ(reinterpret_cast<IKWData*>(0x1), untouched);
}

}  // namespace
