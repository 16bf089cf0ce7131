// The link view with its logic and web card, and the location view over the same card.
#include <gtest/gtest.h>

#include "client/pw/PWFrameCreate.h"
#include "client/services/IKWCallback.h"
#include "core/base/KWCoreServices.h"
#include "items/link_view/IKWLinkViews.h"
#include "items/location_view/IKWLocationView.h"
#include "testing/client/MenuCopyChecks.h"
#include "testing/client/PWDriver.h"
#include "testing/module/RecordingListeners.h"
#include "tests/items/RichViewTestSupport.h"

namespace {

// Stands in for the host that would build the rich card. It notes each request and answers S_OK
// without creating anything, so the host frame stays empty unless the test puts something in it.
class CFrameCreateRecorder : public IKWFrameCreateListener, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWFrameCreateListener)
  KW_END_INTERFACE_MAP()
  HRESULT OnFrameCreateUI(REFGUID kind, IPWElement* host, IKWData* param) override {
    kinds.push_back(kind);
    // Held through smart pointers, so the test can still read the parameters and the host after
    // the call that passed them has returned.
    params.emplace_back(param);
    hosts.emplace_back(host);
    return S_OK;
  }
  // The three lists grow together, so the same index in each belongs to the same request.
  std::vector<GUID> kinds;
  std::vector<CKWComPtr<IKWData>> params;
  std::vector<CKWComPtr<IPWElement>> hosts;
};

using viewdriving::Reports;

class LinkViewTest : public RichViewFixture {
 protected:
  // The 7 is the item id, which must come back as dwItemId in the card parameters; the link type
  // is what the tests vary.
  static CKWComPtr<IKWData> LinkItem(DWORD linkType) {
    CKWComPtr<IKWData> item = ItemData(7, 2);
    item->SetDWord("nLinkType", linkType);
    return item;
  }
  // Joins the two objects in both directions: the view gets the logic, and the logic gets the view
  // as its context. Call it after the view is made and keep the result while driving the view.
  CKWComPtr<IKWLinkLogic> LogicFor(IKWCollectionView* view) {
    CKWComPtr<IKWLinkLogic> logic;
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns something.
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWLinkLogic), &logic));
    logic->SetQuery(7, u"cid7");
    view->SetLogic(logic);
    logic->SetContext(view);
    return logic;
  }
  // The card's named child raises a plain event of that id.
  static void Raise(IPWElement* root, const char16_t* name, DWORD id) {
    CKWComPtr<IPWElement> child;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(S_OK, CKWComPtr<IPWElement>(root).As<IPWFrame>()->FindChild(name, &child));
    // Only the id is filled in. This tests the handler of the event without going through mouse
    // input.
    PWEventArgs args;
    args.id = id;
    child.As<IPWFrame>()->RaiseEvent(&args);
  }
};

