// The group collection window over the real chain (its logic over the base, the skin part, the
// group areas) with the group manager's recording double, and a log of the window's UI events.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "client/granite/KWContact.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IKWGroupMainWndLogic.h"
#include "public/IKWProfileLogic.h"
#include "testing/module/RecordingGroupMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/main_wnd_fixture.h"
#include "tests/window/shown_window_fixture.h"
#include "tests/window/suite_classes.h"
#include "window/base/IKWMainWndLogic.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"
#include "window/toolbars/IKWSubToolbarLogic.h"
#include "window/toolbars/IKWToolbarLogic.h"

// Records the window's UI events with the new group of a switch.
class CGroupEventLog : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD id, DWORD, const char16_t*, IKWData* data) override {
    events.push_back(id);
    // Grows only on a switch that carries data, so its positions don't line up with those in
    // events.
    if (id == kUiGroupChanged && data) newGroups.push_back(data->GetDWord("dwNewGroupID"));
    return S_OK;
  }
  std::vector<DWORD> events;
  std::vector<DWORD> newGroups;
};

inline constexpr DWORD kGroupA = 3001;
inline constexpr DWORD kGroupB = 3002;

// Opens the group window logic on one of two known groups and follows its switches. Open has to
// come first in a test: it finds window_ and subscribes the log, and Title needs window_ set. A
// second Open with another group is a switch in the same window.
class GroupMainWndTest : public ShownWindowFixture<IKWGroupMainWndLogic> {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_TRUE(LoadModuleStrings());
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.push_back(WindowMainClasses());
    tables.push_back(WindowProfileClasses());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), tables);
    // Open asks for a group by the second number here, the group code, and not by 9001 or 9002.
    Util::Group::Directory::AddGroup(9001, kGroupA, u"Hikers");
    Util::Group::Directory::AddGroup(9002, kGroupB, u"Cooks");
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    mgrRef_.Attach(static_cast<IGroupCollectionMgr*>(mgr_));
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), mgrRef_);
    ASSERT_EQ(S_OK, client().Core()->CreateObject(KW_IID(IKWGroupMainWndLogic), KW_IID(IKWGroupMainWndLogic),
                                                  reinterpret_cast<void**>(&wnd_)));
    CKWObject<CGroupEventLog>* log = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CGroupEventLog>::Create(&log));
    logRef_.Attach(static_cast<IKWEventHandler*>(log));
    // A plain pointer to the object that logRef_ keeps alive, so it is of no use once TearDown has
    // cleared that reference.
    log_ = log;
  }
  void TearDown() override {
    // The window is destroyed while its log, manager and classes are still there, since taking it
    // down can still call on them.
    DestroyShownWindow();
    logRef_ = nullptr;
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    mgrRef_ = nullptr;
    classes_.reset();
    KWUiFixture::TearDown();
  }

  void Open(DWORD group) {
    CKWComPtr<IKWData> param;
    Util::Data::CreateKWData(&param);
    param->SetDWord("dwGroupID", group);
    // Starts as TRUE, so the FALSE expected below shows that SwitchGroup wrote its answer.
    BOOL remember = TRUE;
    ASSERT_EQ(S_OK, wnd_->SwitchGroup(param, &remember));
    EXPECT_FALSE(remember);
    client().RunLoopsUntilIdle();
    // Done once per test, as later calls find window_ set and the log already subscribed under its
    // handle. Events of the first opening are fired before the subscription, so the log doesn't
    // hold them.
    if (!window_) {
      CKWComPtr<IKWCollectMainWndLogic> collect = wnd_.As<IKWCollectMainWndLogic>();
      ASSERT_TRUE(collect);
      for (DWORD hwnd : Util::PW::GetWindowHandles()) {
        CKWComPtr<IPWWindow> w;
        Util::PW::FindWindowByHandle(hwnd, &w);
        CKWStringW title;
        if (w) w->GetTitle(&title);
        // The window is recognised by "collection" in its title; if several match, the last handle
        // in the list wins.
        if (title.str().find(u"collection") != std::u16string::npos) window_ = w;
      }
      ASSERT_TRUE(window_);
      CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logRef_);
    }
  }
  DWORD Hwnd() {
    DWORD hwnd = 0;
    if (window_) window_.As<IPWFrame>()->GetHWND(&hwnd);
    return hwnd;
  }
  std::u16string Title() {
    CKWStringW title;
    window_->GetTitle(&title);
    return title.str();
  }
  DWORD ViewFactoryGroup() {
    CKWComPtr<IKWViewContainerLogic> content;
    wnd_.As<IKWMainWndLogic>()->GetViewContainerLogic(&content);
    CKWComPtr<IKWViewFactory> factory;
    if (content) content->GetViewFactory(&factory);
    // The answer stays 0 if there is no content logic, no factory, or a factory that isn't a group
    // one.
    DWORD group = 0;
    if (CKWComPtr<IKWGroupViewFactory> g = factory.As<IKWGroupViewFactory>()) g->GetGroupId(&group);
    return group;
  }
  DWORD ShownGroup() {
    // This asks the window logic, whereas ViewFactoryGroup asks the factory behind its content, so
    // a test can check that both followed a switch.
    DWORD group = 0;
    wnd_->GetGroupId(&group);
    return group;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
  CKWComPtr<IGroupCollectionMgr> mgrRef_;
  CKWComPtr<IKWEventHandler> logRef_;
  CGroupEventLog* log_ = nullptr;
};
