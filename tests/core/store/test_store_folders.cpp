// The personal store's folders: the two pseudo folders, custom folders arriving, changing and
// going, items moving between them, totals against the server's counts, what a restart rebuilds,
// the folder settings, and reads from another thread while the UI thread changes folders.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "testing/module/RecordingListeners.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// Folder state is checked from four sides that have to agree: the totals, the sets of item ids,
// the refresh events and the rows in the database. A typical test sets up folders and items
// through the store, clears the recorded events, makes one change and compares. Rows are read by
// plain SQL on the store's own connection, and a restart makes the store rebuild folders and sets
// from those rows. Items added without a uuidId count as not yet on the server, and much of the
// arithmetic on totals rests on that.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;
constexpr DWORD kNoFolder = 0xDEADu;  // marker: the record carries no dwFolderId

// Holds the current store and a recorder of its events. The recorder is dropped before the store
// is torn down or restarted, and the names of the two pseudo folders are set as client texts
// before the store is first fetched.
class StoreFoldersTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    client().SetText(u"Trovary_Folder_All", u"All items");
    client().SetText(u"Trovary_Folder_Default", u"Not filed");
    store_ = GetCollectDataCenter();
    events_ = std::make_unique<KWRecordingListeners>();
  }
  void TearDown() override {
    events_.reset();
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // Returns the id that AddItemToDc writes into the record's dwId. An empty cid makes an item the
  // server does not have yet. With countTotals FALSE the item joins its folder but leaves the
  // totals alone, for items that a server count already includes. A failure is reported with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  DWORD Add(DWORD folder, const char16_t* cid = u"", BOOL countTotals = TRUE) {
    CKWComPtr<IKWData> record = NewRecord(ItemType_Text);
    if (folder != kNoFolder) record->SetDWord(ItemKey::dwFolderId, folder);
    record->SetString(ItemKey::uuidId, cid);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, record, countTotals));
    return record->GetDWord(ItemKey::dwId);
  }
  // Everything not flushed before this call is outside what the tests expect to find again. The
  // store pointer is fetched anew so that no later call goes through the earlier one, and the new
  // recorder starts with no events.
  void Restart() {
    events_.reset();
    RestartStore(client());
    store_ = GetCollectDataCenter();
    events_ = std::make_unique<KWRecordingListeners>();
  }
  DWORD Total(DWORD folder) {
    // A value no test expects, so a call that fails without writing the total cannot pass for a
    // real count.
    DWORD total = 0xBAD;
    EXPECT_EQ(S_OK, store_->GetFolderTotal(folder, &total)) << "folder " << folder;
    return total;
  }
  std::set<DWORD> Lids(DWORD folder) {
    // The sets are requested through EnsureFolderLids first, since after a restart they have to
    // come from the stored rows.
    store_->EnsureFolderLids();
    return store_->GetFolderLids(folder);
  }
  std::vector<DWORD> Refreshed() {
    std::vector<DWORD> ids;
    // The event name must match the recorder's spelling exactly, or the list stays empty and the
    // tests that expect no events pass for the wrong reason. Ids come back in firing order,
    // duplicates included, since the last Clear.
    for (const KWRecordedEvent& e : events_->Named("OnRefleshFolder"))
      ids.push_back(static_cast<DWORD>(e.Number(0)));
    return ids;
  }
  long long Scalar(const char* sql) { return store_->Engine().Db().execScalar64(sql, -1); }
  std::string Text(const char* sql) {
    CppSQLite3Query q = store_->Engine().Db().execQuery(sql);
    // A missing row gets its own text so that it cannot be mistaken for a row with an empty value.
    return q.eof() ? std::string("<no row>") : std::string(q.getStringField(0));
  }
  // Reads the folder id the item itself carries, which may name a folder the store does not know.
  // GetItemFolder, by contrast, answers with the folder the item counts in: after a move to
  // unknown folder 123 this gives 123 and GetItemFolder gives the unfolded folder.
  DWORD TreeFolder(DWORD lid) {
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, store_->GetItemData(lid, &item));
    return item ? item->GetDWord(ItemKey::dwFolderId, kNoFolder) : kNoFolder;
  }

  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<KWRecordingListeners> events_;
};