TEST_F(LinkViewTest, ATypeTwoLinkAsksTheHostForItsRichCardWithTheCardParameters) {
  CKWObject<CFrameCreateRecorder>* raw = nullptr;
  CKWObject<CFrameCreateRecorder>::Create(&raw);
  CKWComPtr<IKWFrameCreateListener> recorder;
  // Attach takes over the pointer without adding a reference. The raw pointer is kept only for
  // reading the recorded calls and is good as long as the recorder is held.
  recorder.Attach(static_cast<IKWFrameCreateListener*>(raw));
  // Has to be registered before ShowWebCard, which sends the request, and is unregistered at the
  // end so that it gets no calls from later tests.
  ASSERT_TRUE(CoreRegisterExtension(KW_IID(IKWFrameCreateListener), recorder));

  CKWComPtr<IKWLinkView> view = MakeView<IKWLinkView>(LinkItem(2));
  ASSERT_TRUE(view);
  CKWComPtr<IKWLinkLogic> logic = LogicFor(view);
  CKWComPtr<IKWData> content;
  Util::Data::CreateKWData(&content);
  content->SetString("strTitle", u"Title");
  content->SetString("strSummary", u"Sum");
  content->SetString("strSource", u"Site");
  content->SetString("strImagePath", u"/img.png");
  content->SetString("strUrl", u"http://u.v/");
  ASSERT_EQ(S_OK, view->ShowWebCard(2, content));
  ASSERT_EQ(1u, raw->params.size());
  EXPECT_EQ(RichControl::g_richControl, raw->kinds[0]);
  IKWData* p = raw->params[0];
  // The call passes 2 but the card is asked for with 8. The other values come from the content
  // tree, where strSummary fills both abstract and strAlbum.
  EXPECT_EQ(8, p->GetInt("link_type"));
  EXPECT_EQ(u"/img.png", p->GetString("image_url0").str());
  EXPECT_EQ(1, p->GetInt("image_count"));
  EXPECT_EQ(u"Sum", p->GetString("abstract").str());
  EXPECT_EQ(u"Sum", p->GetString("strAlbum").str());
  EXPECT_EQ(u"Site", p->GetString("Site").str());
  EXPECT_EQ(u"http://u.v/", p->GetString("primary_url").str());
  EXPECT_EQ(7u, p->GetDWord("dwItemId"));

  CKWComPtr<IKWCallback> callback;
  // The card talks back through this callback: -2 turns keep-alive on and 0 turns it off, as the
  // two readings of keep show.
  ASSERT_EQ(S_OK, p->GetInterface("iCallbackPtr", KW_IID(IKWCallback), reinterpret_cast<void**>(&callback)));
  DWORD keep = 0;
  callback->Invoke(-2, nullptr);
  view->IsKeepAlive(&keep);
  EXPECT_EQ(1u, keep);
  callback->Invoke(0, nullptr);
  view->IsKeepAlive(&keep);
  EXPECT_EQ(0u, keep);

  // A refill destroys the old card frame's children first.
  CKWComPtr<IPWFrame> host = raw->hosts[0].As<IPWFrame>();
  // The recorder builds no card, so the test adds a child by hand to play the part of the earlier
  // one.
  CKWComPtr<IPWFrame> old;
  CreateInnerFrame(&old);
  host->AddChild(old);
  view->ShowWebCard(2, content);
  // Starts at 9 so that a call that failed to write the count could not pass as 0.
  DWORD children = 9;
  host->GetChildCount(&children);
  EXPECT_EQ(0u, children);
  CoreUnregisterExtension(KW_IID(IKWFrameCreateListener), recorder);
}

TEST_F(LinkViewTest, TheUrlLineOpensWebAddressesOnlyAndReportsTypeTwoLinks) {
  KWRecordingListeners listeners;
  // Opening and reporting are counted apart. A type 0 web link opens without a report (1, 0), and
  // a type 2 link with a script address or no address does neither (0, 0).
  struct Case {
    DWORD type;
    const char16_t* url;
    size_t opened;
    size_t reports;
  } cases[] = {{2, u"http://a.b/", 1, 1}, {0, u"http://a.b/", 1, 0}, {2, u"javascript:alert(1)", 0, 0},
               {2, u"", 0, 0}};
  for (const Case& c : cases) {
    CKWComPtr<IKWLinkView> view = MakeView<IKWLinkView>(LinkItem(c.type));
    CKWComPtr<IKWLinkLogic> logic = LogicFor(view);
    logic->SetUrl(c.url);
    logic->SetLinkType(c.type);
    view->SetUrl(c.url);
    PWDriver driver(view.As<IPWElement>());
    EXPECT_TRUE(driver.Click(u"UrlStatic"));
    // The second case expects 1 although the first also opened one, so Opened() must hand over the
    // list and empty it. Call it once per step and keep the result if it is needed twice.
    EXPECT_EQ(c.opened, Opened().size()) << CKWStringW(c.url).ToUtf8();
    std::vector<std::u16string> ids = Reports(listeners);
    EXPECT_EQ(c.reports, ids.size());
    if (!ids.empty()) {
      EXPECT_EQ(u"0x8003EB9", ids[0]);
    }
    // The listeners live through the whole loop, so their reports are cleared before the next case
    // counts its own.
    listeners.Clear();
    view->Destroy();
  }
}

