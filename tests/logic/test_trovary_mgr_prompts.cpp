// The manager's own behaviour beyond dispatch: the failure tips of folder and delete operations,
// the local save of a note's draft, the social-space detail address and the server sync.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/KWValueAddedSign.h"
#include "core/base/KWNamedEvents.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingListeners.h"
#include "tests/logic/trovary_mgr_fixture.h"

namespace {

// Each expected tip in the table below must carry this icon, whichever operation failed.
constexpr char16_t kFailIcon[] = u"platformres:Misc\\Trovary\\fail_icon.png";

using TrovaryMgrPromptsTest = TrovaryMgrTest;

// ---- Failure tips ----

struct TipCase {
  const char* name;
  // Makes the listener call with the row's result code already bound, so one loop can drive events
  // whose methods differ.
  std::function<void(ITrovaryEvents*)> fire;
  // Just the method name. The loop appends an argument list before it fires the event.
  const char* event;
  bool windowOpen;
  KWPoint centre;                // the window's centre when open
  const char16_t* text;          // the tip's text, null when no tip
  KWPoint at;                    // where it shows
};

// One manager serves all the rows, so each row sets the window state again and starts with no
// recorded tips. The rows pin two choices: which text a result code selects, and whether a closed
// window moves the tip to the screen centre or suppresses it.
TEST_F(TrovaryMgrPromptsTest, FailureTipsShowTheirTextsWhereTheTableSays) {
  client().SetText(u"Trovary_AddFolder_LimitFail", u"At most $NUM$ folders");
  client().SetText(u"Trovary_AddFolder_OtherFail", u"add failed");
  client().SetText(u"Trovary_ModifyFolder_Fail", u"rename failed");
  client().SetText(u"Trovary_DelFolder_Fail", u"folder delete failed");
  client().SetText(u"Trovary_Del_Fail", u"delete failed");
  client().SetText(u"Trovary_GetFoldersInfo_Fail", u"folders failed");
  Util::Shell::SetPrimaryScreenSize(1367, 769);  // odd sizes: integer halves
  // Half of the size set above with the remainder dropped: 1367 / 2 = 683 and 769 / 2 = 384.
  const KWPoint screen{683, 384};
  const KWPoint wnd{300, 200};
  const KWPoint none{0, 0};

  const auto addFolder = [](int r) { return [r](ITrovaryEvents* l) { l->OnAddFolder(r, nullptr); }; };
  const auto modify = [](int r) { return [r](ITrovaryEvents* l) { l->OnModifyFolder(r, nullptr); }; };
  // The two delete events carry a done flag, so 0 is the failure and 1 the success. The add,
  // rename and folder-list events carry a result code, where 0 is the success.
  const auto delFolder = [](int r) { return [r](ITrovaryEvents* l) { l->OnDelFolder(r, nullptr); }; };
  const auto delItems = [](int r) { return [r](ITrovaryEvents* l) { l->OnDelCollectionResultEvent(r, nullptr); }; };
  const auto folders = [](int r) { return [r](ITrovaryEvents* l) { l->OnRefleshFoldersInfo(r, nullptr); }; };

  // Code 215024 selects the limit text, with $NUM$ replaced by 50; the other failing add codes
  // here select the general text. Folder add, rename and delete tips fall back to the screen
  // centre when the window is closed, and the add row with a centre x of 0 does so even though it
  // is open. Item-delete and folder-list failures show nothing with a closed window, and a centre
  // y of 0 is still used as a position.
  const std::vector<TipCase> cases = {
      {"folder limit", addFolder(215024), "OnAddFolder", true, wnd, u"At most 50 folders", wnd},
      {"add failed, closed", addFolder(-1), "OnAddFolder", false, wnd, u"add failed", screen},
      {"add failed, zero x", addFolder(7), "OnAddFolder", true, KWPoint{0, 200}, u"add failed", screen},
      {"add ok", addFolder(0), "OnAddFolder", true, wnd, nullptr, none},
      {"rename failed", modify(215001), "OnModifyFolder", true, wnd, u"rename failed", wnd},
      {"rename failed, closed", modify(-1), "OnModifyFolder", false, wnd, u"rename failed", screen},
      {"rename ok", modify(0), "OnModifyFolder", true, wnd, nullptr, none},
      {"folder delete failed", delFolder(0), "OnDelFolder", false, wnd, u"folder delete failed", screen},
      {"folder delete ok", delFolder(1), "OnDelFolder", true, wnd, nullptr, none},
      {"item delete failed", delItems(0), "OnDelCollectionResultEvent", true, wnd, u"delete failed", wnd},
      {"item delete failed, zero y", delItems(0), "OnDelCollectionResultEvent", true, KWPoint{300, 0},
       u"delete failed", KWPoint{300, 0}},
      {"item delete failed, closed", delItems(0), "OnDelCollectionResultEvent", false, wnd, nullptr, none},
      {"item delete ok", delItems(1), "OnDelCollectionResultEvent", true, wnd, nullptr, none},
      {"folders failed", folders(-1), "OnRefleshFoldersInfo", true, wnd, u"folders failed", wnd},
      {"folders failed, closed", folders(215), "OnRefleshFoldersInfo", false, wnd, nullptr, none},
      {"folders ok", folders(0), "OnRefleshFoldersInfo", true, wnd, nullptr, none},
  };

  AddFake(ItemType_Unknown);
  // The recording window has to exist before MakeMgr, because the manager creates its window logic
  // from it.
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  for (const TipCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The count of one below is per row, so tips of earlier rows must be gone.
    tips_.Clear();
    window.SetWindowExists(c.windowOpen);
    window.SetWndCenter(c.centre.x, c.centre.y);
    // Gives a text such as "OnAddFolder(a, b)". The string is kept in a local so that the pointer
    // passed on the next line stays valid during the call.
    const std::u16string eventText = CKWStringW::FromUtf8(std::string(c.event) + "(a, b)").str();
    FireTrovaryEvent(eventText.c_str(), c.fire);
    if (!c.text) {
      EXPECT_TRUE(tips_.Calls().empty());
      continue;
    }
    // Fatal because the first element is read next. A failure here ends the whole test, and the
    // later rows don't run.
    ASSERT_EQ(1u, tips_.Calls().size());
    const RecordingTipsMgr::Call& tip = tips_.Calls()[0];
    EXPECT_EQ("ShowResultTip", tip.op);
    EXPECT_EQ(c.text, tip.text);
    EXPECT_EQ(kFailIcon, tip.icon);
    EXPECT_EQ(c.at.x, tip.x);
    EXPECT_EQ(c.at.y, tip.y);
  }
}

TEST_F(TrovaryMgrPromptsTest, FolderLimitTipCarriesTheStoredLimit) {
  client().SetText(u"Trovary_AddFolder_LimitFail", u"$NUM$ is the limit");
  AddFake(ItemType_Unknown);
  // Called for its effect alone: the manager gets a window logic. The tip's position is not
  // checked in this test.
  Window();
  MakeMgr();
  // A value other than the 50 of the table test shows that the number comes from the manager and
  // not from a constant: $NUM$ becomes 12.
  Mgr()->SetFolderLimit(12);
  FireTrovaryEvent(u"OnAddFolder(nRspCode, pData)", [](ITrovaryEvents* l) { l->OnAddFolder(215024, nullptr); });
  ASSERT_EQ(1u, tips_.Calls().size());
  EXPECT_EQ(u"12 is the limit", tips_.Calls()[0].text);
  // Puts back the 50 that the table test expects without setting it. The fixture's TearDown resets
  // the screen size but not this limit.
  Mgr()->SetFolderLimit(50);
}

TEST_F(TrovaryMgrPromptsTest, WithoutWindowLogicFolderTipsGoToTheScreenCentreAndOthersNowhere) {
  MakeMgr();  // no window logic could be made
  FireTrovaryEvent(u"OnDelFolder(bAllDone, pOprResult)", [](ITrovaryEvents* l) { l->OnDelFolder(0, nullptr); });
  FireTrovaryEvent(u"OnDelCollectionResultEvent(bAllDone, pOprResult)",
                   [](ITrovaryEvents* l) { l->OnDelCollectionResultEvent(0, nullptr); });
  // Two failures were fired but one tip is expected: the folder's. The item-delete failure has no
  // window to show over and stays silent.
  ASSERT_EQ(1u, tips_.Calls().size());
  EXPECT_EQ(Util::Shell::kDefaultScreenWidth / 2, tips_.Calls()[0].x);
  EXPECT_EQ(Util::Shell::kDefaultScreenHeight / 2, tips_.Calls()[0].y);
}

// ---- Drafts ----

CKWComPtr<IKWData> Draft(const char16_t* title) {
  // Builds a draft with the fields SaveDraft is expected to copy, plus one it must leave behind.
  // The title is the parameter, so successive saves can be told apart.
  CKWComPtr<IKWData> d;
  Util::Data::CreateKWData(&d);
  d->SetString(ItemKey::strTitle, title);
  d->SetString(ItemKey::strText, u"the text");
  d->SetString(ItemKey::strHtml, u"<p>the text</p>");
  d->SetBool(ItemKey::bIsZip, false);
  CKWComPtr<IKWArray> all;
  d->GetOrCreateArray(ItemKey::allImgList, &all);
  // The two image lists hold different names, so a list copied under the wrong key would be
  // noticed.
  all->AddString(u"a.png");
  CKWComPtr<IKWArray> fresh;
  d->GetOrCreateArray(ItemKey::newImgList, &fresh);
  fresh->AddString(u"b.png");
  d->SetDWord(ItemKey::dwCommitFrm, 2);
  d->SetBool(ItemKey::bNeedHandHTML, true);
  // A key outside the copied set. The store test checks that it doesn't reach the saved draft.
  d->SetString("strNotCopied", u"stays out");
  return d;
}

// Saves twice because the second save shows what one can't: the kept original is the record after
// the first save, the status no longer changes, and the snapshots don't nest inside each other.
TEST_F(TrovaryMgrPromptsTest, SaveDraftStoresTheDraftAndTheRecordAsItWasBefore) {
  AddFake(ItemType_Unknown);
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_RichText, u"srv-note", 3);
  // A count other than zero, so that the reset to 0 by the save can be seen.
  Mgr()->SetReUploadCount(lid, 4);
  // Moves the clock off its start value, so the local time must come from the moment of the save:
  // start + 1500 ms.
  client().Advance(1500);

