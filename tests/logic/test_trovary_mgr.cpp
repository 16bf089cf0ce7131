// The collection manager's life: how it learns the logic of each content type, how an unknown
// kind of server record is kept, the preview queue on its timer, Uninit and destruction.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/basalt/KWTimer.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4Unknown.h"
#include "tests/logic/trovary_mgr_fixture.h"

namespace {

// Builds a minimal server record. serverType is the kind written inside the record, separate from
// the item type that a test passes to AddFromServer.
CKWComPtr<IKWData> ServerRecord(const char16_t* cid, DWORD serverType) {
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  record->SetString(ServerKey::cid, cid);
  record->SetDWord(ServerKey::type, serverType);
  record->SetTime64(ServerKey::modify_time, 1700000000123ull);
  record->SetTime64(ServerKey::create_time, 1700000000000ull);
  return record;
}

// Makes the cids prefix0, prefix1 and so on; a count of 0 gives an empty array to which a test
// adds its own.
CKWComPtr<IKWArray> Cids(size_t count, const char16_t* prefix) {
  CKWComPtr<IKWArray> cids;
  Util::Data::CreateKWArray(&cids);
  for (size_t i = 0; i < count; ++i) {
    std::u16string cid = prefix;
    // Decimal digits are ASCII, so widening them one by one gives the right UTF-16 text.
    for (char c : std::to_string(i)) cid += static_cast<char16_t>(c);
    cids->AddString(cid.c_str());
  }
  return cids;
}

using TrovaryMgrLifeTest = TrovaryMgrTest;

TEST_F(TrovaryMgrLifeTest, NineProvidersGiveNineTypesAndTheFirstLogicIsTypeZero) {
  // Registered out of order: the map orders by type code.
  std::map<DWORD, FakeCollectionLogic*> fakes;
  // Providers must be added before MakeMgr, since Init is when the manager reads them.
  for (DWORD type : {5u, 3u, 8u, 0u, 1u, 7u, 2u, 6u, 4u}) fakes[type] = &AddFake(type);
  MakeMgr();
  for (DWORD type = 0; type <= 8; ++type) EXPECT_EQ(fakes[type]->Logic(), MgrObject()->LogicOfType(type)) << type;
  EXPECT_EQ(nullptr, MgrObject()->LogicOfType(9));
  EXPECT_EQ(fakes[0]->Logic(), MgrObject()->FirstLogic());

  EXPECT_EQ(S_OK, Mgr()->FetchFolders());
  // FetchFolders names no content type, so it goes to the first logic alone, here type 0; the loop
  // below shows that the others hear nothing.
  EXPECT_EQ(1u, fakes[0]->Count("FetchFolders"));
  for (DWORD type = 1; type <= 8; ++type) EXPECT_TRUE(fakes[type]->Calls().empty()) << type;
}

TEST_F(TrovaryMgrLifeTest, FirstProviderOfATypeWinsAndALaterOneIsIgnored) {
  FakeCollectionLogic& first = AddFake(ItemType_Link);
  FakeCollectionLogic& second = AddFake(ItemType_Link);
  MakeMgr();
  EXPECT_EQ(first.Logic(), MgrObject()->LogicOfType(ItemType_Link));

  CKWComPtr<IKWData> record = ServerRecord(u"srv-link", 0);
  EXPECT_EQ(S_OK, Mgr()->AddFromServer(ItemType_Link, record, 7));
  ASSERT_EQ(1u, first.Count("AddFromServer"));
  // The last argument arrives unchanged, and the line below finds the very same record object, not
  // a copy.
  EXPECT_EQ(7u, first.Named("AddFromServer")[0].a);
  EXPECT_EQ(record.get(), first.Named("AddFromServer")[0].Data().get());
  EXPECT_TRUE(second.Calls().empty());
}

TEST_F(TrovaryMgrLifeTest, ProvidersThatCannotBeReadAreSkippedAndANullLogicCountsAsMissing) {
  FakeCollectionLogic::Options refusing;
  // The refusing entry is added ahead of a good one for the same type, to show that it does not
  // take the type's place.
  refusing.refuseProvider = true;
  AddFake(ItemType_Text, refusing);
  FakeCollectionLogic& text = AddFake(ItemType_Text);
  FakeCollectionLogic::Options empty;
  empty.nullLogic = true;
  AddFake(ItemType_Pic, empty);
  FakeCollectionLogic& laterPic = AddFake(ItemType_Pic);
  MakeMgr();

  EXPECT_EQ(text.Logic(), MgrObject()->LogicOfType(ItemType_Text)) << "the refusing entry was skipped";
  // The null answer took the type's place: the later provider is ignored and the type has none.
  EXPECT_EQ(nullptr, MgrObject()->LogicOfType(ItemType_Pic));
  // A type whose logic is null is treated like one without a provider: S_FALSE and no call, even
  // though a usable logic was offered later.
  EXPECT_EQ(S_FALSE, Mgr()->CollectItem(ItemType_Pic, nullptr, nullptr));
  EXPECT_TRUE(laterPic.Calls().empty());
  EXPECT_EQ(text.Logic(), MgrObject()->FirstLogic()) << "a null entry is no first logic";
}

TEST_F(TrovaryMgrLifeTest, WithoutProvidersTypeRowsAnswerFalseAndFirstLogicRowsFail) {
  MakeMgr();
  EXPECT_EQ(nullptr, MgrObject()->FirstLogic());
  // Operations routed by type answer S_FALSE when no logic is found, while those meant for the
  // first logic answer E_FAIL. Callers can tell the two apart.
  EXPECT_EQ(S_FALSE, Mgr()->ReUpload(1));
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItems(nullptr));
  EXPECT_EQ(E_FAIL, Mgr()->FetchFolders());
  EXPECT_EQ(E_FAIL, Mgr()->AddFolder(u"name"));
  EXPECT_EQ(E_FAIL, Mgr()->DownloadPictures(1, 0));
  // With no logic for the type, the record would fall to type 0. As that is missing too, the call
  // fails.
  EXPECT_EQ(E_FAIL, Mgr()->AddFromServer(ItemType_Link, nullptr, 0)) << "not even a type-0 logic";
}

