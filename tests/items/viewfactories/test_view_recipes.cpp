// The kept editor and web views and the refills: what each refill tells its view, the editor
// page's address and reuse, zipped notes, page files and the social-space page.
#include <gtest/gtest.h>

#include <functional>

#include "client/basalt/KWFileSystem.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "core/text/GZipText.h"
#include "core/ui/EditorPage.h"
#include "items/viewfactories/KWViewHolders.h"
#include "public/IKWEntityLogic.h"
#include "public/IKWViewFactory.h"
#include "testing/client/PWDriver.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/items/viewfactories/view_test_support.h"

namespace viewtest {
namespace {

// Runs the personal and group factories through creation and refill, then compares the recorded
// calls with exact lists. An item built by Note or Item goes through Show or CreateView and
// UpdateView, and its effects are read back from the log, the pane or the view itself. The editor
// and web views are held outside the factories and reused between items, so several tests follow
// one object across items and window closes. Where exact lines matter, the log is cleared after
// the setup calls and before the step under test.
class ViewRecipeTest : public ViewFixture {
 protected:
  // The fixture is set up first, since the factories are created on top of it. Each test gets its
  // own pair, but the view holders are reached through GetInstance and are not members here.
  void SetUp() override {
    ViewFixture::SetUp();
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectViewFactory), &collect_));
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWGroupViewFactory), &group_));
  }
  // Both factories are released before the fixture is torn down, so these references do not
  // outlast it.
  void TearDown() override {
    collect_.Release();
    group_.Release();
    ViewFixture::TearDown();
  }
  // Builds a rich text item whose strHtml and bIsZip agree: with zip set, the text is compressed
  // before it is stored. Tests that need a mismatch build a plain note and overwrite the content
  // fields afterwards.
  static CKWComPtr<IKWData> Note(DWORD id, DWORD category, DWORD form, const char16_t* html, bool zip) {
    CKWComPtr<IKWData> item = Item(id, ItemType_RichText);
    item->SetDWord("dwCategory", category);
    item->SetDWord("dwContentType", form);
    item->SetString("strTitle", u"Title");
    CKWStringW text(html);
    if (zip) ZipHtmlText(text);
    Content(item)->SetString("strHtml", text.c_str());
    Content(item)->SetBool("bIsZip", zip);
    return item;
  }
  // Reads the item id from the view's logic, trying the entity interface first and the query
  // interface second. A logic that answers neither gives 0, which no test here uses as an item id.
  static DWORD ShownId(IKWCollectionView* view) {
    CKWComPtr<IUnknown> logic;
    view->GetLogic(&logic);
    DWORD id = 0;
    // As the drafts manager reads it: the editor logics are entity logics.
    if (CKWComPtr<IKWEntityLogic> entity = logic.As<IKWEntityLogic>()) {
      entity->GetItemId(&id);
    } else if (CKWComPtr<IKWItemQueryUiLogic> q = logic.As<IKWItemQueryUiLogic>()) {
      q->GetQueryValue(&id);
    }
    return id;
  }

  CKWComPtr<IKWViewFactory> collect_;
  CKWComPtr<IKWViewFactory> group_;
};