  ASSERT_EQ(S_OK, Mgr()->SaveDraft(lid, Draft(u"first"), nullptr));
  ASSERT_EQ(S_OK, Mgr()->SaveDraft(lid, Draft(u"second"), nullptr));

  CKWComPtr<IKWData> item = StoredItem(lid);
  EXPECT_EQ(u"second", item->GetString(ItemKey::strTitle).str());
  // Starts at a value that is neither the stored 4 nor the expected 0, so an output left unwritten
  // fails the check.
  DWORD reUploads = 9;
  Mgr()->GetReUploadCount(lid, &reUploads);
  EXPECT_EQ(0u, reUploads);
  EXPECT_EQ(KWTestClient::kStartWallMs + 1500, item->GetTime64(ItemKey::u64LocalTime));
  CKWComPtr<IKWData> status;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::Status, &status));
  EXPECT_EQ(5u, status->GetDWord(ItemKey::dwStatus));
  // The first save takes the status from 3 to 5 and refreshes the row; the second finds 5 already
  // there and doesn't.
  EXPECT_EQ(1u, window.Count("RefreshRow")) << "only the save that changed the status";

  CKWComPtr<IKWData> drafts;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::Drafts, &drafts));
  EXPECT_EQ(u"second", drafts->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"the text", drafts->GetString(ItemKey::strText).str());
  EXPECT_EQ(u"<p>the text</p>", drafts->GetString(ItemKey::strHtml).str());
  EXPECT_EQ(2u, drafts->GetDWord(ItemKey::dwCommitFrm));
  EXPECT_TRUE(drafts->GetBool(ItemKey::bNeedHandHTML));
  // Asks for presence because the drafted value is false, which a plain read might not tell from a
  // missing field.
  EXPECT_TRUE(drafts->HasField(ItemKey::bIsZip));
  CKWComPtr<IKWArray> fresh;
  ASSERT_EQ(S_OK, drafts->GetArray(ItemKey::newImgList, &fresh));
  EXPECT_EQ(u"b.png", fresh->GetString(0).str());
  EXPECT_FALSE(drafts->HasField("strNotCopied"));

  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, drafts->GetData(ItemKey::originalUIAndTransData, &original));
  EXPECT_EQ(u"first", original->GetString(ItemKey::strTitle).str()) << "the record as the first save left it";
  // The snapshot leaves out the earlier draft. If it were kept, each further save would wrap the
  // previous one and the record would grow without end.
  EXPECT_FALSE(original->HasField(ItemKey::Drafts));
  EXPECT_EQ(u"srv-note", original->GetString(ItemKey::uuidId).str());
}

