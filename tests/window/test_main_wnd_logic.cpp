// The window logic base under a window logic that wraps it: showing and rebuilding the window,
// its size state, the close request while files download, the delete prompts, the item notices
// turned into UI events, the welcome page and the settings menu.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWMessageBox.h"
#include "client/pw/PWScript.h"
#include "core/base/ConfigAccess.h"
#include "client/services/IKWAccountStatus.h"
#include "core/base/KWNamedEvents.h"
#include "client/services/IKWConfigService.h"
#include "tests/window/main_wnd_fixture.h"

namespace {

// Adds nothing to the fixture; the name only gives these tests a suite of their own.
class MainWndLogicTest : public MainWndFixture {};

TEST_F(MainWndLogicTest, TheWindowIsBuiltOnceAndAfterThatOnlyRestored) {
  BOOL created = FALSE;
  ASSERT_EQ(S_OK, Show(&created));
  EXPECT_TRUE(created);
  EXPECT_EQ(wnd_->builds, 1);
  EXPECT_TRUE(Shown());
  // The recorder writes each event as its id, its number and its text with blanks between, so this
  // one reads "99 0 " with an empty third part. Since it must be the only entry at the end, the
  // restore further down is shown to fire nothing.
  CKWEventCenter::GetInstance()->Fire(Hwnd(), 99, 0, u"", nullptr);  // a mark after the build

  window_->Minimize();
  EXPECT_FALSE(Shown());
  ASSERT_EQ(S_OK, Show(&created));
  EXPECT_FALSE(created);
  EXPECT_EQ(wnd_->builds, 1);
  EXPECT_TRUE(Shown());
  DWORD state = 0;
  window_->GetShowState(&state);
  EXPECT_EQ(state, static_cast<DWORD>(kPWShowNormal));
  // The built event was fired once, before the handler of this test could hear it.
  EXPECT_EQ(recorder_->events, std::vector<std::string>({"99 0 "}));
}

TEST_F(MainWndLogicTest, TheBuiltEventTellsTheAreasTheWindowExists) {
  // A handler the window's areas subscribe while the window is built hears event 22.
  wnd_->build = [this] {
    // Subscribing has to happen inside the build callback: a handler added after ShowWnd returns
    // comes too late for event 22.
    window_ = BuildFrame();
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), recorder_.get());
    return window_.As<IPWFrame>();
  };
  BOOL created = FALSE;
  wnd_->ShowWnd(nullptr, &created);
  EXPECT_EQ(recorder_->events, std::vector<std::string>({"22 0 "}));
}

TEST_F(MainWndLogicTest, MinimisingClosesAndRestoringOrMaximisingOpensTheWindowState) {
  EXPECT_FALSE(Open());
  ASSERT_EQ(S_OK, Show());
  window_->Minimize();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(Open()) << "a minimised window still exists";
  window_->Restore();
  EXPECT_TRUE(Shown());
  window_->Minimize();
  // The minimise and restore steps above are dropped from the journal here, so the one report
  // expected below can only come from Maximize.
  listeners_->Clear();
  window_->Maximize();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Reports(), std::vector<std::u16string>({u"0x8003EC6"}));
}

// Without a window the state must not read as open: the tips and the UI tasks ask it.
TEST_F(MainWndLogicTest, AShowThatBuildsNoWindowLeavesTheWindowClosed) {
  wnd_->build = [] { return CKWComPtr<IPWFrame>(); };
  // The value 7 is neither TRUE nor FALSE, so finding it again shows that a failed ShowWnd leaves
  // the out parameter unwritten.
  BOOL created = 7;
  EXPECT_EQ(E_FAIL, wnd_->ShowWnd(nullptr, &created));
  EXPECT_EQ(created, 7);
  EXPECT_FALSE(Shown());
  KWPoint centre;
  EXPECT_EQ(E_FAIL, wnd_->GetWndCenter(&centre));
}

