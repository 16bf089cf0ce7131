// The content pane in a headless window: which view a click shows, what is hidden or destroyed
// when the selection moves, content fetches, refills on event 15, chat messages turned into
// HTML, and the group pane's group.
#include <gtest/gtest.h>

#include <functional>

#include "client/granite/IKWMsgPack.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/viewfactories/KWViewHolders.h"
#include "public/IKWViewContainerLogic.h"
#include "testing/client/PWDriver.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/items/viewfactories/view_test_support.h"

namespace viewtest {
namespace {

// Records the pane's event 23 as the window's other logics get it.
class CShowContentListener : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD id, DWORD p2, const char16_t* p3, IKWData* data) override {
    // The listener is subscribed to the whole window, so it also gets the clicks and other events
    // the tests fire. The three lists grow together, and one index stands for one event in all of
    // them.
    if (id == kUiShowContent) {
      ids.push_back(p2);
      uuids.push_back(CKWStringW(p3 ? p3 : u"").ToUtf8());
      // Stored in a smart pointer, so the tree can still be examined after the event has returned.
      trees.emplace_back(data);
    }
    return S_OK;
  }
  std::vector<DWORD> ids;
  std::vector<std::string> uuids;
  std::vector<CKWComPtr<IKWData>> trees;
};

// The window handle ties everything together. Fire sends an event under hwnd_, the event centre
// passes it to pane_logic_, and the logic puts a view into pane_, where Current finds it. The
// listener hangs on the same handle and hears what the pane announces in return.
class ViewContainerTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    ASSERT_TRUE(CreateInnerWindow(&window_));
    window_->SetSize(600, 400);
    // The pane has to sit in a real window, because events are addressed by that window's handle.
    window_->AddChild(pane_);
    window_->GetHWND(&hwnd_);
    ASSERT_NE(hwnd_, 0u);
  }
  void TearDown() override {
    // Subscriptions go first, so nothing fired during the teardown reaches a handler that is being
    // released.
    CKWEventCenter::GetInstance()->RemoveKey(hwnd_);
    pane_logic_.Release();
    listener_.Release();
    // View holders can keep a view alive apart from the pane. These two events empty them before
    // the window goes, so no view is carried over into the next test.
    FireDestroyTrovaryWnd();
    FireDestroyGroupWnd();
    if (window_) window_->Destroy();
    window_.Release();
    ViewFixture::TearDown();
  }

  // Sets the pane up as the window does.
  void SetUpPane(const CLSID& container, const CLSID& factory, IKWData* init) {
    // A failed ASSERT leaves this helper but not the test that called it; the test runs on and has
    // to cope with a pane that isn't set up.
    ASSERT_TRUE(CoreCreateObject(container, &pane_logic_));
    CKWComPtr<IKWViewFactory> f;
    ASSERT_TRUE(CoreCreateObject(factory, &f));
    // Hands over the pane and the init data. The group pane refuses a null init, as its own test
    // shows, while the collection pane is used here with nullptr.
    pane_logic_->SetContentFrame(pane_.As<IPWElement>(), init);
    ASSERT_EQ(pane_logic_->SetViewFactory(f), S_OK);
    CKWEventCenter::GetInstance()->Subscribe(hwnd_, pane_logic_.As<IKWEventHandler>());
    CKWObject<CShowContentListener>* raw = nullptr;
    CKWObject<CShowContentListener>::Create(&raw);
    listener_.Attach(raw);
    // Uses the same handle as the pane's logic, which is how the listener receives the event 23
    // that the pane sends to its window.
    CKWEventCenter::GetInstance()->Subscribe(hwnd_, listener_);
  }
  void Fire(DWORD id, DWORD lid, IKWData* data) {
    // The uuid comes from the data, or is empty without data. The local string keeps the
    // characters alive until Fire has returned.
    CKWStringW uuid = data ? data->GetString("uuidId") : CKWStringW();
    CKWEventCenter::GetInstance()->Fire(hwnd_, id, lid, uuid.c_str(), data);
  }
  CKWComPtr<IKWCollectionView> Current() {
    // The pane's view is the visible child of the pane.
    DWORD n = 0;
    pane_->GetChildCount(&n);
    for (DWORD i = 0; i < n; ++i) {
      CKWComPtr<IPWFrame> child;
      pane_->GetChild(i, &child);
      BOOL hidden = TRUE;
      child->IsHidden(&hidden);
      CKWComPtr<IKWCollectionView> v = child.As<IKWCollectionView>();
      // A shared editor can remain a hidden child of the pane while another view is shown. Taking
      // the first child would therefore be wrong; the hidden flag has to decide.
      if (v && !hidden) return v;
    }
    return nullptr;
  }
  static bool Shown(const PWDriver& driver, const std::u16string& path) {
    CKWComPtr<IPWFrame> f = driver.FindFrame(path);
    BOOL hidden = TRUE;
    if (f) f->IsHidden(&hidden);
    // False covers both a path that isn't found and a frame that is hidden.
    return f && !hidden;
  }
  // Already in HTML form, with dwContentType 1 and its text in strHtml, so it goes to the editor
  // without the conversion that chat texts need.
  static CKWComPtr<IKWData> HtmlNote(DWORD id, const char16_t* html) {
    CKWComPtr<IKWData> item = Item(id, ItemType_RichText);
    item->SetDWord("dwCategory", ItemRecord::kCategoryNote);
    item->SetDWord("dwContentType", 1);
    CKWComPtr<IKWData> summary;
    item->GetOrCreateData("Summary", &summary);
    Content(item)->SetString("strHtml", html);
    return item;
  }
  static CKWComPtr<IKWData> Link(DWORD id) {
    CKWComPtr<IKWData> item = Item(id, ItemType_Link);
    Content(item)->SetString("strUrl", u"https://l.example/");
    return item;
  }
  static CKWComPtr<IKWData> ChatText(DWORD id, const char16_t* text) {
    CKWComPtr<IKWData> item = Item(id, ItemType_Text);
    CKWComPtr<IKWData> summary;
    item->GetOrCreateData("Summary", &summary);
    CKWComPtr<IKWMsgPack> pack;
    Util::Msg::CreateMsgPack(&pack);
    CKWComPtr<IKWMsgTextElement> t;
    pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&t));
    if (t) t->SetText(text);
    // The message object in Content is what makes this a chat text for the pane. An item of the
    // same type that has just strContent isn't converted.
    Content(item)->SetInterface("iMsgPack", pack);
    return item;
  }

  CKWComPtr<IPWWindow> window_;
  DWORD hwnd_ = 0;
  CKWComPtr<IKWViewContainerLogic> pane_logic_;
  CKWComPtr<CShowContentListener> listener_;
};