TEST_F(ViewRecipeTest, HtmlNotesShareOneHiddenEditorOnTheEmbedPageReadOnlyOnEveryReuse) {
  // GetView succeeds with a null view while no editor exists, so callers have to check the pointer
  // and not just the result.
  CKWComPtr<IKWCollectionView> none;
  ASSERT_EQ(CKWEmbedViewHolder::GetInstance()->GetView(&none), S_OK);
  EXPECT_FALSE(none) << "no editor before the first HTML note";

  CKWComPtr<IKWData> first = Note(1, 2, 1, u"<p>one</p>", false);
  const DWORD type = ItemType_RichText;
  CKWComPtr<IKWCollectionView> view;
  ASSERT_EQ(collect_->CreateView(&type, first, pane_, &view), S_OK);
  ASSERT_TRUE(view);
  // The driver looks elements up by name in the pane, which shows that the editor was built there
  // and not merely returned.
  PWDriver driver(pane_);
  EXPECT_TRUE(driver.Find(u"EmbedView")) << "named and built in the pane";
  EXPECT_FALSE(driver.IsVisible(u"EmbedView")) << "created hidden";
  CKWStringW path;
  GetEditorHtmlPath(path);
  // The whole list is compared, so a second opening of the page would fail as well as a wrong
  // address.
  EXPECT_EQ(Lines("page:Open"), (std::vector<std::string>{"page:Open(" + path.ToUtf8() + "?embed=1)"}));
  ASSERT_FALSE(Lines("page:VSetContentEditable").empty());
  EXPECT_EQ(Lines("page:VSetContentEditable").back(), "page:VSetContentEditable(FALSE)");
  DWORD keep = 0;
  view->IsKeepAlive(&keep);
  EXPECT_EQ(keep, 1u);
  EXPECT_EQ(ShownId(view), 1u);

  // Creation leaves the editor hidden and without a document; it is the refill that shows it and
  // loads title and body.
  collect_->UpdateView(&type, first, view);
  EXPECT_TRUE(driver.IsVisible(u"EmbedView"));
  EXPECT_EQ(Lines("page:VLoadHTMLData"), (std::vector<std::string>{"page:VLoadHTMLData(Title|<p>one</p>)"}));

  Log().clear();
  // The second note differs in category, form and zipping, yet must land in the same editor with
  // its text already unzipped.
  CKWComPtr<IKWCollectionView> again = Show(collect_, Note(2, 1, 2, u"<p>two</p>", true));
  EXPECT_EQ(again.get(), view.get()) << "the same editor object";
  EXPECT_EQ(ShownId(again), 2u) << "its logic follows the item shown";
  EXPECT_TRUE(Lines("page:Open").empty()) << "the page is not opened again";
  // One read-only call is expected for the reuse itself. The call logged at creation was cleared,
  // so it cannot satisfy this check.
  EXPECT_EQ(Lines("page:VSetContentEditable"), (std::vector<std::string>{"page:VSetContentEditable(FALSE)"}));
  EXPECT_EQ(Lines("page:VLoadHTMLData"), (std::vector<std::string>{"page:VLoadHTMLData(Title|<p>two</p>)"}));
  CKWComPtr<IKWCollectionView> held;
  CKWEmbedViewHolder::GetInstance()->GetView(&held);
  EXPECT_EQ(held.get(), view.get()) << "what the drafts manager reads";

  // The close destroys the editor and empties the holder. The test's own reference keeps the dead
  // object queryable, and keeps its address distinct from that of the new editor made below.
  FireDestroyTrovaryWnd();
  BOOL valid = TRUE;
  view->IsValid(&valid);
  EXPECT_FALSE(valid);
  held.Release();
  CKWEmbedViewHolder::GetInstance()->GetView(&held);
  EXPECT_FALSE(held);
  CKWComPtr<IKWCollectionView> fresh = Show(collect_, first);
  EXPECT_TRUE(fresh);
  EXPECT_NE(fresh.get(), view.get()) << "a new editor after the window was closed";
}

TEST_F(ViewRecipeTest, TheGroupEditorUsesTheGroupPageAndOutlivesThePersonalWindow) {
  CKWComPtr<IKWCollectionView> editor = Show(group_, Note(3, 1, 1, u"<b>g</b>", false));
  ASSERT_TRUE(editor);
  CKWStringW path;
  GetEditorHtmlPath(path);
  // The group page is the same file as the personal one, told apart by the extra "&grp=1" in its
  // query.
  EXPECT_EQ(Lines("page:Open"), (std::vector<std::string>{"page:Open(" + path.ToUtf8() + "?embed=1&grp=1)"}));
  CKWComPtr<IKWData> page = Item(4, ItemType_RichText);
  page->SetDWord("dwCategory", ItemRecord::kCategoryUntitled);
  CKWComPtr<IKWCollectionView> web = Show(group_, page);
  ASSERT_TRUE(web);

  // The two closes have opposite effects: the personal window's takes the web view and spares the
  // group editor, the group window's does the reverse.
  FireDestroyTrovaryWnd();
  BOOL valid = FALSE;
  editor->IsValid(&valid);
  EXPECT_TRUE(valid) << "the personal window's close keeps the group editor";
  web->IsValid(&valid);
  EXPECT_FALSE(valid) << "and drops the web view";

  // The web view was just destroyed, so it is shown again to have a live one for the second close.
  web = Show(group_, page);
  FireDestroyGroupWnd();
  editor->IsValid(&valid);
  EXPECT_FALSE(valid);
  web->IsValid(&valid);
  EXPECT_TRUE(valid) << "a group window's close keeps the web view";
}

