// The independent editor windows through their manager, on real windows built from the module's
// skin with a real web editor and its real logic: one window per note, the caption's title, the
// placement kept from the last window closed, and closing from the window's own closing event.
#include <gtest/gtest.h>

#include "client/granite/KWContact.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWModuleContext.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "editor/windows/KWRichEditWndMgr.h"
#include "items/base/KWControlHelpers.h"
#include "tests/editor/editor_windows_fixture.h"

namespace editorlogictest {
namespace {

// Opens note windows through the shared manager by note id and checks their number, caption,
// placement and content flag. Placement builds the record that SaveEditorPlacement stores and that
// a window opened later takes its position from. Tests look a window up again with Find, and end
// it through the manager's Close or through UserCloses, which takes the window's own closing path.
// The manager and the stored placement outlive a single window, so the order of opening and
// closing matters in several tests.
CKWComPtr<IKWData> Placement(bool zoomed, int x, int y, int width, int height) {
  CKWComPtr<IKWData> p = NewData();
  p->SetInt("bZoomed", zoomed ? 1 : 0);
  p->SetInt("nX", x);
  p->SetInt("nY", y);
  p->SetInt("nWidth", width);
  p->SetInt("nHeight", height);
  return p;
}

class RichEditWndMgrTest : public EditorWindowsFixture {
 protected:
  void SetUp() override {
    EditorWindowsFixture::SetUp();
    // The caption is built from this pattern: $TITLE$ takes the note's title and $ME$ the user's
    // own public name.
    client().SetText(u"Trovary_NewCollection_Title", u"$TITLE$ ($ME$)");
    client().SetText(u"Trovary_No_Title", u"untitled");
  }
  // The manager is dropped before the base fixture goes down, so the next test starts without one.
  void TearDown() override {
    CKWModuleContext::Drop<CKWRichEditWndMgr>();
    EditorWindowsFixture::TearDown();
  }
  CKWRichEditWndMgr& Mgr() { return *CKWRichEditWndMgr::GetInstance(); }
  // Gives 0 when the window or its logic is missing, which matches none of the note ids used here.
  DWORD ShownId(DWORD lid) {
    CKWComPtr<IKWRichEditorLogic> logic;
    DWORD shown = 0;
    if (CKWComPtr<IKWRichEditWnd> w = Mgr().Find(lid); w && SUCCEEDED(w->GetLogic(&logic)) && logic) {
      logic->GetItemId(&shown);
    }
    return shown;
  }
  std::string Caption(DWORD lid) {
    CKWStringW title;
    if (CKWComPtr<IKWRichEditWnd> w = Mgr().Find(lid)) w->GetTitle(&title);
    return title.ToUtf8();
  }
  // The user closes the window; the test keeps no reference of its own meanwhile.
  void UserCloses(DWORD lid) {
    // The reference Find returns dies at the end of this statement, so the test doesn't prolong
    // the window's life while it closes. The raw pointer must not be used after Close.
    IKWRichEditWnd* raw = Mgr().Find(lid).get();
    ASSERT_NE(raw, nullptr);
    raw->Close(0);
    // Lets work queued by the closing finish before the test looks at the manager.
    client().RunLoopsUntilIdle();
  }
};

TEST_F(RichEditWndMgrTest, ASecondOpenOfTheSameNoteReloadsItsWindowInsteadOfMakingAnother) {
  // Nothing is registered until the first Mgr() call creates the manager, so this check has to
  // come first.
  EXPECT_EQ(CKWModuleContext::Service<IKWRichEditWndService>(), nullptr);
  Mgr().OpenOrActivate(3, Note(3, u"first", u"<p>a</p>"));
  ASSERT_EQ(CKWModuleContext::Service<IKWRichEditWndService>(), &Mgr()) << "handed down to the drafts code";
  ASSERT_TRUE(CKWModuleContext::Service<IKWRichEditWndService>()->Exists(3));
  CKWComPtr<IKWRichEditWnd> first = Mgr().Find(3);
  EXPECT_EQ(ShownId(3), 3u);
  // Starts as hidden, so a GetShowState that wrote nothing would fail the check.
  DWORD state = kPWShowHidden;
  first->GetShowState(&state);
  EXPECT_NE(state, kPWShowHidden);

  Mgr().OpenOrActivate(3, Note(3, u"again", u"<p>b</p>"));
  EXPECT_EQ(Mgr().Count(), 1u);
  // The same pointer as before shows that the window was kept, not closed and replaced under the
  // same id.
  EXPECT_EQ(Mgr().Find(3).get(), first.get());
  Mgr().OpenOrActivate(4, Note(4, u"other", u"<p>c</p>"));
  EXPECT_EQ(Mgr().Count(), 2u);
  EXPECT_EQ(ShownId(4), 4u);
  first = nullptr;
  Mgr().Close(3);
  Mgr().Close(4);
  EXPECT_EQ(Mgr().Count(), 0u);
}

TEST_F(RichEditWndMgrTest, TheCaptionTitleComesFromTheDraftOrTheSummaryAndCutsTextsToThirtyCharacters) {
  // 26 small letters and 14 capitals make 40; cut to 30, the text ends in "zABCD"... that is,
  // after the capital D.
  const std::u16string forty = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  struct Case {
    const char* name;
    const char16_t* draftTitle;   // null: no draft
    std::u16string draftText;
    const char16_t* summaryTitle;  // null: no summary
    const char16_t* subTitle;
    std::u16string abstract;
    std::string want;
  };
  // A draft decides alone: its title, else its text cut to 30, else "untitled", even with a
  // summary title at hand. Without a draft the summary's title comes first, then the sub-title
  // uncut, then the abstract cut to 30. With neither record the result is "untitled", although a
  // sub-title and an abstract are set.
  const Case cases[] = {
      {"the draft's title", u"Draft title", u"text", u"sum", u"sub", u"abs", "Draft title"},
      {"a draft without title: its text cut", u"", forty, u"sum", u"sub", u"abs", U8(forty.substr(0, 30))},
      {"an empty draft", u"", u"", u"sum", u"sub", u"abs", "untitled"},
      {"the summary's title", nullptr, u"", u"Summary title", u"sub", u"abs", "Summary title"},
      {"the sub-title, whole", nullptr, u"", u"", forty.c_str(), u"abs", U8(forty)},
      {"the abstract cut", nullptr, u"", u"", u"", forty, U8(forty.substr(0, 30))},
      {"no summary", nullptr, u"", nullptr, u"sub", u"abs", "untitled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> item = NewData();
    item->SetString(ItemKey::strSubTitle, c.subTitle);
    item->SetString(ItemKey::strAbstract, c.abstract.c_str());
    // The record is created only for a non-null title, because an existing draft with empty fields
    // and no draft at all give different results.
    if (c.draftTitle) {
      CKWComPtr<IKWData> d;
      item->GetOrCreateData(ItemKey::Drafts, &d);
      d->SetString(ItemKey::strTitle, c.draftTitle);
      d->SetString(ItemKey::strText, c.draftText.c_str());
    }
    if (c.summaryTitle) {
      CKWComPtr<IKWData> s;
      item->GetOrCreateData(ItemKey::Summary, &s);
      s->SetString(ItemKey::strTitle, c.summaryTitle);
    }
    EXPECT_EQ(CKWRichEditWndMgr::TitleOf(item).ToUtf8(), c.want);
  }

  CKWComPtr<IKWData> note = Note(5, u"", u"<p>x</p>");
  CKWComPtr<IKWData> d;
  note->GetOrCreateData(ItemKey::Drafts, &d);
  d->SetString(ItemKey::strText, forty.c_str());
  Mgr().OpenOrActivate(5, note);
  const std::string me = CKWStringW(Util::Contact::GetPublicName(Util::Contact::GetSelfUin())).ToUtf8();
  // The cut applies to the title before the pattern is filled, so the name in brackets comes on
  // top of the 30 characters.
  EXPECT_EQ(Caption(5), U8(forty.substr(0, 30)) + " (" + me + ")");
  Mgr().Close(5);
}

TEST_F(RichEditWndMgrTest, ThePlacementIsThatOfTheLastWindowClosed) {
  Mgr().OpenOrActivate(3, Note(3, u"a", u"<p>a</p>"));
  Mgr().OpenOrActivate(4, Note(4, u"b", u"<p>b</p>"));
  Mgr().Find(3)->SetPlacement(PWRect{10, 20, 610, 420});
  // The rectangle holds edges, while the stored record holds sizes: 730 - 30 gives the width 700
  // and 540 - 40 the height 500.
  Mgr().Find(4)->SetPlacement(PWRect{30, 40, 730, 540});
  UserCloses(3);
  CKWComPtr<IKWData> saved;
  // Window 4 is still open at this point, so closing 3 must not store anything yet.
  EXPECT_FALSE(LoadEditorPlacement(&saved, 1920, 1080)) << "closing the first saves nothing";
  EXPECT_FALSE(Mgr().Exists(3));
  UserCloses(4);
  EXPECT_EQ(Mgr().Count(), 0u);
  ASSERT_TRUE(LoadEditorPlacement(&saved, 1920, 1080));
  EXPECT_EQ(saved->GetInt("nX"), 30);
  EXPECT_EQ(saved->GetInt("nY"), 40);
  EXPECT_EQ(saved->GetInt("nWidth"), 700);
  EXPECT_EQ(saved->GetInt("nHeight"), 500);
  EXPECT_EQ(saved->GetInt("bZoomed"), 0);

  // A closed window is hidden: the maximised state is taken while it is asked to close.
  Mgr().OpenOrActivate(5, Note(5, u"c", u"<p>c</p>"));
  Mgr().Find(5)->Maximize();
  UserCloses(5);
  ASSERT_TRUE(LoadEditorPlacement(&saved, 1920, 1080));
  EXPECT_EQ(saved->GetInt("bZoomed"), 1);
}

TEST_F(RichEditWndMgrTest, AStoredPlacementRestoresTheWindowThereOrMaximised) {
  // Stored before the window is opened, since the placement is applied on opening.
  SaveEditorPlacement(Placement(false, 50, 60, 800, 600));
  Mgr().OpenOrActivate(3, Note(3, u"a", u"<p>a</p>"));
  PWRect rc{};
  Mgr().Find(3)->GetPlacement(&rc);
  EXPECT_EQ(rc.left, 50);
  EXPECT_EQ(rc.top, 60);
  EXPECT_EQ(rc.Width(), 800);
  EXPECT_EQ(rc.Height(), 600);
  Mgr().Close(3);

  SaveEditorPlacement(Placement(true, 50, 60, 800, 600));
  Mgr().OpenOrActivate(4, Note(4, u"b", u"<p>b</p>"));
  DWORD state = kPWShowHidden;
  Mgr().Find(4)->GetShowState(&state);
  EXPECT_EQ(state, static_cast<DWORD>(kPWShowMaximized));
  Mgr().Close(4);
}

TEST_F(RichEditWndMgrTest, ClosingFromTheWindowsOwnEventOrTheManagerLeavesNothingBehind) {
  Mgr().OpenOrActivate(3, Note(3, u"a", u"<p>a</p>"));
  // With no other window open, this close stores the placement that is loaded further down.
  UserCloses(3);
  EXPECT_FALSE(Mgr().Exists(3));

  Mgr().OpenOrActivate(4, Note(4, u"b", u"<p>b</p>"));
  Mgr().OpenOrActivate(5, Note(5, u"c", u"<p>c</p>"));
  Mgr().Close(4);
  EXPECT_FALSE(Mgr().Exists(4));
  EXPECT_TRUE(Mgr().Exists(5));
  CKWComPtr<IKWData> saved;
  EXPECT_TRUE(LoadEditorPlacement(&saved, 1920, 1080)) << "from the first window's own close";
  Mgr().Close(5);
  // Closing an id that is already gone must do nothing.
  Mgr().Close(5);
  EXPECT_EQ(Mgr().Count(), 0u);
}

TEST_F(RichEditWndMgrTest, AWindowTakesTheContentReportsOfItsOwnEditorOnly) {
  Mgr().OpenOrActivate(3, Note(3, u"a", u"<p>a</p>"));
  Mgr().OpenOrActivate(4, Note(4, u"b", u"<p>b</p>"));
  CKWComPtr<IPWElement> host;
  ASSERT_TRUE(FindChildElement(CKWComPtr<IPWElement>(Mgr().Find(3).As<IPWElement>()), u"WebRichViewHost", &host));
  CKWComPtr<IBaseRichEditor> editor = host.As<IBaseRichEditor>();
  // The page model is attached to the web view of window 3 alone, so its report may change that
  // window's flag and not the other's.
  PWPageModelPtr page = CPWPageModel::ShowIn(editortest::WebViewOf(editor));
  editortest::ReportPageLoaded(page.get(), client().MainLoop());
  page->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(true)});
  BOOL has = FALSE;
  Mgr().Find(3)->HasContent(&has);
  EXPECT_TRUE(has);
  // The flag still holds TRUE from the check above, so FALSE here must have been written by window
  // 4.
  Mgr().Find(4)->HasContent(&has);
  EXPECT_FALSE(has);
  page->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(false)});
  Mgr().Find(3)->HasContent(&has);
  EXPECT_FALSE(has);
  EXPECT_EQ(Mgr().Find(3)->HasContent(nullptr), E_FAIL);
  // The page model is let go before the window it is shown in closes.
  page = nullptr;
  Mgr().Close(3);
  Mgr().Close(4);
}

}  // namespace
}  // namespace editorlogictest
