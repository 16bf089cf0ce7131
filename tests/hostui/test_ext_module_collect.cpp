// Other modules' collect requests, the chat link, the red point, single-item actions and the
// link route, through the delegates the client holds.
#include "client/granite/KWOpenUrl.h"
#include "client/services/IKWServerConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "tests/hostui/ext_mgr_fixture.h"

namespace {

using ExtModuleCollectTest = ExtMgrTest;

struct ModuleCase {
  const char* name;
  // Fills the request and raises the event itself, because each kind of request has its own method
  // on ITrovaryEvents.
  std::function<void(ExtModuleCollectTest&, ITrovaryEvents*, IKWData*)> raise;
  DWORD type;  // 0: nothing handed over
  // Called only when a type other than 0 is expected, so rows without an item leave it null.
  std::function<void(IKWData*)> check;
  std::vector<std::u16string> reports;
  std::vector<std::string> tips;
};

// Each row sends one request the way another module would and compares the item, the reports and
// the tip. The pictures and the content helper are shared by the rows.
TEST_F(ExtModuleCollectTest, ModuleRequestsBecomeTheirItems) {
  const CKWStringW pic = PictureFile("p.png", 10);
  const CKWStringW big = PictureFile("big.png", 0xA00000);
  // Opens the nested Content data of an item. It does not suit type 1, where Content is a plain
  // string and is read directly from the item.
  const auto content = [](IKWData* item) {
    CKWComPtr<IKWData> c;
    item->GetData("Content", &c);
    return c;
  };
  const std::vector<ModuleCase> cases = {
      {"a location of a group chat",
       [](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         // The request counts chat types from 0 and the item from 1: a group arrives as 1 and is
         // stored as 2. The row after this one leaves the type out and gets 1, the same as for a
         // buddy.
         d->SetInt("nChatType", 1);
         // An id with no known group code, so it is stored unchanged; the link row below uses
         // kGroupUin, which is converted.
         d->SetDWord("dwChatFrameID", 3003);
         d->SetDWord("dwSenderUin", 20002);
         d->SetDouble("ddLatitude", 1.5);
         d->SetString("strPathAbs", u"Main St");
         e->CollectLocation(d);
       },
       8,
       [&](IKWData* item) {
         EXPECT_EQ(2u, item->GetDWord("nChatType"));
         EXPECT_EQ(3003u, item->GetDWord("dwChatFrameId"));  // no group code here
         EXPECT_EQ(20002u, item->GetDWord("dwAuthorUin"));
         EXPECT_EQ(1.5, content(item)->GetDouble("ddLatitude"));
         EXPECT_EQ(u"Main St", content(item)->GetString("strPathAbs").str());
       },
       {u"0x800442F", u"0x800406C"}, {"ShowFirstUseTips"}},
      {"a location without chat type counts as a buddy chat",
       [](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) { e->CollectLocation(d); }, 8,
       [](IKWData* item) { EXPECT_EQ(1u, item->GetDWord("nChatType")); }, {u"0x8004430", u"0x800406C"},
       {"ShowFirstUseTips"}},
      {"a link with title and pictures, one without path",
       [&](ExtModuleCollectTest& t, ITrovaryEvents* e, IKWData* d) {
         d->SetString("strUrl", u"https://example.com");
         d->SetString("strTitle", u"Example");
         d->SetInt("nChatType", 1);
         d->SetDWord("dwChatFrameID", kGroupUin);
         CKWComPtr<IKWArray> images;
         // A link's arrayImage holds data objects with a Path field, unlike the content image
         // rows, whose array of the same name holds plain strings.
         d->GetOrCreateArray("arrayImage", &images);
         CKWComPtr<IKWData> a, b, c;
         images->AddNewData(&a);
         a->SetString("Path", pic.c_str());
         images->AddNewData(&b);
         // The second object stays without a path and has to be skipped; it must not take up a
         // place in the result.
         images->AddNewData(&c);
         c->SetString("Path", big.c_str());
         e->CollectLink(d);
       },
       2,
       [&](IKWData* item) {
         EXPECT_EQ(kGroupCode, item->GetDWord("dwChatFrameId"));
         // The link came with title and pictures, so it is not marked as only a URL, unlike the
         // text row further down that consists of one.
         EXPECT_FALSE(content(item)->GetBool("bIsOnlyUrl"));
         CKWComPtr<IKWArray> pics;
         content(item)->GetArray("PicInfos", &pics);
         // Three entries minus the one without a path make two. The 10 MiB picture is kept, so the
         // size limit does not apply to the pictures of a link.
         ASSERT_EQ(2u, pics->GetCount());
         CKWComPtr<IKWData> second;
         pics->GetData(1, &second);
         EXPECT_EQ(big.str(), second->GetString("PicName").str());
       },
       {u"0x80039FA", u"0x800406C"}, {"ShowFirstUseTips"}},
      {"a picture path",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         d->SetString("Path", pic.c_str());
         e->CollectPath(d);
       },
       3,
       [&](IKWData* item) {
         EXPECT_EQ(pic.str(), content(item)->GetString("PicName").str());
         CKWComPtr<IKWData> custom;
         content(item)->GetData("CustomeData", &custom);
         ASSERT_TRUE(custom);
         // The request names no sender, so the user is taken as the author.
         EXPECT_EQ(kSelf, item->GetDWord("dwAuthorUin"));
       },
       {}, {"ShowFirstUseTips"}},
      {"a picture path of 10 MiB",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         // A single picture that is too large is refused with a tip; the confirmation box belongs
         // to requests with several pictures.
         d->SetString("Path", big.c_str());
         e->CollectPath(d);
       },
       0, nullptr, {u"0x8004005"}, {"ShowPicTooBigTip"}},
      {"a text", [](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) { d->SetString("Text", u"remember"); e->CollectText(d); },
       1, [](IKWData* item) { EXPECT_EQ(u"remember", item->GetString("Content").str()); }, {}, {"ShowFirstUseTips"}},
      {"a text that is one URL",
       [](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) { d->SetString("Text", u"http://a.example/x"); e->CollectText(d); },
       2, [&](IKWData* item) { EXPECT_TRUE(content(item)->GetBool("bIsOnlyUrl")); }, {}, {"ShowFirstUseTips"}},
      {"content images",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         CKWComPtr<IKWArray> images;
         d->GetOrCreateArray("arrayImage", &images);
         // The same path twice: the result is expected to keep both, as repeated pictures are not
         // merged.
         images->AddString(pic.c_str());
         images->AddString(pic.c_str());
         e->CollectFrameImages(d);
       },
       5,
       [&](IKWData* item) {
         CKWComPtr<IKWArray> pics;
         content(item)->GetArray("PicInfos", &pics);
         EXPECT_EQ(2u, pics->GetCount());
       },
       {}, {"ShowFirstUseTips"}},
      {"no content images: nothing collected and no tip",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         // The array exists but is empty, which is treated as nothing to do: no item, no report
         // and no message to the user.
         CKWComPtr<IKWArray> images;
         d->GetOrCreateArray("arrayImage", &images);
         e->CollectFrameImages(d);
       },
       0, nullptr, {}, {}},
      {"content images all too large, confirmed: the too-big tip",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         CKWComPtr<IKWArray> images;
         d->GetOrCreateArray("arrayImage", &images);
         // Nothing is left after the large picture is dropped. The user has confirmed the box and
         // still gets the too-big tip, so that the missing result is explained.
         images->AddString(big.c_str());
         e->CollectFrameImages(d);
       },
       0, nullptr, {u"0x8004005"}, {"ShowMultiPicTooBigMsgBox", "ShowPicTooBigTip"}},
      {"eleven content images: the number limit",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         CKWComPtr<IKWArray> images;
         d->GetOrCreateArray("arrayImage", &images);
         // One more than the ten that are allowed. The whole request is turned down with the limit
         // tip; it is not cut to ten.
         for (int i = 0; i < 11; ++i) images->AddString(pic.c_str());
         e->CollectFrameImages(d);
       },
       0, nullptr, {}, {"ShowMultiPicNumLimitTip"}},
      {"ten content images, one too large: the box, then nine",
       [&](ExtModuleCollectTest&, ITrovaryEvents* e, IKWData* d) {
         CKWComPtr<IKWArray> images;
         d->GetOrCreateArray("arrayImage", &images);
         // Nine small pictures and one large make ten, which is within the number limit. The box
         // then asks about the large one, and nine remain.
         for (int i = 0; i < 9; ++i) images->AddString(pic.c_str());
         images->AddString(big.c_str());
         e->CollectFrameImages(d);
       },
       5,
       [&](IKWData* item) {
         CKWComPtr<IKWArray> pics, media;
         content(item)->GetArray("PicInfos", &pics);
         content(item)->GetArray("RichMedias", &media);
         // Both lists must lose the dropped picture, or the parts and the picture infos would no
         // longer match.
         EXPECT_EQ(9u, pics->GetCount());
         EXPECT_EQ(9u, media->GetCount());
       },
       {u"0x8004005"}, {"ShowMultiPicTooBigMsgBox", "ShowFirstUseTips"}},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecords();
    // A new request for each row, so that fields set by one row do not reach the next.
    CKWComPtr<IKWData> data = Tree();
    data->SetInt("nCollectPointX", 7);
    data->SetInt("nCollectPointY", 8);
    c.raise(*this, Events(), data);
    const auto items = Collected();
    // Stops the run on a wrong count, because the first element is read below.
    ASSERT_EQ(c.type ? 1u : 0u, items.size());
    if (c.type) {
      EXPECT_EQ(c.type, items[0].first);
      if (c.check) c.check(items[0].second);
    }
    EXPECT_EQ(c.reports, Reports());
    EXPECT_EQ(c.tips, Tips());
  }
}

