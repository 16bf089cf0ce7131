/*
 * Registers the web page window's classes on the test client's core, then makes a view through the
 * platform and hangs it under the list window.
 */
#pragma once
// A web page view made in the list window, not yet created.

#include <memory>
#include <vector>

#include "client/pw/PWFramework.h"
#include "public/IKWEditorViews.h"
#include "tests/window/ListWindowFixture.h"
#include "window/webpage/WindowWebpageClasses.h"

class WebPageViewFixture : public ListWindowFixture {
 protected:
  void SetUp() override {
    ListWindowFixture::SetUp();
    more_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{WindowWebpageClasses()});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionWebView), &view_), S_OK);
    window_->AddChild(view_.As<IPWFrame>());
  }
  void TearDown() override {
    // The view is released before the classes that made it, and both go before the window's own
    // teardown, the reverse of SetUp.
    view_ = nullptr;
    more_.reset();
    ListWindowFixture::TearDown();
  }

  std::unique_ptr<ModuleClassesOnCore> more_;
  CKWComPtr<IKWCollectionWebView> view_;
};
