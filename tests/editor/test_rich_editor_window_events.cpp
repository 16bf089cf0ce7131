// The raw editor and the window around it, as a user meets them: F5 never reloads the page, a
// window brought back from the task bar tells the page its size again, a maximised one is
// counted, and a web view's size change reaches the page.
#include <gtest/gtest.h>

#include <memory>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWTypes.h"
#include "testing/client/PWDriver.h"
#include "testing/module/RecordingListeners.h"
#include "tests/editor/editor_test_support.h"

namespace editortest {
namespace {

class RichEditorWindowTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    listeners_ = std::make_unique<KWRecordingListeners>();
    Make<IBaseRichEditor>();
    PageLoadedQuietly();
  }
  std::vector<std::string> CalledAfterIdle() {
    client().MainLoop().RunUntilIdle();
    std::vector<std::string> out = Called();
    page_->ClearCalls();
    return out;
  }
  void TearDown() override {
    listeners_.reset();
    EditorFixture::TearDown();
  }
  std::vector<std::u16string> Reports() {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }
  std::unique_ptr<KWRecordingListeners> listeners_;
};

TEST_F(RichEditorWindowTest, F5InTheEditorDoesNotReloadThePageWhileABareWebViewReloads) {
  View()->Navigate(u"file:///editor/index.html");
  const size_t before = page_->Navigations().size();
  editor_->SetFocus();
  PWDriver driver(window_.As<IPWElement>());
  ASSERT_TRUE(driver.KeyToFocus(kPWKeyF5));
  EXPECT_EQ(page_->Navigations().size(), before);

  // The same key in a web view that is no editor reloads its page: the key does reach views.
  CKWComPtr<IPWFrame> bare;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWebView), &bare), S_OK);
  bare->OnCreate(nullptr, nullptr);
  window_->AddChild(bare);
  PWPageModelPtr barePage = CPWPageModel::ShowIn(bare.As<IPWWebView>());
  bare.As<IPWWebView>()->Navigate(u"file:///other.html");
  const size_t bareBefore = barePage->Navigations().size();
  bare->SetFocus();
  ASSERT_TRUE(driver.KeyToFocus(kPWKeyF5));
  EXPECT_EQ(barePage->Navigations().size(), bareBefore + 1);
}

TEST_F(RichEditorWindowTest, OnlyARestoreFromMinimisedTellsThePageItsSize) {
  window_->Restore();
  EXPECT_TRUE(CalledAfterIdle().empty()) << "not minimised before";
  window_->Minimize();
  EXPECT_TRUE(CalledAfterIdle().empty());
  window_->Restore();
  EXPECT_EQ(CalledAfterIdle(), (std::vector<std::string>{"VSetFocus()", "VWebCtrlSizeChange()"}));
  window_->Restore();
  EXPECT_TRUE(CalledAfterIdle().empty()) << "once per minimise";
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RichEditorWindowTest, MaximisingIsReportedAndFromMinimisedAlsoTellsTheSize) {
  window_->Maximize();
  EXPECT_TRUE(CalledAfterIdle().empty());
  EXPECT_EQ(Reports(), std::vector<std::u16string>{u"0x8003EC9"});
  listeners_->Clear();
  window_->Minimize();
  window_->Maximize();
  EXPECT_EQ(CalledAfterIdle(), (std::vector<std::string>{"VSetFocus()", "VWebCtrlSizeChange()"}));
  EXPECT_EQ(Reports(), std::vector<std::u16string>{u"0x8003EC9"});
}

// The framework tells a web view its new size after a layout changed it.
TEST_F(RichEditorWindowTest, AWebViewSizeChangeTellsThePage) {
  PWEventArgs args;
  args.id = kPWEventSizeChanged;
  View().As<IPWFrame>()->RaiseEvent(&args);
  EXPECT_EQ(CalledAfterIdle(), std::vector<std::string>{"VWebCtrlSizeChange()"});
}

}  // namespace
}  // namespace editortest