TEST_F(MainWndLogicTest, AClosedWindowIsBuiltAgainOnTheSameLogic) {
  ASSERT_EQ(S_OK, Show());
  // The frame is destroyed and the test's own reference dropped, while wnd_ lives on. The next
  // Show must therefore build a second frame on the same logic instead of restoring the first.
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(Open());
  BOOL created = FALSE;
  ASSERT_EQ(S_OK, Show(&created));
  EXPECT_TRUE(created);
  EXPECT_EQ(wnd_->builds, 2);
  KWPoint centre;
  ASSERT_EQ(S_OK, wnd_->GetWndCenter(&centre));
  // The centre is the window's origin plus half its size in screen terms: 100 + 400 = 500 across
  // and, below, 50 + 300 = 350 down.
  EXPECT_EQ(centre.x, 100 + 800 / 2);
  EXPECT_EQ(centre.y, 50 + 600 / 2);
}

TEST_F(MainWndLogicTest, TheAreaLogicsAreHeldUntilTheWindowGoes) {
  // A bare root logic is enough for all three areas, because the window logic only has to hold the
  // pointer and give it back.
  CKWComPtr<IKWLogic> profile;
  ASSERT_EQ(S_OK, KWCreateRootLogic(KW_IID(IKWLogic), reinterpret_cast<void**>(&profile)));
  using Set = HRESULT (IKWMainWndLogic::*)(IKWLogic*);
  using Get = HRESULT (IKWMainWndLogic::*)(IKWLogic**);
  // Pairs of member pointers run the same checks on every area; an area with a setter and getter
  // of this shape can be covered by adding a row.
  const std::pair<Set, Get> areas[] = {
      {&IKWMainWndLogic::SetProfileLogic, &IKWMainWndLogic::GetProfileLogic},
      {&IKWMainWndLogic::SetToolbarLogic, &IKWMainWndLogic::GetToolbarLogic},
      {&IKWMainWndLogic::SetSubToolbarLogic, &IKWMainWndLogic::GetSubToolbarLogic},
  };
  IKWMainWndLogic* logic = static_cast<IKWMainWndLogic*>(wnd_.get());
  for (const auto& [set, get] : areas) {
    CKWComPtr<IKWLogic> held;
    EXPECT_EQ(S_OK, (logic->*get)(&held));
    // A getter answers S_OK even when nothing is held, so callers have to test the pointer and not
    // the result.
    EXPECT_FALSE(held);
    EXPECT_EQ(S_OK, (logic->*set)(profile));
    EXPECT_EQ(S_OK, (logic->*set)(profile));  // the same again changes nothing
    EXPECT_EQ(S_OK, (logic->*get)(&held));
    EXPECT_EQ(held.get(), profile.get());
  }
  // The list logic is held by its own setter and getter, outside the table above, but it must be
  // let go with the window just the same.
  wnd_->SetListLogic(list_);
  ASSERT_EQ(S_OK, Show());
  window_.As<IPWFrame>()->Destroy();
  window_ = nullptr;
  // Nothing was reset by hand: destroying the frame alone must have made the window logic release
  // each area.
  for (const auto& [set, get] : areas) {
    CKWComPtr<IKWLogic> held;
    (logic->*get)(&held);
    EXPECT_FALSE(held);
  }
  CKWComPtr<IKWListViewLogic> list;
  wnd_->GetListLogic(&list);
  EXPECT_FALSE(list);
  // Without a list a row cannot be selected for the file views.
  HRESULT selected = S_OK;
  // The variable starts as S_OK, so E_FAIL afterwards proves both that the listener was reached
  // through the named event and that it refused the selection.
  FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalID)",
                       [&](ITrovaryFileEvents* l) { selected = l->OnCallItemSelected(4); });
  EXPECT_EQ(selected, E_FAIL);
}

