// What the search box asks of the GUI stand-in: an edit that takes digits only, the release of a
// key passed on to the edit's owner, the natural size of a drawn picture, and the display's
// pixels per inch.
#include <gtest/gtest.h>

#include "client/pixora/KWPicture.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWSkinAttributes.h"
#include "client/shell/KWScreen.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Records the key messages that reach an element, and who sent them.
class CKeyLog : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    // elementId names the element the key went to, not the one this sink is advised on; messages
    // other than key down and key up are dropped.
    if (message->id == kPWEventKeyDown || message->id == kPWEventKeyUp) seen.push_back({elementId, message->id, message->key});
    return S_OK;
  }
  struct Key {
    DWORD elementId, id, key;
    // Lets a test compare the whole list of keys with one EXPECT_EQ.
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> seen;
};

class PWEditKeysTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &panel_));
    panel_->SetName(u"Panel");
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWEdit), &edit_));
    edit_->SetName(u"Edit");
    panel_->AddChild(edit_);
    panel_->SetRect({0, 0, 200, 40});
    edit_->SetRect({0, 0, 100, 20});
    // The driver starts at the panel, so the tests name the edit simply as "Edit".
    driver_ = std::make_unique<PWDriver>(panel_.As<IPWElement>());
  }
  void TearDown() override {
    driver_.reset();
    edit_ = nullptr;
    if (panel_) panel_->Destroy();
    panel_ = nullptr;
    // The screen's pixels per inch are set through free functions, not on an object of this
    // fixture, so a changed value would carry over into later tests.
    Util::Shell::ResetScreenDpi();
    KWUiFixture::TearDown();
  }
  CKWStringW Text() const {
    CKWStringW text;
    edit_.As<IPWEdit>()->GetEditText(&text);
    return text;
  }
  CKWComPtr<IPWFrame> panel_;
  CKWComPtr<IPWFrame> edit_;
  std::unique_ptr<PWDriver> driver_;
};

TEST_F(PWEditKeysTest, ADigitsOnlyEditSwallowsEveryOtherCharacter) {
  CKWComPtr<IKWData> attributes;
  Util::Data::CreateKWData(&attributes);
  attributes->SetString("numberonly", u"1");
  edit_->SetAttributes(attributes);
  // The letter, the space and the minus sign are dropped one by one while the digits around them
  // stay, so "4a2 -7" leaves "427".
  ASSERT_TRUE(driver_->Type(u"Edit", u"4a2 -7"));
  EXPECT_EQ(Text(), CKWStringW(u"427"));
  // Setting "0" lifts the limit once the attributes are applied again. The text typed earlier is
  // kept, so the "x" lands behind it.
  attributes->SetString("numberonly", u"0");
  edit_->SetAttributes(attributes);
  driver_->Type(u"Edit", u"x");
  EXPECT_EQ(Text(), CKWStringW(u"427x"));
}

TEST_F(PWEditKeysTest, AKeysReleaseGoesOnToTheEditsOwner) {
  CKWComPtr<CKeyLog> log;
  ASSERT_EQ(S_OK, KWCreateObject<CKeyLog>(&log));
  // The sink sits on the panel and not on the edit, so whatever it logs has been passed on to the
  // owner, still under the edit's id.
  panel_.As<IPWEventSource>()->AdviseMessageSink(log.get());
  DWORD editId = 0;
  edit_->GetElementId(&editId);
  ASSERT_TRUE(driver_->Press(u"Edit", kPWKeyReturn));
  EXPECT_EQ(log->seen, (std::vector<CKeyLog::Key>{{editId, kPWEventKeyDown, kPWKeyReturn},
                                                   {editId, kPWEventKeyUp, kPWKeyReturn}}));
  panel_.As<IPWEventSource>()->UnadviseMessageSink(log.get());
}

TEST_F(PWEditKeysTest, APictureIsAsLargeAsItsFileAndAColourHasNoSizeOfItsOwn) {
  KWBitmap bitmap;
  bitmap.width = 13;
  bitmap.height = 7;
  // Four bytes for each pixel: 13 * 7 * 4 = 364.
  bitmap.pixels.assign(13 * 7 * 4, 0x80);
  const std::string path = client().PathIn("arrow.png");
  ASSERT_EQ(S_OK, KWPicture::Encode(bitmap, KWPictureFormat::Png, path));
  struct Case {
    std::u16string drawing;
    PWSize size;
  };
  // A drawing can be a file path or a colour. A missing file still yields a draw object and S_OK,
  // with size 0 by 0 just like a colour.
  const Case cases[] = {
      {CKWStringW::FromUtf8(path).str(), {13, 7}},
      {u"#FF102030", {0, 0}},
      {CKWStringW::FromUtf8(client().PathIn("missing.png")).str(), {0, 0}},
  };
  for (const Case& c : cases) {
    CKWComPtr<IPWDrawObject> draw;
    ASSERT_EQ(S_OK, Util::PW::CreateDrawObject(c.drawing.c_str(), &draw));
    // Starts at -1 so that a 0 by 0 result must have been written by the call.
    PWSize size{-1, -1};
    EXPECT_EQ(S_OK, draw->GetNaturalSize(&size));
    EXPECT_EQ(size, c.size) << KWToUtf8(c.drawing);
  }
}

TEST_F(PWEditKeysTest, TheDisplaysPixelsPerInchAreNinetySixUntilSet) {
  int x = 0, y = 0;
  Util::Shell::GetScreenDpi(&x, &y);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 96);
  // The two values differ, so mixed-up axes would show.
  Util::Shell::SetScreenDpi(120, 144);
  Util::Shell::GetScreenDpi(&x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 144);
  Util::Shell::ResetScreenDpi();
  // An axis the caller does not want may be passed as null.
  Util::Shell::GetScreenDpi(&x, nullptr);
  EXPECT_EQ(x, 96);
}

}  // namespace
