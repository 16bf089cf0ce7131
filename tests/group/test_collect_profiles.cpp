// The list pull, the page loads and the picture jobs that the personal and the group collections
// share, run over both profiles from one table of cases: refused pages and absurd times, a store
// that cannot be written, a keyword pull without a logic loop, pages over equal server times, the
// pictures filter, and picture transfers that fail, are refused or are never answered.
#include <set>
#include <string>
#include <vector>

#include "client/granite/CppSQLite3.h"
#include "core/codes/ItemForms.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/store/StoreEngine.h"
#include "testing/client/SqliteWriteFaults.h"
#include "testing/module/CountingLogicHelpers.h"
#include "testing/server/KWRefusingPort.h"
#include "tests/group/test_group_net_helpers.h"

namespace {

using namespace groupnettest;

enum class Side { Personal, Group };

constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kPicturesBit = 0x100;

std::string SideName(const testing::TestParamInfo<Side>& info) {
  return info.param == Side::Personal ? "Personal" : "Group";
}

KWServerRecord TimedRecord(const std::string& cid, uint64_t time, uint32_t groupCode) {
  KWServerRecord r;
  r.cid = cid;
  r.modifyTime = time;
  r.brief = cid;
  r.groupCode = groupCode;
  return r;
}

class CollectProfilesTest : public GroupNetTest, public testing::WithParamInterface<Side> {
 protected:
  void SetUp() override {
    GroupNetTest::SetUp();
    pstore_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetAddFromServerHook([this](DWORD type, IKWData* record, DWORD) { return StorePersonal(type, record); });
    events_ = std::make_unique<KWRecordingListeners>();
    logic_ = std::make_unique<logictest::CCountingLogic>();
    items_.ServeOn(protocol_);
    items_.ServeGroupsOn(protocol_);
  }
  void TearDown() override {
    logic_.reset();
    events_.reset();
    mgr_.reset();
    GroupNetTest::TearDown();
  }

  bool Group() const { return GetParam() == Side::Group; }
  uint32_t GroupCode() const { return Group() ? kGroup : 0; }

  HRESULT StorePersonal(DWORD type, IKWData* record) {
    CKWComPtr<IKWData> item;
    if (FAILED(CommInfoToItemData(type, record, &item)) || !item) return E_FAIL;
    return pstore_->AddItemToDc(type, item, FALSE);
  }

  // ---- The pull ----
  HRESULT Pull(DWORD asc, DWORD wanted, DWORD bit = 0, const char16_t* keyword = u"") {
    return Group() ? net_->PullList(asc, kGroup, wanted, bit, keyword)
                   : logic_->PullList(asc, wanted, kAll, bit, keyword);
  }
  void SetTimes(UINT64 asc, UINT64 desc) {
    if (Group())
      store_->SetListTimes(kGroup, asc, desc);
    else
      ASSERT_EQ(S_OK, pstore_->SetStartTimes(asc, desc));
  }
  std::pair<UINT64, UINT64> Times() {
    UINT64 asc = 0;
    UINT64 desc = 0;
    if (Group()) {
      store_->LoadListTimesOnce();
      store_->GetListTimes(kGroup, &asc, &desc);
    } else {
      pstore_->GetStartTimes(&asc, &desc);
    }
    return {asc, desc};
  }
  DWORD Lid(const std::string& cid) {
    DWORD lid = 0;
    const CKWStringW id = CKWStringW::FromUtf8(cid);
    if (Group() ? FAILED(store_->GetLidByCid(id, &lid)) : FAILED(pstore_->GetLidByCid(id, &lid))) return 0;
    return lid;
  }
  bool Flush() { return Group() ? store_->FlushDataCenter() : pstore_->FlushDataCenter(); }
  size_t Updates() const { return Group() ? doubles_->Events().updates.size() : events_->Count("OnUpdateListEvent"); }
  int UpdateKind(size_t i) const {
    return Group() ? doubles_->Events().updates[i].value
                   : static_cast<int>(events_->Named("OnUpdateListEvent")[i].Number(0));
  }
  std::vector<DWORD> UpdateLids(size_t i) const {
    IKWData* data = Group() ? doubles_->Events().updates[i].data.get() : events_->Named("OnUpdateListEvent")[i].Data(1);
    std::vector<DWORD> out;
    CKWComPtr<IKWArray> lids;
    if (data && SUCCEEDED(data->GetArray("arrLids", &lids)) && lids)
      for (size_t k = 0; k < lids->GetCount(); ++k) out.push_back(lids->GetDWord(k));
    return out;
  }
  bool WaitForUpdates(size_t count) {
    return PumpUntil([&] { return Updates() >= count; });
  }
  // A scripted list page of the records with the given "result", answered before the server's own.
  void QueuePage(const std::vector<KWServerRecord>& records, uint32_t result) {
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::CollectionList* list = nullptr;
    if (Group()) {
      reply.body.mutable_group_getcollectionlistmsgrsp_body()->set_result(result);
      list = reply.body.mutable_group_getcollectionlistmsgrsp_body()->mutable_collection_list();
    } else {
      reply.body.mutable_getcollectionlistmsgrsp_body()->set_result(result);
      list = reply.body.mutable_getcollectionlistmsgrsp_body()->mutable_collection_list();
    }
    for (const KWServerRecord& r : records) KWServerItems::ToCollection(r, list->add_item());
    protocol_.QueueReply(Group() ? 20100u : static_cast<uint32_t>(TrovaryCmd::GetCollectionList), reply);
  }
  // Drops both stores as the client does at shutdown and builds them again from their files.
  void RestartStores() {
    client().RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    client().RunLoopsUntilIdle();
    pstore_ = GetCollectDataCenter();
    store_ = GetGroupDataCenter();
  }