TEST_F(TrovaryMgrLifeTest, BeforeInitTheMapIsEmpty) {
  AddFake(ItemType_Unknown);
  MakeMgr(/*init=*/false);
  EXPECT_EQ(E_FAIL, Mgr()->FetchFolders());
  // Only now is the provider added above read into the map, so the same call that failed before
  // succeeds.
  EXPECT_EQ(S_OK, MgrModule()->Init());
  EXPECT_EQ(S_OK, Mgr()->FetchFolders());
  // This test started the manager by hand, so it stops it by hand too.
  EXPECT_EQ(S_OK, MgrModule()->Uninit());
}

TEST_F(TrovaryMgrLifeTest, UnknownKindsGoToTheTypeZeroLogicWhichKeepsTheWholeRecord) {
  // The real unknown-type logic, started and offered as the host does with every logic class.
  CKWComPtr<IKWCollectionLogic> unknown;
  ASSERT_TRUE(CoreCreateObject(CLogic4Unknown::kCLSID, &unknown));
  // Has to precede the manager's Init: a provider answers E_NOTIMPL until its logic is
  // initialised, and would be skipped.
  ASSERT_EQ(S_OK, unknown.As<IKWModuleObject>()->Init());
  ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryLogicProvider), unknown.As<IKWExtension>().get()));
  FakeCollectionLogic& link = AddFake(ItemType_Link);
  RecordingMainWndLogic& window = Window();
  MakeMgr();

  struct Case {
    DWORD type;
    const char16_t* cid;
  };
  // Type 12 has no logic and falls back to type 0, while type 0 goes there directly. Both must end
  // alike: S_FALSE, a stored item and one notice.
  for (const Case& c : {Case{12, u"srv-type12"}, Case{0, u"srv-type0"}}) {
    SCOPED_TRACE(c.type);
    window.Clear();
    // The kind inside the record is 99 in both cases, so the item's type 0 below cannot have been
    // copied from it.
    CKWComPtr<IKWData> record = ServerRecord(c.cid, 99);
    EXPECT_EQ(S_FALSE, Mgr()->AddFromServer(c.type, record, 0));

    DWORD lid = 0;
    ASSERT_EQ(S_OK, Mgr()->LidByCid(c.cid, &lid));
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, Mgr()->GetItem(lid, &item));
    EXPECT_EQ(ItemType_Unknown, item->GetDWord(ItemKey::dwItemType, 77));
    CKWComPtr<IKWData> original;
    ASSERT_EQ(S_OK, item->GetData(ItemKey::OriginalData, &original));
    // Compares the contents, so a field lost or altered on the way into the store would show.
    EXPECT_TRUE(Util::Data::Equal(record, original));

    ASSERT_EQ(1u, window.Count("ShowUpdateNotice"));
    EXPECT_EQ(1u, window.Named("ShowUpdateNotice")[0].a);
  }

  window.Clear();
  // The contrast to the loop above: a type with a logic that accepts the record gives S_OK and no
  // notice.
  EXPECT_EQ(S_OK, Mgr()->AddFromServer(ItemType_Link, ServerRecord(u"srv-known", 2), 0));
  EXPECT_EQ(1u, link.Count("AddFromServer"));
  EXPECT_EQ(0u, window.Count("ShowUpdateNotice"));

  // A record of a known kind that its logic cannot read (a link without its content) is kept
  // whole too, as a kept item that the next run still lists; it is no newer kind.
  link.SetResult("AddFromServer", E_FAIL);
  CKWComPtr<IKWData> unreadable = ServerRecord(u"srv-unreadable", 3);
  EXPECT_EQ(S_FALSE, Mgr()->AddFromServer(ItemType_Link, unreadable, 0));
  // The second call shows that the type's own logic was tried first, and that the record was kept
  // only after it had failed.
  EXPECT_EQ(2u, link.Count("AddFromServer"));
  EXPECT_EQ(0u, window.Count("ShowUpdateNotice"));
  DWORD kept = 0;
  ASSERT_EQ(S_OK, Mgr()->LidByCid(u"srv-unreadable", &kept));
  // Writes pending changes out, because the check below reads the database file through a
  // connection of its own.
  ASSERT_TRUE(GetCollectDataCenter()->FlushDataCenter());
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open((client().DataFolder() + "/Users/10001/Trovary/ty3.db").c_str()));
  // The row is filed under type 0 although the record came in as a link.
  EXPECT_EQ(1, db.execScalar64("SELECT COUNT(*) FROM Cid2DataTable WHERE cid = 'srv-unreadable' AND type = 0;"));

  // The manager holds a reference to the unknown-type logic, so it goes first. Then the provider
  // is withdrawn, and only then is the logic stopped.
  DropMgr();
  CoreUnregisterExtension(KW_IID(ITrovaryLogicProvider), unknown.As<IKWExtension>().get());
  unknown.As<IKWModuleObject>()->Uninit();
}

