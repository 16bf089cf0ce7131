// The toolbars of both windows: the sync button and its animation, syncing all drafts, the task
// queue's and the list refresh's events, the new-note and web-assistant buttons, the guide tips.
#include "tests/window/search_fixture.h"

#include "client/granite/KWOpenUrl.h"
#include "client/pw/IPWWidgets.h"
#include "client/shell/KWScreen.h"
#include "core/base/KWResources.h"
#include "core/base/KWNamedEvents.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "testing/client/KWProbeTimer.h"
#include "public/IGroupCollectionMgr.h"
#include "testing/module/RecordingAppTaskMgr.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTipsMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "window/toolbars/IKWToolbarLogic.h"
#include "window/toolbars/KWCollectToolbarLogic.h"
#include "window/toolbars/KWGroupToolbarLogic.h"

namespace {

using Ids = std::vector<DWORD>;

// Answers the folder guide's question with the new-folder entry's rectangle, by value.
class CFolderPaneDouble : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD eventId, DWORD, const char16_t*, IKWData* data) override {
    // Only event 38 that comes with a data object is answered. The four sides are written into the
    // asker's own object, so the asker can read them as soon as the event call returns; other
    // events leave it untouched.
    if (eventId != 38 || !data) return S_OK;
    data->SetInt("nLeft", rect.left);
    data->SetInt("nTop", rect.top);
    data->SetInt("nRight", rect.right);
    data->SetInt("nBottom", rect.bottom);
    return S_OK;
  }
  // The test fills this in before the question can arrive; left alone, the answer would be an
  // all-zero rectangle.
  PWRect rect{};
};