  // ---- Page loads ----
  DWORD AddStored(DWORD type, UINT64 serverTime, UINT64 localTime, const char16_t* abstract, bool withPicture) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, type, serverTime);
    if (!Group()) item->Remove(ItemKey::dwGroupId);
    item->SetTime64(ItemKey::u64LocalTime, localTime);
    CKWComPtr<IKWData> summary;
    item->GetOrCreateData(ItemKey::Summary, &summary);
    if (abstract) summary->SetString(ItemKey::strAbstract, abstract);
    if (withPicture) {
      CKWComPtr<IKWArray> pics;
      CKWComPtr<IKWData> pic;
      summary->GetOrCreateArray(ItemKey::PicInfos, &pics);
      pics->AddNewData(&pic);
      pic->SetString(ItemKey::PicName, u"p.png");
    }
    EXPECT_EQ(S_OK, Group() ? store_->AddItemToDc(type, item) : pstore_->AddItemToDc(type, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  HRESULT Load(DWORD bit) { return Group() ? store_->LoadData(kGroup, bit, u"") : pstore_->LoadData(kAll, bit, u""); }
  HRESULT LoadMore() { return Group() ? store_->LoadMore() : pstore_->LoadMore(); }
  size_t Loads() const { return Group() ? doubles_->Events().loads.size() : events_->Count("OnLoadDataEvent"); }
  std::vector<DWORD> LoadLids(size_t i) const {
    if (Group()) return doubles_->Events().loads[i].lids;
    std::vector<DWORD> out;
    CKWComPtr<IKWArray> lids;
    IKWData* data = events_->Named("OnLoadDataEvent")[i].Data(1);
    if (data && SUCCEEDED(data->GetArray("arrLids", &lids)) && lids)
      for (size_t k = 0; k < lids->GetCount(); ++k) out.push_back(lids->GetDWord(k));
    return out;
  }
  // Every lid of a load, page after page until a page comes back short.
  std::vector<DWORD> LoadAll(DWORD bit) {
    std::vector<DWORD> all;
    EXPECT_EQ(S_OK, Load(bit));
    for (size_t page = 0; page < 100; ++page) {
      if (!PumpUntil([&] { return Loads() > page; })) break;
      const std::vector<DWORD> lids = LoadLids(page);
      all.insert(all.end(), lids.begin(), lids.end());
      if (lids.size() < 10) break;
      EXPECT_EQ(S_OK, LoadMore());
    }
    return all;
  }

  // ---- Picture jobs ----
  std::string InStore(const std::string& name) {
    return (Group() ? grouptest::StoreRoot(client().DataFolder())
                    : client().DataFolder() + "/Users/10001/Trovary") +
           "/Image/" + name;
  }
  DWORD AddDownloadItem(const std::string& url, const std::string& target) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, ItemType_Pic, 0);
    if (!Group()) item->Remove(ItemKey::dwGroupId);
    item->SetString(ItemKey::uuidId, u"cid-pics");
    CKWComPtr<IKWArray> files;
    CKWComPtr<IKWData> entry;
    item->GetOrCreateArray(ItemKey::ToDownFiles, &files);
    files->AddNewData(&entry);
    entry->SetString(ItemKey::strUrl, CKWStringW::FromUtf8(url).c_str());
    entry->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(target).c_str());
    entry->SetDWord(ItemKey::dwPicType, kPicTypeFixedUrl);
    EXPECT_EQ(S_OK, Group() ? store_->AddItemToDc(ItemType_Pic, item)
                            : pstore_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  // An item with one picture the server named but holds no bytes of: a direct upload.
  DWORD AddUploadItem() {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, ItemType_Pic, 0);
    if (!Group()) item->Remove(ItemKey::dwGroupId);
    item->SetTime64(ItemKey::u64LocalTime, 5000);
    CKWComPtr<IKWData> content;
    CKWComPtr<IKWArray> pics;
    CKWComPtr<IKWData> entry;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->GetOrCreateArray(ItemKey::PicInfos, &pics);
    const std::string path = client().DataFolder() + "/upload.bin";
    logictest::WriteFile(path, "picture bytes");
    pics->AddNewData(&entry);
    entry->SetString(ItemKey::PicRealPath, CKWStringW::FromUtf8(path).c_str());
    entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path).c_str());
    entry->SetString(ItemKey::strPicGuid, u"pid-1");
    EXPECT_EQ(S_OK, Group() ? store_->AddItemToDc(ItemType_Pic, item)
                            : pstore_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  HRESULT Download(DWORD lid, IKWLogicCallback* callback) {
    return Group() ? net_->DownloadItemPictures(lid, callback, FALSE)
                   : logic_->DownloadItemPictures(lid, callback, FALSE);
  }
  HRESULT Upload(DWORD lid, IKWLogicCallback* callback) {
    return Group() ? net_->UploadItemPictures(lid, callback) : logic_->UploadItemPictures(lid, callback);
  }
  size_t Pending() const { return Group() ? net_->PendingRequestCount() : logic_->PendingRequestCount(); }

  CKWCollectDataCenter* pstore_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  std::unique_ptr<logictest::CCountingLogic> logic_;
};

