// The windows' toolbar controls: each builds its window's toolbar part with the search box and
// buttons, answers the keyboard's first stops, and, inside the real windows, carries the toolbar
// logic whose sync button a click reaches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/granite/KWContact.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "items/base/KWEventCenter.h"
#include "public/IKWCollectMainWndLogic.h"
#include "public/IKWGroupMainWndLogic.h"
#include "testing/module/RecordingAppTaskMgr.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/search_fixture.h"
#include "window/base/IKWMainWndLogic.h"
#include "window/main/KWMainWndAreas.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"
#include "window/toolbars/IKWToolbarCtrl.h"
#include "window/toolbars/IKWToolbarLogic.h"
#include "window/toolbars/KWToolbarCtrl.h"

namespace {

using Ids = std::vector<DWORD>;

class ToolbarCtrlTest : public SearchWindowFixture {
 protected:
  std::vector<KWClassTable> Classes() const override {
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.insert(tables.end(), {WindowMainClasses(), WindowProfileClasses(), HostuiTipsClasses()});
    return tables;
  }
  void SetUp() override {
    SearchWindowFixture::SetUp();
    ASSERT_TRUE(LoadModuleStrings());
  }
  // The window goes with everything its loops still hold.
  void CloseAll() {
    CloseWindow();
    client().RunLoopsUntilIdle();
  }

  // An empty "ToolbarArea" in the fixture's window, as the windows' skin parts have it.
  CKWComPtr<IPWFrame> MakeArea() {
    // The search box's skin kind, as the windows register it.
    RegisterMainWndSkinKinds();
    CKWComPtr<IPWFrame> area;
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &area));
    area->OnCreate(nullptr, nullptr);
    area->SetName(u"ToolbarArea");
    window_.As<IPWFrame>()->AddChild(area);
    area->SetRect({0, 40, 900, 100});
    return area;
  }

  // The toolbar control the window logic built: the one its toolbar logic drives.
  static CKWComPtr<IKWToolbarCtrl> CtrlOf(IKWMainWndLogic* wnd) {
    CKWComPtr<IKWLogic> logic;
    if (!wnd || FAILED(wnd->GetToolbarLogic(&logic)) || !logic) return nullptr;
    CKWComPtr<IPWFrame> ctrl;
    if (CKWComPtr<IKWToolbarLogic> toolbar = logic.As<IKWToolbarLogic>()) toolbar->GetCtrl(&ctrl);
    return ctrl.As<IKWToolbarCtrl>();
  }
  // The window the control lies in, its events recorded from now on.
  void TakeWindow(IKWToolbarCtrl* ctrl) {
    ASSERT_TRUE(ctrl);
    CloseWindow();
    CKWComPtr<IPWFrame> root;
    ctrl->GetRootFrame(&root);
    window_ = root.As<IPWWindow>();
    ASSERT_TRUE(window_);
    driver_ = std::make_unique<PWDriver>(window_.As<IPWElement>());
    DWORD hwnd = 0;
    root->GetHWND(&hwnd);
    CKWEventCenter::GetInstance()->Subscribe(hwnd, log_);
  }
  Ids Fired() const {
    Ids ids;
    for (const auto& e : log_->entries) ids.push_back(e.id);
    return ids;
  }
  static CKWStringW NameOf(IPWElement* element) {
    CKWStringW name;
    if (element) element->GetName(&name);
    return name;
  }
};

