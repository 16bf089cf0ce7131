// Skin references, the object factory, and what the widgets do: edits, scroll views, selection
// groups, trees, popup lists and menus, boxes with scripted answers and the web view's page.
#include <gtest/gtest.h>

#include "client/com/KWClassFactory.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWScript.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Each test starts with TestWnd already shown, because the driver cannot click in a hidden window.
// Tests that need no window, such as the tree's, still get one.
class PWWidgetTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    window_ = BuildWindow(u"platformxtml:Misc\\TrovaryTest.xml|TestWnd");
    ASSERT_TRUE(window_);
    window_->Show();
  }
  void TearDown() override {
    // Dropped before the base teardown, so this fixture holds no window while KWUiFixture takes
    // down its own state.
    window_ = nullptr;
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWWindow> window_;
};

// A reference is "platformxtml:", a file, a bar and a part name, and the split returns the two
// names without prefix or bar. The table separates two kinds of failure: a malformed or forbidden
// reference gives E_INVALIDARG, while a well-formed one whose file or part does not exist gives
// E_FAIL.
TEST_F(PWWidgetTest, SkinReferencesSplitAndBadOnesFail) {
  std::u16string file, part;
  EXPECT_TRUE(Util::PW::SplitXtmlReference(u"platformxtml:Misc\\Trovary.xml|ProgressWnd", &file, &part));
  EXPECT_EQ(file, u"Misc\\Trovary.xml");
  EXPECT_EQ(part, u"ProgressWnd");
  struct Case {
    const char16_t* reference;
    HRESULT expected;
  } cases[] = {
      {u"platformMisc\\Trovary.xml|ProgressWnd", E_INVALIDARG},       // no "xtml:"
      {u"platformxtml:Misc\\Trovary.xml", E_INVALIDARG},              // no part
      {u"platformxtml:Misc\\Trovary.xml|NoSuchPart", E_FAIL},
      {u"platformxtml:Misc\\Nothing.xml|ProgressWnd", E_FAIL},
      {u"platformxtml:..\\..\\etc\\passwd|x", E_INVALIDARG},          // outside the skin folders
      {u"platformxtml:/etc/passwd|x", E_INVALIDARG},
      {u"platformxtml:Misc\\TrovaryTest.xml|BadPart", E_INVALIDARG},  // unknown kind
  };
  for (const Case& c : cases) {
    // A fresh pointer for each case, so the check below that nothing was handed out on failure
    // cannot be met or spoilt by an earlier case.
    CKWComPtr<IPWElement> e;
    EXPECT_EQ(Util::PW::RawCreatePWElementByXtml(c.reference, &e, nullptr, nullptr), c.expected)
        << CKWStringW(c.reference).ToUtf8();
    EXPECT_FALSE(e);
  }
}

TEST_F(PWWidgetTest, TheModuleSkinHoldsTheProgressWindowWithItsChildren) {
  CKWComPtr<IPWElement> e = BuildPart(u"platformxtml:Misc\\Trovary.xml|ProgressWnd");
  ASSERT_TRUE(e);
  // The driver is rooted at the part itself, so the names below are looked up from ProgressWnd and
  // carry no "Body/" prefix as the test window's do.
  PWDriver driver(e);
  EXPECT_TRUE(driver.FindAs<IPWImage>(u"tipIcon"));
  EXPECT_TRUE(driver.FindAs<IPWStatic>(u"tipStatic"));
  EXPECT_TRUE(driver.FindAs<IPWButton>(u"button"));
  EXPECT_TRUE(driver.FindAs<IPWProgress>(u"progress"));
}