INSTANTIATE_TEST_SUITE_P(BothProfiles, CollectProfilesTest, testing::Values(Side::Personal, Side::Group), SideName);

// A refused page and an absurd modify_time move no list time: the next pull still asks for what
// came after the last accepted record, instead of for items after the end of time.
TEST_P(CollectProfilesTest, RefusedPageOrAbsurdTimeMovesNoListTime) {
  const UINT64 now = KWTestClient::kStartWallMs;
  const UINT64 kDay = 24ull * 60 * 60 * 1000;
  const uint32_t g = GroupCode();
  const struct {
    const char* name;
    std::vector<KWServerRecord> records;
    uint32_t result;
    UINT64 ascAfter;
  } kCases[] = {
      {"absurd time", {TimedRecord("a1", now - 10, g), TimedRecord("a2", ~uint64_t(0), g)}, KWServerItems::kEndOfList,
       now - 10},
      {"a day and more ahead", {TimedRecord("b1", now + kDay + 1, g)}, KWServerItems::kEndOfList, 5000},
      {"refused page", {TimedRecord("d1", now - 5, g)}, 4711, 5000},
  };
  size_t updates = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetTimes(5000, 3000);
    QueuePage(c.records, c.result);
    ASSERT_EQ(S_OK, Pull(1, 0xFFFFFFFFu));
    ASSERT_TRUE(WaitForUpdates(++updates));
    EXPECT_EQ(std::make_pair(c.ascAfter, UINT64(3000)), Times());
    for (const KWServerRecord& r : c.records) EXPECT_NE(0u, Lid(r.cid)) << r.cid;
    ASSERT_TRUE(Flush());
    EXPECT_EQ(std::make_pair(c.ascAfter, UINT64(3000)), Times());
  }
}

