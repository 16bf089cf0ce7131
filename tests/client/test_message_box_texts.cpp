// The extended message box keeps the texts its caller gives its buttons and its check box, so a
// test can read what the user was offered.
#include <gtest/gtest.h>

#include "client/basalt/KWData.h"
#include "client/pw/PWMessageBox.h"
#include "client/pw/PWScript.h"

namespace {

TEST(MessageBoxTexts, TheNamedButtonsAndTheCheckBoxTextAreRecordedAsGiven) {
  Util::PW::ResetScript();
  CKWComPtr<IKWData> params;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&params));
  params->SetString("buttonText_1", u"Save");
  params->SetString("buttonText_2", u"Don't save");
  params->SetString("checkButtonText", u"Don't show again");
  Util::PW::PushCheckBoxAnswer(14, false);
  EXPECT_EQ(14, Util::Misc::MessageBoxEx2(8, u"text", u"caption", 0x49, params, nullptr));
  // Without texts the box records none.
  EXPECT_EQ(2, Util::Misc::MessageBoxEx2(8, u"text", u"caption", 0x40, nullptr, nullptr));
  const auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(u"Save", boxes[0].button1);
  EXPECT_EQ(u"Don't save", boxes[0].button2);
  EXPECT_EQ(u"Don't show again", boxes[0].checkText);
  EXPECT_TRUE(boxes[1].button1.empty());
  EXPECT_TRUE(boxes[1].button2.empty());
  EXPECT_TRUE(boxes[1].checkText.empty());
  Util::PW::ResetScript();
}

}  // namespace