TEST_F(TrovaryMgrLifeTest, PreviewQueueStartsTenASecondAndItsTimerGoesOneTickAfterItRanEmpty) {
  AddFake(ItemType_Unknown);
  FakeCollectionLogic& pic = AddFake(ItemType_Pic);
  MakeMgr();
  CKWComPtr<IKWArray> cids = Cids(25, u"srv-prev-");
  std::vector<DWORD> lids;
  // Each cid needs a stored item, because the queue finds the logic and the lid through it. The
  // lids are kept to check the order later.
  for (size_t i = 0; i < 25; ++i) lids.push_back(StoreItem(ItemType_Pic, cids->GetString(i)));

  ASSERT_EQ(S_OK, Mgr()->QueuePreviewDownloads(cids));
  EXPECT_EQ(25u, MgrObject()->PreviewQueueCount());
  EXPECT_EQ(0u, pic.Count("DownloadPreviewPictures")) << "nothing before the first tick";

  EXPECT_TRUE(MgrObject()->IsPreviewTimerSet());
  struct Tick {
    size_t started;
    size_t left;
    bool timerSet;
  };
  // The 25 entries go in batches of 10, 10 and 5. The third tick empties the queue but leaves the
  // timer set; the fourth finds nothing to do and removes it.
  for (const Tick& t : {Tick{10, 15, true}, Tick{20, 5, true}, Tick{25, 0, true}, Tick{25, 0, false}}) {
    client().Advance(kPreviewTimerIntervalMs);
    EXPECT_EQ(t.started, pic.Count("DownloadPreviewPictures"));
    EXPECT_EQ(t.left, MgrObject()->PreviewQueueCount());
    EXPECT_EQ(t.timerSet, MgrObject()->IsPreviewTimerSet());
  }

  // In queue order.
  const auto calls = pic.Named("DownloadPreviewPictures");
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(lids[i], calls[i].a);

  // Five further intervals start no download, so no entry is started twice.
  client().Advance(5 * kPreviewTimerIntervalMs);
  EXPECT_EQ(25u, pic.Count("DownloadPreviewPictures"));
}

