// The personal list logic over the real chain (itself, the paging and the base list logic, the
// personal provider, the list control) with the store's items and folders: what attaching sets
// up, the row menu and its deletes and moves, the notification bars, the footer after each kind
// of load, a click on a row's status, voice items and switching folders.
#include <gtest/gtest.h>

#include <memory>

#include "client/basalt/KWFileSystem.h"
#include "client/pw/PWScript.h"
#include "core/base/ConfigAccess.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "hostui/yellowbar/HostuiYellowbarClasses.h"
#include "hostui/yellowbar/IKWCollectYellowBar.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/client/MenuContributions.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/ListWindowFixture.h"
#include "window/list/ListCtrlEvents.h"
#include "window/main/KWCollectListViewLogic.h"
#include "window/main/WindowMainClasses.h"

namespace {

// Keeps the order in which the events were fired, so index 0 is the first event with this id.
std::vector<WindowEventLog::Event> EventsOf(const WindowEventLog& log, DWORD id) {
  std::vector<WindowEventLog::Event> out;
  for (const auto& e : log.events)
    if (e.id == id) out.push_back(e);
  return out;
}

// A record of the type as the logics store it: the order needs its local time.
CKWComPtr<IKWData> NewRecord(DWORD itemType) {
  CKWComPtr<IKWData> r;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, itemType);
  r->SetTime64(ItemKey::u64LocalTime, 1000);
  return r;
}

class CollectListLogicTest : public ListWindowFixture {
 protected:
  void SetUp() override {
    ListWindowFixture::SetUp();
    // The file systems are removed here and again in TearDown, so no file written by one test is
    // there for the next.
    FS::RemoveAllFileSystems();
    ASSERT_TRUE(LoadModuleStrings());
    // The logic and the bars are created by class id through the client's core, so their class
    // tables have to be registered before Attach runs.
    more_ = std::make_unique<ModuleClassesOnCore>(client().Core(),
                                                  std::vector<KWClassTable>{WindowMainClasses(), HostuiYellowbarClasses()});
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    listeners_ = std::make_unique<KWRecordingListeners>();
    store_ = GetCollectDataCenter();
    // The hook reads room_ at each call, so a test can change the capacity after SetUp has run.
    mgr_->SetHasFreeCapacityHook([this](BOOL* room) {
      *room = room_ ? TRUE : FALSE;
      return S_OK;
    });
    // The result is posted to the UI loop instead of being raised inside the call, so it arrives
    // after DeleteItems has returned and once the loop runs. The lambda holds its own copy of the
    // ids for that later moment. Moves below work in the same way.
    mgr_->SetDeleteItemsHook([this](IKWArray* ids, DWORD) {
      std::vector<DWORD> sent = IdsOf(ids);
      PostToUi(client().MainLoop(), [sent] { RaiseDeleteResult(sent, {}); });
      return S_OK;
    });
    mgr_->SetMoveToFolderHook([this](IKWArray* ids, DWORD folder) {
      std::vector<DWORD> sent = IdsOf(ids);
      PostToUi(client().MainLoop(), [sent, folder] { RaiseMoveResult(folder, sent, {}); });
      return S_OK;
    });
  }
  void TearDown() override {
    // Comes first because Detach needs the window to look up its handle, and the logic should be
    // gone before the recorders it calls. The base fixture, which owns the window, goes down last.
    Detach();
    listeners_.reset();
    mgr_.reset();
    more_.reset();
    Util::PW::ResetScript();
    ListWindowFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // The logic attached to the list and subscribed to the window's events, as the main window
  // does, beside a listener of what it fires.
  void Attach() {
    ASSERT_EQ(client().Core()->CreateObject(CLSID_KWCollectListViewLogic, KW_IID(IKWListViewLogic),
                                            reinterpret_cast<void**>(&logic_)),
              S_OK);
    ASSERT_EQ(logic_->Attach(list_.As<IPWFrame>(), nullptr), S_OK);
    // The logic subscribes on the window's own key, the same one Fire uses. The log joins under
    // that key too, so it hears both what the test fires and what the logic fires.
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logic_.As<IKWEventHandler>());
    KWCreateObject<WindowEventLog>(&logRef_);
    // A plain pointer to the object that logRef_ holds, kept for reading its events. It is valid
    // for as long as that reference lives.
    events_ = static_cast<WindowEventLog*>(logRef_.get());
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logRef_);
  }
  void Detach() {
    // Lets a test detach by itself, as TearDown calls this again.
    if (!logic_) return;
    // Removes every subscriber of the window, the log as well as the logic, and has to come before
    // the references are dropped.
    CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
    logic_ = nullptr;
    logRef_ = nullptr;
    events_ = nullptr;
  }
  DWORD Hwnd() {
    DWORD hwnd = 0;
    window_->GetHWND(&hwnd);
    return hwnd;
  }
  void Fire(DWORD id, DWORD p2 = 0, IKWData* data = nullptr) {
    CKWEventCenter::GetInstance()->Fire(Hwnd(), id, p2, u"", data);
  }
  // Returns the id the store wrote into the record: NewRecord sets none, so it can be read only
  // after the item has been added.
  DWORD AddStored(DWORD type, DWORD folder) {
    CKWComPtr<IKWData> record = NewRecord(type);
    record->SetDWord(ItemKey::dwFolderId, folder);
    CKWComPtr<IKWData> summary;
    record->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strAbstract, u"a note");
    EXPECT_EQ(S_OK, store_->AddItemToDc(type, record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }
  DWORD Footer() {
    DWORD state = 0;
    list_->GetFooterState(&state);
    return state;
  }
  std::vector<std::u16string> Reports() {
    std::vector<std::u16string> ids;
    // The first argument of a report is its id. The list keeps duplicates, so a test can count how
    // often one was sent.
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }
  // The bars over the list, with their texts.
  std::vector<std::u16string> Bars() {
    std::vector<std::u16string> texts;
    DWORD count = 0;
    window_->GetChildCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IPWFrame> child;
      window_->GetChild(i, &child);
      // The cast gives null for a child that is no bar, which is how the other children of the
      // window are passed over.
      CKWComPtr<IKWCollectYellowBar> bar = child.As<IKWCollectYellowBar>();
      if (!bar) continue;
      CKWStringW text;
      bar->GetPromptText(&text);
      texts.push_back(text.str());
    }
    return texts;
  }
  // Builds the payload of a load event. The three flags are what the footer and the empty page are
  // decided from.
  static CKWComPtr<IKWData> LoadData(bool noMore, bool noItems, bool asc) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetBool("bNoMore", noMore);
    data->SetBool("bNoItems", noItems);
    data->SetBool("bAsc", asc);
    return data;
  }
  // Builds the payload of a folder switch, which carries the folder id under this key.
  CKWComPtr<IKWData> Folder(DWORD id) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwSrvFID", id);
    return data;
  }

  std::unique_ptr<ModuleClassesOnCore> more_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  CKWCollectDataCenter* store_ = nullptr;
  CKWComPtr<IKWListViewLogic> logic_;
  CKWComPtr<IKWEventHandler> logRef_;
  WindowEventLog* events_ = nullptr;
  bool room_ = true;
};

