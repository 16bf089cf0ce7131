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
    // Each test gets its own toolbar built from the skin, so moves, hidden children and changed
    // paddings do not carry over to the next one.
    toolbar_ = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar");
    ASSERT_TRUE(toolbar_);
  }
  void TearDown() override {
    // Released before the base fixture is torn down, so that the toolbar does not outlive what the
    // fixture set up.
    toolbar_ = nullptr;
    KWUiFixture::TearDown();
  }
  // The path must name an element that exists, since the frame is used unchecked; RectIn below
  // returns a zero rectangle instead. The result is relative to the parent.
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
  // Screen coordinates add up the parents' offsets: Deep lies at 0, 0 in Box, and Box at 14, 28.
  EXPECT_EQ(screen, (PWRect{14, 28, 20, 34}));
}

TEST_F(PWLayoutTest, ResizingTheParentMovesAnchoredChildren) {
  // 200 wider and 10 higher. The right-anchored button moves by 200, Box keeps its left edge while
  // its right edge moves by 200 and its bottom by 10, and the left-top button stays put.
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
  // The width is that of the longest line, 11 characters, and the height that of two lines.
  EXPECT_EQ(size, (PWSize{11 * kPWCharWidth, 2 * kPWLineHeight}));
  label->Destroy();
}

TEST_F(PWLayoutTest, NestedBracketsLayOutOnceWhenTheOutermostCloses) {
  CKWComPtr<IPWFrame> bar = toolbar_.As<IPWFrame>();
  CKWComPtr<IPWFrame> sync = PWDriver(toolbar_).FindFrame(u"SyncDataBtn");
  // Layouts are counted per element and earlier ones are already in the number, so the test
  // compares against this starting value.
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
  // The first EndUpdate only closes the inner bracket, so the three changes are stored but not yet
  // laid out.
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before);
  EXPECT_EQ(RectOf(u"SyncDataBtn"), (PWRect{316, 4, 396, 36}));  // not laid out yet
  bar->EndUpdate();
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before + 1);
  // One layout takes in all three changes: with no padding left, the button ends at the new width
  // of 500 and starts at 500 - 90 = 410.
  EXPECT_EQ(RectOf(u"SyncDataBtn"), (PWRect{410, 0, 500, 32}));
  EXPECT_EQ(bar->EndUpdate(), S_FALSE);  // nothing open
  sync->SetSize(80, 32);  // outside a bracket: at once
  EXPECT_EQ(Util::PW::GetLayoutCount(sync), before + 2);
}

TEST_F(PWLayoutTest, PaintRecordsVisibleElementsInTreeOrder) {
  PWDriver driver(toolbar_);
  std::vector<PWDrawCall> calls = driver.Paint();
  // Three texts and one picture. Box adds no call of its own, only its child Deep does.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].element, u"NewItemBtn");
  EXPECT_EQ(calls[0].text, u"New");
  EXPECT_EQ(calls[0].rect, (PWRect{4, 4, 84, 36}));
  EXPECT_EQ(calls[1].text, u"Sync");
  EXPECT_EQ(calls[2].text, u"Toolbar");
  EXPECT_EQ(calls[3].kind, static_cast<DWORD>(kPWDrawPicture));
  EXPECT_EQ(calls[3].text, u"platformres:Misc\\dot.png");
  EXPECT_EQ(calls[3].rect, (PWRect{14, 28, 20, 34}));  // window coordinates
  // Hiding Box takes its child out of the painting as well, though Deep itself was never hidden.
  driver.FindFrame(u"Box")->SetHidden(TRUE);
  driver.FindFrame(u"SyncDataBtn")->SetHidden(TRUE);
  EXPECT_EQ(driver.PaintedTexts(), (std::vector<std::u16string>{u"New", u"Toolbar"}));
}

PWRect RectIn(IPWElement* root, const std::u16string& path) {
  PWRect rc{};
  if (CKWComPtr<IPWFrame> frame = PWDriver(root).FindFrame(path)) frame->GetRect(&rc);
  return rc;
}

TEST_F(PWLayoutTest, SplitPanesKeepTheirWidthsAndGiveUpRoomDownToTheirLeastForTheRest) {
  CKWComPtr<IPWElement> row = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|SplitRow");
  ASSERT_TRUE(row);
  struct Case {
    int32_t width;
    PWRect left, bar, middle, rest;
  } cases[] = {
      {600, {0, 0, 150, 100}, {150, 0, 154, 100}, {154, 5, 354, 95}, {356, 0, 600, 100}},
      // The middle pane gives up all it can above its least width, then the left one the rest.
      {450, {0, 0, 124, 100}, {124, 0, 128, 100}, {128, 5, 248, 95}, {250, 0, 450, 100}},
      // Below every least width the last pane gets what is left.
      {300, {0, 0, 100, 100}, {100, 0, 104, 100}, {104, 5, 224, 95}, {226, 0, 300, 100}},
  };
  // At 450 the last pane would get 450 - 356 = 94 but is kept at 200, so 106 must be found: Middle
  // shrinks from 200 to 120 and gives 80, and Left gives the other 26, from 150 to 124. At 300
  // both stand at their least, 120 and 100, and Rest gets 300 - 226 = 74.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    row.As<IPWFrame>()->SetSize(c.width, 100);
    EXPECT_EQ(RectIn(row, u"Left"), c.left);
    EXPECT_EQ(RectIn(row, u"Bar"), c.bar);
    EXPECT_EQ(RectIn(row, u"Middle"), c.middle);
    EXPECT_EQ(RectIn(row, u"Rest"), c.rest);
  }
  // A hidden pane leaves its room to the rest.
  row.As<IPWFrame>()->SetSize(600, 100);
  PWDriver(row).FindFrame(u"Middle")->SetHidden(TRUE);
  // Left 150, Bar 4 and the gap of 2 before Rest make 156. Left was down to 100 at width 300, so
  // this also shows that shrinking does not overwrite the width a pane wants.
  EXPECT_EQ(RectIn(row, u"Rest"), (PWRect{156, 0, 600, 100}));
}