TEST_F(TrovaryMgrLifeTest, QueuedCidWithoutLocalItemIsDroppedWithoutDownload) {
  FakeCollectionLogic& unknown = AddFake(ItemType_Unknown);
  FakeCollectionLogic& text = AddFake(ItemType_Text);
  MakeMgr();
  const DWORD known = StoreItem(ItemType_Text, u"srv-known");
  CKWComPtr<IKWArray> cids;
  Util::Data::CreateKWArray(&cids);
  // Placed ahead of the known cid, to show that an entry without an item does not hold up those
  // behind it.
  cids->AddString(u"srv-nobody");
  cids->AddString(u"srv-known");
  cids->AddString(u"");

  EXPECT_EQ(S_OK, Mgr()->QueuePreviewDownloads(nullptr)) << "a null array does nothing";
  ASSERT_EQ(S_OK, Mgr()->QueuePreviewDownloads(cids));
  client().Advance(kPreviewTimerIntervalMs);

  // A single tick clears the whole queue, including the entries that started no download.
  EXPECT_EQ(0u, MgrObject()->PreviewQueueCount());
  ASSERT_EQ(1u, text.Count("DownloadPreviewPictures"));
  EXPECT_EQ(known, text.Named("DownloadPreviewPictures")[0].a);
  // An entry that matches no item is not handed to the type-0 logic either, unlike a server record
  // of an unknown kind.
  EXPECT_EQ(0u, unknown.Count("DownloadPreviewPictures"));
}

TEST_F(TrovaryMgrLifeTest, AfterUninitNeitherEventsNorTimerTicksReachTheManager) {
  FakeCollectionLogic& unknown = AddFake(ItemType_Unknown);
  Window().SetWindowExists(false);
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_Unknown, u"srv-after");

  // Started: an add-folder failure shows its tip.
  FireTrovaryEvent(u"OnAddFolder(nRspCode, pData)", [](ITrovaryEvents* l) { l->OnAddFolder(-1, nullptr); });
  EXPECT_EQ(1u, tips_.Calls().size());
  tips_.Clear();

  CKWComPtr<IKWArray> cids = Cids(0, u"");
  cids->AddString(u"srv-after");
  // Queued but not yet ticked, so a download is still pending when Uninit comes.
  Mgr()->QueuePreviewDownloads(cids);
  UninitMgr();

  FireTrovaryEvent(u"OnAddFolder(nRspCode, pData)", [](ITrovaryEvents* l) { l->OnAddFolder(-1, nullptr); });
  FireTrovaryEvent(u"OnDelFolder(bAllDone, pOprResult)", [](ITrovaryEvents* l) { l->OnDelFolder(0, nullptr); });
  // One tick would be enough to start the single queued entry, had the timer or the queue
  // survived.
  client().Advance(3 * kPreviewTimerIntervalMs);
  EXPECT_TRUE(tips_.Calls().empty());
  EXPECT_EQ(0u, unknown.Count("DownloadPreviewPictures")) << "lid " << lid << " was queued";
}