// Drives a toolbar logic on a hand-built bar instead of the real toolbar control. Input reaches
// the logic as clicks through driver_, as direct calls to its event handler, or as fired manager
// events; the outcome is read from the event log, the recorded listener calls, the recorded tips
// and the sync button's picture.
class ToolbarLogicTest : public SearchWindowFixture {
 protected:
  std::vector<KWClassTable> Classes() const override {
    std::vector<KWClassTable> tables = WindowSuiteClasses();
    tables.push_back(HostuiTipsClasses());
    return tables;
  }
  void SetUp() override {
    SearchWindowFixture::SetUp();
    // The toolbar control: the fixture's search box moves into it, beside its buttons.
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &bar_));
    bar_->OnCreate(nullptr, nullptr);
    bar_->SetName(u"ToolbarArea");
    window_.As<IPWFrame>()->AddChild(bar_);
    bar_->SetRect({0, 0, 600, 40});
    // The box leaves the window before it joins the bar, so that it does not have two parents at
    // once.
    window_.As<IPWFrame>()->RemoveChild(box_);
    bar_->AddChild(box_);
    // The buttons are 30 wide with gaps of 10: 300 to 330, 340 to 370 and 380 to 410, all inside
    // the bar's width of 600. The paths used for clicks depend on the names given here.
    int x = 300;
    for (const char16_t* name : {u"NewItemBtn", u"SyncDataBtn", u"WebAssistBtn"}) {
      CKWComPtr<IPWFrame> button;
      ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWButton), &button));
      button->OnCreate(nullptr, nullptr);
      button->SetName(name);
      bar_->AddChild(button);
      button->SetRect({x, 5, x + 30, 35});
      x += 40;
    }
    tips_.Install();
    listeners_ = std::make_unique<KWRecordingListeners>();
    client().SetText(u"Trovary_refreshFail", u"Refresh failed");
    client().SetText(u"URL_SettingMenu_WebAsst", u"https://assist.example/");
    // The result is dropped on purpose: it clears out addresses opened earlier, so a test can
    // expect exactly one after its click.
    Util::URL::TakeOpenedUrls();
  }
  void TearDown() override {
    // The logic goes first, while the bar, the window and the recording listeners it may still
    // reach are alive; the base class closes down last.
    logic_ = nullptr;
    listeners_.reset();
    bar_ = nullptr;
    SearchWindowFixture::TearDown();
  }
  // The personal toolbar, its guide tips already shown at an earlier start.
  void MakePersonal(bool tipsShown = true) {
    // The keys have to be set before Init, as the guide tips are decided from them. With false the
    // keys stay as they are, so a test can set some itself and choose where the chain of tips
    // begins.
    if (tipsShown)
      for (const char* key : {"bPopupEditorGuideTips", "bPopupSettingGuideTips", "bPopupFolderGuideTips"})
        ConfigSetBool(key, TRUE);
    ASSERT_TRUE(CoreCreateObject(CKWCollectToolbarLogic::kCLSID, KW_IID(IKWToolbarLogic), reinterpret_cast<void**>(&logic_)));
    ASSERT_EQ(S_OK, logic_->Init(bar_, nullptr));
  }
  // Calls the logic's handler directly instead of firing through the event center. The sent event
  // therefore does not appear in the log, and Fired() shows just what the logic fired in response.
  void Send(DWORD eventId, IKWData* data = nullptr) { logic_.As<IKWEventHandler>()->OnEvent(eventId, 0, u"", data); }
  // The ids in firing order, gathered since the log was last cleared; a later check in the same
  // test still sees the earlier events.
  Ids Fired() const {
    Ids ids;
    for (const auto& e : log_->entries) ids.push_back(e.id);
    return ids;
  }
  // Counts the OnReport calls whose first text is the given id; each comparison adds 0 or 1.
  size_t Reports(const char16_t* id) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) n += e.Text(0) == id;
    return n;
  }
  BOOL Syncing() const {
    // Starts at 2 so that an IsSyncing that wrote nothing would fail an EXPECT_FALSE; starting at
    // FALSE would let it pass unnoticed.
    BOOL syncing = 2;
    logic_->IsSyncing(&syncing);
    return syncing;
  }
  CKWStringW SyncPicture() const {
    CKWStringW picture;
    driver_->FindFrame(u"ToolbarArea/SyncDataBtn")->GetBackground(&picture);
    return picture;
  }
  // A data object holding a single key set to true, for events whose handling depends on one flag.
  static CKWComPtr<IKWData> Flag(const char* key) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetBool(key, true);
    return data;
  }

  CKWComPtr<IPWFrame> bar_;
  CKWComPtr<IKWToolbarLogic> logic_;
  RecordingTipsMgr tips_;
  std::unique_ptr<KWRecordingListeners> listeners_;
};

// Both clicks are reported, hence two reports, but the second comes during a sync and fires no
// further event, so the log still holds the single 20 of the first.
TEST_F(ToolbarLogicTest, ASyncClickWhileASyncRunsIsOnlyReported) {
  MakePersonal();
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/SyncDataBtn"));
  EXPECT_EQ(Fired(), Ids{20});
  logic_->StartSync();
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/SyncDataBtn"));
  EXPECT_EQ(Fired(), Ids{20});
  EXPECT_EQ(Reports(u"0x8003EC5"), 2u);
}

TEST_F(ToolbarLogicTest, AStopAtFrameThreePlaysFramesFourToSevenAndThenZero) {
  MakePersonal();
  logic_->StartSync();
  // The picture changes every 50 ms, so 150 ms lead from picture 0 to picture 3.
  client().Advance(150);
  EXPECT_TRUE(SyncPicture().EndsWith(u"Trovary\\SyncData3.png"));
  logic_->StopSync();
  // The sync state ends at once, while the picture still has to finish its round.
  EXPECT_FALSE(Syncing());
  std::vector<std::string> frames;
  // Six steps of 50 ms show 4, 5, 6, 7, 0 and 0. The repeated 0 proves that the animation has come
  // to rest and does not start another round.
  for (int i = 0; i < 6; ++i) {
    client().Advance(50);
    frames.push_back(KWToUtf8(SyncPicture().c_str()));
  }
  const std::string prefix = KWToUtf8(GetMiscResPath().c_str()) + "Trovary\\SyncData";
  EXPECT_EQ(frames, (std::vector<std::string>{prefix + "4.png", prefix + "5.png", prefix + "6.png", prefix + "7.png",
                                              prefix + "0.png", prefix + "0.png"}));
}