TEST_F(PWLayoutTest, AFillAreaGivesEachChildItsWholeClientArea) {
  CKWComPtr<IPWElement> area = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|FillArea");
  ASSERT_TRUE(area);
  CKWComPtr<IPWFrame> child;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPanel), KW_IID(IPWFrame), reinterpret_cast<void**>(&child)), S_OK);
  child->SetName(u"Child");
  // This rectangle must have no effect, because the area sets both position and size. The child's
  // margins do count: 1 of the 3 units of inset on each side is theirs.
  child->SetRect({10, 10, 20, 20});
  child->SetMargins({1, 1, 1, 1});
  area.As<IPWFrame>()->AddChild(child);
  EXPECT_EQ(RectIn(area, u"Child"), (PWRect{3, 3, 297, 47}));
  area.As<IPWFrame>()->SetSize(400, 60);
  EXPECT_EQ(RectIn(area, u"Child"), (PWRect{3, 3, 397, 57}));
}

// Skin classes and named styles: attribute sets from the skin file that an element names.
TEST_F(PWLayoutTest, AnElementTakesTheAttributesOfTheClassOrStyleItNamesUnderItsOwn) {
  CKWComPtr<IPWElement> part = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|Styled");
  ASSERT_TRUE(part);
  PWDriver driver(part);
  EXPECT_EQ(RectIn(part, u"ClassText"), (PWRect{3, 3, 197, 97})) << "anchor and margins of the class";
  CKWStringW text;
  driver.FindFrame(u"ClassText")->GetText(&text);
  EXPECT_EQ(text.str(), u"own text") << "the element's own attribute wins";
  CKWStringW margin;
  // An attribute taken from the class can be read back from the element as if it had been written
  // there.
  EXPECT_EQ(driver.FindFrame(u"ClassText")->GetAttribute("margin", &margin), S_OK);
  EXPECT_EQ(margin.str(), u"3,3,3,3");
  struct Case {
    const char16_t* path;
    DWORD color;
    DWORD style;
  } cases[] = {
      {u"StyledText", 0xFF2A6BB5u, 0},
      {u"NumberStyle", 0xFF000000u, 7},
      {u"UnknownClass", 0xFF000000u, 0},
  };
  for (const Case& c : cases) {
    DWORD color = 0, style = 0;
    driver.FindFrame(c.path)->GetTextColor(&color);
    driver.FindFrame(c.path)->GetStyle(&style);
    EXPECT_EQ(color, c.color) << CKWStringW(c.path).ToUtf8();
    EXPECT_EQ(style, c.style) << CKWStringW(c.path).ToUtf8();
  }
  EXPECT_EQ(RectIn(part, u"UnknownClass"), (PWRect{0, 40, 50, 56}));
  // A style given later, as a control gives one to a text under the mouse.
  CKWComPtr<IKWData> look;
  Util::Data::CreateKWData(&look);
  look->SetString("style", u"TestLinkStyle");
  driver.FindFrame(u"NumberStyle")->SetAttributes(look);
  DWORD color = 0;
  driver.FindFrame(u"NumberStyle")->GetTextColor(&color);
  // The same colour as StyledText, so a style set at run time works like one named in the skin.
  EXPECT_EQ(color, 0xFF2A6BB5u);
}

// The framework's own anchor words, in capitals and run together, mean what the skin's do.
TEST_F(PWLayoutTest, TheFrameworksAnchorWordsPlaceAsTheSkinsDo) {
  // The client area starts at 4, 4, so its right edge is 396 and its bottom 36. TOPLEFT gives 4 +
  // 1 and 4 + 2; with RIGHT the child stretches to 396 - 3 = 393. Centring shifts by the whole
  // difference of the margins: 4 + (392 - 20) / 2 + 1 - 3 = 188 across, and 4 + (32 - 10) / 2 + 2
  // - 4 = 13 down.
  struct Case {
    const char16_t* anchor;
    PWRect rect;  // of a 20 x 10 child with margins 1, 2, 3, 4 in the 392 x 32 client area
  } cases[] = {
      {u"TOPLEFT, RIGHT", {5, 6, 393, 16}},
      {u"TOPLEFT,RIGHT", {5, 6, 393, 16}},
      {u"RIGHTCENTER", {373, 13, 393, 23}},
      {u"LEFTCENTER,RIGHT", {5, 13, 393, 23}},
      {u"CENTER", {188, 13, 208, 23}},
      {u"BOTTOMRIGHT", {373, 22, 393, 32}},
      {u"TOPLEFT", {5, 6, 25, 16}},
  };
  for (const Case& c : cases) {
    CKWComPtr<IPWFrame> child;
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPanel), KW_IID(IPWFrame), reinterpret_cast<void**>(&child)), S_OK);
    child->SetName(u"Anchored");
    child->SetSize(20, 10);
    child->SetMargins({1, 2, 3, 4});
    child->SetAnchor(c.anchor);
    // Adding the child is enough to lay it out; no update bracket is open, so its rectangle can be
    // read straight away.
    toolbar_.As<IPWFrame>()->AddChild(child);
    PWRect rc{};
    child->GetRect(&rc);
    EXPECT_EQ(rc, c.rect) << CKWStringW(c.anchor).ToUtf8();
    // Removed in each round, so the toolbar holds only one child named Anchored at a time.
    child->Destroy();
  }
}

}  // namespace