TEST_F(StoreFoldersTest, FreshStoreListsUnfoldedFirstAndAllItemsLast) {
  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, store_->GetFolderList(&list));
  ASSERT_TRUE(list);
  ASSERT_EQ(2u, list->GetCount());
  const struct {
    DWORD id;
    const char16_t* name;
  } kExpected[] = {{kUnfolded, u"Not filed"}, {kAll, u"All items"}};
  for (size_t i = 0; i < 2; ++i) {
    CKWComPtr<IKWData> folder;
    ASSERT_EQ(S_OK, list->GetData(i, &folder));
    // The default 1234 would come back for an absent field, so the zeros below prove that the
    // fields are really there.
    EXPECT_EQ(kExpected[i].id, folder->GetDWord("dwFolderID", 1234));
    EXPECT_EQ(CKWStringW(kExpected[i].name), folder->GetString("strName"));
    EXPECT_EQ(0u, folder->GetDWord("dwTotal", 1234));
    EXPECT_EQ(0u, folder->GetDWord("dwCreateTime", 1234));
    EXPECT_EQ(0u, folder->GetDWord("dwModifyTime", 1234));
    DWORD loaded = 1234;
    EXPECT_EQ(S_OK, store_->GetFolderLoadedCount(kExpected[i].id, &loaded));
    EXPECT_EQ(0u, loaded);
  }

  DWORD value = 77;
  CKWComPtr<IKWData> info;
  // Folder 5 was never added: a lookup of an unknown id has to fail instead of reporting a total
  // of zero.
  EXPECT_EQ(E_FAIL, store_->GetFolderTotal(5, &value));
  EXPECT_EQ(E_FAIL, store_->GetFolderLoadedCount(5, &value));
  EXPECT_EQ(E_FAIL, store_->GetFolderSyncedCount(5, &value));
  EXPECT_EQ(E_FAIL, store_->GetFolderInfo(5, &info));
  EXPECT_FALSE(info);
  // The pseudo folders exist only in memory and have no rows of their own.
  EXPECT_EQ(0, Scalar("SELECT COUNT(*) FROM FolderTable;"));
}

TEST_F(StoreFoldersTest, RestartRebuildsFoldersFromTheTablesAndIgnoresPseudoRows) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 300, 400, 0);
  const DWORD w1 = Add(7, u"srv-1"), w2 = Add(7), t1 = Add(9), n1 = Add(kNoFolder), n2 = Add(kUnfolded);
  const DWORD lost = Add(55);  // a folder the store does not know
  store_->FlushDataCenter();
  // These rows go into the table by SQL, after the flush, and carry the ids of the two pseudo
  // folders. On restart their names and their totals of 40 and 50 must not reach the folder list.
  ASSERT_EQ(1, store_->Engine().Db().execDML("INSERT INTO FolderTable VALUES (0, 'bogus unfolded', 1, 2, 40);"));
  ASSERT_EQ(1, store_->Engine().Db().execDML("INSERT INTO FolderTable VALUES (4294967295, 'bogus all', 1, 2, 50);"));

  Restart();

  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, store_->GetFolderList(&list));
  ASSERT_EQ(4u, list->GetCount());
  const std::vector<std::pair<DWORD, std::u16string>> kOrder = {
      {kUnfolded, u"Not filed"}, {7, u"Work"}, {9, u"Trips"}, {kAll, u"All items"}};
  for (size_t i = 0; i < kOrder.size(); ++i) {
    CKWComPtr<IKWData> folder;
    ASSERT_EQ(S_OK, list->GetData(i, &folder));
    EXPECT_EQ(kOrder[i].first, folder->GetDWord("dwFolderID"));
    EXPECT_EQ(kOrder[i].second, folder->GetString("strName").str());
  }
  CKWComPtr<IKWData> work;
  ASSERT_EQ(S_OK, store_->GetFolderInfo(7, &work));
  EXPECT_EQ(100u, work->GetDWord("dwCreateTime"));
  EXPECT_EQ(200u, work->GetDWord("dwModifyTime"));
  EXPECT_EQ(2u, work->GetDWord("dwTotal"));
  EXPECT_EQ(1u, Total(9));

  EXPECT_EQ((std::set<DWORD>{w1, w2}), Lids(7));
  EXPECT_EQ((std::set<DWORD>{t1}), Lids(9));
  EXPECT_EQ((std::set<DWORD>{w1, w2, t1, n1, n2, lost}), Lids(kAll));
  // Three kinds of item meet here: one with no folder id, one filed explicitly as unfolded, and
  // one naming folder 55, which has no row.
  EXPECT_EQ((std::set<DWORD>{n1, n2, lost}), Lids(kUnfolded));
  // The unfolded folder is what the custom folders leave of all items.
  EXPECT_EQ(Total(kAll) >= 3 ? Total(kAll) - 3 : 0, Total(kUnfolded));
}