TEST_F(PWWidgetTest, TypingFillsAnEditUpToItsLimit) {
  PWDriver driver(window_);
  // "hello world" has 11 characters and the edit takes 8, so the text is cut after "hello wo".
  // Type still reports success when part of the input is dropped.
  ASSERT_TRUE(driver.Type(u"Body/Name", u"hello world"));
  CKWStringW text;
  driver.FindAs<IPWEdit>(u"Body/Name")->GetEditText(&text);
  EXPECT_EQ(text.str(), u"hello wo");  // limit 8
  driver.Key(u"Body/Name", kPWKeyBack);
  driver.FindAs<IPWEdit>(u"Body/Name")->GetEditText(&text);
  EXPECT_EQ(text.str(), u"hello w");
  // Ctrl+A selects the seven characters left, so the "x" typed next replaces them all instead of
  // being added at the end.
  driver.Key(u"Body/Name", kPWKeyA, kPWModCtrl);
  driver.Type(u"Body/Name", u"x");
  driver.FindAs<IPWEdit>(u"Body/Name")->GetEditText(&text);
  EXPECT_EQ(text.str(), u"x");
  // Read-only stops typed input but keeps the text, so the "x" from the step before must survive.
  driver.FindAs<IPWEdit>(u"Body/Name")->SetReadOnly(TRUE);
  driver.Type(u"Body/Name", u"yz");
  driver.FindAs<IPWEdit>(u"Body/Name")->GetEditText(&text);
  EXPECT_EQ(text.str(), u"x");
}

TEST_F(PWWidgetTest, TheWheelScrollsAScrollViewWithinItsRange) {
  PWDriver driver(window_);
  CKWComPtr<IPWScrollView> list = driver.FindAs<IPWScrollView>(u"Body/List");
  int32_t range = 0, pos = -1;
  list->GetScrollRange(&range);
  // The range is the furthest scroll position, not the height of the content: 3 * 60 - 100 = 80.
  EXPECT_EQ(range, 80);  // three rows of 60 in a view of 100
  // A negative wheel count scrolls down and raises the position. This first notch must stay below
  // the clamp at 80 for the position to equal one whole step.
  driver.Wheel(u"Body/List", -1);
  list->GetScrollPos(&pos);
  EXPECT_EQ(pos, kPWWheelStep);
  // Five more notches would pass the end, so the position stops at 80.
  driver.Wheel(u"Body/List", -5);
  list->GetScrollPos(&pos);
  EXPECT_EQ(pos, 80);
  PWRect row{};
  driver.FindFrame(u"Body/List/Row2")->GetScreenRect(&row);
  // This comes to 130, while the view begins at 50 + 30 + 70 = 150. The row's top is thus 20 above
  // the view's: the screen rectangle follows the scroll and is not cut to the visible part.
  EXPECT_EQ(row.top, 50 + 30 + 70 + 60 - 80);  // window, panel margin, view, row, less the scroll
  driver.Wheel(u"Body/List", 9);
  list->GetScrollPos(&pos);
  EXPECT_EQ(pos, 0);
}

TEST_F(PWWidgetTest, ClickingAButtonOfASelectionGroupSelectsIt) {
  PWDriver driver(window_);
  CKWComPtr<IPWSelectGroup> tabs = driver.FindAs<IPWSelectGroup>(u"Body/Tabs");
  DWORD index = 0;
  // A new group has no selection, and that is told by the failure code, not by an index of 0,
  // which would mean the first button.
  EXPECT_EQ(tabs->GetSelectedIndex(&index), E_FAIL);
  driver.Click(u"Body/Tabs/TabB");
  ASSERT_EQ(tabs->GetSelectedIndex(&index), S_OK);
  // Indexes count from 0, so TabB, after TabA, is 1. The click has to reach both the group's index
  // and the button's own checked state, which is read next.
  EXPECT_EQ(index, 1u);
  BOOL checked = FALSE;
  driver.FindAs<IPWButton>(u"Body/Tabs/TabB")->GetChecked(&checked);
  EXPECT_TRUE(checked);
  driver.FindAs<IPWButton>(u"Body/Tabs/TabA")->GetChecked(&checked);
  EXPECT_FALSE(checked);
  EXPECT_EQ(tabs->SelectIndex(5), E_INVALIDARG);
}