TEST_F(MainWndLogicTest, AClosedWindowsHandlersLeaveTheEventCentre) {
  ASSERT_EQ(S_OK, Show());
  // The handle is read while the window exists, because the count after the close has to be looked
  // up under that same old handle.
  const DWORD hwnd = Hwnd();
  // One handler is registered under this window. The test never unsubscribes it, so the zero after
  // the close is the work of the closing itself.
  EXPECT_EQ(CKWEventCenter::GetInstance()->HandlerCount(hwnd), 1u);
  EXPECT_TRUE(Driver().RequestClose());
  EXPECT_EQ(wnd_->closes, 1);
  EXPECT_EQ(CKWEventCenter::GetInstance()->HandlerCount(hwnd), 0u);
}

// A close request first asks the OnMainWndClosed listeners, who may veto it. With files or
// everything shown (category 32 or 0) a veto simply keeps the window open. With links shown (16)
// the user is asked, and Yes cancels the download through OnBeNeedCancelFileDownLoad and lets the
// window close. A client exit skips both steps.
TEST_F(MainWndLogicTest, TheCloseRequestWaitsForDownloadsAsTheShownCategoryWantsUnlessTheClientExits) {
  struct Case {
    const char* name;
    bool withList;
    DWORD category;
    bool listenerKeepsOpen;
    int answer;  // 0: no box expected
    bool closes;
    bool clientExits = false;  // the request carries the immediate-close word
  };
  const Case cases[] = {
      {"no download", true, 16, false, 0, true},
      {"files shown, a download runs", true, 32, true, 0, false},
      {"all shown, a download runs", true, 0, true, 0, false},
      {"no list, a download runs", false, 0, true, 0, false},
      {"links shown, the user cancels the download", true, 16, true, IDYES, true},
      {"links shown, the user keeps it", true, 16, true, IDNO, false},
      // The client's exit closes at once: no listener is asked, no box comes.
      {"the client exits, files shown, a download runs", true, 32, true, 0, true, true},
      {"the client exits, links shown, a download runs", true, 16, true, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd_->SetListLogic(c.withList ? list_.get() : nullptr);
    list_->category = c.category;
    ASSERT_EQ(S_OK, Show());
    listeners_->Clear();
    Util::PW::ResetScript();
    // An out value of 0 is the listener's veto, standing for a download that still runs.
    if (c.listenerKeepsOpen) listeners_->Journal().SetOutValue("OnMainWndClosed", 0);
    if (c.answer) Util::PW::PushMsgBoxAnswer(c.answer);
    // The counter runs on over all cases, so each one compares the difference and not the total.
    const int closesBefore = wnd_->closes;
    EXPECT_EQ(Driver().RequestClose(2, c.clientExits), c.closes);
    EXPECT_EQ(wnd_->closes - closesBefore, c.closes ? 1 : 0);
    ASSERT_EQ(listeners_->Count("OnMainWndClosed"), c.clientExits ? 0u : 1u);
    if (!c.clientExits) {
      // The listener is told 1 when the shown category includes files. The case without a list
      // also gives 1, as no list counts like category 0.
      EXPECT_EQ(listeners_->Named("OnMainWndClosed")[0].Number(0), c.category == 0 || c.category == 32 ? 1 : 0);
    }
    const std::vector<PWBoxCall> boxes = Util::PW::GetBoxLog();
    // The exact count also catches a box that should not have come, which no scripted answer would
    // reveal.
    ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(boxes[0].style, 68u);
    }
    EXPECT_EQ(listeners_->Count("OnBeNeedCancelFileDownLoad"), c.answer == IDYES ? 1u : 0u);
    // The veto is taken back before the window is destroyed, so it cannot reach into the next
    // case.
    listeners_->Journal().SetOutValue("OnMainWndClosed", 1);
    // Some cases leave the window open and others have closed it; destroying it here lets each
    // round start from a newly built one.
    window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
  }
}