TEST_F(TrovaryMgrPromptsTest, SaveDraftRefreshesTheRowOnlyWhenTheStatusChanges) {
  AddFake(ItemType_Unknown);
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  struct Case {
    const char* name;
    bool hasStatus;
    DWORD status;
    size_t refreshes;
  };
  // Going from 3 to 5 refreshes once and 5 to 5 not at all. An item with no status tree also gets
  // no refresh, although the save creates the tree and sets it to 5.
  for (const Case& c :
       {Case{"sent", true, 3, 1}, Case{"already a draft", true, 5, 0}, Case{"no status", false, 0, 0}}) {
    SCOPED_TRACE(c.name);
    // The window is shared by the cases, so its count has to start from zero for each.
    window.Clear();
    const DWORD lid = StoreItem(ItemType_RichText, u"", c.status);
    // StoreItem writes a status every time, so this case takes it out afterwards. It works because
    // StoredItem hands back the live record and not a copy.
    if (!c.hasStatus) StoredItem(lid)->Remove(ItemKey::Status);
    EXPECT_EQ(S_OK, Mgr()->SaveDraft(lid, Draft(u"t"), nullptr));
    EXPECT_EQ(c.refreshes, window.Count("RefreshRow"));
    CKWComPtr<IKWData> status;
    ASSERT_EQ(S_OK, Mgr()->GetItemStatus(lid, &status));
    EXPECT_EQ(5u, status->GetDWord(ItemKey::dwStatus));
  }
}