TEST_F(StoreFoldersTest, ItemOfAnUnknownFolderIsRefiledWhenTheFolderArrives) {
  const DWORD lid = Add(42);
  // Folder 42 does not exist yet, so the refresh goes to the folder the item counts in and to all
  // items, not to 42.
  EXPECT_EQ((std::vector<DWORD>{kUnfolded, kAll}), Refreshed());
  EXPECT_EQ(1u, Total(kUnfolded));
  EXPECT_EQ((std::set<DWORD>{lid}), Lids(kUnfolded));
  DWORD folder = 1234;
  ASSERT_EQ(S_OK, store_->GetItemFolder(lid, &folder));
  EXPECT_EQ(kUnfolded, folder);

  events_->Clear();
  EXPECT_EQ(S_OK, store_->AddOrUpdateFolder(42, u"Later", 10, 20, 5));
  // The server's count already holds the item: the folder keeps it, the unfolded total drops.
  EXPECT_EQ(5u, Total(42));
  EXPECT_EQ((std::set<DWORD>{lid}), Lids(42));
  EXPECT_EQ(0u, Total(kUnfolded));
  EXPECT_TRUE(Lids(kUnfolded).empty());
  EXPECT_EQ((std::vector<DWORD>{kUnfolded}), Refreshed());
  ASSERT_EQ(S_OK, store_->GetItemFolder(lid, &folder));
  EXPECT_EQ(42u, folder);
}

TEST_F(StoreFoldersTest, StoredItemOfAnUnknownFolderLeavesTheUnfoldedSetWhenTheFolderArrives) {
  const DWORD lid = Add(42);
  store_->FlushDataCenter();
  Restart();
  // Besides checking the start state, this call has the sets built before the folder arrives, so
  // the item must leave a set that already holds it.
  ASSERT_EQ((std::set<DWORD>{lid}), Lids(kUnfolded));

  store_->AddOrUpdateFolder(42, u"Later", 10, 20, 1);
  EXPECT_EQ((std::set<DWORD>{lid}), Lids(42));
  EXPECT_TRUE(Lids(kUnfolded).empty());
  EXPECT_EQ(1u, Total(42));
}