TEST_F(MainWndLogicTest, TheDeletePromptRemembersOnlyAConfirmedTickedBox) {
  struct Case {
    const char* name;
    int answer;
    bool ticked;
    HRESULT result;
    bool stored;
  };
  const Case cases[] = {
      {"confirmed, ticked", kMsgBoxEx2FirstButton, true, S_OK, true},
      {"confirmed", kMsgBoxEx2FirstButton, false, S_OK, false},
      {"cancelled, ticked", 2, true, E_FAIL, false},
  };
  ASSERT_EQ(S_OK, Show());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is put back for each case, since a stored TRUE would suppress the very prompt being
    // tested.
    ConfigSetBool("bDelItemNoPrompt", FALSE);
    Util::PW::ResetScript();
    Util::PW::PushCheckBoxAnswer(c.answer, c.ticked);
    EXPECT_EQ(wnd_->ConfirmDelete(), c.result);
    const std::vector<PWBoxCall> boxes = Util::PW::GetBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, u"MessageBoxEx2");
    EXPECT_EQ(boxes[0].style, 0x49u);
    // The prompt must belong to the main window, so its handle is expected as the owner.
    EXPECT_EQ(boxes[0].ownerHwnd, Hwnd());
    BOOL stored = FALSE;
    ConfigGetBool("bDelItemNoPrompt", &stored);
    EXPECT_EQ(stored != FALSE, c.stored);
  }
  // Once remembered, a delete is not asked about; the editor window's prompt still asks.
  ConfigSetBool("bDelItemNoPrompt", TRUE);
  // No answer is scripted after this reset: with the flag set, ConfirmDelete has to return S_OK
  // without opening a box.
  Util::PW::ResetScript();
  EXPECT_EQ(S_OK, wnd_->ConfirmDelete());
  EXPECT_TRUE(Util::PW::GetBoxLog().empty());
  // The editor window's prompt takes a plain Yes/No answer without a tick box, and it ignores the
  // stored flag set above.
  Util::PW::PushMsgBoxAnswer(IDYES);
  EXPECT_EQ(S_OK, wnd_->ConfirmDeleteOnIndependentWnd());
  Util::PW::PushMsgBoxAnswer(IDNO);
  EXPECT_EQ(E_FAIL, wnd_->ConfirmDeleteOnIndependentWnd());
  // Both boxes come from the editor window's prompt; the silent ConfirmDelete before them added
  // none.
  EXPECT_EQ(Util::PW::GetBoxLog().size(), 2u);
  EXPECT_EQ(Util::PW::GetBoxLog()[0].style, 68u);
}

// Without the configuration section the choice cannot be kept; the user is asked all the same
// instead of every delete being refused.
TEST_F(MainWndLogicTest, WithoutTheConfigurationTheDeletePromptStillAsks) {
  // Taking the service away makes the configuration section unreachable, which the assertion below
  // confirms before the prompt is tried.
  client().Core()->UnregisterService(SID_KWConfigService);
  ASSERT_FALSE(HasTrovaryConfig());
  // The box is ticked on purpose: the choice has nowhere to go, so the second ConfirmDelete must
  // ask again and can still be cancelled.
  Util::PW::PushCheckBoxAnswer(kMsgBoxEx2FirstButton, true);
  EXPECT_EQ(S_OK, wnd_->ConfirmDelete());
  Util::PW::PushCheckBoxAnswer(2, false);
  EXPECT_EQ(E_FAIL, wnd_->ConfirmDelete());
  EXPECT_EQ(Util::PW::GetBoxLog().size(), 2u);
}

// The mode selects the event: 1 gives 13, 2 gives 14, 3 gives 15, 5 gives 12, and 4 gives 14
// followed by 15. Modes outside 1 to 5 fire nothing but still return S_OK. The event's number is
// the local id and its text is the item's uuidId, hence "13 5 c-1".
TEST_F(MainWndLogicTest, AnItemChangeBecomesTheListsUiEventsOfItsMode) {
  wnd_->SetListLogic(list_);
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetString("uuidId", u"c-1");
  EXPECT_EQ(S_OK, wnd_->OnItemUpdated(1, 5, item));  // no window yet: nothing to fire on
  ASSERT_EQ(S_OK, Show());
  struct Case {
    DWORD mode;
    std::vector<std::string> events;
  };
  const Case cases[] = {{1, {"13 5 c-1"}},
                        {2, {"14 5 c-1"}},
                        {3, {"15 5 c-1"}},
                        {4, {"14 5 c-1", "15 5 c-1"}},
                        {5, {"12 5 c-1"}},
                        {0, {}},
                        {6, {}}};
  for (const Case& c : cases) {
    recorder_->events.clear();
    EXPECT_EQ(S_OK, wnd_->OnItemUpdated(c.mode, 5, item));
    EXPECT_EQ(recorder_->events, c.events) << c.mode;
  }
}

