// The keyboard's way through the windows' toolbars: Tab enters a toolbar at its search edit, goes
// on to the button its control names next, then to its other buttons, and Shift+Tab goes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/search_fixture.h"
#include "window/main/KWMainWndAreas.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"
#include "window/toolbars/IKWToolbarCtrl.h"
#include "window/toolbars/KWToolbarCtrl.h"

namespace {

class ToolbarKeyboardOrderTest : public SearchWindowFixture {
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

  // The toolbar of a window built into a "ToolbarArea" below the fixture's own search box.
  CKWComPtr<IKWToolbarCtrl> MakeToolbar(REFCLSID clsid) {
    RegisterMainWndSkinKinds();
    CKWComPtr<IPWFrame> area;
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &area));
    area->OnCreate(nullptr, nullptr);
    area->SetName(u"ToolbarArea");
    window_.As<IPWFrame>()->AddChild(area);
    area->SetRect({0, 40, 900, 100});
    CKWComPtr<IKWToolbarCtrl> ctrl;
    EXPECT_EQ(S_OK, Util::PW::CreateObject(clsid, &ctrl));
    if (ctrl) {
      EXPECT_EQ(S_OK, ctrl->Create(area, nullptr));
    }
    window_.As<IPWFrame>()->Layout();
    return ctrl;
  }

  // The element with the focus, by its path.
  std::string Focused() const {
    static const char16_t* const kStops[] = {u"SearchCtrl/edit",         u"ToolbarArea/SearchCtrl/edit",
                                             u"ToolbarArea/NewItemBtn",  u"ToolbarArea/SyncDataBtn",
                                             u"ToolbarArea/WebAssistBtn", u"ToolbarArea/CategoryCombo/edit"};
    for (const char16_t* path : kStops) {
      CKWComPtr<IPWFrame> frame = driver_->FindFrame(path);
      BOOL focus = FALSE;
      if (frame && SUCCEEDED(frame->HasFocus(&focus)) && focus) return KWToUtf8(path);
    }
    return "?";
  }
  std::vector<std::string> Tabs(int count, DWORD modifiers = 0) {
    std::vector<std::string> stops;
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(driver_->KeyToFocus(kPWKeyTab, modifiers));
      stops.push_back(Focused());
    }
    return stops;
  }
};

TEST_F(ToolbarKeyboardOrderTest, TabEntersEachToolbarAtItsSearchEditThenItsNamedButton) {
  using Stops = std::vector<std::string>;
  struct Case {
    const char* name;
    CLSID clsid;
    Stops forward;
  };
  const Case cases[] = {
      {"personal", CKWCollectionToolbarCtrl::kCLSID,
       {"ToolbarArea/SearchCtrl/edit", "ToolbarArea/NewItemBtn", "ToolbarArea/SyncDataBtn", "ToolbarArea/WebAssistBtn",
        "SearchCtrl/edit"}},
      {"group", CKWGroupToolbarCtrl::kCLSID,
       {"ToolbarArea/SearchCtrl/edit", "ToolbarArea/SyncDataBtn", "ToolbarArea/WebAssistBtn",
        "ToolbarArea/CategoryCombo/edit", "SearchCtrl/edit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWToolbarCtrl> ctrl = MakeToolbar(c.clsid);
    ASSERT_TRUE(ctrl);
    // The user starts in the box above the toolbar.
    ASSERT_EQ(S_OK, box_->SetFocus());
    EXPECT_EQ(Tabs(static_cast<int>(c.forward.size())), c.forward);
    // Shift+Tab walks the same stops back.
    Stops back(c.forward.rbegin() + 1, c.forward.rend());
    back.push_back(c.forward.back());
    EXPECT_EQ(Tabs(static_cast<int>(back.size()), kPWModShift), back);
    CloseWindow();
    client().RunLoopsUntilIdle();
    OpenWindow();
  }
}

}  // namespace
