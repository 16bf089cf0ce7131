// The module's own views made and refilled by the view factories in a pane of a window, as the
// collection window shows an item: each view is built whole (a rich-text view with its formats,
// zoom marks, context menu and links), its refill shows the item, the social-space page has its
// margins, and the map card opens the map on a click of its picture.
#include <gtest/gtest.h>

#include <functional>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWRichEditUtil.h"
#include "client/shell/KWClipboard.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/richtext_view/IKWRichTextView.h"
#include "items/richtext_view/KWCollectionRichEdit.h"
#include "public/IKWViewFactory.h"
#include "editor/logics/KWEntityLogics.h"
#include "window/webpage/KWCollectionWebkitLogic.h"
#include "testing/client/PWDriver.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/items/ViewDriving.h"
#include "tests/items/viewfactories/view_test_support.h"

namespace viewtest {
namespace {

// The collection rich edit, counting the times it is put back at its start.
class CCountingRichEdit : public CKWCollectionRichEdit {
 public:
  // Notes the call and then lets the real method run, so the rich edit behaves as usual while it
  // is being counted.
  HRESULT ResetPosition(int32_t x, int32_t y) override {
    Note("rich:Reset(" + std::to_string(x) + "," + std::to_string(y) + ")");
    return CKWCollectionRichEdit::ResetPosition(x, y);
  }
};

// The web view's page logic, recording the window it is given.
class CRecWebkitLogic : public CKWCollectionWebkitLogic {
 public:
  // Records both arguments before passing them on. The logic object is created by the web view and
  // the test never holds it, which is why the records are static.
  HRESULT AttachWindow(DWORD hwnd, IPWElement* web) override {
    hwnds.push_back(hwnd);
    webs.emplace_back(web);
    return CKWCollectionWebkitLogic::AttachWindow(hwnd, web);
  }
  static std::vector<DWORD> hwnds;
  // These are owning references in static storage, so a test has to clear them or the web element
  // would outlive its window.
  static std::vector<CKWComPtr<IPWElement>> webs;
};
std::vector<DWORD> CRecWebkitLogic::hwnds;
std::vector<CKWComPtr<IPWElement>> CRecWebkitLogic::webs;

using viewdriving::AddLink;
using viewdriving::AddPicture;
using viewdriving::MenuEntry;
using viewdriving::NewMessage;
using viewdriving::OpenMenuEntries;
using viewdriving::RaiseOnRich;
using viewdriving::Reports;
using viewdriving::TakeOpened;

// Sets up a real window with the pane filling it and asks the two factories for views in that
// pane, so views are made the way the module makes them and then examined through the driver.
class FactoryMadeViewTest : public ViewFixture {
 public:
  // GoogleTest constructs the fixture before it calls SetUp, so the flag is already set when the
  // base SetUp runs.
  FactoryMadeViewTest() { realViews_ = true; }

 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    client().SetText(u"Rich_Menu_Copy", u"Copy");
    client().SetText(u"Rich_Menu_SelectAll", u"Select all");
    client().SetText(u"Trovary_FileDoDownLoad", u"Download");
    client().SetText(u"URL_GETLOCATION_URL", u"https://maps.example/?lat=%.2f&lng=%.2f");
    // Clipboard, opened addresses, shown images and the open menu are kept outside the fixture, so
    // what an earlier test left there is thrown away first.
    Shell::Clipboard::Reset();
    Util::URL::TakeOpenedUrls();
    Util::ChatRichEdit::TakeShownImages();
    Util::PW::DismissOpenMenu();
    // A window is needed because a rich text view refuses to be created in a pane that lies in
    // none.
    ASSERT_TRUE(CreateInnerWindow(&window_));
    window_->SetSize(600, 400);
    window_->Show();
    pane_->SetAnchor(u"fill");
    window_->AddChild(pane_);
    window_->GetHWND(&hwnd_);
    // Both factories are obtained by interface id from the core. Tests use either one, since both
    // make the module's views.
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectViewFactory), &collect_));
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWViewFactory), &base_));
  }
  // The factories go first, then the two destroy notices are sent while the window still exists,
  // and the window is destroyed last.
  void TearDown() override {
    Util::PW::DismissOpenMenu();
    collect_.Release();
    base_.Release();
    FireDestroyTrovaryWnd();
    FireDestroyGroupWnd();
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so the window may not exist
    // here.
    if (window_) window_->Destroy();
    window_.Release();
    Shell::Clipboard::Reset();
    ViewFixture::TearDown();
  }

  // A frame that is not found gives "<missing>", so a wrong path is not mistaken for an element
  // with empty text.
  std::string TextOf(const std::u16string& path) const {
    CKWComPtr<IPWFrame> f = PWDriver(pane_).FindFrame(path);
    CKWStringW text;
    if (f) f->GetText(&text);
    return f ? text.ToUtf8() : "<missing>";
  }
  // Text and picture items are told apart by type alone. A rich text item also needs the chat
  // category and content type 0, because the same type with other values is shown in the editor or
  // the web view.
  static CKWComPtr<IKWData> ChatItem(DWORD id, DWORD type, IKWMsgPack* pack) {
    CKWComPtr<IKWData> item = Item(id, type);
    if (type == ItemType_RichText) {
      item->SetDWord("dwCategory", ItemRecord::kCategoryChat);
      item->SetDWord("dwContentType", 0);
    }
    Content(item)->SetInterface("iMsgPack", pack);
    return item;
  }
  CKWComPtr<IPWWindow> window_;
  DWORD hwnd_ = 0;
  CKWComPtr<IKWViewFactory> collect_;
  CKWComPtr<IKWViewFactory> base_;
};