TEST_F(MainWndLogicTest, TheManagersItemNoticesReachTheList) {
  EXPECT_EQ(S_OK, wnd_->AddItem(1, nullptr, 0));  // no list yet: nothing, and S_OK
  wnd_->SetListLogic(list_);
  CKWComPtr<IKWListViewLogic> held;
  wnd_->GetListLogic(&held);
  // Both sides are compared as IKWListViewLogic pointers, because an object with several bases can
  // have a different address for each of them.
  EXPECT_EQ(held.get(), static_cast<IKWListViewLogic*>(list_.get()));
  // The window logic is given these values nowhere else, so the getters below must read them from
  // the list.
  list_->keyword = u"cat";
  list_->folder = 12;
  list_->category = 16;
  CKWStringW keyword;
  DWORD folder = 0, category = 0;
  wnd_->GetSearchKeyword(&keyword);
  wnd_->GetSelectedFolder(&folder);
  wnd_->GetSelectedCategory(&category);
  EXPECT_EQ(keyword.str(), u"cat");
  EXPECT_EQ(folder, 12u);
  EXPECT_EQ(category, 16u);
  CKWComPtr<IKWArray> items;
  // The array stays empty, which is why the call is recorded as "AddItems 0".
  Util::Data::CreateKWArray(&items);
  wnd_->AddItem(2, nullptr, 0);
  wnd_->AddItems(items);
  wnd_->ReplaceItem(2, 3, nullptr);
  wnd_->RefreshRow(3);
  CKWComPtr<IKWData> draft;
  Util::Data::CreateKWData(&draft);
  wnd_->UpdateRow(3, draft, 1);  // a status change draws the status again
  wnd_->UpdateRow(3, draft, 5);  // a changed draft brings its content
  wnd_->NotifyItemDel(3);
  FireTrovaryFileEvent(u"OnCallItemSelected(dwLocalID)", [](ITrovaryFileEvents* l) { l->OnCallItemSelected(4); });
  // The calls are compared in order. The first "RefreshItemStatus 3" comes from RefreshRow and the
  // second from UpdateRow with 1, while UpdateRow with 5 leads to UpdateItem instead.
  EXPECT_EQ(list_->calls,
            std::vector<std::string>({"AddItem 2", "AddItems 0", "ReplaceItem 3", "RefreshItemStatus 3",
                                      "RefreshItemStatus 3", "UpdateItem 3", "RemoveItem 3", "SelectItem 4"}));
  // NotifyItemDel does two things: it removes the row, as seen in the calls above, and tells the
  // outside listeners once.
  EXPECT_EQ(listeners_->Count("OnItemDel"), 1u);
}