TEST_F(ViewContainerTest, AClickShowsTheSharedEditorAndALinkHidesItWithoutDestroyingIt) {
  RecordingTrovaryMgr mgr;
  SetUpPane(KW_IID(IKWCollectViewContainerLogic), KW_IID(IKWCollectViewFactory), nullptr);
  Fire(kUiRowClickedBefore, 1, HtmlNote(1, u"<p>one</p>"));
  CKWComPtr<IKWCollectionView> editor = Current();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor.As<IKWEmbedRichEditor>());
  PWDriver driver(window_);
  EXPECT_TRUE(Shown(driver, u"ViewArea/EmbedView"));
  EXPECT_EQ(Lines("page:VLoadHTMLData"), (std::vector<std::string>{"page:VLoadHTMLData(|<p>one</p>)"}));
  DWORD cur = 0;
  pane_logic_->GetCurItemId(&cur);
  EXPECT_EQ(cur, 1u);

  // Emptied so that the next check sees what the second click does and nothing from the first.
  Log().clear();
  Fire(kUiRowClickedBefore, 1, HtmlNote(1, u"<p>one</p>"));
  EXPECT_TRUE(Log().empty()) << "a click on the item shown neither recreates nor refills";

  Fire(kUiRowClickedBefore, 2, Link(2));
  CKWComPtr<IKWCollectionView> link = Current();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link.As<IKWLinkView>());
  BOOL valid = FALSE;
  editor->IsValid(&valid);
  EXPECT_TRUE(valid) << "the editor is only hidden";
  EXPECT_FALSE(Shown(driver, u"ViewArea/EmbedView"));

  // Has another id than the first note, so it isn't taken for the item shown, and yet it needs the
  // same kind of view.
  Fire(kUiRowClickedBefore, 3, HtmlNote(3, u"<p>three</p>"));
  EXPECT_EQ(Current().get(), editor.get()) << "the same editor again";
  // The smart pointer keeps the object callable after the pane has destroyed the view, and IsValid
  // tells the two states apart.
  link->IsValid(&valid);
  EXPECT_FALSE(valid) << "a view no cache keeps is destroyed";
  // All three items came with a Content, so none of them needed a fetch.
  EXPECT_EQ(mgr.Count("FetchDetail"), 0u);

  // Stands in for the main window's destruction. TearDown fires it once more, so the holders have
  // to accept it when already empty.
  FireDestroyTrovaryWnd();
  editor->IsValid(&valid);
  EXPECT_FALSE(valid);
  CKWComPtr<IKWCollectionView> held;
  CKWEmbedViewHolder::GetInstance()->GetView(&held);
  EXPECT_FALSE(held) << "the window's destruction empties the holders";
}