TEST_F(StoreFoldersTest, KnownFolderIsRewrittenOnlyWhenTheServerSaysSomethingNew) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 3);
  store_->FlushDataCenter();
  ASSERT_EQ("Work", Text("SELECT name FROM FolderTable WHERE id = 7;"));
  ASSERT_EQ(3, Scalar("SELECT total FROM FolderTable WHERE id = 7;"));

  const struct {
    const char* what;
    const char16_t* name;
    DWORD createTime, modifyTime, count;
    bool rewritten;
    const char* storedName;
    DWORD total;
  } kCases[] = {
      {"same values", u"Work", 100, 200, 3, false, "tampered", 3},
      {"new name", u"Job", 100, 200, 3, true, "Job", 3},
      {"new create time", u"Job", 101, 200, 3, true, "Job", 3},
      {"new modify time", u"Job", 101, 201, 3, true, "Job", 3},
      {"new server count", u"Job", 101, 201, 8, true, "Job", 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Changing the name behind the store's back shows whether it writes the row: a skipped write
    // leaves 'tampered' in place, a rewrite replaces it with the name just passed in.
    ASSERT_EQ(1, store_->Engine().Db().execDML("UPDATE FolderTable SET name = 'tampered' WHERE id = 7;"));
    EXPECT_EQ(S_OK, store_->AddOrUpdateFolder(7, c.name, c.createTime, c.modifyTime, c.count));
    store_->FlushDataCenter();
    EXPECT_EQ(c.storedName, Text("SELECT name FROM FolderTable WHERE id = 7;"));
    EXPECT_EQ(c.total, Total(7));
    if (c.rewritten) {
      EXPECT_EQ(c.createTime, Scalar("SELECT createTime FROM FolderTable WHERE id = 7;"));
      EXPECT_EQ(c.modifyTime, Scalar("SELECT modifyTime FROM FolderTable WHERE id = 7;"));
      EXPECT_EQ(c.total, Scalar("SELECT total FROM FolderTable WHERE id = 7;"));
    }
  }

  // Items not on the server yet come on top of the server's count.
  Add(7);
  // Two unsynced items on top of the server's 8 make 10. Repeating the count of 8 must not add
  // them again, and a new count of 5 gives 5 + 2 = 7, from which the synced count takes the two
  // off again.
  Add(7);
  ASSERT_EQ(10u, Total(7));
  store_->AddOrUpdateFolder(7, u"Job", 101, 201, 8);
  EXPECT_EQ(10u, Total(7));
  store_->AddOrUpdateFolder(7, u"Job", 101, 201, 5);
  EXPECT_EQ(7u, Total(7));
  DWORD synced = 0;
  EXPECT_EQ(S_OK, store_->GetFolderSyncedCount(7, &synced));
  EXPECT_EQ(5u, synced);
}

TEST_F(StoreFoldersTest, PseudoFolderIdsFromTheServerChangeNothing) {
  // Both calls report S_OK for these ids, so the result alone does not show that they were
  // ignored; the names, totals, events and table are checked for that.
  for (DWORD id : {kUnfolded, kAll}) {
    EXPECT_EQ(S_OK, store_->AddOrUpdateFolder(id, u"server", 1, 2, 30));
    EXPECT_EQ(S_OK, store_->DeleteFolder(id));
  }
  CKWComPtr<IKWData> all, unfolded;
  ASSERT_EQ(S_OK, store_->GetFolderInfo(kAll, &all));
  ASSERT_EQ(S_OK, store_->GetFolderInfo(kUnfolded, &unfolded));
  EXPECT_EQ(CKWStringW(u"All items"), all->GetString("strName"));
  EXPECT_EQ(CKWStringW(u"Not filed"), unfolded->GetString("strName"));
  EXPECT_EQ(0u, all->GetDWord("dwTotal"));
  EXPECT_EQ(0u, unfolded->GetDWord("dwTotal"));
  EXPECT_TRUE(Refreshed().empty());
  store_->FlushDataCenter();
  EXPECT_EQ(0, Scalar("SELECT COUNT(*) FROM FolderTable;"));
}

