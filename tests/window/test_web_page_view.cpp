// The web page view and its logic over the real chain (the view's framework web window, the
// script-function registrar), called from the page as a page script would: the client's
// signature only for the collection service's own https pages, and the full-screen dialog only
// for web addresses, its size held to the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/pw/IPWWebView.h"
#include "client/pw/PWFramework.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/KWValueAddedSign.h"
#include "client/services/IKWConfigService.h"
#include "client/shell/KWScreen.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "public/IKWEditorViews.h"
#include "public/IKWWebDialogService.h"
#include "tests/window/web_page_view_fixture.h"
#include "window/webpage/KWClientKeyOrigins.h"
#include "window/webpage/WindowWebpageClasses.h"

namespace {

constexpr char kSign[] = "0123456789abcdef0123456789abcdef";

class RecordingWebDialog : public IKWWebDialogService {
 public:
  struct Call {
    std::u16string url;
    int32_t width = 0;
    int32_t height = 0;
  };
  HRESULT OpenWebDialog(DWORD, DWORD, const char16_t* url, IKWData* params) override {
    calls.push_back({url ? url : u"", params->GetInt("nWebPageWidth"), params->GetInt("nWebPageHeight")});
    return S_OK;
  }
  std::vector<Call> calls;
};

class WebPageViewTest : public WebPageViewFixture {
 protected:
  void SetUp() override {
    WebPageViewFixture::SetUp();
    ASSERT_EQ(view_->OnCreate(nullptr, nullptr), S_OK);
    ASSERT_EQ(view_->GetWebWindow(&web_), S_OK);
    ASSERT_TRUE(web_);
    ASSERT_EQ(client().Core()->CreateObject(KW_IID(IKWCollectionWebkitLogic), KW_IID(IKWCollectionWebkitLogic),
                                            reinterpret_cast<void**>(&logic_)),
              S_OK);
    DWORD hwnd = 0;
    view_->GetHWND(&hwnd);
    ASSERT_EQ(logic_->AttachWindow(hwnd, web_), S_OK);
    page_ = web_.As<IPWWebView>();
    ASSERT_TRUE(page_);
    CKWComPtr<IKWLoginKeyStore> keys;
    ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWLoginKeyService, KW_IID(IKWLoginKeyStore),
                                                reinterpret_cast<void**>(&keys)));
    keys->SetKey(Util::Misc::kValueAddedSignKeyName, kSign, std::char_traits<char>::length(kSign));
    CKWModuleContext::Provide<IKWWebDialogService>(&dialog_);
  }
  void TearDown() override {
    CKWModuleContext::Withdraw<IKWWebDialogService>(&dialog_);
    CKWClientKeyOrigins::Get().Set({});
    Util::Shell::ResetPrimaryScreenSize();
    logic_ = nullptr;
    page_ = nullptr;
    web_ = nullptr;
    WebPageViewFixture::TearDown();
  }
  // What the page at this address receives when it asks for the signature.
  std::u16string KeyFor(const char16_t* url) {
    page_->Navigate(url);
    PWVariant answer;
    EXPECT_EQ(page_->CallFromPage(u"VelaGetClientKey", nullptr, 0, &answer), S_OK);
    EXPECT_EQ(answer.vt, kPWVtBstr);
    return answer.bstrVal.str();
  }

  CKWComPtr<IPWElement> web_;
  CKWComPtr<IPWWebView> page_;
  CKWComPtr<IKWCollectionWebkitLogic> logic_;
  RecordingWebDialog dialog_;
};

TEST_F(WebPageViewTest, TheSignatureGoesOnlyToAnHttpsPageAtExactlyAnAllowedHostAndPort) {
  const std::u16string sign(kSign, kSign + std::char_traits<char>::length(kSign));
  // Empty by default: no page has it.
  EXPECT_EQ(KeyFor(u"https://svc.example:8443/page"), u"");
  CKWClientKeyOrigins::Get().Set({CKWStringW(u"https://svc.example:8443"), CKWStringW(u"https://other.example")});
  const struct {
    const char16_t* page;
    bool gets;
  } kCases[] = {
      {u"https://svc.example:8443/page", true},
      {u"https://SVC.Example:8443/a?b", true},
      {u"https://other.example/", true},
      {u"https://other.example:443/x", true},
      {u"https://svc.example/page", false},
      {u"http://svc.example:8443/page", false},
      {u"https://svc.example.evil.test:8443/", false},
      {u"https://evil-svc.example:8443/", false},
      {u"https://evil.test/?u=https://svc.example:8443", false},
      {u"https://svc.example:8443@evil.test/", false},
      {u"file:///svc.example:8443/", false},
      {u"https://other.example:8443/", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.page, c.page + std::char_traits<char16_t>::length(c.page)));
    EXPECT_EQ(KeyFor(c.page), c.gets ? sign : u"");
  }
  // The signature is never written to the log.
  EXPECT_FALSE(client().HasLogLine(kSign));
}

