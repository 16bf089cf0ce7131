// The web page view's own web view, as the view builds it when it is created: the framework
// settings around its window kind, its offsets, flags, style and name, under the view itself.
#include <gtest/gtest.h>

#include <memory>

#include "client/pw/IPWWebView.h"
#include "client/pw/PWFramework.h"
#include "public/IKWEditorViews.h"
#include "tests/window/web_page_view_fixture.h"

namespace {

class WebPageViewSetupTest : public WebPageViewFixture {
 protected:
  CKWComPtr<IPWFrame> Web() {
    CKWComPtr<IPWElement> web;
    EXPECT_EQ(view_->GetWebWindow(&web), S_OK);
    return web.As<IPWFrame>();
  }
};

TEST_F(WebPageViewSetupTest, TheViewBuildsItsWebViewWithTheFrameworksSetupUnderItself) {
  EXPECT_FALSE(Web()) << "none before the view is created";
  ASSERT_EQ(view_->OnCreate(nullptr, nullptr), S_OK);
  CKWComPtr<IPWFrame> web = Web();
  ASSERT_TRUE(web);
  CKWComPtr<IPWWebViewSetup> setup = web.As<IPWWebViewSetup>();
  ASSERT_TRUE(setup);
  PWWebViewSetup made;
  ASSERT_EQ(setup->GetSetup(&made), S_OK);
  EXPECT_EQ(made.settings, (std::vector<DWORD>{2, 5}));
  EXPECT_EQ(made.windowKind, u"BusinessNodeWebWin");
  EXPECT_TRUE(made.flags[0]);
  EXPECT_TRUE(made.flags[1]);
  EXPECT_EQ(made.styleName, u"webkit");
  CKWStringW name;
  web->GetName(&name);
  EXPECT_EQ(name.str(), u"CollectionWebView");
  PWRect offsets{};
  web->GetMargins(&offsets);
  EXPECT_EQ(offsets.left, 15);
  EXPECT_EQ(offsets.top, 12);
  EXPECT_EQ(offsets.right, 0);
  EXPECT_EQ(offsets.bottom, 1);
  CKWComPtr<IPWFrame> parent;
  web->GetParent(&parent);
  EXPECT_EQ(parent.As<IPWElement>().get(), view_.As<IPWElement>().get());
  // Creating the view again keeps the one web view.
  ASSERT_EQ(view_->OnCreate(nullptr, nullptr), S_OK);
  EXPECT_EQ(Web().get(), web.get());
  DWORD children = 0;
  view_.As<IPWFrame>()->GetChildCount(&children);
  EXPECT_EQ(children, 1u);
}

TEST_F(WebPageViewSetupTest, TheViewHandsOutItsWebViewOnlyIntoAnOutPointer) {
  ASSERT_EQ(view_->OnCreate(nullptr, nullptr), S_OK);
  EXPECT_EQ(view_->GetWebWindow(nullptr), E_FAIL);
  // An address opened reaches the web view.
  ASSERT_EQ(view_->Navigate(u"https://pages.example/a"), S_OK);
  CKWStringW url;
  Web().As<IPWWebView>()->GetUrl(&url);
  EXPECT_EQ(url.str(), u"https://pages.example/a");
}

}  // namespace