// The callback is told the local id, the server id if there is one, and the draft. A null callback
// is accepted, and an unknown local id returns S_OK without calling back.
TEST_F(TrovaryMgrPromptsTest, SaveDraftAnswersTheCallbackWithTheStoredDraft) {
  AddFake(ItemType_Unknown);
  MakeMgr();
  KWCallbackProbe probe;
  IKWCallback* callback = probe.callback;

  const DWORD uploaded = StoreItem(ItemType_RichText, u"srv-cb");
  const DWORD local = StoreItem(ItemType_RichText, u"");
  ASSERT_EQ(S_OK, Mgr()->SaveDraft(uploaded, Draft(u"t"), callback));
  ASSERT_EQ(S_OK, Mgr()->SaveDraft(local, Draft(u"t"), callback));
  ASSERT_EQ(S_OK, Mgr()->SaveDraft(local, Draft(u"t"), nullptr));
  ASSERT_EQ(S_OK, Mgr()->SaveDraft(424242, Draft(u"t"), callback)) << "an unknown lid is no failure";

  // Four saves give two answers: one save had no callback and one named an item that isn't stored.
  ASSERT_EQ(2u, probe.Calls().size());
  // A successful local save answers with -2 and not 0, so a receiver can't take a nonzero code as
  // a failed save.
  EXPECT_EQ(-2, probe.Calls()[0].code);
  EXPECT_EQ(uploaded, probe.Calls()[0].data->GetDWord(ItemKey::dwId));
  EXPECT_EQ(u"srv-cb", probe.Calls()[0].data->GetString(ItemKey::uuidId).str());
  CKWComPtr<IKWData> sent;
  ASSERT_EQ(S_OK, probe.Calls()[0].data->GetData(ItemKey::Drafts, &sent));
  CKWComPtr<IKWData> stored;
  ASSERT_EQ(S_OK, Mgr()->GetItemDrafts(uploaded, &stored));
  // Compares pointers: the callback receives the very object held in the store, so a receiver that
  // changes it changes the stored draft.
  EXPECT_EQ(stored.get(), sent.get());
  EXPECT_EQ(local, probe.Calls()[1].data->GetDWord(ItemKey::dwId));
  EXPECT_FALSE(probe.Calls()[1].data->HasField(ItemKey::uuidId)) << "only a server id that exists";
  probe.Clear();
}