// The chat link comes in through its own point with slightly different field names: nChatFrameType
// here, where a module's request has nChatType.
TEST_F(ExtModuleCollectTest, AChatLinkIsALinkOfOnlyItsUrl) {
  CKWComPtr<IKWData> data = Tree();
  data->SetInt("nChatFrameType", 1);
  data->SetDWord("dwChatFrameID", kGroupUin);
  data->SetDWord("dwSenderUin", 20002);
  data->SetString("strUrl", u"https://example.com/x");
  CKWComPtr<IKWChatLinkExt> point = host_->Delegate<IKWChatLinkExt>(KWExtPoint::ChatLink);
  ASSERT_TRUE(point);
  EXPECT_EQ(S_OK, point->OnCollectChatLink(data));
  const auto items = Collected();
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(2u, items[0].first);
  EXPECT_EQ(kGroupCode, items[0].second->GetDWord("dwChatFrameId"));
  EXPECT_EQ(20002u, items[0].second->GetDWord("dwAuthorUin"));
  CKWComPtr<IKWData> c;
  items[0].second->GetData("Content", &c);
  EXPECT_TRUE(c->GetBool("bIsOnlyUrl"));
  // The first report belongs to the chat link itself; the other two are the same as for the group
  // link raised through CollectLink.
  EXPECT_EQ((std::vector<std::u16string>{u"0x8003E30", u"0x80039FA", u"0x800406C"}), Reports());
  EXPECT_EQ(std::vector<std::string>{"ShowFirstUseTips"}, Tips());
}

