// The group store's cache and rows: the write-behind flush, the row's columns, rows read back,
// lookups by server id, state changes, deletes, the list times and the retry sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/basalt/KWFileSystem.h"
#include "core/text/GZipText.h"
#include "tests/group/test_group_helpers.h"

namespace {

using namespace grouptest;
namespace fs = std::filesystem;

using GroupStoreRowsTest = GroupStoreFixture;

// Tests set the state through ItemRecord, the same accessor the assertions read it back with, so
// where the status sits inside the record stays in one place.
void SetStatus(IKWData* item, DWORD status) { ItemRecord::SetStatus(item, status); }

// Reads the stored record past the store, over the caller's own connection, so it shows what the
// flush wrote and not what the cache holds. Null means either that there is no row or that its
// blob does not deserialize, so callers must assert on the result. The blob is decoded while the
// query is still open, because its bytes belong to the query's current row.
CKWComPtr<IKWData> RowRecord(CppSQLite3DB& db, DWORD lid) {
  CppSQLite3Buffer sql;
  sql.format("SELECT data FROM GroupCollectionCid2DataTable WHERE lid = %u;", lid);
  CppSQLite3Query q = db.execQuery(sql);
  CKWComPtr<IKWData> out;
  if (q.eof()) return out;
  int size = 0;
  const unsigned char* data = q.getBlobField(0, size);
  if (FAILED(KWDeserializeData(data, static_cast<size_t>(size), &out))) out = nullptr;
  return out;
}

// Follows three items from the cache into the file: a never-synced text, a synced link with a
// server id, and a note whose HTML sits in a content subtree. Lids are handed out in adding order,
// so they become 1, 2 and 3.
TEST_F(GroupStoreRowsTest, AddedItemsBecomeRowsOnlyAtTheFlush) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> text = NewGroupItem(5, 1, ItemRecord::kNeverSynced);
  CKWComPtr<IKWData> link = NewGroupItem(5, 2, 4000);
  link->SetString(ItemKey::uuidId, u"srv-1");
  link->SetDWord(ItemKey::dwAppId, 30243);
  link->SetDWord(ItemKey::dwContentType, 7);
  CKWComPtr<IKWData> note = NewGroupItem(6, 5, ItemRecord::kNeverSynced);
  CKWComPtr<IKWData> content;
  note->GetOrCreateData(ItemKey::Content, &content);
  content->SetBool(ItemKey::bIsHtml, true);
  content->SetString(ItemKey::strHtml, u"<p>a note</p>");
  for (IKWData* item : {text.get(), link.get(), note.get()})
    ASSERT_EQ(S_OK, store->AddItemToDc(item->GetDWord(ItemKey::dwItemType), item));

  // A second connection sees committed rows only, so a count of 0 here means the items are still
  // in the store's cache alone.
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ(0, RowCount(db));
  // The flush runs 30000 ms after the items were added: at 29999 nothing is written yet, and one
  // more millisecond brings all three rows.
  client().Advance(29999);
  EXPECT_EQ(0, RowCount(db));
  client().Advance(1);
  EXPECT_EQ(3, RowCount(db));

  // Ordering by lid makes the rows line up with kRows below. The IS NULL columns come back as 1 or
  // 0, which tells a NULL from an empty or zero value.
  CppSQLite3Query q = db.execQuery(
      "SELECT lid, cid, groupID, type, serverTime, appId, draft IS NULL, folder IS NULL, contentType, "
      "createTime IS NULL FROM GroupCollectionCid2DataTable ORDER BY lid;");
  struct Row {
    long long lid, groupId, type, serverTime, appId;
    std::string cid;
    bool draftNull, folderNull;
    long long contentType;
  };
  const Row kRows[] = {
      {1, 5, 1, 0x7FFFFFFFFFFFFFFFll, 4294967295ll, "", true, true, -1},
      {2, 5, 2, 4000, 30243, "srv-1", true, true, 7},
      {3, 6, 5, 0x7FFFFFFFFFFFFFFFll, 4294967295ll, "", true, true, -1},
  };
  for (const Row& r : kRows) {
    ASSERT_FALSE(q.eof());
    SCOPED_TRACE(r.lid);
    EXPECT_EQ(r.lid, q.getInt64Field(0));
    EXPECT_EQ(r.cid, q.getStringField(1));
    EXPECT_EQ(r.groupId, q.getInt64Field(2));
    EXPECT_EQ(r.type, q.getInt64Field(3));
    EXPECT_EQ(r.serverTime, q.getInt64Field(4));
    EXPECT_EQ(r.appId, q.getInt64Field(5));
    EXPECT_EQ(r.draftNull, q.getInt64Field(6) == 1);
    EXPECT_EQ(r.folderNull, q.getInt64Field(7) == 1);
    // The second argument is what a NULL column reads as, so the -1 in kRows means that no content
    // type was set.
    EXPECT_EQ(r.contentType, q.getInt64Field(8, -1));
    EXPECT_EQ(1, q.getInt64Field(9));
    q.nextRow();
  }

