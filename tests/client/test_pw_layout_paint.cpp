// Layout by anchors and margins at fixed text metrics, the update brackets, and painting into
// the recorded canvas.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

class PWLayoutTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    toolbar_ = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar");
    ASSERT_TRUE(toolbar_);
  }
  void TearDown() override {
    toolbar_ = nullptr;
    KWUiFixture::TearDown();
  }
  PWRect RectOf(const std::u16string& path) {
    PWRect rc{};
    PWDriver(toolbar_).FindFrame(path)->GetRect(&rc);
    return rc;
  }
  CKWComPtr<IPWElement> toolbar_;
};

TEST_F(PWLayoutTest, AnchorsMarginsAndPaddingsPlaceChildren) {
  struct Case {
    const char16_t* path;
    PWRect rect;
  } cases[] = {
      {u"NewItemBtn", {4, 4, 84, 36}},    // left|top inside the paddings
      {u"SyncDataBtn", {316, 4, 396, 36}},  // right edge at width - padding
      {u"Title", {165, 4, 235, 20}},        // centred in the 392 wide client area
      {u"Box", {14, 28, 386, 34}},          // left|right|bottom with margins
      {u"Box/Deep", {0, 0, 6, 6}},          // relative to its parent
  };
  for (const Case& c : cases) EXPECT_EQ(RectOf(c.path), c.rect) << CKWStringW(c.path).ToUtf8();
  PWRect screen{};
  PWDriver(toolbar_).FindFrame(u"Box/Deep")->GetScreenRect(&screen);
  EXPECT_EQ(screen, (PWRect{14, 28, 20, 34}));
}

TEST_F(PWLayoutTest, ResizingTheParentMovesAnchoredChildren) {
  toolbar_.As<IPWFrame>()->SetSize(600, 50);
  EXPECT_EQ(RectOf(u"SyncDataBtn"), (PWRect{516, 4, 596, 36}));
  EXPECT_EQ(RectOf(u"Box"), (PWRect{14, 38, 586, 44}));
  EXPECT_EQ(RectOf(u"NewItemBtn"), (PWRect{4, 4, 84, 36}));
}

TEST_F(PWLayoutTest, AutoLayoutMeasuresTextAtFixedMetrics) {
  CKWComPtr<IPWFrame> label;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWStatic), KW_IID(IPWFrame), reinterpret_cast<void**>(&label)), S_OK);
  label->SetAutoLayout(TRUE);
  toolbar_.As<IPWFrame>()->AddChild(label);
  label->SetText(u"abc\nlonger line");
  PWSize size{};
  label->GetSize(&size);
  EXPECT_EQ(size, (PWSize{11 * kPWCharWidth, 2 * kPWLineHeight}));
  label->Destroy();
}

TEST_F(PWLayoutTest, NestedBracketsLayOutOnceWhenTheOutermostCloses) {
  CKWComPtr<IPWFrame> bar = toolbar_.As<IPWFrame>();
  CKWComPtr<IPWFrame> sync = PWDriver(toolbar_).FindFrame(u"SyncDataBtn");
  DWORD before = Util::PW::GetLayoutCount(sync);
  bar->BeginUpdate();
  bar->BeginUpdate();
  BOOL inUpdate = FALSE;
  sync->IsInUpdate(&inUpdate);
  EXPECT_FALSE(inUpdate);  // the bracket is the toolbar's
  bar->IsInUpdate(&inUpdate);
  EXPECT_TRUE(inUpdate);
  bar->SetSize(500, 40);
  sync->SetSize(90, 32);
  bar->SetPaddings({0, 0, 0, 0});
  bar->EndUpdate();
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before);
  EXPECT_EQ(RectOf(u"SyncDataBtn"), (PWRect{316, 4, 396, 36}));  // not laid out yet
  bar->EndUpdate();
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before + 1);
  EXPECT_EQ(RectOf(u"SyncDataBtn"), (PWRect{410, 0, 500, 32}));
  EXPECT_EQ(bar->EndUpdate(), S_FALSE);  // nothing open
  sync->SetSize(80, 32);  // outside a bracket: at once
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before + 2);
}

TEST_F(PWLayoutTest, PaintRecordsVisibleElementsInTreeOrder) {
  PWDriver driver(toolbar_);
  std::vector<PWDrawCall> calls = driver.Paint();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].element, u"NewItemBtn");
  EXPECT_EQ(calls[0].text, u"New");
  EXPECT_EQ(calls[0].rect, (PWRect{4, 4, 84, 36}));
  EXPECT_EQ(calls[1].text, u"Sync");
  EXPECT_EQ(calls[2].text, u"Toolbar");
  EXPECT_EQ(calls[3].kind, static_cast<DWORD>(kPWDrawPicture));
  EXPECT_EQ(calls[3].text, u"platformres:Misc\\dot.png");
  EXPECT_EQ(calls[3].rect, (PWRect{14, 28, 20, 34}));  // window coordinates
  driver.FindFrame(u"Box")->SetHidden(TRUE);
  driver.FindFrame(u"SyncDataBtn")->SetHidden(TRUE);
  EXPECT_EQ(driver.PaintedTexts(), (std::vector<std::u16string>{u"New", u"Toolbar"}));
}

}  // namespace