TEST_F(ViewContainerTest, AnItemWithoutContentIsFetchedAndRefilledWhenItsContentArrives) {
  RecordingTrovaryMgr mgr;
  SetUpPane(KW_IID(IKWCollectViewContainerLogic), KW_IID(IKWCollectViewFactory), nullptr);
  // Built with Item instead of Link, so there is no Content child; that absence is what starts the
  // fetch.
  CKWComPtr<IKWData> bare = Item(5, ItemType_Link);
  Fire(kUiRowClickedBefore, 5, bare);
  EXPECT_EQ(mgr.Count("FetchDetail"), 1u);
  ASSERT_EQ(mgr.Named("FetchDetail").size(), 1u);
  EXPECT_EQ(mgr.Named("FetchDetail")[0].lid, 5u);
  CKWComPtr<IKWCollectionView> view = Current();
  ASSERT_TRUE(view) << "the view is made before the content comes";
  EXPECT_TRUE(Lines("link:Url").empty()) << "and not refilled";

  Log().clear();
  // Item 6 is complete, but the pane shows item 5. Content that arrives late for an earlier
  // selection must not replace the current view.
  Fire(kUiItemRequestKind3, 6, Link(6));
  EXPECT_TRUE(Log().empty()) << "event 15 for an item not shown is ignored";

  // The link had no chat message, so it is pending: event 15 rebuilds it.
  Fire(kUiItemRequestKind3, 5, Link(5));
  CKWComPtr<IKWCollectionView> rebuilt = Current();
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(Lines("link:Url"), (std::vector<std::string>{"link:Url(https://l.example/)"}));
  Log().clear();
  // The item stopped being pending with the first arrival, so this one keeps the view and fills it
  // again. The log was cleared, so the one line below belongs to this event.
  Fire(kUiItemRequestKind3, 5, Link(5));
  EXPECT_EQ(Current().get(), rebuilt.get()) << "later content only refills";
  EXPECT_EQ(Lines("link:Url"), (std::vector<std::string>{"link:Url(https://l.example/)"}));

  // This item has no Content either. The dwBid of 2 is what keeps the fetch count at 1.
  CKWComPtr<IKWData> plaza = Item(7, ItemType_Text);
  plaza->SetDWord("dwBid", 2);
  Fire(kUiRowClickedBefore, 7, plaza);
  EXPECT_EQ(mgr.Count("FetchDetail"), 1u) << "a social-space item is shown without a fetch";
  EXPECT_TRUE(Current().As<IKWCollectionWebView>());
}

TEST_F(ViewContainerTest, AChatTextIsShownAsAConvertedCopyAndAnnouncedWithEvent23) {
  RecordingTrovaryMgr mgr;
  SetUpPane(KW_IID(IKWCollectViewContainerLogic), KW_IID(IKWCollectViewFactory), nullptr);
  CKWComPtr<IKWData> chat = ChatText(9, u"hi there");
  Fire(kUiRowClickedBefore, 9, chat);
  ASSERT_EQ(listener_->ids, (std::vector<DWORD>{9}));
  EXPECT_EQ(listener_->uuids[0], "uuid-9");
  IKWData* shown = listener_->trees[0];
  ASSERT_TRUE(shown);
  EXPECT_NE(shown, chat.get()) << "a copy, not the event's tree";
  // The source item has type 1 and the copy type 5 with content type 1, the same content type that
  // HtmlNote sets. That sends it to the HTML editor.
  EXPECT_EQ(shown->GetDWord("dwItemType"), 5u);
  EXPECT_EQ(shown->GetDWord("dwContentType"), 1u);
  CKWComPtr<IKWData> content;
  shown->GetData("Content", &content);
  ASSERT_TRUE(content);
  // The conversion turns the space into a non-breaking one: "hi there" ends up in the markup as
  // hi&nbsp;there.
  EXPECT_NE(content->GetString("strHtml").ToUtf8().find("hi&nbsp;there"), std::string::npos);
  EXPECT_EQ(chat->GetDWord("dwItemType"), 1u) << "the event's tree, maybe the store's record, is left alone";
  // Writing the converted fields into the event's tree would change data that others may share, so
  // the source must not even gain the new field.
  EXPECT_FALSE(chat->HasField("dwContentType"));
  EXPECT_TRUE(Current().As<IKWEmbedRichEditor>()) << "shown through the HTML view";

  // A text without its chat message is shown as it is, and waits for its content.
  CKWComPtr<IKWData> plain = Item(10, ItemType_Text);
  Content(plain)->SetString("strContent", u"x");
  Fire(kUiRowClickedBefore, 10, plain);
  // Still 1 from the chat text above: an item shown without conversion isn't announced.
  EXPECT_EQ(listener_->ids.size(), 1u);
  EXPECT_TRUE(Current().As<IKWCollectionRichTextView>());
}