// Items pulled while the store cannot be written come again with the next run's pull: what the
// next run reads of the list times is what its rows cover.
TEST_P(CollectProfilesTest, StoreThatCannotBeWrittenLosesNoPulledItem) {
  SqliteWriteFaults faults;
  RestartStores();  // the connections go through the shim
  items_.AddTexts(5, "early-", GroupCode());
  ASSERT_EQ(S_OK, Pull(1, 200));
  ASSERT_TRUE(WaitForUpdates(1));
  ASSERT_TRUE(Flush());
  const std::pair<UINT64, UINT64> seen = Times();
  ASSERT_EQ(items_.NewestTime(), seen.first);

  const std::vector<std::string> late = items_.AddTexts(3, "late-", GroupCode());
  faults.FailWritesTo(Group() ? "gc3.db" : "ty3.db");
  ASSERT_EQ(S_OK, Pull(1, 0xFFFFFFFFu));
  ASSERT_TRUE(WaitForUpdates(2));
  EXPECT_FALSE(Flush());
  RestartStores();
  faults.Stop();
  EXPECT_EQ(seen, Times());
  for (const std::string& cid : late) EXPECT_EQ(0u, Lid(cid)) << cid;

  ASSERT_EQ(S_OK, Pull(1, 0xFFFFFFFFu));
  ASSERT_TRUE(WaitForUpdates(3));
  ASSERT_TRUE(Flush());
  RestartStores();
  for (const std::string& cid : late) EXPECT_NE(0u, Lid(cid)) << cid;
  EXPECT_EQ(items_.NewestTime(), Times().first);
}

// A burst of adds into either store goes to the file once the bound of adds not written is
// reached, before any flush.
TEST_P(CollectProfilesTest, BurstOfAddsReachesTheFileAtTheUnwrittenBound) {
  ASSERT_TRUE(Flush());
  const std::string file = client().DataFolder() + (Group() ? "/Users/10001/GroupCollection/gc3.db"
                                                              : "/Users/10001/Trovary/ty3.db");
  const char* count = Group() ? "SELECT COUNT(*) FROM GroupCollectionCid2DataTable;" : "SELECT COUNT(*) FROM Cid2DataTable;";
  CppSQLite3DB other;
  ASSERT_EQ(SQLITE_OK, other.open(file.c_str()));
  const long long before = other.execScalar64(count, -1);
  const size_t bound = CKWStoreEngine::kUnwrittenAddLimit;
  for (size_t i = 0; i + 1 < bound; ++i) AddStored(ItemType_Text, 1000 + i, 1000 + i, u"burst", false);
  EXPECT_EQ(before, other.execScalar64(count, -1));
  AddStored(ItemType_Text, 1000 + bound, 1000 + bound, u"burst", false);
  EXPECT_EQ(before + static_cast<long long>(bound), other.execScalar64(count, -1));
}

// A keyword pull filters its pages on the logic loop; with no loop to take them it ends at once
// instead of waiting for ever, and a pull after it runs.
TEST_P(CollectProfilesTest, KeywordPullWithoutALogicLoopEndsEmpty) {
  items_.AddTexts(4, "k-", GroupCode());
  SetTimes(1, 1);
  Relay::MessageLoop* mainLoop = Util::Misc::GetMainThreadLoop();
  Relay::MessageLoop* logicLoop = Util::Misc::GetLogicThreadLoop();
  ASSERT_EQ(S_OK, Pull(1, 10, ItemFilter::kKeywordSearch, u"item 3"));
  // The page arrives while there is no logic loop.
  Util::Misc::SetAsyncMsgLoops(mainLoop, nullptr);
  const bool ended = PumpUntil([&] { return Updates() >= 1; });
  Util::Misc::SetAsyncMsgLoops(mainLoop, logicLoop);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(UpdateLids(0).empty());
  EXPECT_EQ(S_OK, Pull(1, 10));
  ASSERT_TRUE(WaitForUpdates(2));
}

