// The search box's look: its skin attributes (and what a malformed one leaves), the button's
// width from its images scaled for the display, the edit's rows by style, the list below the box
// or above it near the screen's bottom, and what each state paints.
#include "tests/window/combo_search_fixture.h"

#include "client/pw/IPWWidgets.h"

namespace {

// The expected numbers below rest on a box 200 wide and 24 high in its own coordinates. The
// helpers read the look in two ways: StateBkgColor asks the box for a stored setting, while
// Painted looks at what a paint really draws.
class ComboSearchLookTest : public ComboSearchBoxFixture {
 protected:
  static DWORD ColorOf(IPWDrawObject* draw) {
    DWORD argb = 0;
    // A state without a background gives 0. The colours expected in these tests are all opaque and
    // so never 0, which makes a missing background fail the comparison instead of crashing the
    // test.
    if (draw) draw->GetColor(&argb);
    return argb;
  }
  DWORD StateBkgColor(DWORD state) const {
    CKWComPtr<IPWDrawObject> bkg;
    skinBox_->GetStateBkg(state, &bkg);
    return ColorOf(bkg);
  }
  // What the box painted of one kind for an element of it.
  std::vector<PWDrawCall> Painted(const std::u16string& element, DWORD kind) const {
    // Every call paints afresh, so the result reflects the state at the moment of the call. The
    // element is the bare name, such as SearchButton, not the path with the box in front that
    // RectOf takes. The calls keep their paint order.
    std::vector<PWDrawCall> calls;
    for (const PWDrawCall& c : driver_->Paint())
      if (c.element == element && c.kind == kind) calls.push_back(c);
    return calls;
  }
};

TEST_F(ComboSearchLookTest, SkinAttributesSetTheLook) {
  MakeSkinBox({{"style", u"1"},
               {"borderSize", u"2,3,4,5"},
               {"listHeight", u"60"},
               {"itemHeight", u"18"},
               {"normalBkg", u"#FF010101"},
               {"highlightBkg", u"#FF020202"},
               {"pushedBkg", u"#FF030303"},
               {"text", u"typed"}});
  // The starting values differ from the expected ones, so a getter that writes nothing cannot
  // pass.
  DWORD style = 9, listHeight = 0, itemHeight = 0;
  skinBox_->GetStyle(&style);
  skinBox_->GetListHeight(&listHeight);
  skinBox_->GetItemHeight(&itemHeight);
  PWRect border{};
  skinBox_->GetBorderSize(&border);
  EXPECT_EQ(style, 1u);
  EXPECT_EQ(border, (PWRect{2, 3, 4, 5}));
  EXPECT_EQ(listHeight, 60u);
  EXPECT_EQ(itemHeight, 18u);
  EXPECT_EQ(StateBkgColor(kComboStateNormal), 0xFF010101u);
  EXPECT_EQ(StateBkgColor(kComboStateHighlight), 0xFF020202u);
  EXPECT_EQ(StateBkgColor(kComboStatePushed), 0xFF030303u);
  // The text is the edit's, never drawn as the frame's own caption.
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"typed"));
  EXPECT_TRUE(Painted(u"SkinBox", kPWDrawText).empty());
}

TEST_F(ComboSearchLookTest, AMalformedAttributeLeavesTheSettingAsItWas) {
  MakeSkinBox({{"style", u"2"}, {"borderSize", u"2,3,4,5"}, {"listHeight", u"60"}, {"itemHeight", u"18"}});
  struct Case {
    const char* key;
    KWValue value;
  };
  CKWComPtr<IKWBuffer> shortRect, int4;
  Util::Data::CreateKWBuffer(&shortRect);
  // Two integers make 8 bytes: half of the 16 a rectangle needs, and twice the 4 an integer needs.
  // The same buffer therefore serves as a malformed value for borderSize and for listHeight.
  const int32_t eight[2] = {1, 2};
  shortRect->SetData(eight, sizeof(eight));
  const Case cases[] = {
      {"style", KWValue::FromString(u"wide")},      {"style", KWValue::FromString(u"")},
      {"borderSize", KWValue::FromString(u"1,2")},  {"borderSize", KWValue::FromBuffer(shortRect)},
      {"borderSize", KWValue::FromDWord(7)},        {"listHeight", KWValue::FromString(u"tall")},
      {"listHeight", KWValue::FromString(u"60px")}, {"itemHeight", KWValue::FromString(u"0")},
      {"listHeight", KWValue::FromBuffer(shortRect)},
  };
  // Each round sends a tree with one bad key and then checks all four settings: the bad value must
  // leave its own setting alone, and the absent keys must not reset the others. The box is shared
  // between the rounds, so a setting once lost would fail the later cases as well.
  for (const Case& c : cases) {
    CKWComPtr<IKWData> tree;
    Util::Data::CreateKWData(&tree);
    tree->SetValue(c.key, c.value);
    skinBox_->SetAttributes(tree);
    DWORD style = 9, listHeight = 0, itemHeight = 0;
    PWRect border{};
    skinBox_->GetStyle(&style);
    skinBox_->GetBorderSize(&border);
    skinBox_->GetListHeight(&listHeight);
    skinBox_->GetItemHeight(&itemHeight);
    EXPECT_EQ(style, 2u) << c.key;
    EXPECT_EQ(border, (PWRect{2, 3, 4, 5})) << c.key;
    EXPECT_EQ(listHeight, 60u) << c.key;
    EXPECT_EQ(itemHeight, 18u) << c.key;
  }
}