TEST_F(StoreFoldersTest, DeletedFolderHandsItsItemsAndTotalToTheUnfoldedFolder) {
  store_->AddOrUpdateFolder(7, u"Work", 1, 2, 3);
  // The folder's server count of 3 already stands for these three items, so they are added without
  // counting. The loose item does count, which gives the unfolded folder its 1 before the deletion
  // and 1 + 3 = 4 after it.
  const std::set<DWORD> lids = {Add(7, u"a", FALSE), Add(7, u"b", FALSE), Add(7, u"c", FALSE)};
  const DWORD loose = Add(kNoFolder, u"d", TRUE);
  store_->FlushDataCenter();
  ASSERT_EQ(1, Scalar("SELECT COUNT(*) FROM FolderTable WHERE id = 7;"));
  ASSERT_EQ(1u, Total(kUnfolded));

  events_->Clear();
  EXPECT_EQ(S_OK, store_->DeleteFolder(7));
  EXPECT_EQ((std::vector<DWORD>{kUnfolded}), Refreshed());
  EXPECT_EQ(4u, Total(kUnfolded));
  std::set<DWORD> expected = lids;
  expected.insert(loose);
  EXPECT_EQ(expected, Lids(kUnfolded));
  DWORD value = 0;
  EXPECT_EQ(E_FAIL, store_->GetFolderTotal(7, &value));
  // There is no flush in between: the folder's row has to be gone as soon as DeleteFolder returns.
  EXPECT_EQ(0, Scalar("SELECT COUNT(*) FROM FolderTable WHERE id = 7;"));
  // The items keep their folder id, which now counts as unfolded.
  for (DWORD lid : lids) {
    EXPECT_EQ(7u, TreeFolder(lid));
    DWORD folder = 1234;
    ASSERT_EQ(S_OK, store_->GetItemFolder(lid, &folder));
    EXPECT_EQ(kUnfolded, folder);
  }

  events_->Clear();
  // Deleting a folder twice, or one that never existed, succeeds quietly and must not hand its
  // total over a second time.
  EXPECT_EQ(S_OK, store_->DeleteFolder(7));
  EXPECT_EQ(S_OK, store_->DeleteFolder(1234));
  EXPECT_TRUE(Refreshed().empty());
  EXPECT_EQ(4u, Total(kUnfolded));
}

TEST_F(StoreFoldersTest, MovesKeepSetsTotalsAndEventsInStep) {
  // Events are expected for the source first and the destination second, and none when the item
  // stays where it is. An unknown destination is reported as the unfolded folder, while the item
  // keeps the id it was given.
  const struct {
    const char* what;
    DWORD from;  // kNoFolder: filed nowhere
    DWORD to;
    BOOL countTotals;
    std::vector<DWORD> events;
    DWORD filedIn;  // where the item counts afterwards
  } kCases[] = {
      {"custom to custom", 7, 9, TRUE, {7, 9}, 9},
      {"without totals", 7, 9, FALSE, {7, 9}, 9},
      {"into its own folder", 7, 7, TRUE, {}, 7},
      {"to a folder the store does not know", 7, 123, TRUE, {7, kUnfolded}, kUnfolded},
      {"unfolded to custom", kNoFolder, 9, TRUE, {kUnfolded, 9}, 9},
      {"custom to unfolded", 9, kUnfolded, TRUE, {9, kUnfolded}, kUnfolded},
  };
  store_->AddOrUpdateFolder(7, u"Work", 1, 2, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 1, 2, 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const DWORD lid = Add(c.from);
    const DWORD fromFolder = c.from == kNoFolder ? kUnfolded : c.from;
    std::map<DWORD, DWORD> before;
    // Folders and items carry over from case to case, and the case without totals leaves totals
    // and sets apart on purpose, so expectations are built from a snapshot instead of fixed
    // numbers. It is taken after Add, which changes totals itself. The u suffixes give the braced
    // list the single element type it needs.
    for (DWORD id : {kUnfolded, 7u, 9u, kAll}) before[id] = Total(id);
    const std::set<DWORD> allBefore = Lids(kAll);
    events_->Clear();

    EXPECT_EQ(S_OK, store_->MoveItemToFolder(lid, c.to, c.countTotals));

    EXPECT_EQ(c.events, Refreshed());
    for (DWORD id : {kUnfolded, 7u, 9u}) {
      DWORD expected = before[id];
      // Totals shift only if the caller asked for it and the item really changes folder. For the
      // move from 7 to unknown 123, folder 7 loses one and the unfolded folder gains one, while 9
      // stays as it was.
      if (c.countTotals && fromFolder != c.filedIn) {
        if (id == fromFolder) --expected;
        if (id == c.filedIn) ++expected;
      }
      EXPECT_EQ(expected, Total(id)) << "folder " << id;
      EXPECT_EQ(id == c.filedIn, Lids(id).count(lid) == 1) << "folder " << id;
    }
    EXPECT_EQ(before[kAll], Total(kAll));
    EXPECT_EQ(allBefore, Lids(kAll));
    EXPECT_EQ(c.to, TreeFolder(lid));
    DWORD folder = 1234;
    ASSERT_EQ(S_OK, store_->GetItemFolder(lid, &folder));
    EXPECT_EQ(c.filedIn, folder);
  }
}