TEST_F(TrovaryMgrLifeTest, DestroyingTheManagerReleasesEveryLogicAndTheWindowLogic) {
  AddAllFakes();
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  EXPECT_EQ(1u, window.CreatedCount());

  // One reference per map entry while the manager lives.
  IKWCollectionLogic* link = Fake(ItemType_Link).Logic();
  // AddRef returns the count with the probe's own reference in it, so one is taken off; the
  // Release below undoes the probe.
  const ULONG with = link->AddRef() - 1;
  link->Release();
  // Destroys the manager while the fakes live on, so their counts can be read again afterwards.
  DropMgr();
  const ULONG without = link->AddRef() - 1;
  link->Release();
  // Exactly one less: the manager held one reference to this logic and gave it back once.
  EXPECT_EQ(with - 1, without);
  IKWCollectMainWndLogic* wnd = window.Logic();
  const ULONG wndRefs = wnd->AddRef() - 1;
  wnd->Release();
  EXPECT_EQ(2u, wndRefs) << "the recorder's own and its factory's";
  // The fakes, the window and every delegate go at tear-down; the fixture checks nothing is left.
}

TEST_F(TrovaryMgrLifeTest, ADestroyedManagerLeavesNoTimerBehind) {
  AddFake(ItemType_Unknown);
  MakeMgr();
  CKWComPtr<IKWArray> cids = Cids(3, u"srv-gone-");
  // Taken after the manager is made but before anything is queued, so the preview timer is the one
  // that has to be gone at the end.
  const size_t before = KWTimer::GetTimerCount();
  // These cids have no stored items. That does not matter here, as no tick runs before the manager
  // goes.
  Mgr()->QueuePreviewDownloads(cids);
  ASSERT_TRUE(MgrObject()->IsPreviewTimerSet());
  // The queue is still full and the timer set, so removing the timer falls to the manager's own
  // shutdown.
  DropMgr();
  EXPECT_EQ(before, KWTimer::GetTimerCount()) << "no sink left pinned by the timer service";
}

TEST_F(TrovaryMgrLifeTest, TheHostMakesItByClassIdAndOffersItAsTheManagerService) {
  AddFake(ItemType_Unknown);
  CKWComPtr<ITrovaryMgr> made;
  ASSERT_TRUE(CoreCreateObject(CTrovaryMgr::kCLSID, &made));
  // Follows the host's order: create, Init, then offer as a service, so whoever finds the service
  // gets a manager that has read its providers.
  ASSERT_EQ(S_OK, made.As<IKWModuleObject>()->Init());
  ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(ITrovaryMgr), made));

  CKWComPtr<ITrovaryMgr> service;
  ASSERT_TRUE(GetTrovaryMgr(&service));
  // The service is the registered object itself, not a second manager.
  EXPECT_EQ(made.get(), service.get());
  EXPECT_EQ(S_OK, service->FetchFolders());
  DWORD port = 0;
  EXPECT_EQ(S_OK, service->StartHttpServer(&port));
  // The port is chosen at run time, so only its range is checked, both ends included.
  EXPECT_GE(port, 13616u);
  EXPECT_LE(port, 14616u);

  // The test's service reference goes first, then the registration; the manager is stopped last,
  // while the first pointer still keeps it alive.
  service.Release();
  client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
  made.As<IKWModuleObject>()->Uninit();
}

}  // namespace
