// What the rich-text, link and location view tests share: the module's classes on the core, a
// window that holds the view, and the recorders of the client (opened addresses, clipboard).
#pragma once

#include "client/granite/KWOpenUrl.h"
#include "client/pw/PWRichEditUtil.h"
#include "client/shell/KWClipboard.h"
#include "client/shell/KWSysDialog.h"
#include "tests/items/RowTestSupport.h"
#include "tests/items/ViewDriving.h"

class RichViewFixture : public RowFixture {
 protected:
  void SetUp() override {
    RowFixture::SetUp();
    Shell::Clipboard::Reset();
    Util::URL::TakeOpenedUrls();
    Util::ChatRichEdit::TakeShownImages();
    Util::SysDialog::TakeSaveImageCalls();
    Util::Misc::AIO::SetRichInfoBrowser(kKWBrowserDefault);
    ASSERT_TRUE(CreateInnerWindow(&window_));
    window_->SetSize(400, 300);
    window_->Show();
  }
  void TearDown() override {
    if (window_) window_->Destroy();
    window_.Release();
    Shell::Clipboard::Reset();
    Util::Misc::AIO::SetRichInfoBrowser(kKWBrowserDefault);
    RowFixture::TearDown();
  }
  // A view made by its interface id, put in the window and created with the data.
  template <class I>
  CKWComPtr<I> MakeView(IKWData* data, HRESULT* created = nullptr) {
    CKWComPtr<I> view;
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(I), &view));
    if (!view) return view;
    window_->AddChild(view);
    view->SetAnchor(u"fill");
    HRESULT hr = view->OnCreate(nullptr, data);
    if (created) *created = hr;
    window_->Layout();
    return view;
  }
  static std::vector<std::u16string> Opened() { return viewdriving::TakeOpened(); }

  CKWComPtr<IPWWindow> window_;
};
