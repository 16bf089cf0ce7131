// The editor windows as the user sees them: opened through their managers, the editor control
// and its web view take the whole of the window's editor area, at the size the window opens
// with and after the user resizes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/KWModuleContext.h"
#include "editor/windows/KWRichEditWndMgr.h"
#include "tests/editor/bp_edit_wnd_fixture.h"

namespace bpwndtest {
namespace {

std::string Show(const PWRect& rc) {
  return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom) + ")";
}

bool Inside(const PWRect& inner, const PWRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The child has room of its own, lies inside its parent's client area and covers all of it.
void ExpectFills(IPWFrame* child, IPWFrame* parent, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(child);
  ASSERT_TRUE(parent);
  PWRect rc{}, client{};
  ASSERT_EQ(child->GetRect(&rc), S_OK);
  ASSERT_EQ(parent->GetClientRect(&client), S_OK);
  EXPECT_GT(rc.Width(), 0) << Show(rc);
  EXPECT_GT(rc.Height(), 0) << Show(rc);
  EXPECT_TRUE(Inside(rc, client)) << Show(rc) << " in " << Show(client);
  EXPECT_EQ(Show(rc), Show(client));
}

class RichEditWndLayoutTest : public BPEditWndTest {
 protected:
  void SetUp() override {
    BPEditWndTest::SetUp();
    client().SetText(u"Trovary_NewCollection_Title", u"$TITLE$ ($ME$)");
  }
  void TearDown() override {
    CKWModuleContext::Drop<CKWRichEditWndMgr>();
    BPEditWndTest::TearDown();
  }
  CKWComPtr<IPWElement> OpenPlugInWindow() { return Element(Open(PageRecord(u"T", u""))); }
  CKWComPtr<IPWElement> OpenNoteWindow() {
    CKWRichEditWndMgr::GetInstance()->OpenOrActivate(3, Note(3, u"a", u"<p>a</p>"));
    CKWComPtr<IKWRichEditWnd> window = CKWRichEditWndMgr::GetInstance()->Find(3);
    return window ? window.As<IPWElement>() : nullptr;
  }
};

TEST_F(RichEditWndLayoutTest, TheEditorAndItsWebViewFillTheEditorAreaAtEverySize) {
  struct Window {
    const char* name;
    std::function<CKWComPtr<IPWElement>()> open;
  };
  const Window windows[] = {
      {"the plug-in editor window", [this] { return OpenPlugInWindow(); }},
      {"the independent editor window", [this] { return OpenNoteWindow(); }},
  };
  struct Size {
    int32_t cx, cy;
  };
  const Size sizes[] = {{960, 700}, {480, 360}};
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    CKWComPtr<IPWElement> window = w.open();
    ASSERT_TRUE(window);
    PWDriver driver(window);
    auto check = [&] {
      CKWComPtr<IPWFrame> area = driver.FindFrame(u"RichEditArea");
      CKWComPtr<IPWFrame> editor = driver.FindFrame(u"RichEditArea/WebRichViewHost");
      ASSERT_TRUE(editor.As<IBaseRichEditor>()) << "the editor control in the area";
      CKWComPtr<IPWElement> web;
      ASSERT_EQ(editor.As<IBaseRichEditor>()->GetWebView(&web), S_OK);
      ExpectFills(editor, area, "the editor in the window's editor area");
      ExpectFills(web.As<IPWFrame>(), editor, "the web view in the editor");
    };
    {
      SCOPED_TRACE("as opened");
      check();
    }
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy));
      ASSERT_TRUE(driver.Resize(s.cx, s.cy));
      PWRect outer{}, client{}, area{};
      driver.FindFrame(u"")->GetRect(&outer);
      driver.FindFrame(u"")->GetClientRect(&client);
      driver.FindFrame(u"RichEditArea")->GetRect(&area);
      EXPECT_EQ(outer.Width(), s.cx);
      EXPECT_EQ(area.Width(), client.Width()) << "the area follows the window";
      check();
    }
    // The user closes it: an empty editor, nothing to ask.
    window.As<IPWWindow>()->Close(0);
    window = nullptr;
    Settle();
  }
}

}  // namespace
}  // namespace bpwndtest