TEST_F(WebPageViewTest, TheAllowedAddressesComeFromTheModulesConfigurationWhenTheModuleStarts) {
  const std::u16string sign(kSign, kSign + std::char_traits<char>::length(kSign));
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  ASSERT_TRUE(GetConfigService(&config) && config);
  ASSERT_EQ(config->OpenSection(kTrovaryConfigSection, &section), S_OK);
  CKWComPtr<IKWArray> origins;
  ASSERT_EQ(section->GetOrCreateArray(kClientKeyOriginsKey, &origins), S_OK);
  origins->AddString(u"https://127.0.0.1:18443");
  origins->AddDWord(7);
  // A fresh module reads the setting anew.
  CKWModuleContext::Drop<CKWClientKeyOrigins>();
  EXPECT_EQ(KeyFor(u"https://127.0.0.1:18443/trovary/page"), sign);
  EXPECT_EQ(KeyFor(u"http://127.0.0.1:18443/trovary/page"), u"");
  EXPECT_EQ(KeyFor(u"https://127.0.0.1:18444/trovary/page"), u"");
  EXPECT_TRUE(client().HasLogLine("CKWClientKeyOrigins!allowed addresses[count=1]"));
  EXPECT_FALSE(client().HasLogLine(kSign));
}

TEST_F(WebPageViewTest, TheFullScreenDialogOpensOnlyWebAddressesAtMostTheScreensSize) {
  Util::Shell::SetPrimaryScreenSize(1920, 1080);
  auto Call = [this](std::vector<PWVariant> args) {
    PWVariant answer;
    return page_->CallFromPage(u"fullScreenDialog", args.data(), static_cast<DWORD>(args.size()), &answer);
  };
  EXPECT_EQ(Call({PWVariant::String(u"file:///etc/passwd"), PWVariant::Int(800), PWVariant::Int(600)}), S_OK);
  EXPECT_EQ(Call({PWVariant::String(u"javascript:alert(1)"), PWVariant::Int(800), PWVariant::Int(600)}), S_OK);
  EXPECT_TRUE(dialog_.calls.empty());
  EXPECT_EQ(Call({PWVariant::String(u"https://pages.example/x"), PWVariant::Int(5000), PWVariant::Int(-4)}), S_OK);
  ASSERT_EQ(dialog_.calls.size(), 1u);
  EXPECT_EQ(dialog_.calls[0].url, u"https://pages.example/x");
  EXPECT_EQ(dialog_.calls[0].width, 1920);
  EXPECT_EQ(dialog_.calls[0].height, 0);
  EXPECT_TRUE(client().HasLogLine(
      "CKWCollectionWebkitLogic::OnOpenFullScreenDialog![url=https://pages.example/x,width=1920,height=0]"));
  // Wrong arguments are logged with their count and open nothing.
  EXPECT_EQ(Call({PWVariant::String(u"https://pages.example/x"), PWVariant::Int(5)}), S_OK);
  EXPECT_TRUE(client().HasLogLine("CKWCollectionWebkitLogic::OnOpenFullScreenDialog! error args[arg_num=2]"));
  EXPECT_EQ(Call({PWVariant::String(u"https://pages.example/x"), PWVariant::String(u"5"), PWVariant::Int(5)}), S_OK);
  EXPECT_TRUE(client().HasLogLine("CKWCollectionWebkitLogic::OnOpenFullScreenDialog! error args[arg_num=3]"));
  EXPECT_EQ(dialog_.calls.size(), 1u);
}

TEST_F(WebPageViewTest, TheLogicHandsOutItsWindowOnlyIntoTwoOutPointers) {
  DWORD hwnd = 0;
  CKWComPtr<IPWElement> web;
  EXPECT_EQ(logic_->GetWindow(nullptr, &web), E_FAIL);
  EXPECT_EQ(logic_->GetWindow(&hwnd, nullptr), E_FAIL);
  ASSERT_EQ(logic_->GetWindow(&hwnd, &web), S_OK);
  EXPECT_EQ(web.get(), web_.get());
}

}  // namespace