TEST_F(PWWidgetTest, ATreeKeepsItemsAndDeletesBranches) {
  CKWComPtr<IPWTreeCtrl> tree;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWTreeCtrl), &tree), S_OK);
  // Insertion writes the new item's id here. The id then serves as the parent for children and as
  // the key for selecting, deleting and reading data.
  DWORD a = 0, a1 = 0, b = 0;
  tree->InsertTreeItem(kPWTreeRoot, u"A", 10, &a);
  tree->InsertTreeItem(a, u"A1", 11, &a1);
  tree->InsertTreeItem(kPWTreeRoot, u"B", 20, &b);
  // The refused insertion is handed &b on purpose or not, but b must keep B's id through it, since
  // the last data lookup depends on that id.
  EXPECT_EQ(tree->InsertTreeItem(999, u"x", 0, &b), E_INVALIDARG);
  tree->SelectTreeItem(a1);
  CKWComPtr<IKWArray> top;
  tree->GetTreeChildren(kPWTreeRoot, &top);
  // Only direct children are counted: A and B, but not A1, which hangs under A.
  EXPECT_EQ(top->GetCount(), 2u);
  ASSERT_EQ(tree->DeleteTreeItem(a), S_OK);
  // Seeded with 9 so that the 0 expected below has to come from the tree.
  DWORD selected = 9, data = 0;
  tree->GetSelectedTreeItem(&selected);
  // The selected A1 went with its parent A, so the selection falls back to 0 instead of naming an
  // item that is gone.
  EXPECT_EQ(selected, 0u);
  EXPECT_EQ(tree->GetTreeItemData(a1, &data), E_INVALIDARG);
  EXPECT_EQ(tree->GetTreeItemData(b, &data), S_OK);
  EXPECT_EQ(data, 20u);
}

// Remembers the menu command it was sent.
class MenuSink : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    // The item's id arrives in param, for example 101 for "Open". Other events are accepted but
    // leave command alone.
    if (id == kPWEventMenuCommand) command = args->param;
    return S_OK;
  }
  // Stays 0 until a command arrives; the menu's items use 101 and 102, so the two cannot be
  // confused.
  DWORD command = 0;
};

TEST_F(PWWidgetTest, ATestChoosesAnItemOfTheOpenMenu) {
  CKWComPtr<IPWPopupMenu> menu;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPopupMenu), &menu), S_OK);
  menu->AppendMenuItem(101, u"Open", 0);
  menu->AppendMenuItem(102, u"Delete", kPWMenuGrayed);
  CKWObject<MenuSink>* raw = nullptr;
  ASSERT_EQ(CKWObject<MenuSink>::Create(&raw), S_OK);
  // Keeps the concrete type, so the test can read command directly after the menu has called the
  // sink through its interface.
  CKWComPtr<CKWObject<MenuSink>> sink;
  sink.Attach(raw);
  menu->SetMenuSink(sink.get());
  PWDriver driver(window_);
  EXPECT_FALSE(driver.ChooseMenuItem(u"Open"));  // not shown yet
  menu->TrackPopup({10, 10}, 0);
  // Refusing the greyed item must leave the menu open, or choosing "Open" on the next line would
  // fail too.
  EXPECT_FALSE(driver.ChooseMenuItem(u"Delete"));  // greyed
  EXPECT_TRUE(driver.ChooseMenuItem(u"Open"));
  EXPECT_EQ(sink->command, 101u);
  CKWComPtr<IUnknown> open;
  EXPECT_EQ(Util::PW::GetOpenMenu(&open), E_FAIL);  // choosing closes it
}

TEST_F(PWWidgetTest, BoxesAnswerFromTheScriptAndAreLogged) {
  CKWComPtr<IPWMsgBox> box;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWMsgBox), &box), S_OK);
  box->SetCaption(u"Trovary_Tip");
  box->SetMessage(u"Delete?");
  box->SetBoxStyle(kPWMsgBoxYesNo);
  int32_t answer = 0;
  // 0x10 stands as the owner's handle and comes back from the log as ownerHwnd.
  box->DoModal(0x10, &answer);
  EXPECT_EQ(answer, kPWAnswerNo);  // nobody answered
  // One pushed answer serves one box. It is queued before DoModal, which takes it instead of
  // waiting for a user.
  Util::PW::PushMsgBoxAnswer(kPWAnswerYes);
  box->DoModal(0x10, &answer);
  EXPECT_EQ(answer, kPWAnswerYes);
  CKWComPtr<IPWInputBox> input;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWInputBox), &input), S_OK);
  // An input box's answer carries the text as well as the button; GetInputText returns that text
  // once the box has run.
  Util::PW::PushInputBoxAnswer(kPWAnswerOk, u"New folder");
  input->DoModal(0, &answer);
  CKWStringW text;
  input->GetInputText(&text);
  EXPECT_EQ(text.str(), u"New folder");
  std::vector<PWBoxCall> log = Util::PW::GetBoxLog();
  // Two runs of the message box and one of the input box, in the order they ran. The unanswered
  // run is logged like the others.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, u"Trovary_Tip");
  EXPECT_EQ(log[1].text, u"Delete?");
  EXPECT_EQ(log[1].ownerHwnd, 0x10u);
  EXPECT_EQ(log[2].kind, u"inputbox");
}