// The three types share one kind of view, so one message is sent through each and the full set of
// checks is repeated. It covers what creation sets up as well as what the refill puts in.
TEST_F(FactoryMadeViewTest, AChatMessageShowsInAWholeRichTextViewWithFormatsZoomMarksMenuAndLinks) {
  const DWORD types[] = {ItemType_Text, ItemType_Pic, ItemType_RichText};
  DWORD id = 0;
  for (DWORD type : types) {
    SCOPED_TRACE(type);
    CKWComPtr<IKWMsgPack> pack = NewMessage();
    AddLink(pack, u"https://a.example/");
    CKWComPtr<IKWCollectionView> view = Show(collect_, ChatItem(++id, type, pack));
    ASSERT_TRUE(view);
    // A view that answers to this interface is the rich text view and not merely some collection
    // view.
    ASSERT_TRUE(view.As<IKWRichTextView>());
    PWDriver driver(pane_);
    CKWComPtr<IPWRichEdit> rich = driver.FindAs<IPWRichEdit>(u"ColletctionRichEdit");
    ASSERT_TRUE(rich);

    // The refill rendered the message in the view's 9-point default.
    DWORD runs = 0;
    rich->GetRunCount(&runs);
    ASSERT_EQ(runs, 1u) << "the refill renders the chat message";
    PWRichRunInfo run;
    rich->GetRun(0, &run);
    EXPECT_EQ(run.kind, kPWRichRunLink);
    EXPECT_EQ(run.text.ToUtf8(), "https://a.example/");
    // 180 twentieths of a point are the 9 points of the view's default.
    EXPECT_EQ(run.format.yHeight, 180);

    PWParaFormat2 pf;
    rich->GetParaFormat(&pf);
    // The wide indent of 210 means there is no scroll bar, as the message is a single short link.
    EXPECT_EQ(pf.dxRightIndent, 210) << "the paragraph format of the view";
    EXPECT_EQ(pf.dyLineSpacing, 20);
    EXPECT_EQ(pf.bLineSpacingRule, 5);
    CKWComPtr<IKWData> zoom;
    ASSERT_EQ(rich->GetPictureZoomOptions(&zoom), S_OK) << "the picture zoom marks";
    EXPECT_EQ(zoom->GetDWord("strPicZoomMode"), 3u);

    // The link opens, and a right click on it offers Copy, which copies it.
    RaiseOnRich(rich, kPWEventClick, 2);
    EXPECT_EQ(TakeOpened(), (std::vector<std::u16string>{u"https://a.example/"}));
    RaiseOnRich(rich, kPWEventRightClick, 2);
    std::vector<MenuEntry> entries = OpenMenuEntries();
    ASSERT_EQ(entries.size(), 2u) << "read-only: Copy and Select all";
    EXPECT_EQ(entries[0].name, u"57634");
    EXPECT_TRUE(entries[0].enabled);
    ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Copy"), S_OK);
    CKWStringW copied;
    ASSERT_TRUE(Shell::Clipboard::GetUnicodeText(&copied));
    EXPECT_EQ(copied.ToUtf8(), "https://a.example/");
    // Menu, clipboard and view are cleared in each round; otherwise a copy that failed in the next
    // round could pass on the text left from this one.
    Util::PW::DismissOpenMenu();
    Shell::Clipboard::Reset();
    view->Destroy();
  }
}

