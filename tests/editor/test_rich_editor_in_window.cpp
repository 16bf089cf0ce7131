// The raw editor inside a window the module builds (the plug-in editor window, from its skin):
// its web view is the skin part that fills it, the window's frame and activation reach the page,
// and a picture saved from the page's menu is offered in a dialog of the window.
#include <gtest/gtest.h>

#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWSysDialog.h"
#include "tests/editor/bp_edit_wnd_fixture.h"

namespace bpwndtest {
namespace {

class RichEditorInWindowTest : public BPEditWndTest {
 protected:
  void SetUp() override {
    BPEditWndTest::SetUp();
    window_ = Open(PageRecord(u"T", u""));
    ASSERT_TRUE(window_);
    editor_ = EditorOf(window_);
    ASSERT_TRUE(editor_);
    page_ = PageOf(0);
    page_->ClearCalls();
  }
  void TearDown() override {
    editor_ = nullptr;
    window_ = nullptr;
    BPEditWndTest::TearDown();
  }
  CKWComPtr<IPWWindow> Window() { return Element(window_).As<IPWWindow>(); }
  // The page's calls since the last look, by name and arguments.
  std::vector<std::string> Called() {
    std::vector<std::string> out = editortest::CallLines(*page_);
    page_->ClearCalls();
    return out;
  }

  CKWComPtr<IKWBPRichEditWnd> window_;
  CKWComPtr<IBaseRichEditor> editor_;
  CPWPageModel* page_ = nullptr;
};

TEST_F(RichEditorInWindowTest, TheWebViewIsTheSkinPartFillingTheEditor) {
  CKWComPtr<IPWElement> web;
  ASSERT_EQ(S_OK, editor_->GetWebView(&web));
  CKWComPtr<IPWFrame> view = web.As<IPWFrame>();
  ASSERT_TRUE(view);
  CKWStringW name;
  view->GetName(&name);
  EXPECT_EQ(name.ToUtf8(), "WebRichViewHost");
  // Laid out by the part: whatever size the window gives the editor, its page fills it.
  CKWStringW anchor;
  view->GetAnchor(&anchor);
  EXPECT_EQ(anchor.ToUtf8(), "fill");
  CKWComPtr<IPWFrame> parent;
  ASSERT_EQ(S_OK, view->GetParent(&parent));
  EXPECT_EQ(parent.As<IBaseRichEditor>().get(), editor_.get()) << "a child of the editor";
}

TEST_F(RichEditorInWindowTest, TheWindowsFrameTellsThePageOfEachChangeOfItsActivation) {
  // The window opened active; another window taking the activation draws its frame inactive.
  BOOL active = FALSE;
  Window()->IsActive(&active);
  ASSERT_TRUE(active);
  CKWComPtr<IPWWindow> other;
  ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWWindow), &other));
  other->Show();
  struct Step {
    const char* name;
    IPWWindow* activated;
    std::vector<std::string> calls;
  };
  // The plug-in's editor is editable: an activation also focuses it and tells the page.
  const Step steps[] = {
      {"another window activated", other.get(), {"VTopWndNcActivate()"}},
      {"activated again", Window().get(), {"VTopWndNcActivate()", "VSetFocus()", "VActiveTopWnd()"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(S_OK, s.activated->Activate());
    client().RunLoopsUntilIdle();
    EXPECT_EQ(Called(), s.calls);
  }
  for (const auto& c : page_->Calls()) EXPECT_FALSE(c.wantsReply);
  other.As<IPWFrame>()->Destroy();
}

TEST_F(RichEditorInWindowTest, SaveAsFromThePagesMenuOpensTheDialogOfTheWindowOnTheDrivePath) {
  Util::SysDialog::TakeSaveImageCalls();
  page_->CallModule(u"RequirePopupMenu",
                    {PWVariant::String(u"{\"cfg\":[{\"label\":\"Save\",\"cmd\":\"saveas\",\"enable\":true,"
                                       u"\"path\":\"file:///C:/p/a.png\"}],\"pos\":{\"x\":10,\"y\":20}}")});
  ASSERT_EQ(S_OK, Util::PW::ChooseOpenMenuItem(u"Save"));
  const auto calls = Util::SysDialog::TakeSaveImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  DWORD hwnd = 0;
  window_->GetHWND(&hwnd);
  EXPECT_NE(hwnd, 0u);
  EXPECT_EQ(calls[0].ownerHwnd, hwnd);
  EXPECT_EQ(calls[0].path.ToUtf8(), "C:/p/a.png");
  EXPECT_TRUE(page_->CallsOf(u"VExecCmdOnMenu").empty()) << "the module's own command";
}

}  // namespace
}  // namespace bpwndtest