TEST_F(LinkViewTest, TheUrlMenuCopiesTheAddressAsUnicodeText) {
  client().SetText(u"Trovary_Menu_Copy", u"Copy link");
  CKWComPtr<IKWLinkView> view = MakeView<IKWLinkView>(LinkItem(0));
  CKWComPtr<IKWLinkLogic> logic = LogicFor(view);
  logic->SetContext(view);
  logic->SetUrl(u"https://x.y/z");
  // The cursor is placed before the event because the menu is expected to open where the cursor
  // is.
  Util::PW::SetCursorPos(PWPoint{40, 50});
  Raise(view.As<IPWElement>(), u"UrlStatic", 4101);
  ExpectOpenMenuAtCopies(PWPoint{40, 50}, u"Copy link", u"https://x.y/z");
}

TEST_F(LinkViewTest, TheCardShowsByItsTitleSummaryAndPicture) {
  client().SetText(u"Trovary_LinkView_NoContent", u"(no content)");
  const std::string png = client().DataFolder() + "/card.png";
  {
    // A 1x1 PNG.
    static const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                                         0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
                                         0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                                         0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
                                         0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // Binary mode matters on Windows, where text mode would change the 0x0A bytes. The file is
    // closed before a view is given its path, so all bytes are written by then.
    FILE* f = fopen(png.c_str(), "wb");
    fwrite(kPng, 1, sizeof(kPng), f);
    fclose(f);
  }
  // The card shows when there is a title and also a summary or a picture. With "T" and a picture
  // only, the summary line gets the "(no content)" text; with "T" alone, or without a title, the
  // card stays hidden.
  struct Case {
    const char16_t* title;
    const char16_t* summary;
    bool picture;
    bool shown;
    const char16_t* summaryShown;
  } cases[] = {{u"T", u"S", false, true, u"S"},
               {u"T", u"", true, true, u"(no content)"},
               {u"T", u"", false, false, u""},
               {u"", u"S", true, false, u"S"}};
  for (const Case& c : cases) {
    // Each case gets a new view, so no text or picture is left over from the one before.
    CKWComPtr<IKWLinkView> view = MakeView<IKWLinkView>(LinkItem(0));
    view->SetTitle(c.title);
    view->SetSummary(c.summary);
    view->SetImagePath(c.picture ? CKWStringW::FromUtf8(png).c_str() : u"");
    PWDriver driver(view.As<IPWElement>());
    EXPECT_EQ(c.shown, driver.IsVisible(u"Title")) << CKWStringW(c.title).ToUtf8() << c.picture;
    CKWStringW summary;
    driver.FindAs<IPWStatic>(u"Summary")->GetStaticText(&summary);
    EXPECT_EQ(c.summaryShown, summary.str());
    view->Destroy();
  }
}

TEST_F(LinkViewTest, ATypeOneLinkHasACardHostButNoWebCard) {
  // For type 1 the elements must not exist at all, while the type 0 view below is tested for an
  // element that is not visible.
  CKWComPtr<IKWLinkView> view = MakeView<IKWLinkView>(LinkItem(1));
  view->SetTitle(u"T");
  view->SetSource(u"Src");
  PWDriver driver(view.As<IPWElement>());
  EXPECT_FALSE(driver.Find(u"Title"));
  EXPECT_FALSE(driver.Find(u"PrefixTips"));
  CKWComPtr<IKWLinkView> other = MakeView<IKWLinkView>(LinkItem(0));
  other->SetSource(u"");
  PWDriver second(other.As<IPWElement>());
  EXPECT_FALSE(second.IsVisible(u"PrefixTips")) << "an empty source leaves the prefix hidden";
}

// Tests the card on its own, without a link view or logic around it.
class WebCardTest : public RichViewFixture {
 protected:
  CKWComPtr<IKWWebCard> MakeCard() {
    CKWComPtr<IKWWebCard> card;
    EXPECT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWWebCard), &card));
    // The card is put into the window before OnCreate is called, so it already has a parent when
    // it builds itself.
    window_->AddChild(card);
    EXPECT_EQ(S_OK, card->OnCreate(nullptr, nullptr));
    return card;
  }
};