// The picture is written to disk first, because the renderer leaves out a picture whose file is
// missing and there would then be nothing to double click.
TEST_F(FactoryMadeViewTest, APictureOfTheMessageOpensInTheImageViewer) {
  const std::u16string file = viewdriving::WritePictureFile(client().DataFolder());
  CKWComPtr<IKWMsgPack> pack = NewMessage();
  AddPicture(pack, file);
  CKWComPtr<IKWCollectionView> view = Show(base_, ChatItem(1, ItemType_Pic, pack));
  ASSERT_TRUE(view);
  CKWComPtr<IPWRichEdit> rich = PWDriver(pane_).FindAs<IPWRichEdit>(u"ColletctionRichEdit");
  ASSERT_TRUE(rich);
  RaiseOnRich(rich, kPWEventDoubleClick, 0);
  std::vector<CKWStringW> shown = Util::ChatRichEdit::TakeShownImages();
  ASSERT_FALSE(shown.empty());
  // The viewer must get the path of the message's own file.
  EXPECT_EQ(shown.back().str(), file);
}

TEST_F(FactoryMadeViewTest, ALongMessageNarrowsTheParagraphIndentForTheScrollBar) {
  CKWComPtr<IKWMsgPack> pack = NewMessage();
  CKWComPtr<IKWMsgTextElement> e;
  pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&e));
  // 5000 characters do not fit into the 600 by 400 window, so the scroll bar appears during the
  // refill.
  const std::u16string lots(5000, u'x');
  e->SetText(lots.c_str());
  CKWComPtr<IKWCollectionView> view = Show(base_, ChatItem(1, ItemType_Text, pack));
  ASSERT_TRUE(view);
  CKWComPtr<IPWRichEdit> rich = PWDriver(pane_).FindAs<IPWRichEdit>(u"ColletctionRichEdit");
  ASSERT_TRUE(rich);
  PWParaFormat2 pf;
  rich->GetParaFormat(&pf);
  // The indent drops from 210 to 30 to make up for the bar, just as it does when text is appended
  // to the view directly.
  EXPECT_EQ(pf.dxRightIndent, 30);
  PWSize bar{};
  PWDriver(pane_).FindFrame(u"re_vscroll")->GetSize(&bar);
  EXPECT_EQ(bar.cx, 9);
}

TEST_F(FactoryMadeViewTest, TheRichEditIsPutBackAtItsStartWhenMadeAndOnEveryRefill) {
  // The counting class must be registered before the view is made, since the view creates its rich
  // edit while it is being created.
  OnFramework<CCountingRichEdit>(KW_IID(IKWCollectionRichEdit));
  CKWComPtr<IKWMsgPack> pack = NewMessage();
  AddLink(pack, u"https://a.example/");
  CKWComPtr<IKWData> item = ChatItem(1, ItemType_Text, pack);
  const DWORD type = ItemType_Text;
  CKWComPtr<IKWCollectionView> view;
  // CreateView and UpdateView are called one by one and not through Show, so the reset made on
  // creation can be counted apart from the one made by the refill.
  ASSERT_EQ(base_->CreateView(&type, item, pane_, &view), S_OK);
  ASSERT_TRUE(view);
  EXPECT_EQ(Lines("rich:"), (std::vector<std::string>{"rich:Reset(0,0)"}));
  base_->UpdateView(&type, item, view);
  EXPECT_EQ(Lines("rich:").size(), 2u);
  EXPECT_TRUE(client().HasLogLine("CKWBaseViewFactory::UpdateCollectionRichEditView"));
}

// The parent frame is in no window, so the view's OnCreate fails. CreateView still returns S_OK,
// which means a caller has to test the view pointer and not only the result.
TEST_F(FactoryMadeViewTest, ARichTextViewOutsideEveryWindowIsNotHandedOut) {
  CKWComPtr<IPWFrame> loose;
  ASSERT_TRUE(CreateInnerFrame(&loose));
  CKWComPtr<IKWMsgPack> pack = NewMessage();
  const DWORD type = ItemType_Text;
  CKWComPtr<IKWCollectionView> view;
  EXPECT_EQ(base_->CreateView(&type, ChatItem(1, type, pack), loose, &view), S_OK);
  EXPECT_FALSE(view) << "a view built halfway is no view";
  // It starts at 9, so the 0 below can only come from the call.
  DWORD children = 9;
  loose->GetChildCount(&children);
  EXPECT_EQ(children, 0u) << "and is taken out of the parent";
  loose->Destroy();
}