TEST_F(CollectListLogicTest, AttachingSelectsManyUpToFiftyAndShowsTheStoresFirstPage) {
  mgr_->SetForwardLoads(true);
  const DWORD a = AddStored(ItemType_Text, 0);
  const DWORD b = AddStored(ItemType_Text, 0);
  Attach();
  // Attaching starts the load; the loops have to run before the rows can be looked for.
  client().RunLoopsUntilIdle();
  DWORD limit = 0;
  list_->GetSelectionLimit(&limit);
  EXPECT_EQ(limit, 50u);
  EXPECT_GE(mgr_->Count("LoadData"), 1u);
  BOOL has = FALSE;
  list_->HasRow(a, &has);
  EXPECT_TRUE(has);
  list_->HasRow(b, &has);
  EXPECT_TRUE(has);
  // The rows came into an empty list: the top one is selected and the empty page goes.
  DWORD first = 0;
  logic_->GetFirstId(&first, nullptr);
  EXPECT_EQ(Current(), first);
  ASSERT_FALSE(mgr_->Named("ShowWelcomePanel").empty());
  // The last call counts, as the page may have been shown earlier while the list was still empty.
  // A value of 0 hides it and 1 shows it.
  EXPECT_EQ(mgr_->Named("ShowWelcomePanel").back().lid, 0u);
}