  // The note's row holds its HTML zipped; the cached item keeps it plain.
  CKWComPtr<IKWData> row = RowRecord(db, 3);
  // RowRecord gives null for a missing or unreadable row, so this has to stop the test before the
  // content is read.
  ASSERT_TRUE(row);
  CKWComPtr<IKWData> rowContent;
  ASSERT_EQ(S_OK, row->GetData(ItemKey::Content, &rowContent));
  EXPECT_TRUE(rowContent->GetBool(ItemKey::bIsZip));
  CKWStringW zipped = rowContent->GetString(ItemKey::strHtml);
  EXPECT_NE(u"<p>a note</p>", zipped);
  // The text is unzipped in place. Getting the exact HTML back shows that the row holds the whole
  // note and not just some different text.
  UnzipHtmlText(zipped);
  EXPECT_EQ(u"<p>a note</p>", zipped);
  // The flush has to zip a copy. If it zipped the cached content itself, readers of the live item
  // would suddenly get packed text with bIsZip set.
  CKWComPtr<IKWData> cached;
  ASSERT_EQ(S_OK, store->GetItemData(3, &cached));
  CKWComPtr<IKWData> cachedContent;
  cached->GetData(ItemKey::Content, &cachedContent);
  EXPECT_EQ(u"<p>a note</p>", cachedContent->GetString(ItemKey::strHtml));
  EXPECT_FALSE(cachedContent->GetBool(ItemKey::bIsZip));
}

// An upload cannot still be running after a restart, so a row saved as uploading must come back in
// another state. It reads as 6 only when the item has both drafts and a server id; with either one
// missing it reads as 4.
TEST_F(GroupStoreRowsTest, UploadUnderWayReadsBackAsFailedOrChanged) {
  const struct {
    const char* name;
    bool drafts;
    const char16_t* cid;
    DWORD expected;
  } kCases[] = {
      {"no drafts", false, u"srv-1", 4},
      {"drafts, no server id", true, u"", 4},
      {"drafts and a server id", true, u"srv-2", 6},
  };
  CGroupDataCenter* store = GetGroupDataCenter();
  std::vector<DWORD> lids;
  for (const auto& c : kCases) {
    CKWComPtr<IKWData> item = NewGroupItem(5, 5, 100);
    item->SetString(ItemKey::uuidId, c.cid);
    SetStatus(item, ItemStatus_Uploading);
    if (c.drafts) {
      CKWComPtr<IKWData> drafts;
      item->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strTitle, u"draft");
    }
    store->AddItemToDc(5, item);
    lids.push_back(item->GetDWord(ItemKey::dwId));
  }
  store->FlushDataCenter();
  // The restart drops the cache, so the status below comes from the row. Without it the item would
  // still be found as uploading.
  RestartStore();
  for (size_t i = 0; i < lids.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    CKWComPtr<IKWData> status;
    ASSERT_EQ(S_OK, GetGroupDataCenter()->GetItemStatus(lids[i], &status));
    EXPECT_EQ(kCases[i].expected, status->GetDWord(ItemKey::dwStatus));
    DWORD groupId = 0;
    EXPECT_EQ(S_OK, GetGroupDataCenter()->GetGroupIdByLid(lids[i], &groupId));
    EXPECT_EQ(5u, groupId);
  }
}