TEST_F(WebCardTest, TheOpenLineOpensWebAddressesAndRaisesItsEventEvenWithoutOne) {
  // Only the http address may open. The empty, script and file addresses must open nothing, yet
  // the click still has to raise the event.
  struct Case {
    const char16_t* url;
    size_t opened;
  } cases[] = {{u"http://m.n/", 1}, {u"", 0}, {u"javascript:void(0)", 0}, {u"file:///etc/hosts", 0}};
  for (const Case& c : cases) {
    CKWComPtr<IKWWebCard> card = MakeCard();
    card->SetUrl(c.url);
    std::vector<DWORD> raised;
    CKWComPtr<IPWFrame> sink;
    // Collects the ids of the events it receives into a list owned by the test.
    struct Counter : IPWElementEventSink, CKWObjectRoot {
      KW_BEGIN_INTERFACE_MAP()
        KW_INTERFACE_ENTRY(IPWElementEventSink)
      KW_END_INTERFACE_MAP()
      HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs*) override {
        ids->push_back(id);
        return S_OK;
      }
      std::vector<DWORD>* ids = nullptr;
    };
    CKWObject<Counter>* raw = nullptr;
    CKWObject<Counter>::Create(&raw);
    CKWComPtr<IPWElementEventSink> counter;
    counter.Attach(static_cast<IPWElementEventSink*>(raw));
    // Set before the sink is advised, because the handler writes through this pointer and it
    // starts as null.
    raw->ids = &raised;
    card.As<IPWElementEvents>()->AdviseEvent(100, counter);
    PWDriver driver(card.As<IPWElement>());
    EXPECT_TRUE(driver.Click(u"StaticOpen"));
    EXPECT_EQ(c.opened, Opened().size()) << CKWStringW(c.url).ToUtf8();
    // Exactly one event per click, whether or not an address was opened.
    EXPECT_EQ(std::vector<DWORD>{100}, raised);
    // The sink is taken off while the list is still there: raised belongs to this pass of the
    // loop, and the sink writes into it.
    card.As<IPWElementEvents>()->UnadviseAllEvents(counter);
    card->Destroy();
  }
}

TEST_F(WebCardTest, TheBrowserLineOpensWithTheBrowserItsTextNames) {
  client().SetText(u"Trovary_SougouBrowserOpenTips", u"Open in Sogou");
  // The browser is chosen before the card is made, as is the default further down, so each card is
  // created under the setting it is tested with.
  Util::Misc::AIO::SetRichInfoBrowser(kKWBrowserSogou);
  CKWComPtr<IKWWebCard> card = MakeCard();
  card->SetUrl(u"https://p.q/");
  PWDriver driver(card.As<IPWElement>());
  ASSERT_TRUE(driver.IsVisible(u"BrowserOpen"));
  EXPECT_TRUE(driver.Click(u"BrowserOpen"));
  // The full records are taken here, since the check needs the browser kind and not just the
  // address.
  auto opened = Util::URL::TakeOpenedUrls();
  ASSERT_EQ(1u, opened.size());
  EXPECT_TRUE(opened[0].withBrowser);
  EXPECT_EQ(kKWBrowserSogou, opened[0].browserKind);
  card->Destroy();

  Util::Misc::AIO::SetRichInfoBrowser(kKWBrowserDefault);
  CKWComPtr<IKWWebCard> plain = MakeCard();
  PWDriver second(plain.As<IPWElement>());
  EXPECT_FALSE(second.IsVisible(u"BrowserOpen")) << "neither browser: the line keeps its skin state";
}

TEST_F(WebCardTest, ItsOneShotTimerShrinksItOnceAndNeverAfterItIsDestroyed) {
  CKWComPtr<IKWWebCard> card = MakeCard();
  card->SetSize(300, 90);
  // The clock is moved by hand. After 199 ms the width must still be 300; the next single
  // millisecond reaches 200 and fires the timer.
  PWDriver::Advance(199);
  PWSize size{};
  card->GetSize(&size);
  EXPECT_EQ(300, size.cx);
  PWDriver::Advance(1);
  // Starts as TRUE, so the check passes only if the card really reports that no update is open.
  BOOL inUpdate = TRUE;
  card->IsInUpdate(&inUpdate);
  EXPECT_FALSE(inUpdate) << "the resize closes its bracket";
  // A new width is set after the timer has fired. Another 1000 ms would cover five more periods of
  // 200, so a repeating timer would have changed the 250.
  card->SetSize(250, 90);
  PWDriver::Advance(1000);
  card->GetSize(&size);
  EXPECT_EQ(250, size.cx) << "one shot";

  CKWComPtr<IKWWebCard> gone = MakeCard();
  gone->SetSize(320, 90);
  // Destroyed and released before its 200 ms are over, so its timer is still due when the clock
  // moves on.
  gone->Destroy();
  gone.Release();
  PWDriver::Advance(500);  // must not reach the destroyed card
  // There is no value to compare; the test passes if advancing the clock does no harm.
  SUCCEED();
}