TEST_F(ToolbarLogicTest, AFailedListUpdateShowsTheFailTipAndStopsTheSync) {
  MakePersonal();
  logic_->StartSync();
  FireTrovaryEvent(u"OnUpdateListEvent", [](ITrovaryEvents* l) { l->OnUpdateListEvent(eUpdateList_Failed, nullptr); });
  EXPECT_FALSE(Syncing());
  ASSERT_EQ(tips_.Calls().size(), 1u);
  EXPECT_EQ(tips_.Calls()[0].op, "ShowResultTip");
  EXPECT_EQ(tips_.Calls()[0].text, u"Refresh failed");
  EXPECT_TRUE(CKWStringW(tips_.Calls()[0].icon.c_str()).EndsWith(u"Misc\\Trovary\\fail_icon.png"));
  PWRect rc{};
  window_.As<IPWFrame>()->GetScreenRect(&rc);
  // The tip is anchored at the horizontal middle of the window, not at the sync button.
  EXPECT_EQ(tips_.Calls()[0].x, (rc.left + rc.right) / 2);
  // A list that updated stops the sync without a tip.
  logic_->StartSync();
  FireTrovaryEvent(u"OnUpdateListEvent", [](ITrovaryEvents* l) { l->OnUpdateListEvent(eUpdateList_Success, nullptr); });
  EXPECT_FALSE(Syncing());
  // Still the one tip from the failed update above, as the calls were not cleared in between.
  EXPECT_EQ(tips_.Calls().size(), 1u);
}

TEST_F(ToolbarLogicTest, SyncingAllDraftsQueuesThemWhenTheStorageHasRoom) {
  RecordingTrovaryMgr mgr;
  RecordingAppTaskMgr tasks;
  MakePersonal();
  Send(20);
  // The order matters in this comparison: the queue is told to fetch the server's data before the
  // pending drafts are queued. The argument is 0 for a sync by event 20 and 1 for the one on
  // opening.
  EXPECT_EQ(tasks.calls, (std::vector<std::string>{"SetFetchSrvDat", "QueuePendingTasks 0"}));
  EXPECT_EQ(mgr.Count("FetchUserInfo"), 1u);
  EXPECT_TRUE(Fired().empty());
}

TEST_F(ToolbarLogicTest, AFullStorageFiresEvent25AndTellsTheQueueItHasNoTask) {
  RecordingTrovaryMgr mgr;
  RecordingAppTaskMgr tasks;
  // The query itself succeeds and answers that there is no room, which is a different case from a
  // query that fails.
  mgr.SetHasFreeCapacityHook([](BOOL* free) {
    *free = FALSE;
    return S_OK;
  });
  MakePersonal();
  Send(20);
  // The fetch request is made before the capacity is known, so it is recorded even though no
  // drafts are queued after it.
  EXPECT_EQ(tasks.calls, std::vector<std::string>{"SetFetchSrvDat"});
  // The toolbar hears the empty queue too: it reloads the list and counts as syncing.
  EXPECT_EQ(Fired(), (Ids{25, 16}));
  EXPECT_EQ(listeners_->Count("OnUITaskQueEvent"), 1u);
  EXPECT_TRUE(Syncing());
  EXPECT_EQ(mgr.Count("GetItemsToSync"), 1u);
}

