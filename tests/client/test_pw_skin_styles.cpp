// Skin styles: an element named to a <style> of the skin files, in its skin part or later in
// its attributes, takes the style's attributes where it does not set them itself.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Builds elements that name a style and checks what reaches them. One test takes a whole skin part
// and reads the text and colour its elements paint; the other names the style in attributes set on
// a single element made by hand and reads its text and style bits back. Both depend on the skin
// files holding StyledPanel and TestLinkLook.
class PWSkinStylesTest : public KWUiFixture {
 protected:
  // The text an element paints, and its colour.
  static std::pair<std::u16string, DWORD> Painted(IPWElement* root, const std::u16string& name) {
    // The first text drawn under that name counts; an element that draws none gives an empty text
    // and colour 0.
    for (const PWDrawCall& call : PWDriver(root).Paint())
      if (call.element == name && call.kind == kPWDrawText) return {call.text, call.argb};
    return {};
  }
};

TEST_F(PWSkinStylesTest, APartsElementsTakeTheirStyleUnderTheirOwnAttributes) {
  CKWComPtr<IPWElement> panel = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|StyledPanel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(Painted(panel, u"Styled"), std::make_pair(std::u16string(u"from the style"), DWORD{0xFF2786E4}));
  // Its own black wins over the style's blue, while the text it leaves out still comes from the
  // style.
  EXPECT_EQ(Painted(panel, u"OwnColour"), std::make_pair(std::u16string(u"from the style"), DWORD{0xFF000000}));
  EXPECT_EQ(Painted(panel, u"Unstyled").first, u"");
  CKWStringW cursor;
  ASSERT_EQ(PWDriver(panel).FindFrame(u"Styled")->GetAttribute("cursor", &cursor), S_OK);
  EXPECT_EQ(cursor.str(), u"hand");
}

TEST_F(PWSkinStylesTest, AStyleNamedInLaterAttributesAppliesAndANumberStaysTheElementsStyleBits) {
  // Both keys reach the same style by name. A value of 3 is read as bits and brings no text, and
  // an unknown name changes neither.
  struct Case {
    const char* key;
    const char16_t* value;
    const char16_t* text;
    DWORD bits;
  } cases[] = {
      {"style", u"TestLinkLook", u"from the style", 0},
      {"skinstyle", u"TestLinkLook", u"from the style", 0},
      {"style", u"3", u"", 3},
      {"style", u"NoSuchLook", u"", 0},
  };
  for (const Case& c : cases) {
    CKWComPtr<IPWFrame> element;
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWStatic), KW_IID(IPWFrame), reinterpret_cast<void**>(&element)), S_OK);
    element->OnCreate(nullptr, nullptr);
    element->SetName(u"Styled");
    element->SetRect({0, 0, 100, 20});
    CKWComPtr<IKWData> attributes;
    ASSERT_EQ(Util::Data::CreateKWData(&attributes), S_OK);
    attributes->SetString(c.key, c.value);
    ASSERT_EQ(element->SetAttributes(attributes), S_OK);
    CKWStringW text;
    element->GetText(&text);
    EXPECT_EQ(text.str(), c.text) << c.key << " " << CKWStringW(c.value).ToUtf8();
    // Starts at a value no case expects, so a call that writes nothing is caught.
    DWORD bits = 99;
    element->GetStyle(&bits);
    EXPECT_EQ(bits, c.bits) << CKWStringW(c.value).ToUtf8();
    element->Destroy();
  }
}

}  // namespace