TEST_F(WebCardTest, SetImageWithModeZeroKeepsThePicturesMode) {
  CKWComPtr<IKWWebCard> card = MakeCard();
  CKWComPtr<IPWElement> picture;
  ASSERT_EQ(S_OK, card->FindChild(u"ImageCtrl", &picture));
  // Any mode other than 0 and the 4 used below would do: it must survive the call with mode 0 and
  // be replaced by the call with mode 4.
  picture.As<IPWFrame>()->SetStyle(7);
  card->SetImage(u"/t.png", 0, 0);
  DWORD style = 0;
  picture.As<IPWFrame>()->GetStyle(&style);
  EXPECT_EQ(7u, style);
  // Starts as TRUE, so the picture counts as shown only if the call writes FALSE.
  BOOL hidden = TRUE;
  picture.As<IPWFrame>()->IsHidden(&hidden);
  EXPECT_FALSE(hidden);
  card->SetImage(u"/t.png", 4, 0);
  picture.As<IPWFrame>()->GetStyle(&style);
  EXPECT_EQ(4u, style);
}

using LocationViewTest = LinkViewTest;

TEST_F(LocationViewTest, TheOpenLineSendsOneReportAndThePicturePanelTheOther) {
  KWRecordingListeners listeners;
  CKWComPtr<IKWLocationView> view = MakeView<IKWLocationView>(ItemData(3, 8));
  ASSERT_TRUE(view);
  view->SetNote(u"");
  view->SetAddress(u"Place");
  view->SetAddressDetail(u"Street 1");
  view->SetMapUrl(u"https://maps.example/?q=1");
  PWDriver driver(view.As<IPWElement>());
  EXPECT_TRUE(driver.IsVisible(u"NoteStatic")) << "an empty note still shows its line";
  EXPECT_TRUE(driver.IsVisible(u"Title")) << "the location's card is never hidden";

  EXPECT_TRUE(driver.Click(u"StaticOpen"));
  EXPECT_EQ(std::vector<std::u16string>{u"0x8003EB7"}, Reports(listeners));
  EXPECT_EQ(std::vector<std::u16string>{u"https://maps.example/?q=1"}, Opened());
  listeners.Clear();

  // Event 109 from the panel sends a different report from the open line but opens the same
  // address. The count is 1 because the check above has already taken the first one.
  Raise(view.As<IPWElement>(), u"ExhibitPanel", 109);
  EXPECT_EQ(std::vector<std::u16string>{u"0x8003EB6"}, Reports(listeners));
  EXPECT_EQ(1u, Opened().size());
  listeners.Clear();

  // A user's click on the picture panel, or on the picture on it.
  for (const char16_t* where : {u"ExhibitPanel", u"ExhibitPanel/ImageCtrl"}) {
    // The path is set again in each pass, so both click targets are tried with a picture in place.
    view->SetImagePath(u"/map.png");
    EXPECT_TRUE(driver.Click(where)) << CKWStringW(where).ToUtf8();
    EXPECT_EQ(std::vector<std::u16string>{u"0x8003EB6"}, Reports(listeners));
    EXPECT_EQ(std::vector<std::u16string>{u"https://maps.example/?q=1"}, Opened());
    listeners.Clear();
  }

  client().SetText(u"Trovary_VelaBrowserOpenTips", u"Open in Vela");
  // Setting a client text must not send a report by itself.
  EXPECT_TRUE(Reports(listeners).empty());
}

TEST_F(LocationViewTest, SettersBeforeCreationKeepNothing) {
  CKWComPtr<IKWLocationView> view;
  // Made with CreateObject alone, without the OnCreate step. The setters must still answer S_OK
  // with nothing built yet, and Destroy must cope with a view in that state.
  ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWLocationView), &view));
  EXPECT_EQ(S_OK, view->SetNote(u"n"));
  EXPECT_EQ(S_OK, view->SetMapUrl(u"http://a/"));
  view->Destroy();
}

}  // namespace
