// The tip windows on their own: the tab's mobile-client guide and the guide buttons' reports.
#include <gtest/gtest.h>

#include "core/base/KWCoreServices.h"
#include "hostui/tips/KWCollectionGuideTipsWnd.h"
#include "hostui/tips/KWCollectionResultWin.h"
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// These tests create each window through the core and call OnCreate, Show and Destroy themselves,
// without the tips manager, so no manager code closes or releases a window for them.
class TipWindowsTest : public HostUiFixture {
 protected:
  // Returns a new window for the interface I. It uses EXPECT_TRUE since the ASSERT macros need a
  // function returning void; callers must therefore check the pointer before they use it.
  template <class I>
  CKWComPtr<I> Make() {
    CKWComPtr<I> w;
    EXPECT_TRUE(CoreCreateObject(KW_IID(I), &w));
    return w;
  }
};

TEST_F(TipWindowsTest, TheTabGuideReportsEachBuildAndEachPressAndOpensTheDownload) {
  client().SetText(u"URL_Download_MOBILEVELA", u"https://example.org/mobile");
  CKWComPtr<IKWCollectionTipsWndForVelaTab> tab = Make<IKWCollectionTipsWndForVelaTab>();
  ASSERT_TRUE(tab);
  ASSERT_EQ(S_OK, tab->OnCreate(nullptr, nullptr));
  tab->Show();
  // Compares the whole list, so showing the guide must report once and nothing else. The ids here
  // are spelled with a capital X, and the comparison heeds case.
  EXPECT_EQ(Reports(), std::vector<std::u16string>({u"0X8004CA7"}));
  ASSERT_TRUE(PWDriver(tab.As<IPWElement>()).Click(u"GuideTips_Btn"));
  EXPECT_EQ(Reports(), std::vector<std::u16string>({u"0X8004CA7", u"0X8004CA8"}));
  EXPECT_EQ(OpenedUrls(), std::vector<std::u16string>({u"https://example.org/mobile"}));
  BOOL closed = FALSE;
  tab->IsClosed(&closed);
  EXPECT_TRUE(closed);
  // The press has closed the window, yet Destroy is still called: closing and destroying are
  // separate steps.
  tab->Destroy();
}

TEST_F(TipWindowsTest, AGuidesButtonReportsOnlyTheKindsThatHaveAnId) {
  struct Case {
    DWORD kind;
    const char16_t* report;  // null: none
  } cases[] = {{1, u"0x8003CC9"}, {2, nullptr}, {3, u"0x8004815"}, {4, u"0x8004817"}, {5, nullptr}};
  for (const Case& c : cases) {
    // Reports are read from the journal, so it is emptied each round; otherwise kind 3 would still
    // see the report of kind 1.
    listeners_->Journal().Clear();
    CKWComPtr<IKWCollectionGuideTipsWnd> guide = Make<IKWCollectionGuideTipsWnd>();
    ASSERT_TRUE(guide);
    ASSERT_EQ(S_OK, guide->OnCreate(nullptr, nullptr));
    // The kind has to be set before the click, as it selects the id that the button reports.
    guide->SetKind(c.kind);
    guide->Show();
    ASSERT_TRUE(PWDriver(guide.As<IPWElement>()).Click(u"GuideTips_Btn"));
    std::vector<std::u16string> expected;
    if (c.report) expected.push_back(c.report);
    EXPECT_EQ(Reports(), expected) << "kind " << c.kind;
    guide->Destroy();
  }
}

TEST_F(TipWindowsTest, AResultWindowClosesExactlyAtOneSecond) {
  CKWComPtr<IKWCollectionResultWin> win = Make<IKWCollectionResultWin>();
  ASSERT_TRUE(win);
  ASSERT_EQ(S_OK, win->OnCreate(nullptr, nullptr));
  win->Show();
  // Just before 1000 ms it is still open.
  client().Advance(999);
  // Starts as TRUE so that an IsClosed which writes nothing fails the check instead of passing it.
  BOOL closed = TRUE;
  win->IsClosed(&closed);
  EXPECT_FALSE(closed);
  client().Advance(1);
  win->IsClosed(&closed);
  EXPECT_TRUE(closed);
  win->Destroy();
}

}  // namespace