// Asks twice, first without a red point and then with one, through the same variables.
TEST_F(ExtModuleCollectTest, TheRedPointAnswersFromThePushedConfiguration) {
  // Starting values that are neither result, so the zeros and the empty text below prove that the
  // call wrote its outputs even without a red point.
  DWORD show = 9, id = 9;
  CKWBSTR text(u"stale");
  EXPECT_EQ(S_OK, Events()->QueryServerConfig(&show, &id, text.Out()));
  EXPECT_EQ(0u, show);
  EXPECT_EQ(0u, id);
  // Checked apart from the text, because a null BSTR also counts as an empty string by convention;
  // the caller must get a real one.
  ASSERT_NE(nullptr, text.get());
  EXPECT_EQ(u"", text.str());
  config_.hasRedPoint = true;
  config_.redPointId = 12;
  EXPECT_EQ(S_OK, Events()->QueryServerConfig(&show, &id, text.Out()));
  EXPECT_EQ(1u, show);
  EXPECT_EQ(12u, id);
  EXPECT_EQ(u"new", text.str());
  // Different ids for the two counters, so a mix-up of clicked and showed would be noticed.
  EXPECT_EQ(S_OK, Events()->IncClickedCount(12));
  EXPECT_EQ(S_OK, Events()->IncShowedCount(13));
  EXPECT_EQ(std::vector<DWORD>{12}, config_.clicked);
  EXPECT_EQ(std::vector<DWORD>{13}, config_.showed);
}