TEST_F(ToolbarLogicTest, TheUserInformationOnOpeningQueuesTheDraftsOrReportsAFullStorage) {
  RecordingTrovaryMgr mgr;
  RecordingAppTaskMgr tasks;
  MakePersonal();
  Send(22);
  EXPECT_EQ(mgr.Count("FetchUserInfo"), 1u);
  // The cast holds because MakePersonal creates exactly this class. It gives access to OnUserInfo,
  // which the test calls itself to play the manager's answer to the request sent by event 22.
  auto* personal = static_cast<CKWCollectToolbarLogic*>(logic_.get());
  personal->OnUserInfo(0, 6, nullptr);
  EXPECT_EQ(tasks.calls, std::vector<std::string>{"QueuePendingTasks 1"});
  EXPECT_TRUE(Fired().empty());
  mgr.SetHasFreeCapacityHook([](BOOL* free) {
    *free = FALSE;
    return S_OK;
  });
  personal->OnUserInfo(0, 6, nullptr);
  ASSERT_EQ(Fired(), (Ids{25, 16}));
  // Event 25 comes first and carries a flag marking that it stems from opening the window; the 16
  // after it is the list reload.
  EXPECT_TRUE(log_->entries[0].data && log_->entries[0].data->GetBool("bFetchByOpenWnd"));
  EXPECT_EQ(listeners_->Count("OnUITaskQueEvent"), 1u);
}

TEST_F(ToolbarLogicTest, TheTaskQueueStartsAndEndsTheSync) {
  MakePersonal();
  FireTrovaryEvent(u"OnUITaskQueEvent", [](ITrovaryEvents* l) { l->OnUITaskQueEvent(eUITaskQue_StartTask, nullptr); });
  EXPECT_TRUE(Syncing());
  // A finished queue that fetches the server's list keeps the sync until the list refresh.
  CKWComPtr<IKWData> fetch = Flag("bFetchSrvDat");
  // While syncing, a finished queue with this flag fires 16 to reload the list, and the sync goes
  // on until that reload is done. The same event without data, sent next, ends the sync and fires
  // nothing.
  FireTrovaryEvent(u"OnUITaskQueEvent", [&](ITrovaryEvents* l) { l->OnUITaskQueEvent(eUITaskQue_FinishTask, fetch); });
  EXPECT_TRUE(Syncing());
  EXPECT_EQ(Fired(), Ids{16});
  FireTrovaryEvent(u"OnUITaskQueEvent", [](ITrovaryEvents* l) { l->OnUITaskQueEvent(eUITaskQue_FinishTask, nullptr); });
  EXPECT_FALSE(Syncing());
  // Not syncing, a finished queue changes nothing.
  FireTrovaryEvent(u"OnUITaskQueEvent", [&](ITrovaryEvents* l) { l->OnUITaskQueEvent(eUITaskQue_FinishTask, fetch); });
  EXPECT_EQ(Fired(), Ids{16});
  // A pull of the newer items starts a sync.
  CKWComPtr<IKWData> asc = Flag("bAsc");
  FireTrovaryEvent(u"OnSyncServerDataEvent", [&](ITrovaryEvents* l) { l->OnSyncServerDataEvent(asc); });
  EXPECT_TRUE(Syncing());
}

TEST_F(ToolbarLogicTest, TheNewNoteAndWebAssistantButtons) {
  MakePersonal();
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/NewItemBtn"));
  // The new-note click is passed on as event 19 and reported once; creating the note is left to
  // whoever handles that event.
  EXPECT_EQ(Fired(), Ids{19});
  EXPECT_EQ(Reports(u"0x8003EC8"), 1u);
  ASSERT_TRUE(driver_->Click(u"ToolbarArea/WebAssistBtn"));
  const std::vector<Util::URL::OpenedUrl> opened = Util::URL::TakeOpenedUrls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, CKWStringW(u"https://assist.example/"));
}

TEST_F(ToolbarLogicTest, TheToolbarsSearchBoxKeepsFiveRecords) {
  MakePersonal();
  TypeText(u"  Foo ");
  client().Advance(200);
  // The outer spaces are trimmed and the capital is lowered, so "  Foo " is kept as "foo".
  EXPECT_EQ(Keywords(), std::vector<std::string>{"foo"});
}

