// The store's retry work: the sets built 30 s after ScheduleDownloads, the passes 15 s apart with
// their per-pass limits, what each pass asks of the collection manager, and the guide item of a
// new store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemTimes.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// What the store's passes asked of the collection manager.
class RecordingManager {
 public:
  // The getters return all calls since the recorder was made, in call order. A second pass
  // therefore shows up as a longer list, not as a new one.
  std::vector<DWORD> ReUploads() const { return Lids("ReUpload"); }
  std::vector<DWORD> RePulls() const { return Lids("DownloadItemPictures"); }
  std::vector<std::u16string> Fetches() const {
    std::vector<std::u16string> out;
    for (const auto& call : recorder.Named("FetchSummary")) out.push_back(call.text);
    return out;
  }
  int GuideItems() const { return static_cast<int>(recorder.Count("AddGuideItem")); }

  RecordingTrovaryMgr recorder;

 private:
  std::vector<DWORD> Lids(const char* op) const {
    std::vector<DWORD> out;
    for (const auto& call : recorder.Named(op)) out.push_back(call.lid);
    return out;
  }
};

// Time in these tests is the client's own: Advance moves it in milliseconds and the store's timers
// fire with it, so limits can be checked to the millisecond without waiting.
class StoreRetryTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveAllFileSystems();
    // The recorder exists before the store is first asked for, so that no request of the store is
    // missed.
    manager_ = std::make_unique<RecordingManager>();
    store_ = GetCollectDataCenter();
  }
  void TearDown() override {
    manager_.reset();
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // Creates the file at once, whereas Missing only names a path in the same folder.
  std::string Existing(const std::string& name) {
    const std::string path = client().PathIn(name);
    std::ofstream(path) << "x";
    return path;
  }
  std::string Missing(const std::string& name) { return client().PathIn(name); }

  // An item whose ToDownFiles name these local paths ("" for an entry without one).
  DWORD AddWithDownloads(const std::vector<std::string>& paths) {
    CKWComPtr<IKWData> r = NewRecord(ItemType_Pic);
    CKWComPtr<IKWArray> files;
    r->GetOrCreateArray(ItemKey::ToDownFiles, &files);
    for (const std::string& path : paths) {
      CKWComPtr<IKWData> file;
      files->AddNewData(&file);
      file->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(path));
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, r, TRUE));
    return r->GetDWord(ItemKey::dwId);
  }
  // Items of this type are the ones whose summary is fetched; cid is the text by which the fetch
  // is later recognised.
  DWORD AddOfUnknownType(const char16_t* cid) {
    CKWComPtr<IKWData> r = NewRecord(ItemType_Unknown);
    r->SetString(ItemKey::uuidId, cid);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Unknown, r, TRUE));
    return r->GetDWord(ItemKey::dwId);
  }
  // Timer 3 stays set while ids wait for another pass and is gone once the sets are empty.
  bool RetryTimerSet() { return KWTimer::IsTimerSet(store_->GetStoreTimerCallback(), 3); }

  std::unique_ptr<RecordingManager> manager_;
  CKWCollectDataCenter* store_ = nullptr;
};

// 23 items at ten per pass give 10, 10 and 3, at 30, 45 and 60 seconds after the call.
TEST_F(StoreRetryTest, RePullsGoTenTenAndThreeFifteenSecondsApartAfterTheThirtySecondStart) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 23; ++i)
    lids.push_back(AddWithDownloads({Missing("gone-" + std::to_string(i) + ".jpg")}));
  EXPECT_EQ(S_OK, store_->ScheduleDownloads());

  client().Advance(29999);
  EXPECT_TRUE(manager_->RePulls().empty());
  client().Advance(1);
  EXPECT_EQ(std::vector<DWORD>(lids.begin(), lids.begin() + 10), manager_->RePulls());
  EXPECT_TRUE(client().HasLogLine("定时重新拉去删除图片:共10项"));
  EXPECT_TRUE(RetryTimerSet());
  client().Advance(14999);
  EXPECT_EQ(10u, manager_->RePulls().size());
  client().Advance(1);
  EXPECT_EQ(20u, manager_->RePulls().size());
  client().Advance(15000);
  // Equality with the whole list also shows that the items were asked for in the order they were
  // added, each once.
  EXPECT_EQ(lids, manager_->RePulls());
  EXPECT_FALSE(RetryTimerSet());
  // Time for four more passes, in which nothing may be asked again.
  client().Advance(60000);
  EXPECT_EQ(23u, manager_->RePulls().size());
}