// A refused hand-over shows no success tip; the reports stay as they are sent.
TEST_F(ExtModuleCollectTest, RefusedCollectsShowNoSuccessTip) {
  // The hook makes the manager refuse each item, while the attempt is still recorded; that is why
  // Collected() is not empty at the end.
  trovary_->SetCollectItemHook([](DWORD, IKWData*, IKWCallback*) { return E_FAIL; });
  const CKWStringW pic = PictureFile("p.png", 10);

  CKWComPtr<IKWData> voice = Tree();
  voice->SetString("strFilePath", u"/tmp/v.amr");
  voice->SetInt("nChatType", 0);
  // The menu call itself succeeds even though the item was refused, so the result code does not
  // tell the client about the failure.
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::VoiceMsgMenu, nullptr, voice));
  EXPECT_EQ(std::vector<std::u16string>{u"0x8003ABC"}, Reports());

  CKWComPtr<IKWData> link = Tree();
  link->SetString("strUrl", u"https://example.com");
  link->SetInt("nChatType", 0);
  Events()->CollectLink(link);

  CKWComPtr<IKWData> file = Tree();
  file->SetString("bsFile", pic.c_str());
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::ImageViewerMenu, nullptr, file));

  // One attempt each for the voice message, the link and the picture from the image viewer.
  EXPECT_EQ(3u, Collected().size());
  // The records are not cleared between the steps: one report from the voice message, two from the
  // link and one from the viewer.
  EXPECT_EQ((std::vector<std::u16string>{u"0x8003ABC", u"0x80039F9", u"0x800406C", u"0x80039F7"}), Reports());
  EXPECT_TRUE(Tips().empty());
}

TEST_F(ExtModuleCollectTest, TheMainMenuOpensOnlyAWebAddress) {
  // Drops addresses opened earlier, since the list is shared and the count below must start from
  // nothing.
  Util::URL::TakeOpenedUrls();
  CKWComPtr<IKWData> context = Tree();
  CKWComPtr<IKWData> entry;
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::MainMenuToolItem, context, entry));
  EXPECT_FALSE(entry);  // the configuration shows no tool item

  // An address that is not a web one. The entry is shown all the same; the scheme is examined only
  // when the item is clicked.
  config_.toolItemUrl = u"file:///etc/passwd";
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::MainMenuToolItem, context, entry));
  ASSERT_TRUE(entry);
  EXPECT_EQ(u"Tools", entry->GetString("text").str());
  // The refused click still returns S_OK; only the log line and the empty list of opened addresses
  // show the difference.
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::MainMenuToolItem, nullptr, context));
  EXPECT_TRUE(Util::URL::TakeOpenedUrls().empty());
  EXPECT_TRUE(client().HasLogLine("OnMainMenuItem!refused"));

  config_.toolItemUrl = u"https://tools.example/";
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::MainMenuToolItem, nullptr, context));
  const auto opened = Util::URL::TakeOpenedUrls();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(u"https://tools.example/", opened[0].url.str());
  // Two clicks, two reports: the click counts even if its address was not opened.
  EXPECT_EQ((std::vector<std::u16string>{u"0x8003EC3", u"0x8003EC3"}), Reports());
}

// The window opens only if both the route name and the link's GUID match; the calls below break
// one condition at a time.
TEST_F(ExtModuleCollectTest, TheLinkRouteOpensTheWindowOnlyForTheModulesLink) {
  // Registered for this test only and withdrawn in the last line, because the registration would
  // otherwise stay behind with the client's core.
  CoreRegisterExtension(KW_IID(ITrovaryEvents), Events());
  CKWComPtr<IKWLinkRouteExt> route = host_->Delegate<IKWLinkRouteExt>(KWExtPoint::LinkRoute);
  ASSERT_TRUE(route);
  CKWComPtr<IKWData> ours = Tree();
  ours->SetGuid("guidLink", CTrovaryExtMgr::kLinkGuid);
  CKWComPtr<IKWData> other = Tree();
  other->SetGuid("guidLink", KWExtPoint::WebClip);

  EXPECT_EQ(E_FAIL, route->OnLinkRoute(CKWStringW(u"strLinkRouteName"), nullptr, 0));
  // Right route name but another module's GUID; the next call has the right GUID under another
  // name.
  EXPECT_EQ(S_OK, route->OnLinkRoute(CKWStringW(u"strLinkRouteName"), other, 1));
  EXPECT_EQ(S_OK, route->OnLinkRoute(CKWStringW(u"otherRoute"), ours, 2));
  EXPECT_EQ(0u, trovary_->Count("ShowMainWnd"));
  EXPECT_EQ(S_OK, route->OnLinkRoute(CKWStringW(u"strLinkRouteName"), ours, 3));
  EXPECT_EQ(1u, trovary_->Count("ShowMainWnd"));
  DWORD opened = 0;
  // Opening the window also stores a flag in the configuration, which remembers that the user has
  // opened it.
  EXPECT_TRUE(ConfigGetDword("bAlreadyOpenCollectionWnd", &opened));
  EXPECT_EQ(1u, opened);
  const auto routed = Util::ChatServices::TakeRoutedLinks();
  // Four calls were made, but the one without data failed before it was passed on. The last of the
  // three carries the extra value 3 given with it.
  ASSERT_EQ(3u, routed.size());  // every route goes on to the client
  EXPECT_EQ(3u, routed[2].extra);
  CoreUnregisterExtension(KW_IID(ITrovaryEvents), Events());
}