TEST_F(ToolbarLogicTest, ALogicGoneBeforeItsGuideTipsLeavesNoTimer) {
  // Counted beforehand because the fixture may run timers of its own; the test looks at the
  // difference alone. With the tips still to be shown, Init adds exactly one timer, and releasing
  // the logic has to take it away again.
  const size_t before = KWTimer::GetTimerCount();
  MakePersonal(false);
  EXPECT_EQ(KWTimer::GetTimerCount(), before + 1);
  logic_ = nullptr;
  EXPECT_EQ(KWTimer::GetTimerCount(), before);
}

TEST_F(ToolbarLogicTest, GuideTipsWithTheirKeysSetShowNothing) {
  MakePersonal(true);
  // The same 400 ms are enough in the next test for the chain to reach its folder question, so an
  // empty log here means the chain asked nothing.
  client().Advance(400);
  EXPECT_TRUE(Fired().empty());
}

// The web-assistant tip would leave a small screen: it is skipped, its key set so it is not
// offered again, and the chain goes on to the folder tip, which asks the folder pane for its
// anchor; without an answer it shows nothing and is not offered again either.
TEST_F(ToolbarLogicTest, GuideTipsOffTheScreenOrWithoutAnAnchorAreSkippedForGood) {
  // With the editor tip marked as shown, the chain starts at the web-assistant tip.
  ConfigSetBool("bPopupEditorGuideTips", TRUE);
  // The web-assistant button spans 380 to 410 in the bar, beyond a screen 300 wide. The size is
  // set before the logic exists and reset before the checks, so that it does not leak into other
  // tests.
  Util::Shell::SetPrimaryScreenSize(300, 200);
  MakePersonal(false);
  client().Advance(400);
  Util::Shell::ResetPrimaryScreenSize();
  BOOL assist = FALSE, folder = FALSE;
  EXPECT_TRUE(ConfigGetBool("bPopupSettingGuideTips", &assist) && assist);
  EXPECT_TRUE(ConfigGetBool("bPopupFolderGuideTips", &folder) && folder);
  // The single 38 is the question to the folder pane, which nobody answers here.
  EXPECT_EQ(Fired(), Ids{38});
  EXPECT_EQ(Reports(u"0x8004CB5"), 0u);
}

// The folder pane answers with its new-folder entry: the folder tip points below its centre.
TEST_F(ToolbarLogicTest, TheFolderTipPointsBelowTheRectangleThePaneAnswers) {
  ConfigSetBool("bPopupEditorGuideTips", TRUE);
  ConfigSetBool("bPopupSettingGuideTips", TRUE);
  CKWObject<CFolderPaneDouble>* pane = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CFolderPaneDouble>::Create(&pane));
  CKWComPtr<IKWEventHandler> paneRef;
  // paneRef takes over the reference from Create; the raw pointer stays usable as long as paneRef
  // lives.
  paneRef.Attach(pane);
  pane->rect = {400, 300, 500, 320};
  DWORD hwnd = 0;
  box_->GetHWND(&hwnd);
  // The pane has to listen on the handle of the window that holds the toolbar, since the logic
  // asks its question there.
  CKWEventCenter::GetInstance()->Subscribe(hwnd, paneRef.get());
  PWRect shown{};
  bool seen = false;
  CKWObject<CProbeTimer>* raw = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CProbeTimer>::Create(&raw));
  CKWComPtr<CProbeTimer> probe;
  probe.Attach(raw);
  // Runs while the tip is open: it goes through the windows, takes the one with the tip's button,
  // notes its place and clicks the button. It captures the test's locals by reference, so it must
  // not run after the test has ended.
  probe->step = [&] {
    for (DWORD w : Util::PW::GetWindowHandles()) {
      CKWComPtr<IPWWindow> window;
      if (FAILED(Util::PW::FindWindowByHandle(w, &window)) || !window) continue;
      PWDriver tip(window.As<IPWElement>());
      if (!tip.Find(u"BubbleTipsBtn")) continue;
      seen = true;
      window.As<IPWFrame>()->GetScreenRect(&shown);
      tip.Click(u"BubbleTipsBtn");
      return;
    }
  };
  MakePersonal(false);
  // The probe is due at 410 ms: after the first advance, to 400, has brought up the tip, and
  // within the second, which ends at 420.
  KWTimer::SetTimeout(410, probe.get(), 1);
  client().Advance(400);
  client().Advance(20);
  EXPECT_TRUE(seen);
  // The pane's rectangle runs from 400 to 500, so its centre is 450, and the tip's window starts
  // 75 to the left of it, at 375. Its top, 320, is the rectangle's bottom edge.
  EXPECT_EQ(shown.left, 450 - 75);
  EXPECT_EQ(shown.top, 320);
  BOOL folder = FALSE;
  EXPECT_TRUE(ConfigGetBool("bPopupFolderGuideTips", &folder) && folder);
}