// Server ids come from the server and the window: they are bound, never formatted into SQL.
TEST_F(GroupStoreRowsTest, ServerIdLookupsMatchTheWholeIdOnly) {
  // One id holds a quote, which would end a quoted SQL literal early. After the restart the
  // lookups have to find the ids in the file.
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> item = NewGroupItem(5, 1, 100);
  item->SetString(ItemKey::uuidId, u"it's-1");
  store->AddItemToDc(1, item);
  CKWComPtr<IKWData> other = NewGroupItem(5, 1, 200);
  other->SetString(ItemKey::uuidId, u"srv-2");
  store->AddItemToDc(1, other);
  store->FlushDataCenter();
  RestartStore();
  store = GetGroupDataCenter();

  // Inside a quoted literal the third id would read cid = 'x' OR '1'='1', which is true for every
  // row, and the lookup would return some item. As a bound value it is only an id that no row has.
  // The empty id must fail as well.
  const struct {
    const char16_t* cid;
    HRESULT hr;
    DWORD lid;
  } kCases[] = {
      {u"it's-1", S_OK, 1},
      {u"srv-2", S_OK, 2},
      {u"x' OR '1'='1", E_FAIL, 0},
      {u"", E_FAIL, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(CKWStringW(c.cid).ToUtf8());
    // Starting at 99 shows that a failed lookup sets its output to 0 and does not leave the
    // caller's old value there.
    DWORD lid = 99;
    EXPECT_EQ(c.hr, store->GetLidByCid(c.cid, &lid));
    EXPECT_EQ(c.lid, lid);
    DWORD groupId = 99;
    EXPECT_EQ(c.hr, store->GetGroupIdByCid(c.cid, &groupId));
    EXPECT_EQ(c.hr == S_OK ? 5u : 0u, groupId);
  }
  CKWStringW cid;
  EXPECT_EQ(S_OK, store->GetCidByLid(1, cid));
  EXPECT_EQ(u"it's-1", cid);
  // The string still holds the id found by the call before, so an empty result proves that an
  // unknown lid clears it.
  EXPECT_EQ(E_FAIL, store->GetCidByLid(7, cid));
  EXPECT_TRUE(cid.IsEmpty());
  std::map<CKWStringW, DWORD> map;
  store->GetCidLidMap(map);
  EXPECT_EQ(1u, map[u"it's-1"]);
  EXPECT_EQ(2u, map[u"srv-2"]);
}

// Neither the clock nor FlushDataCenter is used in this test, so a row can only appear because
// UpdateItemState wrote it.
TEST_F(GroupStoreRowsTest, NewServerIdIsWrittenAtOnceAndEmptyUpdateChangesNothing) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> item = NewGroupItem(5, 1, ItemRecord::kNeverSynced);
  SetStatus(item, ItemStatus_Uploading);
  store->AddItemToDc(1, item);
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));

  // An update with an empty id, time 0 and status 0 succeeds but touches neither the status nor
  // the file. An unknown lid, in contrast, is an error.
  EXPECT_EQ(S_OK, store->UpdateItemState(1, CKWStringW(), 0, 0));
  EXPECT_EQ(ItemStatus_Uploading, ItemRecord::GetStatus(item));
  EXPECT_EQ(0, RowCount(db));
  EXPECT_EQ(E_FAIL, store->UpdateItemState(9, u"srv-9", 1, 3));

  EXPECT_EQ(S_OK, store->UpdateItemState(1, u"srv-1", 5000, ItemStatus_Synced));
  EXPECT_EQ(1, RowCount(db));
  // Selecting by the new cid shows that the id and the server time reached the row in the same
  // write.
  EXPECT_EQ(5000, db.execScalar64("SELECT serverTime FROM GroupCollectionCid2DataTable WHERE cid = 'srv-1';"));
}

// A row that could not be written stays changed and is written by the next flush.
TEST_F(GroupStoreRowsTest, FlushThatFailsKeepsTheChangeForTheNextOne) {
  CGroupDataCenter* store = GetGroupDataCenter();
  store->AddItemToDc(1, NewGroupItem(5, 1, 100));
  // The list times go to a table of their own, so the test covers both kinds of pending change.
  store->SetListTimes(5, 10, 20);
  CppSQLite3DB other;
  ASSERT_EQ(SQLITE_OK, other.open(File().c_str()));
  // The exclusive transaction locks the database file against the store's connection, which makes
  // the next flush fail. It has to be asserted: without the lock the flush would succeed and the
  // test would prove nothing.
  ASSERT_GE(other.execDML("BEGIN EXCLUSIVE;"), 0);
  store->FlushDataCenter();
  ASSERT_GE(other.execDML("COMMIT;"), 0);
  EXPECT_EQ(0, RowCount(other));
  EXPECT_EQ(0, other.execScalar64("SELECT COUNT(*) FROM GroupColletionListTimeTable;"));
  // Nothing was changed since the failed flush, so both rows can only come from changes that were
  // still marked as pending.
  store->FlushDataCenter();
  EXPECT_EQ(1, RowCount(other));
  EXPECT_EQ(1, other.execScalar64("SELECT COUNT(*) FROM GroupColletionListTimeTable;"));
}