// A server that never says its list ended, answering empty pages or the same page again, has the
// pull end at the first page that brings nothing new: no further request, the list times where
// the pages before left them, the pull reported failed; a pull against a sound server completes.
TEST_P(CollectProfilesTest, PullAgainstAListThatNeverEndsStopsAtThePageThatBringsNothing) {
  using Mode = KWServerItems::ListMode;
  const struct {
    const char* name;
    Mode mode;
    DWORD asc;
    const char16_t* keyword;
    size_t requests;        // the page that brings nothing is the last one asked
    bool firstPageApplied;  // the first page brought the five records
  } kCases[] = {
      {"empty pages", Mode::kEmptyPages, 1, u"", 1, false},
      {"the same page again", Mode::kSamePage, 1, u"", 2, true},
      {"the same page again, keyword", Mode::kSamePage, 1, u"item", 2, true},
      {"the same page again, descending", Mode::kSamePage, 0, u"", 2, true},
  };
  const uint32_t listCmd = Group() ? 20100u : static_cast<uint32_t>(TrovaryCmd::GetCollectionList);
  const DWORD opType = Group() ? kOpGroupPullList : kOpPullList;
  size_t updates = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const UINT64 start = items_.NewestTime() + 1;  // an ascending time of 0 would run descending
    const std::vector<std::string> cids = items_.AddTexts(5, std::string(c.name) + "-", GroupCode());
    const std::pair<UINT64, UINT64> before = {start, c.asc ? start : items_.NewestTime() + 1};
    SetTimes(before.first, before.second);
    items_.SetListMode(c.mode);
    protocol_.ClearCommands();
    const size_t opReports = OpReports().size();

    ASSERT_EQ(S_OK, Pull(c.asc, 0xFFFFFFFFu, c.keyword[0] ? ItemFilter::kKeywordSearch : 0, c.keyword));
    ASSERT_TRUE(WaitForUpdates(++updates));
    client().RunLoopsUntilIdle();
    EXPECT_EQ(c.requests, CommandsOf(listCmd).size());
    EXPECT_EQ(2, UpdateKind(updates - 1));
    const std::pair<UINT64, UINT64> moved = {items_.NewestTime(), c.asc ? before.second : items_.OldestTime()};
    EXPECT_EQ(c.firstPageApplied ? moved : before, Times());
    for (const std::string& cid : cids) EXPECT_EQ(c.firstPageApplied, Lid(cid) != 0) << cid;
    const std::vector<KWOpReportRecord> reports = OpReports();
    ASSERT_EQ(opReports + 1, reports.size());
    ASSERT_TRUE(reports.back().decoded);
    EXPECT_EQ(opType, reports.back().decoded->GetByte("cOpType"));
    EXPECT_EQ(0u, reports.back().decoded->GetByte("cErrType"));
    EXPECT_EQ(kOpErrListStalled, reports.back().decoded->GetDWord("dwErrCode"));

    items_.SetListMode(Mode::kSound);
    ASSERT_EQ(S_OK, Pull(c.asc, 0xFFFFFFFFu, c.keyword[0] ? ItemFilter::kKeywordSearch : 0, c.keyword));
    ASSERT_TRUE(WaitForUpdates(++updates));
    EXPECT_EQ(1, UpdateKind(updates - 1));
    for (const std::string& cid : cids) EXPECT_NE(0u, Lid(cid)) << cid;
    EXPECT_EQ(moved, Times());
  }
}