// The refill writes the plain text back into the item and clears bIsZip. The accented letter
// checks that text outside ASCII survives the round trip.
TEST_F(ViewRecipeTest, AZippedNoteIsUnzippedIntoTheItemOnce) {
  CKWComPtr<IKWData> note = Note(5, 2, 2, u"<p>z\u00e9</p>", true);
  Show(collect_, note);
  CKWComPtr<IKWData> content = Content(note);
  EXPECT_EQ(content->GetString("strHtml").ToUtf8(), CKWStringW(u"<p>z\u00e9</p>").ToUtf8());
  EXPECT_FALSE(content->GetBool("bIsZip"));
  Log().clear();
  const DWORD type = ItemType_RichText;
  CKWComPtr<IKWCollectionView> view;
  CKWEmbedViewHolder::GetInstance()->GetView(&view);
  // This second refill must take the text as it stands. Unzipping it again would fail, and a
  // failed unzip loads an empty page instead of the note.
  collect_->UpdateView(&type, note, view);
  EXPECT_EQ(Lines("page:VLoadHTMLData"),
            (std::vector<std::string>{"page:VLoadHTMLData(Title|" + CKWStringW(u"<p>z\u00e9</p>").ToUtf8() + ")"}));
}

TEST_F(ViewRecipeTest, ABrokenZippedNoteShowsAnEmptyPageAndKeepsItsRecord) {
  // Each string fails to unzip and must end the same way: the stored text and flag stay as they
  // were, and the page gets neither title nor body.
  for (const char16_t* broken : {u"bm90IGd6aXA=", u"!!!not base64!!!", u"H4sIAAAAAAAA"}) {
    SCOPED_TRACE(CKWStringW(broken).ToUtf8());
    // The note is built unzipped because Note would otherwise compress its text properly; the bad
    // string and the flag are then set by hand.
    CKWComPtr<IKWData> note = Note(6, 2, 2, u"", false);
    Content(note)->SetString("strHtml", broken);
    Content(note)->SetBool("bIsZip", true);
    Log().clear();
    // The client's log is separate from the view log, so it is cleared too; otherwise the failure
    // line of an earlier string would satisfy the last check.
    client().ClearLog();
    CKWComPtr<IKWCollectionView> view = Show(collect_, note);
    ASSERT_TRUE(view);
    EXPECT_EQ(Content(note)->GetString("strHtml").ToUtf8(), CKWStringW(broken).ToUtf8()) << "stored form untouched";
    EXPECT_TRUE(Content(note)->GetBool("bIsZip"));
    EXPECT_EQ(Lines("page:VLoadHTMLData"), (std::vector<std::string>{"page:VLoadHTMLData(|)"}));
    EXPECT_TRUE(client().HasLogLine("unzip failed[dwLocalID=6]"));
  }
}