TEST_F(ComboSearchLookTest, ARectangleOfSixteenBytesAndAnIntegerOfFourAreTaken) {
  MakeSkinBox({});
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  // The 16 bytes are read as left, top, right and bottom in that order, matching the order of the
  // text form. The item height goes in as a plain number, so three ways of storing a value are
  // taken from one tree.
  const int32_t rect[4] = {1, 2, 3, 4};
  const int32_t height = 77;
  tree->SetBytes("borderSize", rect, sizeof(rect));
  tree->SetBytes("listHeight", &height, sizeof(height));
  tree->SetDWord("itemHeight", 30);
  skinBox_->SetAttributes(tree);
  PWRect border{};
  DWORD listHeight = 0, itemHeight = 0;
  skinBox_->GetBorderSize(&border);
  skinBox_->GetListHeight(&listHeight);
  skinBox_->GetItemHeight(&itemHeight);
  EXPECT_EQ(border, (PWRect{1, 2, 3, 4}));
  EXPECT_EQ(listHeight, 77u);
  EXPECT_EQ(itemHeight, 30u);
}

// The button is as wide as the first image its mode has, scaled by the display's pixels per inch.
TEST_F(ComboSearchLookTest, TheButtonTakesTheWidthOfItsImagesScaledForTheDisplay) {
  const std::u16string arrow = WritePicture("arrow.png", 16, 20);
  const std::u16string eraser = WritePicture("eraser.png", 24, 20);
  struct Case {
    int dpi;
    int32_t arrowWidth, eraserWidth, height;
  };
  for (const Case c : {Case{96, 16, 24, 20}, Case{144, 24, 36, 30}}) {
    // The display is set before the box is made, so box and images live under one scale. At 144
    // the factor is 144 / 96 = 1.5: 16 becomes 24, 24 becomes 36 and the height 20 becomes 30.
    Util::Shell::SetScreenDpi(c.dpi, c.dpi);
    skinBox_ = nullptr;
    MakeSkinBox({{"borderSize", u"2,0,3,0"}, {"buttonNormalDraw", arrow}, {"buttonEditHighlightDraw", eraser}});
    // The button ignores the border: it reaches the box's right edge at 200 despite the border of
    // 3 there, and runs the full 24 rows. At 96 its left is 200 - 16 = 184, which is also where
    // the edit ends.
    EXPECT_EQ(RectOf(u"SkinBox/SearchButton"), (PWRect{200 - c.arrowWidth, 0, 200, 24})) << c.dpi;
    EXPECT_EQ(RectOf(u"SkinBox/edit").left, 2) << c.dpi;
    EXPECT_EQ(RectOf(u"SkinBox/edit").right, 200 - c.arrowWidth) << c.dpi;
    PWSize natural{};
    skinBox_->GetDesiredSize(&natural);
    // The natural width adds both side borders, the button and 100 more: 121 at 96 and 129 at 144.
    // The height is that of the scaled image, not the 24 the box was given.
    EXPECT_EQ(natural, (PWSize{2 + 3 + c.arrowWidth + 100, c.height})) << c.dpi;
    // Holding text, the box shows the eraser: only its highlight image is there.
    driver_->Type(u"SkinBox/edit", u"a");
    // Typing one letter changes the layout as well as the picture. At 96 the button's left moves
    // from 184 to 200 - 24 = 176, and the edit gives up those 8 columns.
    EXPECT_EQ(RectOf(u"SkinBox/SearchButton").left, 200 - c.eraserWidth) << c.dpi;
    EXPECT_EQ(RectOf(u"SkinBox/edit").right, 200 - c.eraserWidth) << c.dpi;
    skinBox_.As<IPWFrame>()->Destroy();
  }
}

