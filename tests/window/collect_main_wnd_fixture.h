// The personal collection window over the real chain (its logic over the base, the skin part,
// the areas, the store), with a drafts manager double that records the handle it is told and the
// UI events it hears.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "client/basalt/KWFileSystem.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "client/pw/IPWWidgets.h"
#include "public/IKWCollectMainWndLogic.h"
#include "public/IKWDraftsCommitService.h"
#include "window/base/IKWMainWndLogic.h"
#include "client/shell/KWScreen.h"
#include "core/base/ConfigAccess.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "hostui/yellowbar/HostuiYellowbarClasses.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/shown_window_fixture.h"
#include "tests/window/suite_classes.h"
#include "window/list/IKWCollectionListView.h"
#include "window/main/KWMainWndPlacement.h"
#include "window/main/WindowMainClasses.h"
#include "window/profile/WindowProfileClasses.h"

// The drafts manager's double: the window's handle it is told and the UI events it hears.
class CDraftsDouble : public IKWDraftsCommitService, public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDraftsCommitService)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT SetMainWnd(DWORD h) override {
    // Root looks the window up by this value; zero means that no handle has been told yet.
    hwnd = h;
    return S_OK;
  }
  HRESULT SyncAllDataNow(DWORD) override { return S_OK; }
  HRESULT CommitDraftsNow(DWORD, IKWData*) override { return S_OK; }
  HRESULT CommitDrafts(DWORD, IKWData*) override { return S_OK; }
  HRESULT SaveDrafts(DWORD, IKWData*) override { return S_OK; }
  HRESULT DeleteNoDataItem(DWORD) override { return S_OK; }
  HRESULT GetNewDraftLocalID(DWORD* lid) override {
    if (lid) *lid = 0;
    return S_OK;
  }
  HRESULT SyncAllDataNowOverCapacity(DWORD) override { return S_OK; }
  HRESULT OnEvent(DWORD id, DWORD, const char16_t*, IKWData*) override {
    events.push_back(id);
    return S_OK;
  }
  DWORD hwnd = 0;
  std::vector<DWORD> events;
};

// Runs the personal window logic with the drafts service replaced by the double. SetUp only
// creates the logic, so StorePlacement or AddStored can put state in place before the window is
// shown. Placement and Close need the window_ that Open sets.
class CollectMainWndTest : public ShownWindowFixture<IKWCollectMainWndLogic> {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    // The file systems are cleared here and again at the end of TearDown, so that saved files
    // don't carry over from one test to another.
    FS::RemoveAllFileSystems();
    ASSERT_TRUE(LoadModuleStrings());
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.push_back(WindowMainClasses());
    tables.push_back(WindowProfileClasses());
    tables.push_back(HostuiYellowbarClasses());
    tables.push_back(HostuiTipsClasses());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), tables);
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetForwardLoads(true);
    listeners_ = std::make_unique<KWRecordingListeners>();
    CKWObject<CDraftsDouble>* drafts = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CDraftsDouble>::Create(&drafts));
    // Attach takes over the reference from Create; drafts_ is a second, uncounted pointer to the
    // same object, for reading hwnd and events.
    draftsRef_.Attach(static_cast<IKWDraftsCommitService*>(drafts));
    drafts_ = drafts;
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(IKWDraftsCommitService), draftsRef_));
    ASSERT_TRUE(client().Core()->CreateObject(KW_IID(IKWCollectMainWndLogic), KW_IID(IKWCollectMainWndLogic),
                                              reinterpret_cast<void**>(&wnd_)) == S_OK);
  }
  void TearDown() override {
    // The window goes first, while the services and classes it was built on are still registered.
    // The double is then withdrawn from the core before the fixture drops its own reference.
    DestroyShownWindow();
    client().Core()->UnregisterService(KW_IID(IKWDraftsCommitService));
    draftsRef_ = nullptr;
    listeners_.reset();
    mgr_.reset();
    classes_.reset();
    Util::Shell::ResetPrimaryScreenSize();
    KWUiFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  void Open() {
    BOOL created = FALSE;
    ASSERT_EQ(S_OK, wnd_->ShowWnd(nullptr, &created));
    // Drained before Root is asked, so that work posted while showing has run by the time the
    // handle is needed.
    client().RunLoopsUntilIdle();
    CKWComPtr<IPWFrame> root = Root();
    window_ = root.As<IPWWindow>();
    ASSERT_TRUE(window_);
  }
  // The window is the one whose handle the drafts manager was told.
  CKWComPtr<IPWFrame> Root() {
    CKWComPtr<IPWWindow> window;
    // Null comes back for a missing double, a handle that is still zero or one that finds no
    // window; Open turns this into a failed assertion.
    if (!drafts_ || !drafts_->hwnd || FAILED(Util::PW::FindWindowByHandle(drafts_->hwnd, &window))) return nullptr;
    return window.As<IPWFrame>();
  }
  PWRect Placement() {
    PWRect rc{};
    window_->GetPlacement(&rc);
    return rc;
  }
  int32_t PanelWidth(const char16_t* name) {
    CKWComPtr<IPWFrame> panel = PWDriver(window_.As<IPWElement>()).FindFrame(name);
    PWRect rc{};
    // A missing panel leaves the rectangle zeroed, so its width reads as 0.
    if (panel) panel->GetRect(&rc);
    return rc.Width();
  }
  // The window is stored as a corner and a size, while Placement answers edges: x 100 with w 800
  // corresponds to a right edge of 900.
  static void StorePlacement(int32_t x, int32_t y, int32_t w, int32_t h, int32_t zoomed, int32_t list,
                             int32_t folder) {
    CKWComPtr<IKWData> p;
    Util::Data::CreateKWData(&p);
    p->SetInt("nX", x);
    p->SetInt("nY", y);
    p->SetInt("nWidth", w);
    p->SetInt("nHeight", h);
    p->SetInt("bZoomed", zoomed);
    p->SetInt("nListViewWidth", list);
    p->SetInt("nFolderCtlWidth", folder);
    SaveMainWndPlacement(p);
  }
  void Close() {
    ASSERT_TRUE(window_);
    window_->Close(0);
    // Closing may leave posted work behind, so it is run before the test looks at the outcome.
    // window_ is not cleared here.
    client().RunLoopsUntilIdle();
  }
  DWORD AddStored(const char16_t* title) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetDWord(ItemKey::dwItemType, ItemType_Text);
    // Each item stored this way gets the same local time, so a test can't use time to tell their
    // order.
    r->SetTime64(ItemKey::u64LocalTime, 1000);
    CKWComPtr<IKWData> summary;
    r->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strAbstract, title);
    EXPECT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(ItemType_Text, r, TRUE));
    // The id is not set above: it is read back from the same record, so this must come after the
    // store call, which is relied on to write it there.
    return r->GetDWord(ItemKey::dwId);
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  CKWComPtr<IKWDraftsCommitService> draftsRef_;
  CDraftsDouble* drafts_ = nullptr;
};