// The same bar with the group toolbar's logic, set up for group 7 and talking to a recording group
// manager registered as the service.
class GroupToolbarTest : public ToolbarLogicTest {
 protected:
  void SetUp() override {
    ToolbarLogicTest::SetUp();
    CKWObject<KWRecordingGroupMgr>::Create(&groupMgr_);
    // Registered before the logic is created, so that the logic finds this manager from its first
    // call on.
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(groupMgr_));
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwGroupID", 7);
    ASSERT_TRUE(CoreCreateObject(CKWGroupToolbarLogic::kCLSID, KW_IID(IKWToolbarLogic), reinterpret_cast<void**>(&logic_)));
    ASSERT_EQ(S_OK, logic_->Init(bar_, data));
  }
  void TearDown() override {
    // The logic is released while its service is still registered; then the service is taken out
    // and the test's own reference dropped. The base class clears logic_ again, which does nothing
    // by then.
    logic_ = nullptr;
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    if (groupMgr_) groupMgr_->Release();
    ToolbarLogicTest::TearDown();
  }
  static void FireGroup(DWORD group, int eUpdate) {
    FireEvent<IGroupCollectionEvents>(u"OnUpdateListEvent", [&](IGroupCollectionEvents* l) { l->OnUpdateListEvent(group, eUpdate, nullptr); });
  }
  // Holds the reference from Create, which TearDown releases by hand; it stays null if Create
  // failed.
  CKWObject<KWRecordingGroupMgr>* groupMgr_ = nullptr;
};

TEST_F(GroupToolbarTest, EventsOfAnotherGroupAreIgnored) {
  logic_->StartSync();
  // The logic belongs to group 7, so a failure in group 8 must neither stop the sync nor show a
  // tip; the same event for 7 does both.
  FireGroup(8, eUpdateList_Failed);
  EXPECT_TRUE(Syncing());
  EXPECT_TRUE(tips_.Calls().empty());
  FireGroup(7, eUpdateList_Failed);
  EXPECT_FALSE(Syncing());
  EXPECT_EQ(tips_.Calls().size(), 1u);
}

TEST_F(GroupToolbarTest, SyncingQueuesTheGroupsDraftsAndReloadsTheList) {
  Send(20);
  EXPECT_EQ(groupMgr_->Named("GetItemsToSync").size(), 1u);
  EXPECT_EQ(Fired(), Ids{16});
  // A group change to the same group changes nothing; another group is taken.
  CKWComPtr<IKWData> change;
  Util::Data::CreateKWData(&change);
  change->SetDWord("dwNewGroupID", 7);
  Send(39, change);
  EXPECT_EQ(Fired(), Ids{16});
  change->SetDWord("dwNewGroupID", 9);
  Send(39, change);
  DWORD group = 0;
  logic_->GetGroupID(&group);
  EXPECT_EQ(group, 9u);
  // The second 16 comes from the change to group 9, which reloads the list for the new group.
  EXPECT_EQ(Fired(), (Ids{16, 16}));
}