TEST_F(StoreFoldersTest, MovingAStoredItemThatIsNotCachedWritesItsRowAtOnce) {
  store_->AddOrUpdateFolder(7, u"Work", 1, 2, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 1, 2, 0);
  const DWORD lid = Add(7);
  const DWORD other = Add(7, u"srv-9");
  store_->FlushDataCenter();
  // After the restart the items are known only from their rows. The SQL below runs without a
  // flush, so it sees the new folder only if the move itself wrote it.
  Restart();

  events_->Clear();
  EXPECT_EQ(S_OK, store_->MoveItemToFolder(lid, 9, TRUE));
  EXPECT_EQ(9, Scalar(("SELECT folder FROM Cid2DataTable WHERE lid = " + std::to_string(lid) + ";").c_str()));
  EXPECT_EQ((std::vector<DWORD>{7, 9}), Refreshed());
  EXPECT_TRUE(Lids(9).count(lid));
  EXPECT_FALSE(Lids(7).count(lid));

  EXPECT_EQ(S_OK, store_->MoveItemToFolderByCid(u"srv-9", 9, TRUE));
  EXPECT_EQ(9,
            Scalar(("SELECT folder FROM Cid2DataTable WHERE lid = " + std::to_string(other) + ";").c_str()));

  events_->Clear();
  // An item that cannot be found fails the move by either key, and no folder is refreshed.
  EXPECT_EQ(E_FAIL, store_->MoveItemToFolder(999, 9, TRUE));
  EXPECT_EQ(E_FAIL, store_->MoveItemToFolderByCid(u"no-such-id", 9, TRUE));
  EXPECT_TRUE(Refreshed().empty());
}

TEST_F(StoreFoldersTest, ServerTotalPlusLocalItemsMakesTheAllItemsTotal) {
  store_->AddOrUpdateFolder(7, u"Work", 1, 2, 4);
  Add(kNoFolder);
  Add(7);
  Add(kNoFolder, u"srv-1");  // on the server: inside its total already
  events_->Clear();

  // The server's 10 plus the two items without a uuidId make 12; srv-1 is not added again. Folder
  // 7 holds its 4 plus one local item, so 12 - 5 = 7 remain unfolded.
  EXPECT_EQ(S_OK, store_->UpdateFolderTotals(10));
  EXPECT_EQ(12u, Total(kAll));
  EXPECT_EQ(12u - 5u, Total(kUnfolded));
  EXPECT_EQ((std::vector<DWORD>{kAll, kUnfolded}), Refreshed());
  DWORD synced = 0;
  EXPECT_EQ(S_OK, store_->GetFolderSyncedCount(kAll, &synced));
  EXPECT_EQ(10u, synced);

  events_->Clear();
  EXPECT_EQ(S_OK, store_->UpdateFolderTotals(10));
  // An unchanged server total must not trigger a refresh.
  EXPECT_TRUE(Refreshed().empty());
  EXPECT_EQ(12u, Total(kAll));

  // A server total below the custom folders' sum leaves no negative unfolded total.
  store_->AddOrUpdateFolder(9, u"Big", 1, 2, 40);
  // All items drops to 0 + 2 local ones, while the custom folders sum to 5 + 40. The difference
  // would wrap around in an unsigned DWORD, so the unfolded total has to stop at 0.
  store_->UpdateFolderTotals(0);
  EXPECT_EQ(2u, Total(kAll));
  EXPECT_EQ(0u, Total(kUnfolded));
}