TEST_F(StoreRetryTest, OnlyItemsMissingADownloadedFileArePulledAgain) {
  // One missing file is enough to pull an item again, while an entry without a path says nothing
  // about a file and is passed over.
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    bool pulled;
  };
  const Case kCases[] = {
      {"every file there", {Existing("a.jpg"), Existing("b.jpg")}, false},
      {"no path is skipped", {"", Missing("c.jpg")}, true},
      {"a later entry missing", {Existing("d.jpg"), Missing("e.jpg")}, true},
      {"no paths at all", {"", ""}, false},
      {"no entries", {}, false},
  };
  std::vector<DWORD> expected;
  std::vector<std::string> names;
  for (const Case& c : kCases) {
    const DWORD lid = AddWithDownloads(c.paths);
    names.push_back(c.name);
    if (c.pulled) expected.push_back(lid);
  }
  // Without a manager the pass asks nothing and the set keeps its ids.
  manager_->recorder.SetRegistered(false);
  // Building the sets directly skips the 30 second start, so the next pass is due 15 seconds from
  // here.
  store_->BuildRetrySets();
  const std::vector<DWORD> waiting = store_->GetWaitingRePulls();
  // Compared as sets, because only the ids matter here and not their order.
  EXPECT_EQ(std::set<DWORD>(expected.begin(), expected.end()), std::set<DWORD>(waiting.begin(), waiting.end()));
  EXPECT_TRUE(RetryTimerSet());

  manager_->recorder.SetRegistered(true);
  client().Advance(15000);
  EXPECT_EQ(expected, manager_->RePulls());
  EXPECT_TRUE(store_->GetWaitingRePulls().empty());
}

TEST_F(StoreRetryTest, SummariesAreFetchedTenPerPassByServerIdAndNotForItemsGoneMeanwhile) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 13; ++i) lids.push_back(AddOfUnknownType(CKWStringW::Formatted(u"srv-%02d", i)));
  store_->AddItemToDc(ItemType_Text, NewRecord(ItemType_Text), TRUE);  // a known type: no fetch
  store_->ScheduleDownloads();
  client().Advance(30000);
  ASSERT_EQ(10u, manager_->Fetches().size());
  EXPECT_EQ(u"srv-00", manager_->Fetches().front());
  EXPECT_EQ(u"srv-09", manager_->Fetches().back());

  // The second pass would have asked for srv-10, srv-11 and srv-12; removing the item at index 11
  // between the passes leaves two.
  store_->DeleteItem(lids[11], TRUE, FALSE);
  client().Advance(15000);
  // Kept in a variable because Fetches() builds a new vector on each call, and the begin and end
  // used below must belong to the same one.
  const std::vector<std::u16string> fetches = manager_->Fetches();
  EXPECT_EQ((std::vector<std::u16string>{u"srv-10", u"srv-12"}),
            std::vector<std::u16string>(fetches.begin() + 10, fetches.end()));
  // The id of the deleted item is dropped, not kept waiting, or the timer would still be set.
  EXPECT_FALSE(RetryTimerSet());
}

TEST_F(StoreRetryTest, ReUploadsTakeFivePerPassAndCountEachRetry) {
  std::vector<DWORD> lids;
  for (int i = 0; i < 7; ++i) {
    CKWComPtr<IKWData> r = NewRecord(ItemType_Text);
    store_->AddItemToDc(ItemType_Text, r, TRUE);
    lids.push_back(r->GetDWord(ItemKey::dwId));
  }
  // A count that starts at 2 shows that a retry adds to the stored value: this item ends at 3,
  // while the last one goes from nothing to 1.
  store_->SetAutoReUploadCount(lids[0], 2);
  // Queued last to first, yet expected first to last, so the order of the passes does not come
  // from the order of queueing.
  for (auto it = lids.rbegin(); it != lids.rend(); ++it) store_->QueueReUpload(*it);
  store_->ScheduleDownloads();
  client().Advance(30000);
  EXPECT_EQ(std::vector<DWORD>(lids.begin(), lids.begin() + 5), manager_->ReUploads());
  EXPECT_TRUE(client().HasLogLine("定时重新拉上次失败项:共5项"));
  client().Advance(15000);
  EXPECT_EQ(lids, manager_->ReUploads());
  EXPECT_TRUE(client().HasLogLine("定时重新拉上次失败项:共2项"));

  DWORD count = 0;
  store_->GetAutoReUploadCount(lids[0], &count);
  EXPECT_EQ(3u, count);
  store_->GetAutoReUploadCount(lids[6], &count);
  EXPECT_EQ(1u, count);
}