TEST_F(ViewContainerTest, ClearingTheListOrChangingTheCategoryEmptiesThePane) {
  RecordingTrovaryMgr mgr;
  SetUpPane(KW_IID(IKWCollectViewContainerLogic), KW_IID(IKWCollectViewFactory), nullptr);
  // A category event empties the pane when it carries data whose old and selected categories
  // differ. No data at all, or 3 and 3, keeps the view; a selected 3 with no old category counts
  // as a change.
  struct Case {
    DWORD event;
    std::function<CKWComPtr<IKWData>()> data;
    bool empties;
  } cases[] = {
      {kUiListCleared, [] { return CKWComPtr<IKWData>(); }, true},
      {kUiFolderReloadFinished, [] { return CKWComPtr<IKWData>(); }, true},
      {kUiCategoryChanged, [] { return CKWComPtr<IKWData>(); }, false},
      {kUiCategoryChanged, [] {
         CKWComPtr<IKWData> d = Item(0, 0);
         d->SetDWord("dwOldCategory", 3);
         d->SetDWord("dwSelCategory", 3);
         return d;
       }, false},
      {kUiCategoryChanged, [] {
         CKWComPtr<IKWData> d = Item(0, 0);
         d->SetDWord("dwSelCategory", 3);
         return d;
       }, true},
  };
  DWORD lid = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // A new id for each round matters, because some rounds leave their item shown and a click on
    // the shown item does nothing.
    ++lid;
    Fire(kUiRowClickedBefore, lid, Link(lid));
    CKWComPtr<IKWCollectionView> view = Current();
    ASSERT_TRUE(view);
    CKWComPtr<IKWData> data = c.data();
    CKWEventCenter::GetInstance()->Fire(hwnd_, c.event, 0, u"", data);
    BOOL valid = FALSE;
    view->IsValid(&valid);
    DWORD cur = 99;
    pane_logic_->GetCurItemId(&cur);
    EXPECT_EQ(!valid, c.empties);
    // An emptied pane reports 0 as its current item, otherwise the id stays. The starting value 99
    // matches neither outcome, so an unwritten result would fail.
    EXPECT_EQ(cur, c.empties ? 0u : lid);
  }
}