// A page that answers one script function and records navigations.
class Page : public IPWWebPage, public IPWWebExternal, public CKWObjectRoot {
 public:
  // Both interfaces are listed so that a single object can serve as the view's page and as its
  // external.
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWWebPage)
    KW_INTERFACE_ENTRY(IPWWebExternal)
  KW_END_INTERFACE_MAP()
  HRESULT OnNavigate(const char16_t* url) override {
    navigated = url;
    return S_OK;
  }
  HRESULT OnScriptCall(const char16_t* function, IKWData*, IKWData** result) override {
    // Any other function name is refused, leaving result untouched.
    if (std::u16string(function) != u"getHtml") return E_NOTIMPL;
    // The answer is a data object with one field, strHtml. Detach passes the reference held by r
    // to the caller, who then has to release it.
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetString("strHtml", u"<p>hi</p>");
    *result = r.Detach();
    return S_OK;
  }
  HRESULT OnPageCall(const char16_t* function, IKWData*, IKWData**) override {
    called = function;
    return S_OK;
  }
  std::u16string navigated, called;
};

TEST_F(PWWidgetTest, AWebViewTalksToItsScriptedPageBothWays) {
  CKWComPtr<IPWWebView> web;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWebView), &web), S_OK);
  // Asked before SetPage on purpose: without a page there is nobody to run the function, so the
  // call fails.
  EXPECT_EQ(web->CallScript(u"getHtml", nullptr, nullptr), E_FAIL);  // no page yet
  CKWObject<Page>* raw = nullptr;
  ASSERT_EQ(CKWObject<Page>::Create(&raw), S_OK);
  CKWComPtr<CKWObject<Page>> page;
  page.Attach(raw);
  web->SetPage(page.get());
  web->SetExternal(page.get());
  web->Navigate(u"http://127.0.0.1:13616/editor/index.html?x=1");
  EXPECT_EQ(page->navigated, u"http://127.0.0.1:13616/editor/index.html?x=1");
  CKWStringW origin;
  web->GetOrigin(&origin);
  // The origin keeps scheme, host and port, and drops the path and the query.
  EXPECT_EQ(origin.str(), u"http://127.0.0.1:13616");
  CKWComPtr<IKWData> result;
  ASSERT_EQ(web->CallScript(u"getHtml", nullptr, &result), S_OK);
  EXPECT_EQ(result->GetString("strHtml").str(), u"<p>hi</p>");
  // This is the other direction: the call goes through the view to the external object, as a
  // script in the page would make it.
  ASSERT_EQ(web->CallExternal(u"OnSave", nullptr, nullptr), S_OK);
  EXPECT_EQ(page->called, u"OnSave");
  // Locals are released in reverse order, page before web. Clearing both links first means the
  // view no longer refers to the page by then.
  web->SetPage(nullptr);
  web->SetExternal(nullptr);
}

// A class registered with the framework's factory, and one the platform core serves.
class Custom : public IPWTexture, public CKWObjectRoot {
 public:
  // Custom answers S_FALSE from its methods so that a test can tell it from the framework's own
  // texture, which answers S_OK to LoadFromFile.
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWTexture)
  KW_END_INTERFACE_MAP()
  HRESULT LoadFromFile(const char16_t*) override { return S_FALSE; }
  HRESULT GetTexturePath(CKWStringW*) override { return S_FALSE; }
};
// Has the signature a KWClassEntry wants for its creator: make the object and return it as the
// interface asked for.
HRESULT CreateCustom(REFIID riid, void** ppv) { return CKWObject<Custom>::CreateInstance(riid, ppv); }