TEST_F(ExtModuleCollectTest, PanelCommandsOpenTheWindowOrStartANote) {
  CKWComPtr<IKWPanelCommandExt> panel = host_->Delegate<IKWPanelCommandExt>(KWExtPoint::PanelCommand);
  ASSERT_TRUE(panel);
  EXPECT_EQ(S_OK, panel->OnPanelCommand(&KWPanelCmd::Open));
  EXPECT_EQ(1u, trovary_->Count("ShowMainWnd"));
  EXPECT_EQ(S_OK, panel->OnPanelCommand(&KWPanelCmd::NewItem));
  EXPECT_EQ(1u, trovary_->Count("ShowMainWndForNewItem"));
  // Third and a GUID that is no panel command are both accepted with S_OK, yet add nothing to the
  // reports below.
  EXPECT_EQ(S_OK, panel->OnPanelCommand(&KWPanelCmd::Third));
  EXPECT_EQ(S_OK, panel->OnPanelCommand(&KWExtPoint::WebClip));
  EXPECT_EQ((std::vector<std::u16string>{u"0x8003EBD", u"0x8003EC4"}), Reports());
}

}  // namespace

namespace {

// The configuration the server pushed, read through the client's service by the module's own
// pushed-configuration reader, reaches a client module that asks for the red point.
class ExtRedPointPushedTest : public ExtMgrTest {
 protected:
  void SetUp() override {
    ExtMgrTest::SetUp();
    CKWModuleContext::Withdraw<IExtServerConfig>(&config_);
    ASSERT_EQ(S_OK, KWCreateServerConfigService(&serverConfig_));
    client().Core()->RegisterService(SID_KWServerConfigService, serverConfig_);
  }
  // Undone in reverse order: the service leaves the client while the base fixture still keeps the
  // client alive.
  void TearDown() override {
    client().Core()->UnregisterService(SID_KWServerConfigService);
    serverConfig_ = nullptr;
    ExtMgrTest::TearDown();
  }
  // Kept as a member because the test fills the configuration through it after SetUp has
  // registered it.
  CKWComPtr<IKWServerConfigService> serverConfig_;
};

TEST_F(ExtRedPointPushedTest, ThePushedRedPointsTextReachesTheCaller) {
  // The XML is set after the service is registered and before the query, so the answer has to come
  // from what was pushed and not from a default.
  serverConfig_.As<IKWServerConfigSetup>()->SetCommonServerConfigXml(CKWStringW(
      u"<CommonServerConfig><MainPanel><RedPoint id=\"22\" canclickcount=\"3\" canshowcount=\"3\""
      u" text=\"Folders are here\"/></MainPanel></CommonServerConfig>"));
  DWORD show = 0, id = 0;
  CKWBSTR text;
  ASSERT_EQ(S_OK, Events()->QueryServerConfig(&show, &id, text.Out()));
  EXPECT_EQ(1u, show);
  // The id is taken from the attribute as a number, "22" becoming 22.
  EXPECT_EQ(22u, id);
  EXPECT_EQ(u"Folders are here", text.str());
  // The length counts characters, not bytes: 7 + 1 + 3 + 1 + 4 = 16 for the three words and two
  // blanks, so nothing was cut off or added.
  EXPECT_EQ(16u, text.Length());
}

}  // namespace