TEST_F(CollectListLogicTest, TheRowMenuAddsToAFolderInTheAllViewAndMovesElsewhereInAFolderView) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  Attach();
  InsertRows({21, 22});
  struct Case {
    DWORD shown;  // the folder the list shows (all folders first)
    // The entries as OpenMenuEntries prints them: a trailing > marks a sub-menu, two leading
    // spaces an entry inside it, and a + the checked one.
    std::vector<std::u16string> menu;
  };
  // The folder being shown is left out of the targets: Work is missing in folder 7, and Not filed
  // is missing in the unfiled view. The view of all folders leaves out none.
  const Case cases[] = {
      // The row's item is in no folder: Default is checked.
      {TROVARY::FOLDERID_ALL, {u"Add to folder >", u"  Not filed +", u"  Work", u"  Trips", u"Delete"}},
      {7, {u"Move to folder >", u"  Not filed", u"  Trips", u"Delete"}},
      {TROVARY::FOLDERID_UNFOLDED, {u"Move to folder >", u"  Work", u"  Trips", u"Delete"}},
  };
  for (const Case& c : cases) {
    logic_->SetFolderId(c.shown);
    ASSERT_TRUE(driver_->RightClick(RowPath(21)));
    EXPECT_EQ(OpenMenuEntries(), c.menu) << c.shown;
    // Closes the menu so that the next case reads a freshly opened one.
    Util::PW::DismissOpenMenu();
  }
}

TEST_F(CollectListLogicTest, ARowRightClickedByTheUserOpensTheMenuAndMovesTheSelectionToTheChosenFolder) {
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  Attach();
  InsertRows({31, 32, 33});
  ASSERT_TRUE(driver_->Click(RowPath(31)));
  ASSERT_TRUE(driver_->Click(RowPath(33), kPWModCtrl));
  // The right click lands on a row that is already selected, so the selection of 31 and 33 stays.
  // The command then works on both rows and leaves 32 out.
  ASSERT_TRUE(driver_->RightClick(RowPath(33)));
  // The folder entries are a sub-menu: the heading itself is no command.
  EXPECT_EQ(Util::PW::ChooseOpenMenuItem(u"Add to folder"), E_FAIL);
  ASSERT_EQ(Util::PW::ChooseOpenSubMenuItem(u"Add to folder", u"Trips"), S_OK);
  ASSERT_EQ(mgr_->Count("MoveToFolder"), 1u);
  EXPECT_EQ(mgr_->Named("MoveToFolder")[0].lid, 9u);
  EXPECT_EQ(IdsOf(mgr_->Named("MoveToFolder")[0].Array()), (std::vector<DWORD>{31, 33}));
  const std::vector<std::u16string> reports = Reports();
  // Looks for the move's report anywhere in the list, because other reports may have been sent
  // before it.
  EXPECT_NE(std::find(reports.begin(), reports.end(), u"0x800547F"), reports.end());
}

TEST_F(CollectListLogicTest, AnotherModulesContributionShowsBesideTheRowMenusOwnEntriesAndHearsItsChoice) {
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  auto other = RegisterMenuContribution(KWMenuPoint::TrovaryRowMenu, 7, u"Send to phone");
  ASSERT_TRUE(other);
  Attach();
  // The two contributions of the list stand beside the other one at the point.
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 3u);
  InsertRows({61, 62});
  ASSERT_TRUE(driver_->RightClick(RowPath(62)));
  EXPECT_EQ(OpenMenuEntries(),
            (std::vector<std::u16string>{u"Send to phone", u"Add to folder >", u"  Not filed +", u"  Trips", u"Delete"}));
  // Opening the menu asks the other contribution once and hands it the item id of the clicked row.
  ASSERT_EQ(other->asked.size(), 1u);
  EXPECT_EQ(other->asked[0].id, 7u);
  EXPECT_EQ(other->asked[0].itemId, 62u);
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Send to phone"), S_OK);
  ASSERT_EQ(other->invoked.size(), 1u);
  EXPECT_EQ(other->invoked[0].code, 0u);
  EXPECT_EQ(other->invoked[0].itemId, 62u);
  // The choice belongs to the other contribution, so neither a move nor a delete of the list may
  // follow from it.
  EXPECT_EQ(mgr_->Count("MoveToFolder"), 0u);
  EXPECT_TRUE(EventsOf(*events_, kUiDeleteSelected).empty());

  // The list's own entries still reach the list.
  ASSERT_TRUE(driver_->RightClick(RowPath(62)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);
  EXPECT_EQ(EventsOf(*events_, kUiDeleteSelected).size(), 1u);
  // Still the one call from before: choosing Delete is not passed on to the other contribution.
  EXPECT_EQ(other->invoked.size(), 1u);

  // The list's contributions go with it; the other one stays.
  Detach();
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 1u);
  // Detaching the list leaves this contribution registered, so the test has to take it off itself.
  UnregisterMenuContribution(KWMenuPoint::TrovaryRowMenu, other.get());
}

