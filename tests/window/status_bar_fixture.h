// The client with the GUI framework, the window's classes and the status strip's on the platform
// core, the pushed-configuration service, recording listeners (reports, file events) and a
// collection window frame whose "StatusBarFrame" is the strip.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/granite/KWOpenUrl.h"
#include "client/services/IKWServerConfigService.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/StoredConfigArray.h"
#include "tests/window/suite_classes.h"
#include "window/statusbar/WindowStatusbarClasses.h"

class StatusBarFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.push_back(WindowStatusbarClasses());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), tables);
    ASSERT_EQ(S_OK, KWCreateServerConfigService(&serverConfig_));
    client().Core()->RegisterService(SID_KWServerConfigService, serverConfig_);
    listeners_ = std::make_unique<KWRecordingListeners>();
    Util::URL::TakeOpenedUrls();
  }
  void TearDown() override {
    listeners_.reset();
    client().Core()->UnregisterService(SID_KWServerConfigService);
    serverConfig_ = nullptr;
    classes_.reset();
    KWUiFixture::TearDown();
  }

  // A new collection window frame (destroyed at tear-down) and its strip.
  CKWComPtr<IPWWindow> BuildFrame() {
    CKWComPtr<IPWWindow> window = BuildWindow(u"platformxtml:Misc\\TrovaryTest.xml|CollectionWndFrame");
    if (window) window->Show();
    return window;
  }
  static CKWComPtr<IPWFrame> StripOf(IPWWindow* window) {
    return PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).FindFrame(u"StatusBarFrame");
  }

  void SetPushedXml(const std::u16string& xml) {
    serverConfig_.As<IKWServerConfigSetup>()->SetCommonServerConfigXml(CKWStringW(xml));
  }
  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }
  static std::vector<std::u16string> OpenedUrls() {
    std::vector<std::u16string> urls;
    for (const auto& u : Util::URL::TakeOpenedUrls()) urls.push_back(u.url.str());
    return urls;
  }

  // The pushed tips' counters of "TrovaryConfig" ("arrID2Clicked", "arrID2Showed"): the count in
  // the high half, the tip id in the low half.
  static std::vector<DWORD> StoredCounters(const char* key) { return StoredConfigArray(key); }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IKWServerConfigService> serverConfig_;
  std::unique_ptr<KWRecordingListeners> listeners_;
};