TEST_F(ComboSearchLookTest, TheEditsRowsFollowTheStyle) {
  struct Case {
    const char16_t* style;
    int32_t top, bottom;
  };
  // A search box sits one row lower inside its border; the inset box keeps to its border; the
  // full box fills its height.
  for (const Case c : {Case{u"0", 4, 20}, Case{u"1", 3, 19}, Case{u"2", 0, 24}}) {
    // The reference to the box destroyed in the round before is dropped here, before a new box
    // takes the member.
    skinBox_ = nullptr;
    MakeSkinBox({{"style", c.style}, {"borderSize", u"2,3,4,5"}});
    // In a box of 24 rows with borders 3 and 5, style 1 gives 3 to 24 - 5 = 19. Style 0 moves both
    // ends down by one, so the edit keeps its 16 rows. With no button image the edit runs to 200,
    // whatever the right border.
    EXPECT_EQ(RectOf(u"SkinBox/edit"), (PWRect{2, c.top, 200, c.bottom})) << KWToUtf8(c.style);
    skinBox_.As<IPWFrame>()->Destroy();
  }
}

TEST_F(ComboSearchLookTest, TheListOpensBelowTheBoxOrAboveItNearTheScreensBottom) {
  MakeSkinBox({{"itemHeight", u"20"}, {"listHeight", u"100"}});
  for (const char16_t* text : {u"one", u"two", u"three"}) AddEntryTo(skinBox_, text);
  const PWRect box = ScreenRectOf(u"SkinBox");
  struct Case {
    int screenHeight;
    int32_t top;
  };
  // Three entries of 20 ask for 60 rows of the list's 100; a list reaching one row past the
  // screen's bottom opens above the box instead.
  for (const Case c : {Case{1080, box.bottom}, Case{box.bottom + 60, box.bottom}, Case{box.bottom + 59, box.top - 60}}) {
    // The screen changes between openings while the box stays where it is, so the side must be
    // chosen anew at each ShowDropDown. A list ending exactly at the screen's height still fits
    // below.
    Util::Shell::SetPrimaryScreenSize(1920, c.screenHeight);
    ASSERT_EQ(S_OK, skinBox_->ShowDropDown(TRUE));
    EXPECT_EQ(ScreenRectOf(u"SkinBox/ComboBoxList"), (PWRect{box.left, c.top, box.right, c.top + 60})) << c.screenHeight;
    skinBox_->ShowDropDown(FALSE);
  }
}

TEST_F(ComboSearchLookTest, TheListIsNoTallerThanItsHeightAndAnEmptyOneTakesItAll) {
  MakeSkinBox({{"itemHeight", u"20"}, {"listHeight", u"50"}});
  const PWRect box = ScreenRectOf(u"SkinBox");
  // The list is placed without being shown and while it has no entries. It then takes the full 50
  // rows, where a height counted from its entries would be 0.
  skinBox_->PlaceDropDown();
  EXPECT_EQ(ScreenRectOf(u"SkinBox/ComboBoxList").top, box.bottom);
  EXPECT_EQ(ScreenRectOf(u"SkinBox/ComboBoxList").bottom, box.bottom + 50);
  for (const char16_t* text : {u"one", u"two", u"three"}) AddEntryTo(skinBox_, text);
  // Three entries of 20 would need 60 rows, so the height stays capped at 50.
  skinBox_->ShowDropDown(TRUE);
  EXPECT_EQ(ScreenRectOf(u"SkinBox/ComboBoxList").bottom, box.bottom + 50);
}