// Each case fills an item, shows it and compares the texts of named elements. The fill function
// gets both the item and its content, because some values are read from one and some from the
// other.
TEST_F(FactoryMadeViewTest, EveryContentTypeGetsItsWholeViewFilledFromTheItem) {
  RecordingTrovaryMgr mgr;
  struct Case {
    const char* name;
    DWORD type;
    std::function<void(IKWData* item, IKWData* content)> fill;
    std::vector<std::pair<std::u16string, std::string>> texts;
  } cases[] = {
      {"link", ItemType_Link,
       [](IKWData*, IKWData* c) {
         c->SetString("strUrl", u"https://l.example/");
         c->SetString("strTitle", u"Page");
         c->SetString("strSummary", u"About");
       },
       {{u"UrlStatic", "https://l.example/"}, {u"Title", "Page"}, {u"Summary", "About"}}},
      {"web-card link", ItemType_Link,
       [](IKWData* item, IKWData* c) {
         // The link type belongs to the item and not to its content; it is what separates this
         // case from the ordinary link above.
         item->SetInt("nLinkType", 2);
         c->SetString("strUrl", u"https://card.example/");
       },
       {{u"UrlStatic", "https://card.example/"}}},
      {"file", ItemType_File,
       [](IKWData* item, IKWData*) { item->SetString("name", u"report.pdf"); },
       {{u"FileName", "report.pdf"}, {u"DownLoadButton", "Download"}}},
      {"voice clip", ItemType_Audio, [](IKWData*, IKWData* c) { c->SetString("strNote", u"hello"); },
       {{u"AudioNote", "Note: hello"}}},
      {"voice clip in high quality", ItemType_HQAudio,
       [](IKWData*, IKWData* c) {
         c->SetString("strTitle", u"Song");
         c->SetString("strSummary", u"Singer");
       },
       {{u"Title", "Song"}, {u"Summary", "Singer"}}},
      {"location", ItemType_Location,
       [](IKWData*, IKWData* c) {
         c->SetString("strNote", u"meet here");
         c->SetString("strPathAbs", u"Main St");
         c->SetString("strPathDetail", u"No. 1");
       },
       {{u"NoteStatic", "meet here"}, {u"Title", "Main St"}, {u"Summary", "No. 1"}}},
      {"another kind", 9, [](IKWData*, IKWData*) {}, {{u"Summary", "cannot show"}}},
  };
  DWORD id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> item = Item(++id, c.type);
    c.fill(item, Content(item));
    CKWComPtr<IKWCollectionView> view = Show(collect_, item);
    ASSERT_TRUE(view);
    for (const auto& [path, text] : c.texts) EXPECT_EQ(TextOf(path), text) << CKWStringW(path).ToUtf8();
    // Some views are kept for reuse and report so. Only the others are destroyed here; the notice
    // that follows is sent in either case, before the next round uses the same pane.
    DWORD keep = 0;
    view->IsKeepAlive(&keep);
    if (!keep) view->Destroy();
    FireDestroyTrovaryWnd();
  }
}