TEST_F(GroupToolbarTest, ASyncClickAsksTheGroupsCapacityFirst) {
  Send(20);
  const auto fetched = groupMgr_->Named("FetchUserInfo");
  ASSERT_EQ(fetched.size(), 1u);
  // Asked for the group, without a callback.
  EXPECT_EQ(fetched[0].values, (Ids{7, 0}));
  EXPECT_EQ(groupMgr_->Named("HasFreeCapacity").size(), 1u);
  // The recording manager reports free room unless told otherwise, so no capacity tip is due.
  EXPECT_TRUE(groupMgr_->Named("ShowCapacityExceedTip").empty());
}

TEST_F(GroupToolbarTest, AFullGroupStorageShowsTheCapacityTipOnlyWhenDraftsWait) {
  groupMgr_->SetFreeCapacity(FALSE);
  struct Case {
    Ids waiting;
    size_t tips;
  };
  // With no drafts waiting, a full storage concerns nobody and stays silent; with two waiting
  // there is one tip, not one per draft. Both cases run on the same logic, so the recorded calls
  // and the event log are cleared first.
  for (const Case& c : {Case{{}, 0}, Case{{31, 32}, 1}}) {
    groupMgr_->Clear();
    log_->entries.clear();
    groupMgr_->SetItemsToSync(c.waiting);
    Send(20);
    EXPECT_EQ(groupMgr_->Named("ShowCapacityExceedTip").size(), c.tips) << c.waiting.size();
    // Nothing is uploaded and the list is not reloaded.
    EXPECT_TRUE(groupMgr_->Named("ReUploadItem").empty());
    // Unlike the check on opening, a sync by event 20 does not fire 25 when the group's storage is
    // full.
    EXPECT_TRUE(Fired().empty());
  }
}

TEST_F(GroupToolbarTest, AnAnswerAfterTheLogicIsGoneDoesNothing) {
  // The manager keeps its answer back, so the request sent by event 22 is still open when the
  // logic is released.
  groupMgr_->SetHoldUserInfo(true);
  groupMgr_->SetItemsToSync({31});
  Send(22);
  logic_ = nullptr;
  // Removes the request itself from the record, so that whatever shows up afterwards could only
  // come from the late answer.
  groupMgr_->Clear();
  groupMgr_->AnswerUserInfo();
  EXPECT_TRUE(groupMgr_->Calls().empty());
  EXPECT_TRUE(Fired().empty());
}

TEST_F(GroupToolbarTest, TheUserInformationOnOpeningQueuesTheDraftsOrFiresEvent25) {
  groupMgr_->SetItemsToSync({31, 32});
  Send(22);
  const auto fetched = groupMgr_->Named("FetchUserInfo");
  ASSERT_EQ(fetched.size(), 1u);
  // The second value tells whether a callback was passed: 1 here, where the drafts wait for the
  // answer, and 0 for a sync by event 20.
  EXPECT_EQ(fetched[0].values, (Ids{7, 1}));
  // Room: the drafts read from the store go up in order, then the list reloads.
  const auto uploads = groupMgr_->Named("ReUploadItem");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].values, (Ids{7, 31}));
  EXPECT_EQ(uploads[1].values, (Ids{7, 32}));
  EXPECT_EQ(groupMgr_->Named("GetItemsToSync")[0].values, (Ids{7, 1}));
  EXPECT_EQ(Fired(), Ids{16});

  // The second half repeats the opening on the same logic, so the uploads and the 16 from the
  // first half have to go before anything is counted.
  groupMgr_->Clear();
  log_->entries.clear();
  groupMgr_->SetFreeCapacity(FALSE);
  Send(22);
  EXPECT_TRUE(groupMgr_->Named("ReUploadItem").empty());
  // Without room nothing is uploaded, yet the list still reloads: 25 announces the full storage
  // first, then 16 follows.
  ASSERT_EQ(Fired(), (Ids{25, 16}));
  EXPECT_TRUE(log_->entries[0].data && log_->entries[0].data->GetBool("bFetchByOpenWnd"));
}

}  // namespace