TEST_F(StoreFoldersTest, UnsyncedItemsCountOncePerItemWithTheCacheAheadOfTheRows) {
  store_->AddOrUpdateFolder(7, u"Work", 1, 2, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 1, 2, 0);
  const DWORD stored7 = Add(7);
  const DWORD moved = Add(7);
  Add(kNoFolder);
  Add(9, u"srv-stored");
  store_->FlushDataCenter();
  Restart();

  Add(7);
  Add(7, u"srv-cached");
  CKWComPtr<IKWData> loaded;
  // This item now exists both as a row and in the cache and must still be counted once.
  ASSERT_EQ(S_OK, store_->GetItemData(stored7, &loaded));
  // Cached again and moved: its row still names folder 7 until the next flush.
  ASSERT_EQ(S_OK, store_->GetItemData(moved, &loaded));
  ASSERT_EQ(S_OK, store_->MoveItemToFolder(moved, 9, TRUE));
  // Unlike the move of an uncached item, which writes its row at once, this one waits for a flush.
  // Row and cache disagree about the folder here, and the cache has to win.
  ASSERT_EQ(7,
            Scalar(("SELECT folder FROM Cid2DataTable WHERE lid = " + std::to_string(moved) + ";").c_str()));

  const struct {
    DWORD folder;
    DWORD unsynced;
  } kCases[] = {{7, 2}, {9, 1}, {kAll, 4}, {kUnfolded, 1}, {55, 0}};
  for (const auto& c : kCases)
    EXPECT_EQ(c.unsynced, store_->CountUnsyncedItems(c.folder)) << "folder " << c.folder;
  EXPECT_EQ(0u, store_->CountFolderSyncedItems(55));
}

TEST_F(StoreFoldersTest, FolderLimitAndChangeTimeStampsRoundTrip) {
  DWORD limit = 0;
  EXPECT_EQ(S_OK, store_->GetFolderLimit(&limit));
  EXPECT_EQ(50u, limit);
  EXPECT_EQ(S_OK, store_->SetFolderLimit(20));
  EXPECT_EQ(S_OK, store_->GetFolderLimit(&limit));
  EXPECT_EQ(20u, limit);

  EXPECT_EQ(S_OK, store_->SetMovementsTimeStamp(0x100000005ull));
  // The stamps go in as 64-bit values but come back as DWORDs holding the low 32 bits: 0x100000005
  // reads as 5 and 0x200000007 as 7.
  EXPECT_EQ(S_OK, store_->SetFoldersChangeTimeStamp(0x200000007ull));
  DWORD movements = 0, foldersChange = 0;
  EXPECT_EQ(S_OK, store_->GetChangeTimeStamps(&movements, &foldersChange));
  EXPECT_EQ(5u, movements);
  EXPECT_EQ(7u, foldersChange);
}

TEST_F(StoreFoldersTest, AnotherThreadReadsFoldersWhileTheUIThreadChangesThem) {
  // The rounds write folders many times over, and nothing here depends on surviving a power loss,
  // so SQLite need not wait for the disk.
  store_->Engine().Db().execDML("PRAGMA synchronous=OFF;");
  events_.reset();
  constexpr DWORD kFolders = 16;
  constexpr int kRounds = 400;
  std::atomic<bool> done{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      for (DWORD id = 1; id <= kFolders; ++id) {
        DWORD total = 0;
        if (SUCCEEDED(store_->GetFolderTotal(id, &total))) {
          // Each folder is always given its own id as the server count, so whatever moment the
          // read hits, it either fails or yields exactly the id. EXPECT matters here: ASSERT would
          // return from the lambda, and the wait for two reads below might never end.
          EXPECT_EQ(id, total);
        }
      }
      CKWComPtr<IKWArray> list;
      store_->GetFolderList(&list);
      if (list) {
        EXPECT_GE(list->GetCount(), 2u);
      }
      reads.fetch_add(1);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    // As 3 and 16 share no factor, each id is both deleted and added over time: folder 3 is
    // deleted in round 2 and added in round 18. The last sixteen rounds touch each id once and
    // delete five, so eleven folders remain for reads that come after the loop.
    const DWORD id = static_cast<DWORD>(round) % kFolders + 1;
    if (round % 3 == 2)
      store_->DeleteFolder(id);
    else
      store_->AddOrUpdateFolder(id, u"folder", round, round, id);
  }
  // The reader gets its turn at least once while folders exist.
  while (reads.load() < 2) std::this_thread::yield();
  done.store(true);
  // The reader uses the store and local variables by reference, so it has to end before the test
  // leaves this scope.
  reader.join();
  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, store_->GetFolderList(&list));
  EXPECT_GE(list->GetCount(), 2u);
}

}  // namespace