TEST_F(ToolbarCtrlTest, EachWindowsControlBuildsItsOwnPartAndAnswersTheKeyboardsFirstStops) {
  struct Case {
    const char* name;
    CLSID clsid;
    PWSize size;
    std::vector<const char16_t*> present;
    std::vector<const char16_t*> absent;
    const char16_t* firstButton;
  };
  const Case cases[] = {
      {"personal", CKWCollectionToolbarCtrl::kCLSID, {366, 32},
       {u"SearchCtrl", u"NewItemBtn", u"SyncDataBtn", u"WebAssistBtn"}, {u"SubToolbarArea"}, u"NewItemBtn"},
      {"group", CKWGroupToolbarCtrl::kCLSID, {330, 60},
       {u"SearchCtrl", u"SyncDataBtn", u"WebAssistBtn", u"SubToolbarArea", u"CategoryCombo"}, {u"NewItemBtn"},
       u"SyncDataBtn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IPWFrame> area = MakeArea();
    ASSERT_TRUE(area);
    CKWComPtr<IKWToolbarCtrl> ctrl;
    ASSERT_EQ(S_OK, Util::PW::CreateObject(c.clsid, &ctrl));
    ASSERT_EQ(S_OK, ctrl->Create(area, nullptr));
    CKWComPtr<IPWFrame> parent;
    ASSERT_EQ(S_OK, ctrl->GetParent(&parent));
    EXPECT_EQ(parent.get(), area.get());
    window_.As<IPWFrame>()->Layout();
    PWSize size{};
    ctrl->GetSize(&size);
    EXPECT_EQ(size.cx, c.size.cx);
    EXPECT_EQ(size.cy, c.size.cy);
    CKWComPtr<IPWElement> self = ctrl.As<IPWElement>();
    for (const char16_t* name : c.present) {
      CKWComPtr<IPWElement> child;
      EXPECT_EQ(S_OK, ctrl->FindChild(name, &child)) << CKWStringW(name).ToUtf8();
    }
    for (const char16_t* name : c.absent) {
      CKWComPtr<IPWElement> child;
      EXPECT_EQ(E_FAIL, ctrl->FindChild(name, &child)) << CKWStringW(name).ToUtf8();
    }

    // Asked about itself with selector 0: the search edit, then the first button.
    auto* engine = static_cast<CKWToolbarCtrl*>(ctrl.get());
    CKWComPtr<IPWElement> edit, button, none;
    ASSERT_EQ(S_OK, engine->GetFocusEdit(ctrl, 0, &edit));
    EXPECT_EQ(NameOf(edit), CKWStringW(u"edit"));
    ASSERT_EQ(S_OK, engine->GetFocusButton(ctrl, 0, &button));
    EXPECT_EQ(NameOf(button), CKWStringW(c.firstButton));
    EXPECT_EQ(E_FAIL, engine->GetFocusEdit(area, 0, &none));
    EXPECT_EQ(E_FAIL, engine->GetFocusButton(ctrl, 1, &none));
    EXPECT_FALSE(none);

    CloseAll();
    OpenWindow();
  }
}

TEST_F(ToolbarCtrlTest, ThePersonalWindowShowsItsControlAndASyncClickReachesItsLogic) {
  RecordingTrovaryMgr mgr;
  RecordingAppTaskMgr tasks;
  CKWComPtr<IKWCollectMainWndLogic> wnd;
  ASSERT_EQ(S_OK, client().Core()->CreateObject(KW_IID(IKWCollectMainWndLogic), KW_IID(IKWCollectMainWndLogic),
                                                reinterpret_cast<void**>(&wnd)));
  BOOL created = FALSE;
  ASSERT_EQ(S_OK, wnd->ShowWnd(nullptr, &created));
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWToolbarCtrl> ctrl = CtrlOf(wnd.As<IKWMainWndLogic>());
  ASSERT_NO_FATAL_FAILURE(TakeWindow(ctrl));
  // The control stands in the window's toolbar area, the sub-toolbar beside it.
  CKWComPtr<IPWFrame> parent;
  ctrl->GetParent(&parent);
  CKWComPtr<IPWElement> area = parent.As<IPWElement>();
  EXPECT_EQ(NameOf(area), CKWStringW(u"ToolbarArea"));
  EXPECT_TRUE(driver_->IsVisible(u"ToolbarArea/SyncDataBtn"));
  EXPECT_TRUE(driver_->Find(u"SubToolbarArea/CategoryCombo"));

  tasks.calls.clear();
  mgr.Clear();
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/SyncDataBtn"));
  EXPECT_EQ(Fired(), Ids{20});
  // The personal logic synced every draft on it.
  EXPECT_EQ(tasks.calls, (std::vector<std::string>{"SetFetchSrvDat", "QueuePendingTasks 0"}));
  EXPECT_EQ(mgr.Count("FetchUserInfo"), 1u);

  // The control is laid out in the area: a click at the button's place on the window hits it.
  window_.As<IPWFrame>()->Layout();
  PWRect rootRc{}, buttonRc{};
  window_.As<IPWFrame>()->GetScreenRect(&rootRc);
  driver_->FindFrame(u"ToolbarArea/SyncDataBtn")->GetScreenRect(&buttonRc);
  ASSERT_TRUE(driver_->ClickAt({(buttonRc.left + buttonRc.right) / 2 - rootRc.left, (buttonRc.top + buttonRc.bottom) / 2 - rootRc.top}));
  EXPECT_EQ(Fired(), (Ids{20, 20}));
  CloseAll();
}

TEST_F(ToolbarCtrlTest, TheGroupWindowShowsItsControlWithTheSubToolbarAndASyncClickReachesItsLogic) {
  constexpr DWORD kGroup = 3001;
  Util::Group::Directory::AddGroup(9001, kGroup, u"Hikers");
  CKWObject<KWRecordingGroupMgr>* groupMgr = nullptr;
  CKWObject<KWRecordingGroupMgr>::Create(&groupMgr);
  CKWComPtr<IGroupCollectionMgr> mgrRef;
  mgrRef.Attach(static_cast<IGroupCollectionMgr*>(groupMgr));
  client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), mgrRef);
  CKWComPtr<IKWGroupMainWndLogic> wnd;
  ASSERT_EQ(S_OK, client().Core()->CreateObject(KW_IID(IKWGroupMainWndLogic), KW_IID(IKWGroupMainWndLogic),
                                                reinterpret_cast<void**>(&wnd)));
  CKWComPtr<IKWData> param;
  Util::Data::CreateKWData(&param);
  param->SetDWord("dwGroupID", kGroup);
  BOOL remember = TRUE;
  ASSERT_EQ(S_OK, wnd->SwitchGroup(param, &remember));
  client().RunLoopsUntilIdle();
  CKWComPtr<IKWToolbarCtrl> ctrl = CtrlOf(wnd.As<IKWMainWndLogic>());
  ASSERT_NO_FATAL_FAILURE(TakeWindow(ctrl));
  // The sub-toolbar's area lies inside the toolbar control, and its logic filled the combo.
  CKWComPtr<IPWElement> combo;
  ASSERT_EQ(S_OK, ctrl->FindChild(u"CategoryCombo", &combo));
  DWORD entries = 0;
  combo.As<IKWComboSearchCtrl>()->GetItemCount(&entries);
  EXPECT_EQ(entries, 4u);

  groupMgr->Clear();
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/SyncDataBtn"));
  // The toolbar reloads the list while the click's event is still being handed round.
  EXPECT_EQ(Fired(), (Ids{16, 20}));
  const auto fetched = groupMgr->Named("FetchUserInfo");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].values[0], kGroup);
  EXPECT_EQ(groupMgr->Named("HasFreeCapacity").size(), 1u);
  CloseAll();
  wnd = nullptr;
  client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
  Util::Group::Directory::Clear();
}