// A keyword outranks the category: any search text gives the no-result icon. Without one, category
// 0 gives the general icon and a chosen category such as 16 gives its own.
TEST_F(MainWndLogicTest, TheWelcomePagePicksItsIconByKeywordAndCategory) {
  wnd_->SetListLogic(list_);
  ASSERT_EQ(S_OK, Show());
  // The first Show, with no item selected, already brings up the welcome page once.
  EXPECT_EQ(wnd_->welcomes, std::vector<BOOL>({TRUE}));
  struct Case {
    std::u16string keyword;
    DWORD category;
    std::u16string icon;
  };
  const Case cases[] = {{u"", 0, u"welcome.png"},
                        {u"", 16, u"category.png"},
                        {u"cat", 0, u"noresult.png"},
                        {u"cat", 16, u"noresult.png"}};
  for (const Case& c : cases) {
    // Keyword and category are set on the list alone, as ShowWelcome looks them up there at each
    // call.
    list_->keyword = c.keyword;
    list_->category = c.category;
    wnd_->ShowWelcome(TRUE);
    EXPECT_TRUE(Driver().IsVisible(u"WelcomePanel"));
    // The welcome panel and the page container exclude each other; each switch has to change both.
    EXPECT_FALSE(Driver().IsVisible(u"PageContainer"));
    CKWStringW icon;
    Driver().FindAs<IPWImage>(u"WelcomePanel/WelcomeIcon")->GetImage(&icon);
    EXPECT_EQ(icon.str(), c.icon);
  }
  wnd_->ShowWelcome(FALSE);
  EXPECT_FALSE(Driver().IsVisible(u"WelcomePanel"));
  EXPECT_TRUE(Driver().IsVisible(u"PageContainer"));
  // A window that gives no icon for a search without result shows an empty path.
  list_->keyword = u"dog";
  // The last argument is the icon for a search without result. With "dog" as keyword that null is
  // the one picked, and it must end up as an empty image path.
  wnd_->ShowWelcomePage(TRUE, u"w", u"c", nullptr);
  CKWStringW icon;
  Driver().FindAs<IPWImage>(u"WelcomePanel/WelcomeIcon")->GetImage(&icon);
  EXPECT_TRUE(icon.IsEmpty());
}

// No address text is set for the Outlook entry, so choosing it must still send its report but open
// nothing.
TEST_F(MainWndLogicTest, TheSettingsMenuReportsAndOpensTheChosenAddress) {
  client().SetText(u"Trovary_CollectionWnd_SettingWebAsst", u"Web assistant");
  client().SetText(u"Trovary_CollectionWnd_SettingOlAsst", u"Outlook assistant");
  client().SetText(u"Trovary_CollectionWnd_SettingHelp", u"Help");
  client().SetText(u"URL_SettingMenu_WebAsst", u"https://example.org/web");
  client().SetText(u"URL_SettingMenu_Help", u"https://example.org/help");
  ASSERT_EQ(S_OK, Show());
  struct Case {
    std::u16string text;
    std::u16string report;
    std::vector<std::u16string> opened;
  };
  const Case cases[] = {{u"Web assistant", u"0x8004CB1", {u"https://example.org/web"}},
                        {u"Outlook assistant", u"0x8004CB2", {}},
                        {u"Help", u"0x8004CB3", {u"https://example.org/help"}}};
  for (const Case& c : cases) {
    // The journal is emptied before the click, so the single report expected can only come from
    // this menu choice.
    listeners_->Clear();
    ASSERT_TRUE(Driver().Click(u"SettingBtn"));
    CKWComPtr<IUnknown> open;
    ASSERT_EQ(S_OK, Util::PW::GetOpenMenu(&open));
    CKWComPtr<IPWPopupMenu> menu = open.As<IPWPopupMenu>();
    ASSERT_TRUE(menu);
    PWPoint at{};
    menu->GetShownAt(&at);
    PWRect button{};
    Driver().FindFrame(u"SettingBtn")->GetScreenRect(&button);
    // The menu opens 10 to the left of the button and overlaps its lower edge by 1: a button with
    // left 700 and bottom 40 would put it at 690, 39.
    EXPECT_EQ(at.x, button.left - 10);
    EXPECT_EQ(at.y, button.bottom - 1);
    ASSERT_TRUE(Driver().ChooseMenuItem(c.text));
    EXPECT_EQ(Reports(), std::vector<std::u16string>({c.report}));
    EXPECT_EQ(OpenedUrls(), c.opened);
  }
}

}  // namespace

namespace {

// The client's network check, as the test scripts it.
class CNetworkCheck : public IKWNetworkCheckService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWNetworkCheckService)
  KW_END_INTERFACE_MAP()
  HRESULT IsNetworkAvailable(BOOL* available) override {
    // On failure the out parameter is left unwritten, so a caller has to go by the result and not
    // by the value.
    if (fails) return E_FAIL;
    *available = answer;
    return S_OK;
  }
  // This is checked first; while it is set, the answer below has no effect.
  bool fails = false;
  BOOL answer = FALSE;
};