TEST_F(GroupStoreRowsTest, DeletedItemsLeaveCacheAndRowsAndTheirFilesAreQueued) {
  CGroupDataCenter* store = GetGroupDataCenter();
  // The file is put where the prefix GroupCollectionImagePath: leads, so old.png in the first
  // item's related files names this very picture.
  const std::string picture = Root() + "/Image/old.png";
  std::ofstream(picture) << "png";
  for (int i = 0; i < 4; ++i) {
    CKWComPtr<IKWData> item = NewGroupItem(5, 3, 100 + i);
    CKWComPtr<IKWArray> related;
    item->GetOrCreateArray(ItemKey::RelatedFiles, &related);
    if (i == 0) related->AddString(u"GroupCollectionImagePath:old.png");
    store->AddItemToDc(3, item);
  }
  store->FlushDataCenter();
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWArray(&lids);
  for (DWORD lid : {1u, 2u, 3u}) lids->AddDWord(lid);
  // Three items go by list and the fourth by the single call. Right afterwards one row is left of
  // four: the list removes its rows at once, while the single delete leaves its row to a task on
  // the loop.
  EXPECT_EQ(S_OK, store->DeleteItems(lids));
  EXPECT_EQ(S_OK, store->DeleteItem(4, 0, TRUE));
  CKWComPtr<IKWData> gone;
  EXPECT_EQ(E_FAIL, store->GetItemData(1, &gone));
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ(1, RowCount(db));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(0, RowCount(db));
  // Deleting the item does not remove its picture. The file stays until the store starts again,
  // which is when the queue is worked off.
  EXPECT_TRUE(fs::exists(picture));
  RestartStore();
  EXPECT_FALSE(fs::exists(picture));
}

// The six items get lids 1 to 6 in the order of kStatuses. Lids 1 and 2, with statuses 1 and 3,
// are not due. Lid 5 has status 6 and belongs to group 8, yet it is listed although group 5 was
// asked for.
TEST_F(GroupStoreRowsTest, ItemsToSyncAreListedForEveryGroup) {
  CGroupDataCenter* store = GetGroupDataCenter();
  const DWORD kStatuses[] = {1, 3, 4, 5, 6, 9};
  for (DWORD status : kStatuses) {
    CKWComPtr<IKWData> item = NewGroupItem(status == 6 ? 8 : 5, 1, 100);
    SetStatus(item, status);
    store->AddItemToDc(1, item);
  }
  CKWComPtr<IKWArray> lids;
  ASSERT_EQ(S_OK, store->GetItemsToSync(5, &lids, FALSE));
  std::vector<DWORD> got;
  for (size_t i = 0; i < lids->GetCount(); ++i) got.push_back(lids->GetDWord(i));
  EXPECT_EQ((std::vector<DWORD>{3, 4, 5, 6}), got);

  // Never-synced rows of the group come back from the file.
  CKWComPtr<IKWData> unsynced = NewGroupItem(5, 1, ItemRecord::kNeverSynced);
  SetStatus(unsynced, 4);
  store->AddItemToDc(1, unsynced);
  store->FlushDataCenter();
  RestartStore();
  // Dropping the first list makes sure that the count below comes from the second call.
  lids = nullptr;
  ASSERT_EQ(S_OK, GetGroupDataCenter()->GetItemsToSync(5, &lids, TRUE));
  ASSERT_EQ(1u, lids->GetCount());
  // Only lid 7 returns: it is the never-synced one. The earlier items have server time 100, so
  // this reload does not pick them up after the restart.
  EXPECT_EQ(7u, lids->GetDWord(0));
}