TEST_F(StoreRetryTest, ItemsTheServerNeverAcknowledgedAreUploadedAgainAfterARestart) {
  // Each row that is not uploaded again differs from an accepted one in a single point: its time,
  // its retries, its server id or its status.
  struct Case {
    const char* name;
    DWORD status;
    const char16_t* cid;
    bool fromThisRun;
    DWORD retries;
    bool reUploaded;
  };
  const Case cases[] = {
      {"upload failed", ItemStatus_UploadFailed, u"", false, 0, true},
      {"its pictures failed", ItemStatus_PictureUploadFailed, u"", false, 0, true},
      {"on its way when the last run ended", ItemStatus_Uploading, u"", false, 0, true},
      {"on its way in this run", ItemStatus_Uploading, u"", true, 0, false},
      {"retried as often as it may", ItemStatus_UploadFailed, u"", false, 5, false},
      {"the server has it", ItemStatus_UploadFailed, u"srv-1", false, 0, false},
      {"a draft", ItemStatus_DraftSaved, u"", false, 0, false},
      {"synced", ItemStatus_Synced, u"", false, 0, false},
  };
  // The restart is played by dates alone. The store was opened in SetUp, so an item dated now
  // belongs to this run, and one dated 60000 ms earlier to a run before it.
  const UINT64 now = static_cast<UINT64>(GetRegulatedNowMs());
  std::vector<DWORD> expected;
  for (const Case& c : cases) {
    CKWComPtr<IKWData> r = NewRecord(ItemType_Link, CKWStringW::FromUtf8(c.name).c_str());
    r->SetString(ItemKey::uuidId, c.cid);
    r->SetTime64(ItemKey::u64LocalTime, c.fromThisRun ? now : now - 60000);
    r->SetDWord(ItemKey::dwAutoReUploadCount, c.retries);
    SetStatus(r, c.status);
    ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Link, r, TRUE)) << c.name;
    if (c.reUploaded) expected.push_back(r->GetDWord(ItemKey::dwId));
  }
  store_->ScheduleDownloads();
  client().Advance(30000);
  EXPECT_EQ(expected, manager_->ReUploads());
}

TEST_F(StoreRetryTest, GuideItemOfANewStoreIsAddedOnceByTheTimerOrByTheFirstListRead) {
  // The guide timer is due 100 ms after the store is made: nothing at 99, one item at 100.
  client().Advance(99);
  EXPECT_EQ(0, manager_->GuideItems());
  client().Advance(1);
  EXPECT_EQ(1, manager_->GuideItems());
  client().Advance(1000);
  EXPECT_EQ(1, manager_->GuideItems());

  // A store of an existing file has none; a new one whose list is read first adds it at once.
  RestartStore(client());
  // The store must be fetched again after a restart, as the old pointer belongs to the store that
  // ended. The recorder lives on, so its count stays at 1 instead of starting over.
  store_ = GetCollectDataCenter();
  client().Advance(1000);
  EXPECT_EQ(1, manager_->GuideItems());

  // The order matters: the store ends, the aliases go, the folder is removed, and only then is the
  // store asked for again. It finds no file and counts as new.
  RestartStore(client());
  FS::RemoveAllFileSystems();
  std::filesystem::remove_all(StoreRoot(client().DataFolder()));
  store_ = GetCollectDataCenter();
  CKWComPtr<IKWArray> items;
  // No time passes between opening the store and this read, so the second guide item can only come
  // from the read itself.
  ASSERT_EQ(S_OK, store_->GetAllItems(&items));
  EXPECT_EQ(2, manager_->GuideItems());
  // The read must also cancel the guide timer, or the item would be added again 100 ms later.
  EXPECT_FALSE(KWTimer::IsTimerSet(store_->GetStoreTimerCallback(), 4));
  client().Advance(1000);
  EXPECT_EQ(2, manager_->GuideItems());
}

}  // namespace