// The client tells its account-status listeners.
void RaiseAccountStatus(DWORD kind, DWORD account, DWORD status) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("wStatus", status);
  // The previous status is fixed at 10, so the case with status 10 reports no real change.
  data->SetDWord("wPreviousStatus", 10);
  FireEvent<IKWAccountStatusListener>(u"OnAccountStatus", [&](IKWAccountStatusListener* l) {
    l->OnAccountStatus(kind, account, data);
  });
}

// Downloads are stopped only for kind 1, the user's own account and status 20, and only if the
// network is not known to be there: a missing service or a failing check counts as no network. The
// user is told only if a listener reports that something was cancelled.
TEST_F(MainWndLogicTest, GoingOfflineStopsDownloadsAndTellsTheUserOnce) {
  CKWObject<CNetworkCheck>* raw = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CNetworkCheck>::Create(&raw));
  // The pointer keeps the concrete class and not the interface, because the cases set its two
  // fields directly.
  CKWComPtr<CKWObject<CNetworkCheck>> network;
  network.Attach(raw);
  client().SetText(u"Trovary_Download_StatusOffLine", u"Downloads stopped");
  ASSERT_EQ(S_OK, Show());
  struct Case {
    const char* name;
    DWORD kind;
    DWORD account;
    DWORD status;
    int network;  // -1 no service, 0 it fails, 1 says unavailable, 2 says available
    bool cancelled;
    bool asked;
    bool told;
  };
  const DWORD self = KWTestClient::kSelfUin;
  const Case cases[] = {
      {"offline, no network service", 1, self, 20, -1, true, true, true},
      {"offline, the check fails", 1, self, 20, 0, true, true, true},
      {"offline, no network", 1, self, 20, 1, true, true, true},
      {"offline, nothing was downloading", 1, self, 20, 1, false, true, false},
      {"offline by choice: the network is there", 1, self, 20, 2, true, false, false},
      {"another account", 1, self + 1, 20, 1, true, false, false},
      {"another status", 1, self, 10, 1, true, false, false},
      {"another kind", 2, self, 20, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the service, so -1 really means none and the others register it
    // with their own settings.
    client().Core()->UnregisterService(SID_KWNetworkCheckService);
    if (c.network >= 0) {
      // The number maps to the two fields: 0 makes the check fail, 1 makes it succeed with FALSE,
      // and 2 makes it succeed with TRUE.
      network->fails = c.network == 0;
      network->answer = c.network == 2 ? TRUE : FALSE;
      client().Core()->RegisterService(SID_KWNetworkCheckService, static_cast<IKWNetworkCheckService*>(network.get()));
    }
    listeners_->Clear();
    // This scripts the listener's reply: 1 says a download was cancelled, 0 that none was running,
    // in which case no message follows.
    listeners_->Journal().SetOutValue("OnBeNeedCancelFileDownLoad", c.cancelled ? 1 : 0);
    Util::PW::ResetScript();
    RaiseAccountStatus(c.kind, c.account, c.status);
    EXPECT_EQ(listeners_->Count("OnBeNeedCancelFileDownLoad"), c.asked ? 1u : 0u);
    EXPECT_TRUE(Util::PW::GetBoxLog().empty());  // not while the status changes
    // The message is put off until the client's clock moves on, so this step is needed before the
    // box log is read.
    client().Advance(1);
    const std::vector<PWBoxCall> boxes = Util::PW::GetBoxLog();
    ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(boxes[0].text, u"Downloads stopped");
      EXPECT_EQ(boxes[0].style, 64u);
    }
  }
  // The last case left the check registered; it is taken out so that the client does not keep a
  // service belonging to this test.
  client().Core()->UnregisterService(SID_KWNetworkCheckService);
}

}  // namespace
