// The client with the GUI framework, the host UI's classes on the platform core, the pushed
// configuration and mobile-client services, a collection manager that records, and a window
// probe: a test timer that looks at the open windows while a modal run waits, and may press a
// button in them or close them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/basalt/KWTimer.h"
#include "client/granite/KWOpenUrl.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWScript.h"
#include "client/services/IKWMobileStateService.h"
#include "client/services/IKWServerConfigService.h"
#include "client/shell/KWRegistry.h"
#include "hostui/script/HostuiScriptClasses.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "hostui/yellowbar/HostuiYellowbarClasses.h"
#include "testing/client/KWProbeTimer.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"

// A visible top window of the framework that has an element of the name, or null.
inline CKWComPtr<IPWWindow> FindOpenWindowWith(const std::u16string& child) {
  for (DWORD hwnd : Util::PW::GetWindowHandles()) {
    CKWComPtr<IPWWindow> window;
    if (FAILED(Util::PW::FindWindowByHandle(hwnd, &window)) || !window) continue;
    BOOL closed = TRUE;
    window->IsClosed(&closed);
    BOOL visible = FALSE;
    window->IsVisible(&visible);
    if (closed || !visible) continue;
    CKWComPtr<IPWElement> element = window.As<IPWElement>();
    if (element && PWDriver(element).Find(child)) return window;
  }
  return nullptr;
}

inline std::u16string StaticText(IPWWindow* window, const std::u16string& name) {
  CKWStringW text;
  CKWComPtr<IPWStatic> s = PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).FindAs<IPWStatic>(name);
  if (s) s->GetStaticText(&text);
  return text.str();
}

inline std::u16string ImagePath(IPWWindow* window, const std::u16string& name) {
  CKWStringW path;
  CKWComPtr<IPWImage> i = PWDriver(CKWComPtr<IPWWindow>(window).As<IPWElement>()).FindAs<IPWImage>(name);
  if (i) i->GetImage(&path);
  return path.str();
}

class HostUiFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(
        client().Core(), std::vector<KWClassTable>{HostuiTipsClasses(), HostuiYellowbarClasses(), HostuiScriptClasses()});
    ASSERT_EQ(S_OK, KWCreateServerConfigService(&serverConfig_));
    client().Core()->RegisterService(SID_KWServerConfigService, serverConfig_);
    ASSERT_EQ(S_OK, KWCreateMobileStateService(&mobile_));
    client().Core()->RegisterService(SID_KWMobileStateService, mobile_);
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    listeners_ = std::make_unique<KWRecordingListeners>();
    Util::URL::TakeOpenedUrls();
  }
  void TearDown() override {
    for (auto& p : probes_) KWTimer::EraseTimerCallback(p.get(), 1);
    probes_.clear();
    // The module context (tips manager, pushed configuration) goes with the dead queue; the
    // services it holds nothing of.
    client().Core()->UnregisterService(SID_KWServerConfigService);
    client().Core()->UnregisterService(SID_KWMobileStateService);
    serverConfig_ = nullptr;
    mobile_ = nullptr;
    listeners_.reset();
    mgr_.reset();
    Util::Registry::Reset();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  void SetPushedXml(const std::u16string& xml) {
    serverConfig_.As<IKWServerConfigSetup>()->SetCommonServerConfigXml(CKWStringW(xml));
  }
  IKWMobileStateScript* Mobile() { return mobile_.As<IKWMobileStateScript>().get(); }

  // Runs the step after `ms` of the test clock (also while a modal run waits).
  void After(DWORD ms, std::function<void()> step) {
    CKWObject<CProbeTimer>* raw = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CProbeTimer>::Create(&raw));
    CKWComPtr<CProbeTimer> probe;
    probe.Attach(raw);
    probe->step = std::move(step);
    KWTimer::SetTimeout(ms, probe.get(), 1);
    probes_.push_back(probe);
  }
  // Presses the named button of the open window that has the element `in` (the button itself
  // when empty), after `ms`.
  void PressAfter(DWORD ms, const std::u16string& button, const std::u16string& in = u"") {
    After(ms, [button, in] {
      CKWComPtr<IPWWindow> window = FindOpenWindowWith(in.empty() ? button : in);
      ASSERT_TRUE(window) << "no open window with the button";
      EXPECT_TRUE(PWDriver(window.As<IPWElement>()).Click(button));
    });
  }

  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }
  std::vector<std::u16string> OpenedUrls() {
    std::vector<std::u16string> urls;
    for (const auto& u : Util::URL::TakeOpenedUrls()) urls.push_back(u.url.str());
    return urls;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IKWServerConfigService> serverConfig_;
  CKWComPtr<IKWMobileStateService> mobile_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  std::vector<CKWComPtr<CProbeTimer>> probes_;
};