// CreateObject is tried with an id nobody knows, then with one registered at the framework, then
// with one known only to the platform core. Each registration is removed again, because it would
// otherwise stay behind for later tests.
TEST_F(PWWidgetTest, TheFactoryServesFrameworkRegisteredAndCoreClasses) {
  constexpr CLSID kRegistered = KWGuidLiteral("11111111-2222-3333-4444-555555555501");
  constexpr CLSID kOnCore = KWGuidLiteral("11111111-2222-3333-4444-555555555502");
  // Static, so the counter is still there for a factory or object that outlives the test body.
  static KWObjectCounter counter;
  // The entry names only kRegistered, yet the same factory is later found under kOnCore: lookup
  // goes by the id given at registration.
  KWClassEntry entry{&kRegistered, "Custom", &CreateCustom};
  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(KWCreateClassFactory(entry, counter, &factory), S_OK);
  CKWComPtr<IPWTexture> t;
  EXPECT_EQ(Util::PW::CreateObject(kRegistered, &t), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(Util::PW::RegisterClass(kRegistered, factory), S_OK);
  ASSERT_EQ(Util::PW::CreateObject(kRegistered, &t), S_OK);
  EXPECT_EQ(t->LoadFromFile(u"x"), S_FALSE);
  Util::PW::UnregisterClass(kRegistered);
  ASSERT_EQ(client().Core()->RegisterClassFactory(kOnCore, factory), S_OK);
  // Releases the object from the first registration before t is filled again through the core.
  t = nullptr;
  EXPECT_EQ(Util::PW::CreateObject(kOnCore, &t), S_OK);
  client().Core()->UnregisterClassFactory(kOnCore);
  // The framework's own texture comes by its interface id.
  CKWComPtr<IPWTexture> own;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWTexture), &own), S_OK);
  EXPECT_EQ(own->LoadFromFile(u"pic.png"), S_OK);
}

}  // namespace

namespace {

// A state machine moves only along the transitions added between its own states; a transition
// added again for the same state and input replaces the first.
TEST_F(PWWidgetTest, AStateMachineFollowsOnlyItsTransitions) {
  CKWComPtr<IPWStateObject> machine;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWStateObject), &machine), S_OK);
  // State 1 is added twice, and the repeat is accepted without error.
  for (DWORD s : {0u, 1u, 2u, 1u}) EXPECT_EQ(machine->AddState(s), S_OK);
  // The arguments are from, to and input: in state 0, input 10 leads to state 1.
  EXPECT_EQ(machine->AddTransition(0, 1, 10), S_OK);
  EXPECT_EQ(machine->AddTransition(1, 2, 10), S_OK);
  EXPECT_EQ(machine->AddTransition(1, 0, 11), S_OK);
  EXPECT_EQ(machine->AddTransition(2, 2, 10), S_OK);
  EXPECT_EQ(machine->AddTransition(0, 7, 10), E_INVALIDARG);  // no such state
  EXPECT_EQ(machine->AddTransition(2, 0, 11), S_OK);
  EXPECT_EQ(machine->AddTransition(2, 1, 11), S_OK);  // replaces 2 -11-> 0
  EXPECT_EQ(machine->SetCurrentState(5), E_INVALIDARG);
  ASSERT_EQ(machine->SetCurrentState(0), S_OK);
  struct Step {
    DWORD input;
    HRESULT result;
    DWORD state;
  };
  // Starts in state 0. Input 11 has no transition there, so S_FALSE and no move. The third 10
  // takes the loop from 2 to itself, which counts as a move and gives S_OK. The first 11 in state
  // 2 leads to 1, not 0, which proves the replacement.
  const Step steps[] = {{11, S_FALSE, 0}, {10, S_OK, 1}, {10, S_OK, 2}, {10, S_OK, 2},
                        {11, S_OK, 1},    {11, S_OK, 0}, {12, S_FALSE, 0}};
  for (const Step& step : steps) {
    EXPECT_EQ(machine->Input(step.input), step.result) << "input " << step.input;
    DWORD state = 99;
    ASSERT_EQ(machine->GetCurrentState(&state), S_OK);
    EXPECT_EQ(state, step.state) << "input " << step.input;
  }
}

}  // namespace