// Both items have the same type. The note category with content type 1 leads to the editor, and
// the untitled category leads to the web view.
TEST_F(FactoryMadeViewTest, NotesAndWebPagesShowInTheEditorAndTheWebView) {
  RecordingTrovaryMgr mgr;
  CKWComPtr<IKWData> note = Item(1, ItemType_RichText);
  note->SetDWord("dwCategory", ItemRecord::kCategoryNote);
  note->SetDWord("dwContentType", 1);
  note->SetString("strTitle", u"T");
  Content(note)->SetString("strHtml", u"<p>n</p>");
  CKWComPtr<IKWCollectionView> editor = Show(collect_, note);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor.As<IKWEmbedRichEditor>());
  // The page must be loaded once, with the title and the HTML together in one call.
  EXPECT_EQ(Lines("page:VLoadHTMLData"), (std::vector<std::string>{"page:VLoadHTMLData(T|<p>n</p>)"}));
  EXPECT_TRUE(PWDriver(pane_).IsVisible(u"EmbedView/WebRichViewHost"));

  CKWComPtr<IKWData> page = Item(2, ItemType_RichText);
  page->SetDWord("dwCategory", ItemRecord::kCategoryUntitled);
  Content(page)->SetString("strHtmlUrl", u"https://w.example/");
  // The editor is hidden and not destroyed before the next view is shown in the same pane.
  editor->SetHidden(TRUE);
  CKWComPtr<IKWCollectionView> web = Show(collect_, page);
  ASSERT_TRUE(web);
  CKWComPtr<IPWWebView> window = PWDriver(pane_).FindAs<IPWWebView>(u"CollectionWebView");
  ASSERT_TRUE(window);
  CKWStringW url;
  window->GetUrl(&url);
  EXPECT_EQ(url.ToUtf8(), "https://w.example/");
}

TEST_F(FactoryMadeViewTest, TheWebViewsPageLogicGetsTheWindowAndTheWebWindow) {
  // The recording class has to be in place before Show, because the page logic is created along
  // with the web view.
  OnCore<CRecWebkitLogic>(KW_IID(IKWCollectionWebkitLogic));
  CRecWebkitLogic::hwnds.clear();
  CRecWebkitLogic::webs.clear();
  CKWComPtr<IKWData> page = Item(9, ItemType_RichText);
  page->SetDWord("dwCategory", ItemRecord::kCategoryUntitled);
  Content(page)->SetString("strHtmlUrl", u"https://a.example/page");
  CKWComPtr<IKWCollectionView> view = Show(collect_, page);
  ASSERT_TRUE(view);
  CKWComPtr<IPWElement> web;
  view.As<IKWCollectionWebView>()->GetWebWindow(&web);
  ASSERT_TRUE(web);
  // The size is checked before the first entry is used, and it also shows that the logic was
  // attached only once.
  ASSERT_EQ(CRecWebkitLogic::webs.size(), 1u);
  EXPECT_EQ(CRecWebkitLogic::webs[0].get(), web.get());
  // The logic gets the handle of the window around the pane, not one belonging to the pane or the
  // view.
  EXPECT_EQ(CRecWebkitLogic::hwnds[0], hwnd_);
  // Drops the reference to the web element, so that it can go away with the window in TearDown.
  CRecWebkitLogic::webs.clear();
}

// The picture panel and the open line each have their own report. Listeners are cleared between
// the clicks, so each check sees the report of one click only.
TEST_F(FactoryMadeViewTest, AClickOnTheMapCardsPictureReportsAndOpensTheMap) {
  KWRecordingListeners listeners;
  CKWComPtr<IKWData> place = Item(3, ItemType_Location);
  Content(place)->SetString("strPathAbs", u"Main St");
  Content(place)->SetDouble("ddLatitude", 1.5);
  // The key has to be spelled exactly like this, as the card reads the coordinate under that name.
  Content(place)->SetDouble("ddLongtitude", 2.25);
  CKWComPtr<IKWCollectionView> view = Show(collect_, place);
  ASSERT_TRUE(view);
  PWDriver driver(pane_);

  EXPECT_TRUE(driver.Click(u"ExhibitPanel"));
  EXPECT_EQ(Reports(listeners), (std::vector<std::u16string>{u"0x8003EB6"}));
  // Both coordinates are written with two decimals by the address text from SetUp, so 1.5 becomes
  // 1.50 and 2.25 stays as it is.
  EXPECT_EQ(TakeOpened(), (std::vector<std::u16string>{u"https://maps.example/?lat=1.50&lng=2.25"}));
  listeners.Clear();

  // A click on the place's name, which lies on the picture panel.
  EXPECT_TRUE(driver.Click(u"ExhibitPanel/Title"));
  EXPECT_EQ(Reports(listeners), (std::vector<std::u16string>{u"0x8003EB6"}));
  EXPECT_EQ(TakeOpened().size(), 1u);
  listeners.Clear();

  EXPECT_TRUE(driver.Click(u"StaticOpen"));
  EXPECT_EQ(Reports(listeners), (std::vector<std::u16string>{u"0x8003EB7"})) << "the open line, not the picture";
}

}  // namespace
}  // namespace viewtest