TEST_F(ComboSearchLookTest, EachStatePaintsItsBackgroundAndButtonImage) {
  const std::u16string images[] = {WritePicture("n.png", 16, 16), WritePicture("h.png", 16, 16),
                                   WritePicture("p.png", 16, 16)};
  MakeSkinBox({{"normalBkg", u"#FF010101"},
               {"highlightBkg", u"#FF020202"},
               {"pushedBkg", u"#FF030303"},
               {"buttonNormalDraw", images[0]},
               {"buttonHighlightDraw", images[1]},
               {"buttonPushedDraw", images[2]}});
  const PWRect box{10, 50, 210, 74};
  // Colours and images are indexed by the state's value, so both arrays must keep the order
  // normal, highlight, pushed.
  const DWORD colors[] = {0xFF010101u, 0xFF020202u, 0xFF030303u};
  // Normal comes last because the check after the loop expects the refused state 3 to leave the
  // box in it.
  for (DWORD state : {kComboStateHighlight, kComboStatePushed, kComboStateNormal}) {
    ASSERT_EQ(S_OK, skinBox_->SetState(state));
    const std::vector<PWDrawCall> fills = Painted(u"SkinBox", kPWDrawFill);
    // Exactly one fill is allowed: a state's background replaces the previous one and is not laid
    // over it.
    ASSERT_EQ(fills.size(), 1u) << state;
    EXPECT_EQ(fills[0].argb, colors[state]) << state;
    EXPECT_EQ(fills[0].rect.Width(), box.Width()) << state;
    const std::vector<PWDrawCall> button = Painted(u"SearchButton", kPWDrawPicture);
    ASSERT_EQ(button.size(), 1u) << state;
    EXPECT_EQ(button[0].text, images[state]) << state;
    EXPECT_EQ(button[0].rect.Width(), 16) << state;
  }
  EXPECT_EQ(E_INVALIDARG, skinBox_->SetState(3));
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
}

TEST_F(ComboSearchLookTest, TheEmptyBoxShowsItsDefaultTextUntilItHoldsText) {
  MakeSkinBox({{"defaultText", u"Search the collection"}});
  // The lambda paints again on each call. It counts the matches instead of just finding one, so a
  // default text drawn twice, by the box and by its edit for example, would fail.
  const auto shown = [&] {
    std::vector<std::u16string> texts = driver_->PaintedTexts();
    return std::count(texts.begin(), texts.end(), u"Search the collection");
  };
  EXPECT_EQ(shown(), 1);
  driver_->Type(u"SkinBox/edit", u"a");
  EXPECT_EQ(shown(), 0);
}

TEST_F(ComboSearchLookTest, ADigitsOnlyBoxTakesOnlyDigits) {
  MakeSkinBox({{"numberOnly", u"1"}});
  driver_->Type(u"SkinBox/edit", u"a1b2");
  // The letters are dropped one by one and the digits around them still arrive; a wrong character
  // does not reject the whole input.
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"12"));
}

TEST_F(ComboSearchLookTest, TheOpenListPaintsItsRowsWithTheHighlightedOneInItsOwnBackground) {
  MakeSkinBox({{"itemHeight", u"20"}, {"listBkg", u"#FF333333"}, {"itemNormalBkg", u"#FF111111"}, {"itemHighlightBkg", u"#FF222222"}});
  for (const char16_t* text : {u"one", u"two"}) AddEntryTo(skinBox_, text);
  EXPECT_TRUE(Painted(u"ComboBoxList", kPWDrawText).empty());
  driver_->Key(u"SkinBox/edit", kPWKeyDown);
  driver_->Key(u"SkinBox/edit", kPWKeyDown);
  std::vector<DWORD> fills;
  for (const PWDrawCall& c : Painted(u"ComboBoxList", kPWDrawFill)) fills.push_back(c.argb);
  // The order is the paint order: the list's own background first, since it would otherwise cover
  // the rows, then the rows from the top. After two presses of Down the second row has the
  // highlight.
  EXPECT_EQ(fills, (std::vector<DWORD>{0xFF333333u, 0xFF111111u, 0xFF222222u}));
  std::vector<std::u16string> rows;
  for (const PWDrawCall& c : Painted(u"ComboBoxList", kPWDrawText)) rows.push_back(c.text);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(ComboSearchLookTest, AssistiveReadersHearAComboBoxNamedByItsText) {
  box_->SetText(u"Foo");
  CKWComPtr<IPWFrameAux> aux = box_.As<IPWFrameAux>();
  ASSERT_TRUE(aux);
  DWORD role = 0;
  CKWStringW name;
  aux->GetAccessibleRole(&role);
  aux->GetAccessibleName(&name);
  // 46 is the platform's accessibility role for a combo box, ROLE_SYSTEM_COMBOBOX.
  EXPECT_EQ(role, 46u);
  EXPECT_EQ(name, CKWStringW(u"Foo"));
}

}  // namespace
