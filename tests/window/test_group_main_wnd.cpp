// The group collection window over the real chain (its logic over the base, the skin part, the
// group content pane and item factory): built for one group, switched in place to another, a
// flagged reopen of the same group, the group welcome icons and the teardown.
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
#include "tests/window/suite_classes.h"
#include "window/base/IKWMainWndLogic.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"
#include "window/toolbars/IKWSubToolbarLogic.h"
#include "window/toolbars/IKWToolbarLogic.h"

namespace {

// Records the window's UI events with the new group of a switch.
class CGroupEventLog : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD id, DWORD, const char16_t*, IKWData* data) override {
    events.push_back(id);
    if (id == kUiGroupChanged && data) newGroups.push_back(data->GetDWord("dwNewGroupID"));
    return S_OK;
  }
  std::vector<DWORD> events;
  std::vector<DWORD> newGroups;
};

constexpr DWORD kGroupA = 3001;
constexpr DWORD kGroupB = 3002;

class GroupMainWndTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_TRUE(LoadModuleStrings());
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.push_back(WindowMainClasses());
    tables.push_back(WindowProfileClasses());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), tables);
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
    log_ = log;
  }
  void TearDown() override {
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    client().RunLoopsUntilIdle();
    wnd_ = nullptr;
    CKWEventCenter::Reset();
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
    BOOL remember = TRUE;
    ASSERT_EQ(S_OK, wnd_->SwitchGroup(param, &remember));
    EXPECT_FALSE(remember);
    client().RunLoopsUntilIdle();
    if (!window_) {
      CKWComPtr<IKWCollectMainWndLogic> collect = wnd_.As<IKWCollectMainWndLogic>();
      ASSERT_TRUE(collect);
      for (DWORD hwnd : Util::PW::GetWindowHandles()) {
        CKWComPtr<IPWWindow> w;
        Util::PW::FindWindowByHandle(hwnd, &w);
        CKWStringW title;
        if (w) w->GetTitle(&title);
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
    DWORD group = 0;
    if (CKWComPtr<IKWGroupViewFactory> g = factory.As<IKWGroupViewFactory>()) g->GetGroupId(&group);
    return group;
  }
  DWORD ShownGroup() {
    DWORD group = 0;
    wnd_->GetGroupId(&group);
    return group;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
  CKWComPtr<IGroupCollectionMgr> mgrRef_;
  CKWComPtr<IKWGroupMainWndLogic> wnd_;
  CKWComPtr<IKWEventHandler> logRef_;
  CGroupEventLog* log_ = nullptr;
  CKWComPtr<IPWWindow> window_;
};

TEST_F(GroupMainWndTest, OpeningForAnotherGroupSwitchesTitleFactoriesAndTellsTheAreas) {
  Open(kGroupA);
  EXPECT_EQ(ShownGroup(), kGroupA);
  EXPECT_NE(Title().find(u"Hikers"), std::u16string::npos);
  EXPECT_EQ(ViewFactoryGroup(), kGroupA);
  CKWComPtr<IKWLogic> profile;
  wnd_.As<IKWMainWndLogic>()->GetProfileLogic(&profile);
  DWORD profileGroup = 0;
  if (CKWComPtr<IKWGroupProfileLogic> g = profile.As<IKWGroupProfileLogic>()) g->GetGroupID(&profileGroup);
  EXPECT_EQ(profileGroup, kGroupA);
  Open(kGroupB);
  EXPECT_EQ(ShownGroup(), kGroupB);
  EXPECT_NE(Title().find(u"Cooks"), std::u16string::npos);
  EXPECT_EQ(ViewFactoryGroup(), kGroupB);
  EXPECT_EQ(log_->newGroups, std::vector<DWORD>({kGroupB}));
  // The same window switched: one window of the group kind exists.
  CKWComPtr<IPWImage> icon = PWDriver(window_.As<IPWElement>()).FindFrame(u"WelcomeIcon").As<IPWImage>();
  ASSERT_TRUE(icon);
  CKWStringW path;
  icon->GetImage(&path);
  EXPECT_NE(path.str().find(u"welcomeIconGrp.gft"), std::u16string::npos);
}

TEST_F(GroupMainWndTest, TheToolbarAreasFollowTheGroupAndTheSearchBoxReachesTheList) {
  Open(kGroupA);
  CKWComPtr<IKWMainWndLogic> logic = wnd_.As<IKWMainWndLogic>();
  CKWComPtr<IKWLogic> toolbar;
  CKWComPtr<IKWLogic> subToolbar;
  logic->GetToolbarLogic(&toolbar);
  logic->GetSubToolbarLogic(&subToolbar);
  CKWComPtr<IKWToolbarLogic> bar = toolbar.As<IKWToolbarLogic>();
  CKWComPtr<IKWSubToolbarLogic> subBar = subToolbar.As<IKWSubToolbarLogic>();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(subBar);
  const auto groups = [&] {
    DWORD a = 0;
    DWORD b = 0;
    bar->GetGroupID(&a);
    subBar->GetGroupID(&b);
    return std::vector<DWORD>{a, b};
  };
  EXPECT_EQ(groups(), std::vector<DWORD>({kGroupA, kGroupA}));
  Open(kGroupB);
  EXPECT_EQ(groups(), std::vector<DWORD>({kGroupB, kGroupB}));
  PWDriver(window_.As<IPWElement>()).Type(u"ToolbarArea/SearchCtrl/edit", u"soup");
  client().Advance(1000);
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWListViewLogic> list;
  logic->GetListLogic(&list);
  ASSERT_TRUE(list);
  CKWStringW keyword;
  list->GetKeyword(&keyword);
  EXPECT_EQ(keyword.str(), u"soup");
}

TEST_F(GroupMainWndTest, ReopeningTheShownGroupReloadsOnlyWhenItWasFlagged) {
  Open(kGroupA);
  Open(kGroupA);
  EXPECT_TRUE(std::find(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)) ==
              log_->events.end());
  mgr_->SetPendingOpen(kGroupA);
  Open(kGroupA);
  EXPECT_EQ(std::count(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)), 1);
  Open(kGroupA);
  EXPECT_EQ(std::count(log_->events.begin(), log_->events.end(), static_cast<DWORD>(kUiReloadList)), 1);
  EXPECT_TRUE(log_->newGroups.empty());
  EXPECT_NE(Title().find(u"Hikers"), std::u16string::npos);
}

TEST_F(GroupMainWndTest, TheGroupWindowHasNoCapacityPromptAndFlushesTheGroupStoreOnDestroy) {
  Open(kGroupA);
  EXPECT_EQ(wnd_.As<IKWCollectMainWndLogic>()->ShowCapacityExceedTip(), E_NOTIMPL);
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(mgr_->Named("FlushAndReset").size(), 1u);
  // The next window is built for the group asked for.
  Open(kGroupB);
  EXPECT_EQ(ShownGroup(), kGroupB);
  EXPECT_NE(Title().find(u"Cooks"), std::u16string::npos);
}

}  // namespace