TEST_F(ToolbarCtrlTest, TabEntersEachToolbarAtItsSearchEditThenItsNamedButton) {
  using Stops = std::vector<std::u16string>;
  const Stops paths = {u"SearchCtrl/edit",         u"ToolbarArea/SearchCtrl/edit",  u"ToolbarArea/NewItemBtn",
                       u"ToolbarArea/SyncDataBtn", u"ToolbarArea/WebAssistBtn",     u"ToolbarArea/CategoryCombo/edit"};
  struct Case {
    const char* name;
    CLSID clsid;
    Stops forward;
  };
  const Case cases[] = {
      {"personal", CKWCollectionToolbarCtrl::kCLSID,
       {u"ToolbarArea/SearchCtrl/edit", u"ToolbarArea/NewItemBtn", u"ToolbarArea/SyncDataBtn",
        u"ToolbarArea/WebAssistBtn", u"SearchCtrl/edit"}},
      {"group", CKWGroupToolbarCtrl::kCLSID,
       {u"ToolbarArea/SearchCtrl/edit", u"ToolbarArea/SyncDataBtn", u"ToolbarArea/WebAssistBtn",
        u"ToolbarArea/CategoryCombo/edit", u"SearchCtrl/edit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IPWFrame> area = MakeArea();
    CKWComPtr<IKWToolbarCtrl> ctrl;
    ASSERT_EQ(S_OK, Util::PW::CreateObject(c.clsid, &ctrl));
    ASSERT_EQ(S_OK, ctrl->Create(area, nullptr));
    window_.As<IPWFrame>()->Layout();
    // The user starts in the box above the toolbar; the box's own button is no stop.
    ASSERT_EQ(S_OK, box_->SetFocus());
    EXPECT_EQ(driver_->TabThrough(static_cast<int>(c.forward.size()), paths), c.forward);
    // Shift+Tab walks the same stops back.
    Stops back(c.forward.rbegin() + 1, c.forward.rend());
    back.push_back(c.forward.back());
    EXPECT_EQ(driver_->TabThrough(static_cast<int>(back.size()), paths, kPWModShift), back);
    CloseAll();
    OpenWindow();
  }
}

}  // namespace