TEST_F(TrovaryMgrPromptsTest, SaveDraftRewritesTheHtmlFileOfHtmlNotesOnly) {
  AddFake(ItemType_Unknown);
  MakeMgr();
  CKWCollectDataCenter* store = GetCollectDataCenter();
  const DWORD html = StoreItem(ItemType_RichText, u"srv-html");
  // The category decides whether a page file is written: 3 gets one and 1, set on the other note,
  // doesn't. Both notes are otherwise stored alike and receive the same draft.
  StoredItem(html)->SetDWord(ItemKey::dwCategory, 3);
  const DWORD plain = StoreItem(ItemType_RichText, u"srv-plain");
  StoredItem(plain)->SetDWord(ItemKey::dwCategory, 1);

  Mgr()->SaveDraft(html, Draft(u"t"), nullptr);
  Mgr()->SaveDraft(plain, Draft(u"t"), nullptr);
  CKWStringW htmlPath;
  CKWStringW plainPath;
  ASSERT_TRUE(store->FindItemHtmlFile(html, htmlPath));
  EXPECT_FALSE(store->FindItemHtmlFile(plain, plainPath));
  // The store's path is converted to a plain one first, since a standard stream knows nothing of
  // the client's file system.
  std::ifstream page(FS::ConvertToPureFile(htmlPath).ToUtf8());
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, text.find("<p>the text</p>")) << "the page shows the draft";
}

// ---- The social-space detail address ----

void SetSign(IKWCore* core, const char* sign) {
  CKWComPtr<IKWLoginKeyStore> keys;
  // A fatal assertion leaves just this helper, not the calling test, which would go on without the
  // key and then fail on its address comparison.
  ASSERT_EQ(S_OK, core->GetService(SID_KWLoginKeyService, KW_IID(IKWLoginKeyStore), reinterpret_cast<void**>(&keys)));
  // The length is passed explicitly and excludes the terminating zero, so only the signature's own
  // characters are stored.
  keys->SetKey(Util::Misc::kValueAddedSignKeyName, sign, std::char_traits<char>::length(sign));
}

TEST_F(TrovaryMgrPromptsTest, PlazaDetailUrlCarriesServerIdUserAndSignatureButNoLogDoes) {
  // Mixes lower and upper case so that a change of case on the way into the address would show.
  const char kSign[] = "0123456789abcdef0123456789ABCDEF";
  SetSign(client().Core(), kSign);
  client().SetText(u"URL_Trovary_PlazaDetail", u"https://plaza.example/d?cid=$CID$&uin=$UIN$&k=$KEY$");
  AddFake(ItemType_Unknown);
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_Link, u"srv-plaza");
  // Discards what the setup logged, leaving the lines written while the address is built.
  client().ClearLog();

  CKWStringW url;
  ASSERT_EQ(S_OK, Mgr()->GetPlazaDetailUrl(lid, &url));
  // The three placeholders are filled from different sources: the item's server id, the signed-in
  // user's number 10001 and the stored key.
  EXPECT_EQ(u"https://plaza.example/d?cid=srv-plaza&uin=10001&k=0123456789abcdef0123456789ABCDEF", url.str());
  for (const KWLogLine& line : client().LogLines()) EXPECT_EQ(std::string::npos, line.text.find(kSign));

  const DWORD local = StoreItem(ItemType_Link, u"");
  // A marker value: both failures below, an item with an empty server id and an unknown local id,
  // must leave the output as it was.
  CKWStringW untouched = u"before";
  EXPECT_EQ(E_FAIL, Mgr()->GetPlazaDetailUrl(local, &untouched)) << "never uploaded";
  EXPECT_EQ(E_FAIL, Mgr()->GetPlazaDetailUrl(424242, &untouched));
  EXPECT_EQ(u"before", untouched.str());
}

