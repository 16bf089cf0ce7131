// The personal window's welcome page over the real chain: which of its icons shows for the list's
// category and keyword, the no-result icon only once the whole server list has been read.
#include <gtest/gtest.h>

#include "tests/window/collect_main_wnd_fixture.h"

namespace {

using CollectMainWndWelcomeTest = CollectMainWndTest;

TEST_F(CollectMainWndWelcomeTest, TheWelcomeIconFollowsTheCategoryTheKeywordAndTheEndOfTheServerList) {
  Open();
  CKWComPtr<IKWListViewLogic> list;
  wnd_.As<IKWMainWndLogic>()->GetListLogic(&list);
  ASSERT_TRUE(list);
  struct Case {
    DWORD category;
    const char16_t* keyword;
    BOOL descEnd;
    const char16_t* icon;  // empty: no icon
  } cases[] = {
      {0, u"", FALSE, u"Trovary\\welcomeIcon.png"},
      {256, u"", FALSE, u"Trovary\\welcomeNoAllIcon.gft"},
      {256, u"", TRUE, u"Trovary\\welcomeNoAllIcon.gft"},
      {0, u"pear", TRUE, u"Trovary\\welcomeNoSearch.gft"},
      {0, u"pear", FALSE, u""},
  };
  for (const Case& c : cases) {
    list->SetCategory(c.category);
    list->SetKeyword(c.keyword);
    ConfigSetBool("bDescEnd", c.descEnd);
    client().RunLoopsUntilIdle();
    ASSERT_EQ(S_OK, wnd_->ShowWelcome(TRUE));
    CKWComPtr<IPWImage> icon = PWDriver(window_.As<IPWElement>()).FindFrame(u"WelcomeIcon").As<IPWImage>();
    ASSERT_TRUE(icon);
    CKWStringW path;
    icon->GetImage(&path);
    SCOPED_TRACE(KWToUtf8(c.keyword) + " " + std::to_string(c.category) + " " + std::to_string(c.descEnd));
    if (*c.icon)
      EXPECT_NE(path.str().find(c.icon), std::u16string::npos) << KWToUtf8(path.c_str());
    else
      EXPECT_TRUE(path.IsEmpty()) << KWToUtf8(path.c_str());
  }
}

}  // namespace
