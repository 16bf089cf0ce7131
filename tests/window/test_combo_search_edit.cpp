// The search box's edit: its font from the skin, made again with a text object's default font
// when the style changes (keeping the box's text, focus and input), and the encoding it hands its
// text over in.
#include "tests/window/combo_search_fixture.h"

#include "client/pw/IPWWidgets.h"

namespace {

class ComboSearchEditTest : public ComboSearchBoxFixture {
 protected:
  CKWComPtr<IPWEdit> Edit() const { return driver_->FindAs<IPWEdit>(u"SkinBox/edit"); }
  std::pair<std::u16string, DWORD> EditFont() const {
    CKWStringW face;
    DWORD size = 0;
    if (CKWComPtr<IPWEdit> edit = Edit()) edit->GetEditFont(&face, &size);
    return {face.str(), size};
  }
  static std::pair<std::u16string, DWORD> DefaultFont() {
    CKWComPtr<IPWTextObject> text;
    Util::PW::CreateObject(KW_IID(IPWTextObject), &text);
    CKWStringW face;
    DWORD size = 0;
    text->GetFont(&face, &size);
    return {face.str(), size};
  }
};

using Font = std::pair<std::u16string, DWORD>;

TEST_F(ComboSearchEditTest, TheSkinsTextFontIsTheEditsFont) {
  MakeSkinBox({{"textFont", u"Tahoma,11"}});
  EXPECT_EQ(EditFont(), (Font{u"Tahoma", 11}));
  // A malformed font leaves it as it was.
  skinBox_->SetAttributes(Attributes({{"textFont", u"Tahoma,big"}}));
  EXPECT_EQ(EditFont(), (Font{u"Tahoma", 11}));
}

TEST_F(ComboSearchEditTest, AStyleChangeMakesTheEditAgainInTheDefaultFontKeepingTheBoxsTextAndInput) {
  MakeSkinBox({{"style", u"0"}, {"textFont", u"Tahoma,11"}});
  CKWComPtr<CBoxEventLog> events;
  ASSERT_EQ(S_OK, KWCreateObject<CBoxEventLog>(&events));
  events->Watch(skinBox_);
  ASSERT_TRUE(driver_->Type(u"SkinBox/edit", u"ab"));
  skinBox_->SetFocus();
  for (const DWORD style : {DWORD{kComboStyleInset}, DWORD{kComboStyleFull}}) {
    SCOPED_TRACE(style);
    CKWComPtr<IPWEdit> before = Edit();
    const CKWStringW text = BoxText(skinBox_);
    events->ids.clear();
    ASSERT_EQ(S_OK, skinBox_->SetStyle(style));
    ASSERT_TRUE(Edit());
    EXPECT_NE(Edit().get(), before.get());
    EXPECT_EQ(EditFont(), DefaultFont());
    EXPECT_EQ(BoxText(skinBox_), text);
    EXPECT_EQ(events->Count(kComboSearchTextChanged), 0u);
    BOOL focused = FALSE;
    driver_->FindFrame(u"SkinBox/edit")->HasFocus(&focused);
    EXPECT_TRUE(focused);
    // The new edit is the box's: typing reaches it as before, and the button turns to erase.
    ASSERT_TRUE(driver_->Type(u"SkinBox/edit", u"c"));
    EXPECT_EQ(events->Count(kComboSearchTextChanged), 1u);
    DWORD mode = 0;
    skinBox_->GetButtonMode(&mode);
    EXPECT_EQ(mode, DWORD{kComboButtonErase});
  }
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"abcc"));
  // The same style again keeps the edit.
  CKWComPtr<IPWEdit> kept = Edit();
  ASSERT_EQ(S_OK, skinBox_->SetStyle(kComboStyleFull));
  EXPECT_EQ(Edit().get(), kept.get());
  // Made again while the box is disabled, the edit follows it.
  skinBox_->SetEnabled(FALSE);
  ASSERT_EQ(S_OK, skinBox_->SetStyle(kComboStyleSearch));
  BOOL enabled = TRUE;
  driver_->FindFrame(u"SkinBox/edit")->IsEnabled(&enabled);
  EXPECT_FALSE(enabled);
}

// A new edit for the search or the full style notes whether the box was visible then; the inset
// style keeps its edit's note; the owner's own flags stay.
TEST_F(ComboSearchEditTest, TheFlagsNoteWhetherTheBoxWasVisibleWhenItsEditWasMade) {
  MakeSkinBox({{"style", u"0"}});
  skinBox_->SetFlags(0x5);
  struct Step {
    BOOL hidden;
    DWORD style;
    DWORD flags;
  };
  for (const Step step : {Step{FALSE, kComboStyleInset, 0x5}, Step{FALSE, kComboStyleFull, 0x5 | kComboFlagVisibleAtEdit},
                          Step{TRUE, kComboStyleInset, 0x5 | kComboFlagVisibleAtEdit},
                          Step{TRUE, kComboStyleSearch, 0x5}, Step{FALSE, kComboStyleFull, 0x5 | kComboFlagVisibleAtEdit}}) {
    SCOPED_TRACE(step.style);
    skinBox_->SetHidden(step.hidden);
    ASSERT_EQ(S_OK, skinBox_->SetStyle(step.style));
    DWORD flags = 0;
    skinBox_->GetFlags(&flags);
    EXPECT_EQ(flags, step.flags);
    BOOL visible = FALSE;
    driver_->FindFrame(u"SkinBox/edit")->IsVisible(&visible);
    EXPECT_EQ(visible, !step.hidden);
  }
}

TEST_F(ComboSearchEditTest, TheEncodingIsOneOfThreeAndAnyOtherNameIsTheLegacyOne) {
  MakeSkinBox({});
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"UTF8", u"UTF8"}, {u"UTF16", u"UTF16"}, {u"GBK", u"GBK"}, {u"latin1", u"GBK"}, {u"", u"GBK"}, {u"utf8", u"GBK"}};
  for (const auto& [name, expected] : cases) {
    ASSERT_EQ(S_OK, skinBox_->SetEncoding(name));
    CKWStringW encoding;
    Edit()->GetEncoding(&encoding);
    EXPECT_EQ(encoding, CKWStringW(expected)) << KWToUtf8(name);
  }
}

}  // namespace