TEST_F(CollectListLogicTest, AMenuLeftOpenWhenItsListGoesDoesNothingWhenChosen) {
  Attach();
  InsertRows({71});
  ASSERT_TRUE(driver_->Click(RowPath(71)));
  ASSERT_TRUE(driver_->RightClick(RowPath(71)));
  // Detach clears both the pointer and the reference, so copies are kept to go on reading the log
  // afterwards.
  WindowEventLog* events = events_;
  CKWComPtr<IKWEventHandler> keepLog = logRef_;
  Detach();
  // Detach has removed the log along with the logic. Without subscribing it again, the check below
  // would pass even if a delete event were fired.
  CKWEventCenter::GetInstance()->Subscribe(Hwnd(), keepLog);
  Util::PW::ChooseOpenMenuItem(u"Delete");
  EXPECT_TRUE(EventsOf(*events, kUiDeleteSelected).empty());
  // TearDown will not do this: with logic_ already null, Detach returns before it removes the key.
  CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
}

TEST_F(CollectListLogicTest, DeletingOneRowFiresTheDeleteEventAndTwoRowsAskFirst) {
  Attach();
  InsertRows({41, 42, 43});
  ASSERT_TRUE(driver_->Click(RowPath(42)));
  ASSERT_TRUE(driver_->RightClick(RowPath(42)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);
  ASSERT_EQ(EventsOf(*events_, kUiDeleteSelected).size(), 1u);
  // A single delete goes out as an event that carries the row's id, without a question and without
  // calling DeleteItems from the list.
  EXPECT_EQ(EventsOf(*events_, kUiDeleteSelected)[0].p2, 42u);
  EXPECT_TRUE(Util::PW::GetBoxLog().empty());

  // Row 42 is still selected from before, so the Ctrl click makes it two rows, and the delete now
  // has to be confirmed.
  ASSERT_TRUE(driver_->Click(RowPath(43), kPWModCtrl));
  ASSERT_TRUE(driver_->RightClick(RowPath(43)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);  // nobody answers: Cancel
  ASSERT_EQ(Util::PW::GetBoxLog().size(), 1u);
  EXPECT_EQ(Util::PW::GetBoxLog()[0].caption, u"Delete items");
  EXPECT_EQ(Util::PW::GetBoxLog()[0].style, 0x41u);
  EXPECT_EQ(mgr_->Count("DeleteItems"), 0u);
  // Still the one event of the single delete. Several rows do not use the event; after the
  // confirmation they go to DeleteItems in one call.
  EXPECT_EQ(EventsOf(*events_, kUiDeleteSelected).size(), 1u);

  // The answer has to be queued before the command is chosen, because the box is answered while
  // that call is running.
  Util::PW::PushMsgBoxAnswer(kPWAnswerOk);
  ASSERT_TRUE(driver_->RightClick(RowPath(43)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);
  ASSERT_EQ(mgr_->Count("DeleteItems"), 1u);
  EXPECT_EQ(IdsOf(mgr_->Named("DeleteItems")[0].Array()), (std::vector<DWORD>{42, 43}));
  // The report follows every delete command, the cancelled one too.
  size_t deletes = 0;
  for (const std::u16string& id : Reports()) deletes += id == u"0x80039FC" ? 1 : 0;
  // One for the single delete, one for the cancelled question and one for the confirmed one.
  EXPECT_EQ(deletes, 3u);
}

TEST_F(CollectListLogicTest, TheMultiSelectionBarShowsOnceASecondAfterAttachingWhenTheGuideIsOn) {
  Attach();
  // Twice the delay of one second, so the missing bar is due to the guide being off and not to the
  // timer.
  client().Advance(2000);
  EXPECT_TRUE(Bars().empty());
  Detach();

  ConfigSetBool("bPopupSettingGuideTips", TRUE);
  Attach();
  // The two steps pin the delay: nothing at 999 ms, the bar at exactly 1000 ms.
  client().Advance(999);
  EXPECT_TRUE(Bars().empty());
  client().Advance(1);
  EXPECT_EQ(Bars(), std::vector<std::u16string>{u"Hold Ctrl or Shift to select several items, then delete or move them "
                                                 u"together."});
  BOOL shown = FALSE;
  // Showing the bar stores this flag. It outlives the logic, which is why the second attach below
  // shows nothing even though the guide is still on.
  EXPECT_TRUE(ConfigGetBool("bShowMultiSelTips", &shown));
  EXPECT_TRUE(shown);
  Detach();
  // The bar goes with the logic that opened it, so nothing is left over the list after detaching.
  EXPECT_TRUE(Bars().empty());

  Attach();
  client().Advance(1000);
  EXPECT_TRUE(Bars().empty());
}

TEST_F(CollectListLogicTest, TheSelectionLimitBarReplacesTheMultiSelectionBarAndComesOnlyOnceAtATime) {
  ConfigSetBool("bPopupSettingGuideTips", TRUE);
  Attach();
  client().Advance(1000);
  ASSERT_EQ(Bars().size(), 1u);
  const std::u16string limit = u"You can select at most 50 items at once.";
  // Stands for the list refusing a selection beyond the limit. The bar already on show gives way,
  // so one bar is left and not two.
  Fire(kUiListElementEvent);
  EXPECT_EQ(Bars(), std::vector<std::u16string>{limit});
  Fire(kUiListElementEvent);
  EXPECT_EQ(Bars(), std::vector<std::u16string>{limit});
  // It rolls itself up; the next refused selection shows it again.
  client().Advance(10000);
  EXPECT_TRUE(Bars().empty());
  Fire(kUiListElementEvent);
  // The bar that rolled up must not count as still showing, or this refusal would bring nothing.
  EXPECT_EQ(Bars(), std::vector<std::u16string>{limit});
}

TEST_F(CollectListLogicTest, TheSelectionLimitBarIsLetGoTheMomentItGoes) {
  Attach();
  Fire(kUiListElementEvent);
  CKWComPtr<IKWCollectYellowBar> bar;
  // Reads the child count again on each turn and stops at the first child that is a bar. It is the
  // selection limit bar, as the guide is off in this test.
  for (DWORD i = 0, count = 0; SUCCEEDED(window_->GetChildCount(&count)) && i < count && !bar; ++i) {
    CKWComPtr<IPWFrame> child;
    window_->GetChild(i, &child);
    bar = child.As<IKWCollectYellowBar>();
  }
  ASSERT_TRUE(bar);
  client().Advance(10000);
  ASSERT_TRUE(Bars().empty());
  // The bar rolled itself up: nobody but this test holds it any more.
  bar->AddRef();
  // Release returns the number of references left. With the extra one given back, 1 means just the
  // local pointer, so neither the window nor the logic still holds the bar.
  EXPECT_EQ(bar->Release(), 1u);
}

TEST_F(CollectListLogicTest, TheFooterAfterEachKindOfLoadFollowsQueueEndAndFolder) {
  // The server counts five items in folder 9 that the store does not hold; folder 7 is empty.
  store_->AddOrUpdateFolder(7, u"Empty", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Elsewhere", 100, 200, 5);
  // The folder's count of 5 is compared with what the store holds, which is none, so more items
  // are expected. Folder 7 has a count of 0 and expects nothing.
  ASSERT_TRUE(FolderHasMoreItems(9));
  ASSERT_FALSE(FolderHasMoreItems(7));
  Attach();
  constexpr DWORD kKept = 2;  // the loading animation, as a load leaves it
  struct Case {
    DWORD event;
    // The first three flags travel in the event's payload, while descEnd is written to the
    // configuration. A local list with noMore set still gets footer 1 when the folder has more
    // items, and it drops to 0 once descEnd is set too.
    bool noMore, noItems, asc, descEnd;
    // In the cases with asc set, the footer is expected to keep the 2 it had before the event.
    DWORD footer;
  };
  // Nothing queued, and nothing more to count in the folder shown.
  const Case emptyFolder[] = {
      {kUiLocalListLoaded, true, false, false, false, 0},
      {kUiLocalSearchLoaded, true, true, false, false, 0},
      {kUiServerListLoaded, true, false, true, false, kKept},
      {kUiServerSearchLoaded, false, true, false, false, 0},
  };
  // The store holds an item of the folder not loaded yet.
  const Case folderHasMore[] = {
      {kUiLocalListLoaded, true, false, false, false, 1},
      {kUiLocalListLoaded, true, false, false, true, 0},
      {kUiLocalListLoaded, false, false, false, true, 1},
      {kUiServerListLoaded, false, false, false, false, 1},
      {kUiServerListLoaded, true, false, false, false, 0},
      {kUiServerListLoaded, true, false, true, false, kKept},
      {kUiLocalSearchLoaded, true, true, false, false, 5},
      {kUiLocalSearchLoaded, true, false, false, false, 1},
      {kUiLocalSearchLoaded, true, true, false, true, 0},
      {kUiLocalSearchLoaded, false, true, false, true, 1},
      {kUiServerSearchLoaded, false, false, false, false, 1},
      {kUiServerSearchLoaded, true, true, false, false, 0},
      {kUiServerSearchLoaded, true, true, true, false, kKept},
      {kUiServerSearchLoaded, false, true, false, false, 5},
      // No items in an all-categories list clears the footer after all.
      {kUiLocalListLoaded, false, true, false, false, 0},
  };
  auto run = [&](const Case& c, const char* group) {
    ConfigSetBool("bDescEnd", c.descEnd ? TRUE : FALSE);
    // Every case starts from the same footer, so a result cannot be carried over from the case
    // before.
    list_->SetFooterState(kKept);
    // Drops the calls of the case before, so the count of ShowWelcomePanel below belongs to this
    // event alone.
    mgr_->Clear();
    Fire(c.event, 0, LoadData(c.noMore, c.noItems, c.asc));
    EXPECT_EQ(Footer(), c.footer) << group << " event " << c.event << " M" << c.noMore << " I" << c.noItems << " A"
                                  << c.asc << " D" << c.descEnd;
    const auto empty = mgr_->Named("ShowWelcomePanel");
    // The empty page is asked for exactly once when the load brought no items, whatever the footer
    // becomes, and not at all otherwise.
    EXPECT_EQ(empty.size(), c.noItems ? 1u : 0u);
  };
  // The footer depends on the folder the logic shows, so it is set before the group runs. The same
  // local list event gives 0 here and 1 in folder 9.
  logic_->SetFolderId(7);
  for (const Case& c : emptyFolder) run(c, "empty folder");
  logic_->SetFolderId(9);
  for (const Case& c : folderHasMore) run(c, "folder has more");
}

TEST_F(CollectListLogicTest, AClickOnARowsStatusUploadsAgainSendsDraftsBackOrTellsTheCapacity) {
  Attach();
  CKWComPtr<IKWData> plain = NewRecord(ItemType_Text);
  plain->SetString(ItemKey::uuidId, u"cid-51");
  mgr_->SetItem(51, plain);
  CKWComPtr<IKWData> drafted = NewRecord(ItemType_RichText);
  drafted->SetString(ItemKey::uuidId, u"cid-52");
  CKWComPtr<IKWData> drafts;
  // Creating the Drafts entry is enough to take the draft path, even though nothing is put into
  // it.
  drafted->GetOrCreateData(ItemKey::Drafts, &drafts);
  mgr_->SetItem(52, drafted);
  // Items 51 and 52 are given to the recorder and not to the store, so the lookup has to be
  // answered from the recorder.
  mgr_->SetReadStore(false);

  Fire(kUiStatusIconClicked, 51);
  EXPECT_EQ(mgr_->Count("ReUpload"), 1u);
  EXPECT_EQ(mgr_->Named("ReUpload")[0].lid, 51u);
  Fire(kUiStatusIconClicked, 52);
  // The count stays at 1 because a draft is sent back through an event with its id and uuid
  // instead of being uploaded again.
  EXPECT_EQ(mgr_->Count("ReUpload"), 1u);
  ASSERT_EQ(EventsOf(*events_, kUiRedoFailedUpload).size(), 1u);
  EXPECT_EQ(EventsOf(*events_, kUiRedoFailedUpload)[0].p2, 52u);
  EXPECT_EQ(EventsOf(*events_, kUiRedoFailedUpload)[0].p3, u"cid-52");
  Fire(kUiStatusIconClicked, 53);  // no such item
  EXPECT_EQ(mgr_->Count("ReUpload"), 1u);

  // The hook from SetUp now reports no room. Item 51 uploaded a moment ago, so the capacity alone
  // makes the difference.
  room_ = false;
  Fire(kUiStatusIconClicked, 51);
  EXPECT_EQ(mgr_->Count("ReUpload"), 1u);
  EXPECT_EQ(mgr_->Count("ShowCapacityExceedTip"), 1u);
  mgr_->ForgetItems();
}

TEST_F(CollectListLogicTest, AVoiceItemWithoutAPathIsFetchedAndOneWithoutItsFileIsWrittenAgain) {
  Attach();
  const std::string file = client().PathIn("voice.amr");
  const CKWStringW path = CKWStringW::FromUtf8(file);
  // Both voice items carry the same sound bytes and differ just in the path: an empty argument
  // leaves the path key unset.
  auto voice = [&](const CKWStringW& filePath) {
    CKWComPtr<IKWData> record = NewRecord(ItemType_Audio);
    CKWComPtr<IKWData> content;
    record->GetOrCreateData(ItemKey::Content, &content);
    const char clip[] = "#!AMR\n clip";
    // sizeof also counts the closing zero of the literal, so the stored clip is one byte longer
    // than its text.
    content->SetBytes(ItemKey::bufAudioContent, clip, sizeof(clip));
    if (!filePath.IsEmpty()) content->SetString(ItemKey::strFilePath, filePath.c_str());
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Audio, record, TRUE));
    return record;
  };
  auto fetched = [&] {
    std::vector<DWORD> ids;
    for (const auto& call : mgr_->Named("FetchDetail")) ids.push_back(call.lid);
    return ids;
  };
  CKWComPtr<IKWData> unfetched = voice(CKWStringW());
  CKWComPtr<IKWData> missing = voice(path);
  CKWComPtr<IKWData> text = NewRecord(ItemType_Text);
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, text, TRUE));

  logic_->AddItem(unfetched->GetDWord(ItemKey::dwId), unfetched);
  const DWORD first = unfetched->GetDWord(ItemKey::dwId);
  // At least one fetch is required, and each has to be for this item. How many times it is asked
  // for is left open.
  ASSERT_FALSE(fetched().empty());
  for (DWORD id : fetched()) EXPECT_EQ(id, first);
  // Forgets the fetches of the first item, so the final check speaks for the other two alone.
  mgr_->Clear();
  // Makes sure the file is not there yet, so that finding it afterwards proves that AddItem wrote
  // it from the bytes in the record.
  ASSERT_FALSE(FS::IsFileExist(path.c_str()));
  logic_->AddItem(missing->GetDWord(ItemKey::dwId), missing);
  EXPECT_TRUE(FS::IsFileExist(path.c_str()));
  logic_->AddItem(text->GetDWord(ItemKey::dwId), text);
  // Neither the voice item with a path nor the text item asks for its details.
  EXPECT_TRUE(fetched().empty());
}