TEST_F(ViewContainerTest, TheGroupPaneFetchesForItsGroupAndFollowsGroupSwitches) {
  CKWComPtr<KWRecordingGroupMgr> mgr;
  CKWObject<KWRecordingGroupMgr>* raw = nullptr;
  CKWObject<KWRecordingGroupMgr>::Create(&raw);
  mgr.Attach(raw);
  // Registered before any pane is set up, so the group pane's fetches reach this recorder.
  ASSERT_EQ(client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr.get())), S_OK);

  // Separate throwaway objects are used for the refused calls, so they leave no trace in the pane
  // that SetUpPane creates later.
  CKWComPtr<IKWViewContainerLogic> probe;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWGroupViewContainerLogic), &probe));
  EXPECT_EQ(probe->SetContentFrame(pane_.As<IPWElement>(), nullptr), E_FAIL) << "a group pane needs its init data";
  CKWComPtr<IKWViewContainerLogic> base;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWViewContainerLogic), &base));
  // The base logic doesn't know where to fetch from; the collection and group panes each supply
  // that.
  EXPECT_EQ(base->FetchDetail(1), E_NOTIMPL);

  CKWComPtr<IKWData> init = Item(0, 0);
  init->SetDWord("dwGroupID", 300);
  SetUpPane(KW_IID(IKWGroupViewContainerLogic), KW_IID(IKWGroupViewFactory), init);
  Fire(kUiRowClickedBefore, 4, Item(4, ItemType_Link));
  CKWComPtr<IKWData> change = Item(0, 0);
  // The switch names its group in dwNewGroupID, whereas the init data uses dwGroupID.
  change->SetDWord("dwNewGroupID", 301);
  CKWComPtr<IKWCollectionView> shown = Current();
  // The group switch by itself fetches nothing: just two calls are counted at the end, one for
  // each click.
  Fire(kUiGroupChanged, 0, change);
  EXPECT_EQ(Current().get(), shown.get()) << "the view is kept over a group switch";
  Fire(kUiRowClickedBefore, 5, Item(5, ItemType_Link));
  auto calls = mgr->Named("FetchItemDetail");
  ASSERT_EQ(calls.size(), 2u);
  // The order is group, then item. The first click went out under 300 from the init data and the
  // second under 301 from the switch.
  EXPECT_EQ(calls[0].values, (std::vector<DWORD>{300, 4}));
  EXPECT_EQ(calls[1].values, (std::vector<DWORD>{301, 5}));
  DWORD group = 0;
  pane_logic_.As<IKWGroupViewContainerLogic>()->GetGroupId(&group);
  EXPECT_EQ(group, 301u);
  // The recorder is a local object that is released when the test ends, so the service entry has
  // to be taken out first.
  client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
}

// The content pane with the module's own views.
class ViewContainerRealViewTest : public ViewContainerTest {
 public:
  // Set in the constructor because gtest runs it before SetUp, so the flag is already in place
  // when the base fixture prepares the views.
  ViewContainerRealViewTest() { realViews_ = true; }
};

TEST_F(ViewContainerRealViewTest, AClickShowsEachContentTypeInItsWholeViewFilledFromTheItem) {
  RecordingTrovaryMgr mgr;
  SetUpPane(KW_IID(IKWCollectViewContainerLogic), KW_IID(IKWCollectViewFactory), nullptr);
  // One row pairs the field that is filled with the named frame that should show it. The text can
  // differ from the input: the voice note hi is shown as Note: hi.
  struct Case {
    const char* name;
    DWORD type;
    std::function<void(IKWData* content)> fill;
    std::u16string path;
    std::string text;
  } cases[] = {
      {"link", ItemType_Link, [](IKWData* c) { c->SetString("strUrl", u"https://l.example/"); }, u"UrlStatic",
       "https://l.example/"},
      {"voice clip", ItemType_Audio, [](IKWData* c) { c->SetString("strNote", u"hi"); }, u"AudioNote", "Note: hi"},
      {"location", ItemType_Location, [](IKWData* c) { c->SetString("strPathAbs", u"Main St"); }, u"Title",
       "Main St"},
  };
  DWORD lid = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting up before use gives the ids 41, 42 and 43, so each click selects an item that isn't
    // shown yet.
    CKWComPtr<IKWData> item = Item(++lid, c.type);
    c.fill(Content(item));
    Fire(kUiRowClickedBefore, lid, item);
    ASSERT_TRUE(Current());
    // The driver starts at the current view and not at the window, so the paths are relative to
    // the view.
    CKWComPtr<IPWFrame> shown = PWDriver(Current().As<IPWElement>()).FindFrame(c.path);
    ASSERT_TRUE(shown);
    CKWStringW text;
    shown->GetText(&text);
    EXPECT_EQ(text.ToUtf8(), c.text);
  }

  // A text whose chat message has not come yet is shown in the rich-text view, built whole.
  CKWComPtr<IKWData> plain = Item(++lid, ItemType_Text);
  Content(plain)->SetString("strContent", u"x");
  Fire(kUiRowClickedBefore, lid, plain);
  ASSERT_TRUE(Current().As<IKWCollectionRichTextView>());
  CKWComPtr<IPWRichEdit> rich = PWDriver(Current().As<IPWElement>()).FindAs<IPWRichEdit>(u"ColletctionRichEdit");
  ASSERT_TRUE(rich);
  PWParaFormat2 pf;
  rich->GetParaFormat(&pf);
  // Checking the paragraph format and the zoom options shows that the view has set up its edit
  // control, not merely created it.
  EXPECT_EQ(pf.dxRightIndent, 210);
  CKWComPtr<IKWData> zoom;
  EXPECT_EQ(rich->GetPictureZoomOptions(&zoom), S_OK);
}

}  // namespace
}  // namespace viewtest