TEST_F(ViewRecipeTest, APageFileOpensOnlyFromInsideTheStoreFolders) {
  RecordingTrovaryMgr mgr;
  const std::string root = client().PathIn("store");
  // Maps the "Trovary:" prefix to a folder of the test client, so "Trovary:Html/page.html"
  // resolves to Html/page.html below root.
  ASSERT_EQ(FS::AddFileSystem(1, CKWStringW::FromUtf8(root).c_str(), u"Trovary:"), S_OK);
  CKWComPtr<IKWData> note = Note(7, ItemRecord::kCategoryZippedNote, 0, u"x", false);
  // answer is the path the manager reports for the note, and shown is the title and address the
  // page should receive. The third answer begins with root but climbs out through "..", so
  // comparing prefixes without resolving the path would let it pass. A refused or empty path gives
  // "|", without the title.
  struct Case {
    std::u16string answer;
    std::string shown;
  } cases[] = {
      {u"Trovary:Html/page.html", "Title|vela://kwfile/" + root + "/Html/page.html"},
      {u"/etc/passwd", "|"},
      {CKWStringW::FromUtf8(root + "/../elsewhere/page.html").str(), "|"},
      {u"", "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CKWStringW(c.answer).ToUtf8());
    mgr.SetHtmlFileAnswer(c.answer);
    Log().clear();
    Show(collect_, note);
    EXPECT_EQ(Lines("page:VLoadHTMLDataByURL"), (std::vector<std::string>{"page:VLoadHTMLDataByURL(" + c.shown + ")"}));
  }
  // The mapping was added through FS and not through the fixture, so the test removes it itself.
  FS::RemoveFileSystem(u"Trovary:");
}

TEST_F(ViewRecipeTest, TheSocialSpacePageAndWebPagesNavigateTheSharedWebView) {
  RecordingTrovaryMgr mgr;
  // For business id 2 the manager's answer is a web address, and the view navigates straight to
  // it; the FetchDetail count below must stay 0.
  mgr.SetHtmlFileAnswer(u"https://plaza.example/detail/8");
  CKWComPtr<IKWData> plaza = Item(8, ItemType_Text);
  plaza->SetDWord("dwBizId", 2);
  CKWComPtr<IKWCollectionView> view = Show(collect_, plaza);
  ASSERT_TRUE(view);
  CKWComPtr<IKWCollectionWebView> web = view.As<IKWCollectionWebView>();
  ASSERT_TRUE(web);
  CKWComPtr<IPWElement> window;
  web->GetWebWindow(&window);
  ASSERT_TRUE(window);
  CKWStringW url;
  window.As<IPWWebView>()->GetUrl(&url);
  EXPECT_EQ(url.ToUtf8(), "https://plaza.example/detail/8");
  EXPECT_EQ(mgr.Count("FetchDetail"), 0u);
  PWRect margins{};
  window.As<IPWFrame>()->GetMargins(&margins);
  EXPECT_EQ(margins, (PWRect{15, 12, 0, 1})) << "the first page has its margins";

  CKWComPtr<IKWData> page = Item(9, ItemType_RichText);
  page->SetDWord("dwCategory", ItemRecord::kCategoryUntitled);
  Content(page)->SetString("strHtmlUrl", u"https://a.example/page");
  CKWComPtr<IKWCollectionView> same = Show(collect_, page);
  // Both kinds of page use one view object, which is why the window fetched above can be queried
  // again after the switch.
  EXPECT_EQ(same.get(), view.get());
  window.As<IPWWebView>()->GetUrl(&url);
  EXPECT_EQ(url.ToUtf8(), "https://a.example/page");
  window.As<IPWFrame>()->GetMargins(&margins);
  EXPECT_EQ(margins, (PWRect{0, 0, 0, 0})) << "a web page fills the view";
  // Going back must restore the margins: the web page set them to 0 on the same window, so setting
  // them once at creation would not be enough.
  Show(collect_, plaza);
  window.As<IPWFrame>()->GetMargins(&margins);
  EXPECT_EQ(margins, (PWRect{15, 12, 0, 1}));
}

TEST_F(ViewRecipeTest, TheRefillsTellTheirViewsTheItemFieldsInOrder) {
  // fill writes into the item's content before the view is created, and calls is the exact
  // sequence expected from the refill.
  struct Case {
    const char* name;
    DWORD type;
    std::function<void(IKWData*)> fill;
    std::vector<std::string> calls;
  } cases[] = {
      {"plain link", ItemType_Link,
       [](IKWData* c) {
         // Every field gets a different value, so a refill that swapped two of them would be
         // caught.
         c->SetString("strUrl", u"u");
         c->SetString("strTitle", u"t");
         c->SetString("strSummary", u"s");
         c->SetString("strSource", u"src");
         c->SetString("strImagePath", u"i.png");
       },
       {"link:Begin", "logic:LinkType(0)", "logic:Url(u)", "link:Url(u)", "link:Title(t)", "link:Summary(s)",
        "link:Source(src)", "link:Image(i.png)", "link:End"}},
      {"audio with a note", ItemType_Audio, [](IKWData* c) { c->SetString("strNote", u"hello"); },
       {"audio:Begin", "audio:Content(11)", "audio:Note(Note: hello)", "audio:End"}},
      {"audio without a note", ItemType_Audio, [](IKWData*) {}, {"audio:Begin", "audio:Content(11)", "audio:End"}},
      {"file", ItemType_File, [](IKWData*) {}, {"file:Begin", "file:Content(11)", "file:End"}},
      {"location at 0,0", ItemType_Location,
       [](IKWData* c) {
         // No coordinates are stored, so the map address is built with 0.00 for both. It goes to
         // the logic as well as to the view.
         c->SetString("strNote", u"n");
         c->SetString("strPathAbs", u"Main St");
         c->SetString("strPathDetail", u"No. 1");
       },
       {"location:Begin", "logic:Url(map?lat=0.00&lng=0.00)", "location:Note(n)", "location:Image()",
        "location:Address(Main St)", "location:Detail(No. 1)", "location:Map(map?lat=0.00&lng=0.00)",
        "location:End"}},
      {"high-quality voice", ItemType_HQAudio,
       [](IKWData* c) {
         // The file name goes to the logic before the view's Begin, and fields left unset still
         // produce calls with empty arguments, such as Image() and Summary().
         c->SetString("strAudioFile", u"a.mp3");
         c->SetString("strTitle", u"song");
       },
       {"logic:File(a.mp3)", "hqaudio:Begin", "hqaudio:Image()", "hqaudio:Title(song)", "hqaudio:Summary()",
        "hqaudio:End", "hqaudio:Saved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The id 11 is what the audio and file rows expect inside Content(11).
    CKWComPtr<IKWData> item = Item(11, c.type);
    c.fill(Content(item));
    const DWORD type = c.type;
    CKWComPtr<IKWCollectionView> view;
    ASSERT_EQ(collect_->CreateView(&type, item, pane_, &view), S_OK);
    ASSERT_TRUE(view);
    Log().clear();
    collect_->UpdateView(&type, item, view);
    std::vector<std::string> calls;
    // Lines starting with "logic:Item" and lines containing ":Hidden" are left out, so the lists
    // compare field calls and their order, not item binding or visibility.
    for (const auto& l : Log())
      if (l.rfind("logic:Item", 0) != 0 && l.find(":Hidden") == std::string::npos) calls.push_back(l);
    EXPECT_EQ(calls, c.calls);
    // Views from these rows are destroyed at once, so the next row starts without them in the
    // pane.
    view->Destroy();
  }
}

TEST_F(ViewRecipeTest, AnItemOfAnotherKindShowsTheUnknownPage) {
  // Type 9 has no view of its own, so the factory falls back to the unknown view, whose text is
  // read from the pane by element name.
  CKWComPtr<IKWData> item = Item(12, 9);
  CKWComPtr<IKWCollectionView> view = Show(collect_, item);
  ASSERT_TRUE(view);
  PWDriver driver(pane_);
  CKWStringW text;
  CKWComPtr<IPWStatic> summary = driver.FindAs<IPWStatic>(u"Summary");
  ASSERT_TRUE(summary);
  summary->GetStaticText(&text);
  EXPECT_EQ(text.ToUtf8(), "cannot show");
  view->Destroy();
}

}  // namespace
}  // namespace viewtest