TEST_F(TrovaryMgrPromptsTest, PlazaDetailUrlWithoutSignatureLeavesTheKeyEmpty) {
  client().SetText(u"URL_Trovary_PlazaDetail", u"cid=$CID$;k=$KEY$;");
  AddFake(ItemType_Unknown);
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_Link, u"srv-nosign");
  CKWStringW url;
  ASSERT_EQ(S_OK, Mgr()->GetPlazaDetailUrl(lid, &url));
  // The semicolon after $KEY$ proves that the placeholder was replaced by nothing, not left in
  // place and not cut off with the text after it. A missing key is no error.
  EXPECT_EQ(u"cid=srv-nosign;k=;", url.str());
}

// ---- Server sync ----

TEST_F(TrovaryMgrPromptsTest, SyncFetchesFoldersReportsATaggedSyncPullsAndAnnouncesIt) {
  FakeCollectionLogic& first = AddFake(ItemType_Unknown);
  FakeCollectionLogic& link = AddFake(ItemType_Link);
  // Both calls fail on purpose. SyncServerData must still return S_OK, go on from the folders to
  // the list and announce the sync.
  first.SetResult("FetchFolders", E_FAIL);
  first.SetResult("PullList", E_FAIL);
  MakeMgr();
  KWRecordingListeners listeners;

  struct Case {
    DWORD bAsc;
    const char16_t* tag;
    size_t reports;
  };
  // The tag decides the report: "keyword" gives one and the empty tag none. The two rounds also
  // use both values of the order flag.
  for (const Case& c : {Case{1, u"keyword", 1}, Case{0, u"", 0}}) {
    SCOPED_TRACE(c.bAsc);
    first.Clear();
    listeners.Clear();
    // The third argument packs the folder id 7 and the filter bits 0x30 into one value, which the
    // manager must split again for PullList. The all-ones second argument has to pass through
    // unchanged.
    EXPECT_EQ(S_OK, Mgr()->SyncServerData(c.bAsc, 0xFFFFFFFF, MakeSyncQuery(7, 0x30), c.tag));

    EXPECT_EQ((std::vector<std::string>{"FetchFolders", "PullList"}), first.Ops());
    const FakeCollectionLogic::Call pull = first.Named("PullList").at(0);
    EXPECT_EQ(c.bAsc, pull.a);
    EXPECT_EQ(0xFFFFFFFFu, pull.b);
    EXPECT_EQ(7u, pull.c) << "the folder id";
    EXPECT_EQ(0x30u, pull.d) << "the filter bits";
    EXPECT_EQ(c.tag, pull.text);

    // Counts just the reports whose first text is the tagged-sync id, so other reports sent during
    // the sync don't disturb the result.
    size_t reports = 0;
    for (const auto& e : listeners.Named("OnReport"))
      if (e.Text(0) == u"0x8005157") ++reports;
    EXPECT_EQ(c.reports, reports);

    const auto announced = listeners.Named("OnSyncServerDataEvent");
    ASSERT_EQ(1u, announced.size());
    ASSERT_NE(nullptr, announced[0].Data(0));
    // The default 99 tells a missing field from a stored 0, which matters in the second round.
    EXPECT_EQ(c.bAsc, announced[0].Data(0)->GetDWord("bAsc", 99));
    EXPECT_EQ(1u, announced[0].Data(0)->GetCount());
  }
  // The sync goes through the logic added first; the link logic must receive no call in either
  // round.
  EXPECT_TRUE(link.Calls().empty());
}

// With no fake added there is nothing to fetch or pull from, yet the call succeeds and listeners
// still get their one event.
TEST_F(TrovaryMgrPromptsTest, SyncWithoutLogicStillAnnouncesIt) {
  MakeMgr();
  KWRecordingListeners listeners;
  EXPECT_EQ(S_OK, Mgr()->SyncServerData(1, 50, 0, u""));
  EXPECT_EQ(1u, listeners.Count("OnSyncServerDataEvent"));
}

}  // namespace