// Pages read by the whole order key lose no row of equal server times across a page border, and
// the pictures filter lists only the notes that hold pictures.
TEST_P(CollectProfilesTest, PageLoadsLoseNoRowAndThePicturesFilterListsOnlyPictureNotes) {
  const struct {
    const char* name;
    int notesWithPictures;
    int textNotes;
    DWORD bit;
    int expected;
  } kCases[] = {
      {"equal times across pages", 0, 250, 0, 250},
      {"pictures filter", 12, 30, kPicturesBit, 12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::set<DWORD> pictureNotes;
    for (int i = 0; i < c.textNotes; ++i) AddStored(ItemType_RichText, 7000, 100 + i % 3, u"only text", false);
    for (int i = 0; i < c.notesWithPictures; ++i)
      pictureNotes.insert(AddStored(ItemType_RichText, 7000, 100 + i % 3, nullptr, true));
    const size_t before = Loads();
    std::vector<DWORD> all = LoadAll(c.bit);
    ASSERT_GT(Loads(), before);
    const std::set<DWORD> unique(all.begin(), all.end());
    EXPECT_EQ(all.size(), unique.size());
    EXPECT_EQ(static_cast<size_t>(c.expected), all.size());
    if (c.bit == kPicturesBit) {
      EXPECT_EQ(pictureNotes, unique);
    }
    // The next case starts from an empty list.
    for (DWORD lid : unique) Group() ? store_->DeleteItem(lid, 0, FALSE) : pstore_->DeleteItem(lid, FALSE, FALSE);
    Flush();
    doubles_->Events().loads.clear();
    events_->Clear();
  }
}

// A page load whose task no logic loop takes ends at once with an empty page.
TEST_P(CollectProfilesTest, PageLoadWithoutALogicLoopEndsEmpty) {
  AddStored(ItemType_RichText, 7000, 1, u"text", false);
  Relay::MessageLoop* mainLoop = Util::Misc::GetMainThreadLoop();
  Relay::MessageLoop* logicLoop = Util::Misc::GetLogicThreadLoop();
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  const HRESULT loaded = Load(0);
  const HRESULT more = LoadMore();
  const size_t loads = Loads();
  Util::Misc::SetAsyncMsgLoops(mainLoop, logicLoop);
  EXPECT_EQ(S_OK, loaded);
  ASSERT_EQ(2u, loads);
  EXPECT_TRUE(LoadLids(0).empty());
  EXPECT_EQ(S_OK, more);
}

// A picture transfer that fails, is refused or is never answered ends its job once: one failure
// call, the callback let go, no request left.
TEST_P(CollectProfilesTest, FailedRefusedOrNeverAnsweredPictureTransferEndsItsJobOnce) {
  KWRefusingPort refusing;
  server_.PutPicture("refused", "bytes");
  server_.RefusePicture("refused", 7);
  server_.SetReply("GET", "/trovary/pic/cut/", KWServerReply::Drop());
  server_.SetReply("GET", "/trovary/pic/status/", KWServerReply::Status(404));
  const struct {
    const char* name;
    bool upload;
    std::string url;           // a download's address
    KWServerReply uploadReply;  // an upload's answer
  } kCases[] = {
      {"download failed", false, refusing.Url("/trovary/pic/x/"), {}},
      {"download refused", false, server_.PictureUrl("refused"), {}},
      {"download answered with an error status", false, server_.PictureUrl("status"), {}},
      {"download never answered", false, server_.PictureUrl("cut"), {}},
      {"upload answered with an error page", true, "", KWServerReply::Status(500)},
      {"upload never answered", true, "", KWServerReply::Drop()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<CRecordingCallback::Log> log;
    if (c.upload) {
      server_.SetReply("POST", KWLoopbackServer::kUploadPath, c.uploadReply);
      ASSERT_EQ(S_OK, Upload(AddUploadItem(), NewCallback(log)));
    } else {
      ASSERT_EQ(S_OK, Download(AddDownloadItem(c.url, InStore("got.bin")), NewCallback(log)));
    }
    ASSERT_TRUE(PumpUntil([&] { return log->ended > 0 && Pending() == 0; }));
    client().RunLoopsUntilIdle();
    ASSERT_EQ(1u, log->calls.size());
    EXPECT_EQ(-1, log->calls[0].result);
    EXPECT_EQ(c.upload ? 1 : 2, log->calls[0].kind);
    EXPECT_EQ(1, log->ended);
  }
}

// A download target that a record names outside the store gets a new home inside it.
TEST_P(CollectProfilesTest, DownloadTargetOutsideTheStoreLandsInsideIt) {
  server_.PutPicture("ok", "picture bytes");
  const std::string outside = client().DataFolder() + "/outside.bin";
  std::shared_ptr<CRecordingCallback::Log> log;
  const DWORD lid = AddDownloadItem(server_.PictureUrl("ok"), outside);
  ASSERT_EQ(S_OK, Download(lid, NewCallback(log)));
  ASSERT_TRUE(PumpUntil([&] { return log->ended > 0 && Pending() == 0; }));
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(0, log->calls[0].result);
  EXPECT_FALSE(FS::IsFileExist(CKWStringW::FromUtf8(outside)));
}

}  // namespace