// A group without times still answers S_OK with the widest start values, 0 ascending and all bits
// set descending, whereas asking for its end fails. Both outputs start at 1 so that the written
// defaults show.
TEST_F(GroupStoreRowsTest, RestartKeepsListTimesButNotTheirEnd) {
  CGroupDataCenter* store = GetGroupDataCenter();
  UINT64 asc = 1;
  UINT64 desc = 1;
  BOOL end = TRUE;
  EXPECT_EQ(S_OK, store->GetListTimes(5, &asc, &desc));
  EXPECT_EQ(0u, asc);
  EXPECT_EQ(~UINT64(0), desc);
  EXPECT_EQ(E_FAIL, store->IsDescEnd(5, &end));
  store->SetListTimes(5, 100, 50);
  store->SetAscTime(6, 300);
  // Any value but 0 must count as the end, so -1 is used and not TRUE.
  store->SetDescEnd(5, -1);
  ASSERT_EQ(S_OK, store->IsDescEnd(5, &end));
  EXPECT_TRUE(end);
  store->FlushDataCenter();
  RestartStore();
  store = GetGroupDataCenter();
  store->GetListTimes(5, &asc, &desc);
  EXPECT_EQ(100u, asc);
  EXPECT_EQ(50u, desc);
  store->GetListTimes(6, &asc, &desc);
  EXPECT_EQ(300u, asc);
  // The call succeeds because the group's entry was read back, but the end flag is off again: it
  // is not kept over a restart.
  ASSERT_EQ(S_OK, store->IsDescEnd(5, &end));
  EXPECT_FALSE(end);
}

// Twelve items name a picture that is not on the disk, and a thirteenth has type 0 and only a
// server id. The pictures are asked for by item in batches, while the unknown item is asked for by
// its server id.
TEST_F(GroupStoreRowsTest, MissingPicturesAreRepulledTenAtATime) {
  CGroupDataCenter* store = GetGroupDataCenter();
  for (int i = 0; i < 12; ++i) {
    CKWComPtr<IKWData> item = NewGroupItem(5, 3, 100 + i);
    CKWComPtr<IKWArray> toDown;
    item->GetOrCreateArray(ItemKey::ToDownFiles, &toDown);
    CKWComPtr<IKWData> file;
    toDown->AddNewData(&file);
    file->SetString(ItemKey::strLocalPathToSave, u"GroupCollectionImagePath:gone.png");
    store->AddItemToDc(3, item);
  }
  CKWComPtr<IKWData> unknown = NewGroupItem(5, 0, 50);
  unknown->SetString(ItemKey::uuidId, u"srv-unknown");
  store->AddItemToDc(0, unknown);
  store->ArmDownloadCheck();
  client().Advance(30000);
  EXPECT_EQ(10u, Mgr().Named("RepullItemPictures").size());
  ASSERT_EQ(1u, Mgr().Named("FetchItemSummary").size());
  EXPECT_EQ(u"srv-unknown", Mgr().Named("FetchItemSummary")[0].text);
  EXPECT_TRUE(client().HasLogLine("定时重新拉去删除图片:共10项"));
  // The second round comes 15000 ms later and takes the two items left over from the first ten.
  client().Advance(15000);
  const auto repulls = Mgr().Named("RepullItemPictures");
  // The recorder keeps the first round's calls, so 10 + 2 makes 12, and indexes 10 and 11 are the
  // second round, still in lid order.
  ASSERT_EQ(12u, repulls.size());
  EXPECT_EQ(11u, repulls[10].values[0]);
  EXPECT_EQ(12u, repulls[11].values[0]);
}

}  // namespace

namespace {

// A row read again (the unsynced reload, a page) must not replace the cached entry that callers
// hold and may have changed.
TEST_F(GroupStoreRowsTest, RowReadAgainKeepsTheCachedItem) {
  GetGroupDataCenter()->AddItemToDc(1, NewGroupItem(5, 1, ItemRecord::kNeverSynced));
  GetGroupDataCenter()->FlushDataCenter();
  RestartStore();
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> held;
  ASSERT_EQ(S_OK, store->GetItemData(1, &held));
  // This change is made on the held object only and is not flushed, so the row in the file still
  // has the old title.
  held->SetString(ItemKey::strTitle, u"changed in place");
  CKWComPtr<IKWArray> lids;
  // TRUE reads the group's never-synced rows from the file again, which includes the row of the
  // held item.
  ASSERT_EQ(S_OK, store->GetItemsToSync(5, &lids, TRUE));
  CKWComPtr<IKWData> again;
  ASSERT_EQ(S_OK, store->GetItemData(1, &again));
  // The same pointer is required, not just an equal record: a caller's later changes to a replaced
  // object would not reach the store.
  EXPECT_EQ(held.get(), again.get());
  EXPECT_EQ(u"changed in place", again->GetString(ItemKey::strTitle));
}

}  // namespace