TEST_F(CollectListLogicTest, SwitchingToAnEmptyFolderShowsTheEmptyPageWithoutLoading) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  AddStored(ItemType_Text, 9);
  Attach();
  // Drops the calls made while attaching, so the counts below belong to the folder switches.
  mgr_->Clear();
  // Starts from a footer other than the expected one, so the check below shows that the switch
  // reset it.
  list_->SetFooterState(kListFooterMore);
  // This event makes the list switch to the folder in its payload. Folder 7 holds nothing and
  // counts nothing, so the empty page is shown at once and no load is started.
  Fire(kUiFolderCreated, 0, Folder(7));
  EXPECT_EQ(mgr_->Count("LoadData"), 0u);
  ASSERT_EQ(mgr_->Named("ShowWelcomePanel").size(), 1u);
  EXPECT_EQ(mgr_->Named("ShowWelcomePanel")[0].lid, 1u);
  EXPECT_EQ(Footer(), kListFooterNone);

  // Folder 9 holds the one stored item, so this switch does load and passes the folder's id.
  Fire(kUiFolderCreated, 0, Folder(9));
  EXPECT_EQ(mgr_->Count("LoadData"), 1u);
  EXPECT_EQ(mgr_->Named("LoadData")[0].lid, 9u);
  // The same folder again changes nothing.
  Fire(kUiFolderCreated, 0, Folder(9));
  EXPECT_EQ(mgr_->Count("LoadData"), 1u);
}

}  // namespace
