// The personal store's rows and item cache: local ids, the write-behind flush, the columns of a
// row, what a row reads back as, immediate writes, lookups, a failed flush, the cache entry kept
// over a row load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "client/granite/IKWMsgPack.h"
#include "core/text/GZipText.h"
#include "testing/client/SqliteWriteFaults.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// Fetches the client's store and opens a second SQLite connection on the same store file, so a
// test can compare what the store answers from its cache with what has been committed to the
// table. A record reaches db_ only after a flush or an immediate write. The same second connection
// is used to take the lock that makes the store's own writes fail.
class StoreRowsTest : public KWClientFixture {
 protected:
  // The base set-up has to come first, because the data folder and the store both belong to the
  // client it provides.
  void SetUp() override {
    KWClientFixture::SetUp();
    store_ = GetCollectDataCenter();
    ASSERT_EQ(SQLITE_OK, db_.open(StoreFile(client().DataFolder()).c_str()));
  }
  // Undone in the reverse order of SetUp: the extra connection is closed while the client and its
  // folder still exist.
  void TearDown() override {
    db_.close();
    KWClientFixture::TearDown();
  }
  // The store writes the new local id into the caller's own record, and that is where it is read
  // from. EXPECT is used because ASSERT returns from the function without a value, which a
  // function returning DWORD cannot do.
  DWORD Add(IKWData* record, DWORD type = 1) {
    EXPECT_EQ(S_OK, store_->AddItemToDc(type, record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }
  // Builds the store again and replaces store_, so a pointer fetched earlier must not be used
  // after this call. db_ stays open on the file. Tests that read their records back afterwards
  // flush before they call it.
  CKWCollectDataCenter* Restart() {
    RestartStore(client());
    store_ = GetCollectDataCenter();
    return store_;
  }

  // Borrowed from the data centre: nothing here frees it, and Restart points it at the new store.
  CKWCollectDataCenter* store_ = nullptr;
  // Separate from the store's own connection, store_->Engine().Db(). It sees committed changes
  // only, and a BEGIN EXCLUSIVE on it locks the store out until COMMIT.
  CppSQLite3DB db_;
};

// No FlushDataCenter is called here: the rows appear because client time passes. The two records
// between them show each optional column once with a value and once with its default.
TEST_F(StoreRowsTest, FirstItemGetsLidOneAndItsRowWaitsForTheFlush) {
  CKWComPtr<IKWData> plain = NewRecord(1);
  plain->SetDWord(ItemKey::dwContentType, 9);
  EXPECT_EQ(1u, Add(plain));
  // Carries what the first record leaves out: server id, folder, app id, server time and a draft.
  // It has no content type, which the first one has.
  CKWComPtr<IKWData> drafted = NewRecord(5);
  drafted->SetString(ItemKey::uuidId, u"srv-2");
  drafted->SetDWord(ItemKey::dwFolderId, 7);
  drafted->SetDWord(ItemKey::dwAppId, 3);
  drafted->SetTime64(ItemKey::u64ServerTime, 5555);
  CKWComPtr<IKWData> drafts;
  drafted->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strText, u"draft");
  EXPECT_EQ(2u, Add(drafted, 5));

  EXPECT_EQ(0, RowCount(db_));
  // One millisecond on either side of the limit fixes the delay: at 29999 the table is still
  // empty, and at 29999 + 1 = 30000 both rows are there.
  client().Advance(29999);
  EXPECT_EQ(0, RowCount(db_));
  client().Advance(1);
  ASSERT_EQ(2, RowCount(db_));

  // Fields 10 and 11 are computed and come back as 0 or 1. Field 11 joins eight columns with AND,
  // so it is 1 only if none of the eight has a value.
  CppSQLite3Query q = db_.execQuery(
      "SELECT lid, cid, type, localTime, serverTime, bid, appId, category, folder, contentType, draft IS "
      "NULL, "
      "createTime IS NULL AND collectTime IS NULL AND srvStatus IS NULL AND authorType IS NULL AND "
      "authorNumId IS NULL AND authorGroupId IS NULL AND starMark IS NULL AND starTime IS NULL "
      "FROM Cid2DataTable ORDER BY lid;");
  const struct {
    long long lid;
    const char* cid;
    long long type, localTime, serverTime, bid, appId, category, folder;
    bool contentTypeNull;
    long long contentType;
    int draftNull;
  } kRows[] = {
      // No server time: never synchronised (so it lists and reloads as unsynced). No app id: all
      // ones. No folder: unfolded (0).
      {1, "", 1, 1000, 0x7FFFFFFFFFFFFFFFll, 1, 4294967295ll, 1, 0, false, 9, 1},
      {2, "srv-2", 5, 1000, 5555, 1, 3, 1, 7, true, 0, 0},
  };
  for (const auto& r : kRows) {
    ASSERT_FALSE(q.eof());
    SCOPED_TRACE(r.lid);
    EXPECT_EQ(r.lid, q.getInt64Field(0));
    EXPECT_STREQ(r.cid, q.getStringField(1));
    EXPECT_EQ(r.type, q.getInt64Field(2));
    EXPECT_EQ(r.localTime, q.getInt64Field(3));
    EXPECT_EQ(r.serverTime, q.getInt64Field(4));
    EXPECT_EQ(r.bid, q.getInt64Field(5));
    EXPECT_EQ(r.appId, q.getInt64Field(6));
    EXPECT_EQ(r.category, q.getInt64Field(7));
    EXPECT_EQ(r.folder, q.getInt64Field(8));
    // A missing content type has to be a NULL in the column, not a stored 0, so the null test
    // stands apart and the value is compared only where there is one.
    EXPECT_EQ(r.contentTypeNull, q.fieldIsNull(9));
    if (!r.contentTypeNull) {
      EXPECT_EQ(r.contentType, q.getInt64Field(9));
    }
    EXPECT_EQ(r.draftNull, q.getIntField(10));
    EXPECT_EQ(1, q.getIntField(11));
    q.nextRow();
  }
  // Ends the SELECT before RowRecord runs statements of its own on the same connection.
  q.finalize();
  // The data BLOB is the whole record.
  EXPECT_TRUE(Util::Data::Equal(plain, RowRecord(db_, 1)));
  EXPECT_TRUE(Util::Data::Equal(drafted, RowRecord(db_, 2)));
  // An unknown folder reads back as unfolded.
  DWORD folder = 99;
  // The row itself keeps folder 7, as checked above. Only the answer becomes 0, since folder 7 was
  // not created in this store. Starting at 99 shows that the call does write its output.
  EXPECT_EQ(S_OK, store_->GetItemFolder(2, &folder));
  EXPECT_EQ(0u, folder);
}

// Status 1 is the only one here that changes on the way back in. It becomes 6 when the record has
// both a draft and a server id, and 4 when either is missing. Statuses 3, 4 and 5 come back as
// they were written, with or without a draft.
TEST_F(StoreRowsTest, UploadInterruptedByTheWriteReadsBackAsFailedOrChanged) {
  const struct {
    DWORD written;
    bool drafts;
    const char16_t* cid;
    DWORD read;
  } kCases[] = {
      {1, false, u"", 4},   {1, false, u"srv", 4}, {1, true, u"", 4},  {1, true, u"srv", 6},
      {3, true, u"srv", 3}, {5, true, u"", 5},     {4, false, u"", 4},
  };
  std::vector<DWORD> lids;
  for (const auto& c : kCases) {
    CKWComPtr<IKWData> r = NewRecord(1);
    SetStatus(r, c.written);
    r->SetString(ItemKey::uuidId, c.cid);
    if (c.drafts) {
      CKWComPtr<IKWData> d;
      r->GetOrCreateData(ItemKey::Drafts, &d);
    }
    lids.push_back(Add(r));
  }
  // The flush puts the rows in the file, and the restart empties the cache, so that GetItemData
  // below has to build each record from its row.
  store_->FlushDataCenter();
  Restart();
  for (size_t i = 0; i < lids.size(); ++i) {
    SCOPED_TRACE(i);
    CKWComPtr<IKWData> r;
    ASSERT_EQ(S_OK, store_->GetItemData(lids[i], &r));
    EXPECT_EQ(kCases[i].read, StatusOf(r));
    // The status is corrected while the row is loaded, and that must not leave the record marked
    // as modified.
    EXPECT_FALSE(r->IsModified());
  }
}

// Three adds take the ids 1, 2 and 3, and deleting 2 leaves a gap. The next client must give out
// 4. Counting the two remaining rows would give 3, an id that is still in use.
TEST(StoreRestartTest, NextLocalIdContinuesFromTheLargestStored) {
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer,
  // and folder holds the real path afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "trovary-store-restart.XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  {
    // The block ends the first client before the second one opens the same folder. No flush is
    // called, so the rows have to reach the file by the time this client is gone.
    KWTestClient first(folder);
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (int i = 0; i < 3; ++i) store->AddItemToDc(1, NewRecord(1), TRUE);
    store->DeleteItem(2, TRUE, FALSE);
  }
  {
    KWTestClient second(folder);
    CKWComPtr<IKWData> r = NewRecord(1);
    ASSERT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(1, r, TRUE));
    EXPECT_EQ(4u, r->GetDWord(ItemKey::dwId));
  }
  std::filesystem::remove_all(folder);
}

// A message pack is an object in memory, while the row's BLOB holds only serialised data. The
// store therefore has to put a buffer in its place for the row, leave the cached record with the
// object, and rebuild the pack from the buffer on load.
TEST_F(StoreRowsTest, MessagePackIsABufferInTheRowAndAPackAgainWhenRead) {
  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK, Util::Msg::CreateMsgPack(&pack));
  CKWComPtr<IKWMsgTextElement> text;
  ASSERT_EQ(S_OK,
            pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text)));
  text->SetText(u"hello");
  CKWComPtr<IKWData> r = NewRecord(1);
  CKWComPtr<IKWData> content;
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetInterface(ItemKey::iMsgPack, pack);
  const DWORD lid = Add(r);
  store_->FlushDataCenter();

  // Parsed from the BLOB through the test's connection, so it shows the stored form rather than
  // the form the store hands out.
  CKWComPtr<IKWData> row = RowRecord(db_, lid);
  ASSERT_TRUE(row);
  CKWComPtr<IKWData> rowContent;
  ASSERT_EQ(S_OK, row->GetData(ItemKey::Content, &rowContent));
  EXPECT_EQ(KWDataKind::Buffer, rowContent->GetKind(ItemKey::iMsgPack));
  // The cached record keeps the pack object.
  EXPECT_EQ(KWDataKind::Interface, content->GetKind(ItemKey::iMsgPack));

  // Without the restart GetItemData could answer with the cached record and its original pack, and
  // the way back from the buffer would not be tested.
  Restart();
  CKWComPtr<IKWData> read;
  ASSERT_EQ(S_OK, store_->GetItemData(lid, &read));
  CKWComPtr<IKWData> readContent;
  ASSERT_EQ(S_OK, read->GetData(ItemKey::Content, &readContent));
  CKWComPtr<IKWMsgPack> readPack;
  ASSERT_EQ(S_OK, readContent->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack),
                                            reinterpret_cast<void**>(&readPack)));
  CKWComPtr<IKWMsgTextElement> readText;
  // Reading the text through the rebuilt pack shows that the elements came back, not just a field
  // of the right kind.
  ASSERT_EQ(S_OK, readPack->GetElement(0, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&readText)));
  CKWStringW value;
  readText->GetText(&value);
  EXPECT_EQ(CKWStringW(u"hello"), value);
}

// Both the content and the draft of a note carry HTML, and the two are zipped separately, each
// with its own bIsZip flag. The zipping must not touch the trees that the callers still hold, so
// those are checked for the plain text and for the absence of the flag.
TEST_F(StoreRowsTest, NoteHtmlIsZippedInTheRowOnly) {
  CKWComPtr<IKWData> r = NewRecord(5);
  CKWComPtr<IKWData> content, drafts;
  r->GetOrCreateData(ItemKey::Content, &content);
  content->SetBool(ItemKey::bIsHtml, true);
  content->SetString(ItemKey::strHtml, u"<p>content</p>");
  r->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strHtml, u"<p>draft</p>");
  const DWORD lid = Add(r, 5);
  store_->FlushDataCenter();

  CKWComPtr<IKWData> row = RowRecord(db_, lid);
  ASSERT_TRUE(row);
  // The cached members are plain pointers, kept alive by content and drafts above.
  const struct {
    const char* key;
    const char16_t* html;
    IKWData* cached;
  } kParts[] = {{ItemKey::Content, u"<p>content</p>", content}, {ItemKey::Drafts, u"<p>draft</p>", drafts}};
  for (const auto& p : kParts) {
    SCOPED_TRACE(p.key);
    CKWComPtr<IKWData> part;
    ASSERT_EQ(S_OK, row->GetData(p.key, &part));
    EXPECT_TRUE(part->GetBool(ItemKey::bIsZip));
    CKWStringW zipped = part->GetString(ItemKey::strHtml);
    // Has to come before the unzip, which works in place: after the next line the variable holds
    // plain HTML again.
    EXPECT_NE(CKWStringW(p.html), zipped);
    UnzipHtmlText(zipped);
    EXPECT_EQ(CKWStringW(p.html), zipped);
    EXPECT_EQ(CKWStringW(p.html), p.cached->GetString(ItemKey::strHtml));
    EXPECT_FALSE(p.cached->HasField(ItemKey::bIsZip));
  }
}

// An empty server id, a zero time and a zero status each mean that the value stays as it is. What
// is given reaches the row during the call, with no flush in between.
TEST_F(StoreRowsTest, UpdateItemStateWritesAtOnceOnlyWhatIsGiven) {
  CKWComPtr<IKWData> r = NewRecord(1);
  SetStatus(r, 1);
  const DWORD lid = Add(r);
  store_->FlushDataCenter();
  // A tree of its own, parsed from the row, so later updates cannot change it and it serves as the
  // unchanged state to compare with.
  CKWComPtr<IKWData> before = RowRecord(db_, lid);

  EXPECT_EQ(S_OK, store_->UpdateItemState(lid, u"", 0, 0));
  EXPECT_TRUE(Util::Data::Equal(before, RowRecord(db_, lid)));
  // lid + 1 was not added, so the update must fail rather than make a row.
  EXPECT_EQ(E_FAIL, store_->UpdateItemState(lid + 1, u"srv", 1, 3));

  EXPECT_EQ(S_OK, store_->UpdateItemState(lid, u"srv-9", 777, 3));
  CKWComPtr<IKWData> after = RowRecord(db_, lid);
  ASSERT_TRUE(after);
  EXPECT_EQ(CKWStringW(u"srv-9"), after->GetString(ItemKey::uuidId));
  EXPECT_EQ(777u, after->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(3u, StatusOf(after));
  // The server id is kept twice, inside the BLOB and in the cid column, and an update has to
  // change both. The lookups go by the column, while a loaded record gets its id from the BLOB.
  EXPECT_EQ(std::string("srv-9"), db_.execQuery("SELECT cid FROM Cid2DataTable;").getStringField(0));
  CKWStringW cid;
  EXPECT_EQ(S_OK, store_->GetCidByLid(lid, cid));
  EXPECT_EQ(CKWStringW(u"srv-9"), cid);
}

// Lookups by server id: GetLidByCid answers from the table without caching the row,
// GetItemDataByCid caches it (a deleted row then still reads from the cache).
TEST_F(StoreRowsTest, LookupByServerIdCachesOnlyThroughItemData) {
  for (const char16_t* cid : {u"srv-1", u"srv-2"}) {
    CKWComPtr<IKWData> r = NewRecord(1);
    r->SetString(ItemKey::uuidId, cid);
    Add(r);
  }
  store_->FlushDataCenter();
  Restart();
  db_.close();
  ASSERT_EQ(SQLITE_OK, db_.open(StoreFile(client().DataFolder()).c_str()));

  DWORD lid = 0;
  EXPECT_EQ(S_OK, store_->GetLidByCid(u"srv-1", &lid));
  EXPECT_EQ(1u, lid);
  CKWComPtr<IKWData> second;
  EXPECT_EQ(S_OK, store_->GetItemDataByCid(u"srv-2", &second));
  // A failed lookup also clears its output: lid held 1 from the call above and is 0 now.
  EXPECT_EQ(E_FAIL, store_->GetLidByCid(u"", &lid));
  EXPECT_EQ(0u, lid);
  EXPECT_EQ(E_FAIL, store_->GetLidByCid(u"srv-none", &lid));

  // Emptying the table behind the store's back tells the two lookups apart. Item 1 was only asked
  // for its id, so it is gone. Item 2 was loaded, so it still answers, and with the very same
  // object.
  db_.execDML("DELETE FROM Cid2DataTable;");
  CKWComPtr<IKWData> r;
  EXPECT_EQ(E_FAIL, store_->GetItemData(1, &r));
  EXPECT_EQ(nullptr, r.get());
  EXPECT_EQ(S_OK, store_->GetItemData(2, &r));
  EXPECT_EQ(second.get(), r.get());
}

// Rows that a flush could not write stay marked, as do changes made in place, until a later
// flush writes them.
TEST_F(StoreRowsTest, FailedFlushKeepsEveryUnwrittenChange) {
  CKWComPtr<IKWData> first = NewRecord(1, u"first");
  Add(first);
  store_->FlushDataCenter();
  // Changed through the test's own pointer without any call to the store, so the flush has to find
  // the change by itself.
  first->SetString(ItemKey::strTitle, u"first, changed");
  CKWComPtr<IKWData> second = NewRecord(1, u"second");
  Add(second);

  // With no busy timeout SQLite reports the lock at once. Otherwise the flush would wait for a
  // lock that this test gives up only after the flush has returned.
  store_->Engine().Db().setBusyTimeout(0);
  ASSERT_GE(db_.execDML("BEGIN EXCLUSIVE;"), 0);
  // The timed flush falls due while the file is locked and can write nothing. Afterwards the file
  // still has one row with the old title.
  client().Advance(30000);
  ASSERT_GE(db_.execDML("COMMIT;"), 0);
  EXPECT_EQ(1, RowCount(db_));
  EXPECT_EQ(CKWStringW(u"first"), RowRecord(db_, 1)->GetString(ItemKey::strTitle));

  // Nothing was changed in the meantime, so this flush can write both records only if the failed
  // one left them marked.
  client().Advance(30000);
  ASSERT_EQ(2, RowCount(db_));
  EXPECT_EQ(CKWStringW(u"first, changed"), RowRecord(db_, 1)->GetString(ItemKey::strTitle));
  EXPECT_EQ(CKWStringW(u"second"), RowRecord(db_, 2)->GetString(ItemKey::strTitle));

  // A reset keeps entries whose change is not on disk yet.
  second->SetString(ItemKey::strTitle, u"second, changed");
  // The flush fails against the lock, so the new title exists only in memory when the cache is
  // cleared. Had ClearCache dropped the entry, the last flush would have nothing to write and the
  // row would still say "second".
  ASSERT_GE(db_.execDML("BEGIN EXCLUSIVE;"), 0);
  store_->FlushDataCenter();
  store_->ClearCache(FALSE);
  ASSERT_GE(db_.execDML("COMMIT;"), 0);
  store_->FlushDataCenter();
  EXPECT_EQ(CKWStringW(u"second, changed"), RowRecord(db_, 2)->GetString(ItemKey::strTitle));
}

// A file that refuses writes costs a flush one failed row, not one busy wait per row.
TEST_F(StoreRowsTest, FlushStopsAtTheFirstRowTheFileRefuses) {
  for (int i = 0; i < 5; ++i) Add(NewRecord(1));
  int rowsTried = 0;
  // Called for each row a flush tries. The hook is set on the class, not on one store, and refers
  // to a local variable, so it has to be taken out again before the test ends.
  CKWStoreEngine::SetFlushRowHook([&](DWORD) { ++rowsTried; });
  store_->Engine().Db().setBusyTimeout(0);
  ASSERT_GE(db_.execDML("BEGIN EXCLUSIVE;"), 0);
  store_->FlushDataCenter();
  ASSERT_GE(db_.execDML("COMMIT;"), 0);
  EXPECT_EQ(1, rowsTried);
  store_->FlushDataCenter();
  CKWStoreEngine::SetFlushRowHook(nullptr);
  // The refused flush tried one row and stopped. The next one tried all five, hence 1 + 5 = 6.
  EXPECT_EQ(6, rowsTried);
  EXPECT_EQ(5, RowCount(db_));
}

// A row load finds the lid cached: the cached entry, with its unwritten change, stays and is
// answered; the reader gets a private copy of the row.
TEST_F(StoreRowsTest, RowLoadKeepsTheCachedEntryAndHandsOutAPrivateCopy) {
  CKWComPtr<IKWData> r = NewRecord(1, u"stored");
  const DWORD lid = Add(r);
  store_->FlushDataCenter();
  // From here on the cache says "changed in place" and the row says "stored", so a title tells
  // which of the two a tree came from.
  r->SetString(ItemKey::strTitle, u"changed in place");

  std::vector<uint8_t> blob;
  // The record read from the row is serialised again to get bytes that LoadItemFromRow can parse.
  ASSERT_EQ(S_OK, KWSerializeData(RowRecord(db_, lid), &blob));
  // Fetched before the load, so that the comparison below shows whether the load replaced the
  // entry.
  DcItemEntry* cached = store_->GetItemEntry(lid);
  CKWComPtr<IKWData> copy;
  DcItemEntry* loaded = store_->LoadItemFromRow(lid, 0, blob.data(), int(blob.size()), &copy);
  EXPECT_EQ(cached, loaded);
  EXPECT_EQ(r.get(), loaded->tree.get());
  EXPECT_EQ(CKWStringW(u"changed in place"), r->GetString(ItemKey::strTitle));
  ASSERT_TRUE(copy);
  EXPECT_NE(r.get(), copy.get());
  EXPECT_EQ(CKWStringW(u"stored"), copy->GetString(ItemKey::strTitle));

  // A lid not cached yet: cached once, answered the same twice; the copy is not the cached tree.
  CKWComPtr<IKWData> firstCopy;
  // Lid 50 was not added to the store. The entry is cached under the lid that is passed in,
  // although the bytes come from another item's row.
  DcItemEntry* fresh = store_->LoadItemFromRow(50, 0, blob.data(), int(blob.size()), &firstCopy);
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(fresh, store_->LoadItemFromRow(50, 0, blob.data(), int(blob.size())));
  ASSERT_TRUE(firstCopy);
  EXPECT_NE(fresh->tree.get(), firstCopy.get());
  EXPECT_TRUE(Util::Data::Equal(fresh->tree, firstCopy));
  // A BLOB that does not parse caches nothing.
  const BYTE junk[] = {1, 2, 3};
  EXPECT_EQ(nullptr, store_->LoadItemFromRow(51, 0, junk, 3));
  EXPECT_EQ(nullptr, store_->GetItemEntry(51));
}

// The two deletes differ only in their last argument: FALSE removes the row during the call, TRUE
// leaves it to a task on the client's loops. Once the loops have run, the item is gone from the
// table, the item count, the all-items total and the list of ids.
TEST_F(StoreRowsTest, DeleteRemovesTheRowAtOnceOrOnTheLogicLoop) {
  const DWORD now = Add(NewRecord(1));
  const DWORD later = Add(NewRecord(1));
  store_->FlushDataCenter();
  DWORD total = 0;
  ASSERT_EQ(S_OK, store_->GetFolderTotal(TROVARY::FOLDERID_ALL, &total));
  store_->DeleteItem(now, TRUE, FALSE);
  store_->DeleteItem(later, TRUE, TRUE);
  EXPECT_EQ(1, RowCount(db_));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(0, RowCount(db_));
  CKWComPtr<IKWData> r;
  EXPECT_EQ(E_FAIL, store_->GetItemData(now, &r));
  // Starts at 9 so that the 0 below must have been written by the call.
  DWORD count = 9;
  store_->GetItemCount(&count);
  EXPECT_EQ(0u, count);
  DWORD after = 0;
  ASSERT_EQ(S_OK, store_->GetFolderTotal(TROVARY::FOLDERID_ALL, &after));
  EXPECT_EQ(total - 2, after);
  EXPECT_TRUE(store_->GetFolderLids(TROVARY::FOLDERID_ALL).empty());
}

// The UI thread is the one writer: a deferred delete that the file refuses stays pending, its row
// reads as gone meanwhile, and the next flush that can write applies it in its transaction.
TEST_F(StoreRowsTest, DeferredDeleteTheFileRefusesIsRetriedByTheNextFlush) {
  SqliteWriteFaults faults;
  Restart();
  CKWComPtr<IKWData> gone = NewRecord(1);
  gone->SetString(ItemKey::uuidId, u"srv-gone");
  const DWORD lid = Add(gone);
  const DWORD kept = Add(NewRecord(1));
  // Gives up the test's own reference, so the test no longer keeps the record alive when the cache
  // is cleared.
  gone.Release();
  ASSERT_TRUE(store_->FlushDataCenter());
  ASSERT_EQ(2, RowCount(db_));

  // From here until Stop, writes to this file are refused while reads still work, which is why the
  // two rows can still be counted.
  faults.FailWritesTo("ty3.db");
  store_->DeleteItem(lid, TRUE, TRUE);
  client().RunLoopsUntilIdle();
  // Shows that the deferred delete did run and was turned away, rather than not having been tried
  // yet.
  EXPECT_GT(faults.RefusedWrites(), 0);
  store_->ClearCache(FALSE);  // only the row could bring the item back now
  // The flush tries the pending delete again and reports the failure in its return value.
  EXPECT_FALSE(store_->FlushDataCenter());
  CKWComPtr<IKWData> r;
  // The row is still in the file, yet all three ways to reach it must fail: by local id, by server
  // id, and from local id to server id. The pending delete has to hide the row from the table
  // lookups as well, because the cache was cleared.
  EXPECT_EQ(E_FAIL, store_->GetItemData(lid, &r));
  DWORD found = 0;
  EXPECT_EQ(E_FAIL, store_->GetLidByCid(u"srv-gone", &found));
  CKWStringW cid;
  EXPECT_EQ(E_FAIL, store_->GetCidByLid(lid, cid));
  EXPECT_EQ(2, RowCount(db_));

  faults.Stop();
  // One flush that can write is enough: the row of the pending delete goes, and the other one
  // stays.
  EXPECT_TRUE(store_->FlushDataCenter());
  EXPECT_EQ(1, RowCount(db_));
  EXPECT_TRUE(RowRecord(db_, kept));
  EXPECT_FALSE(RowRecord(db_, lid));
}

// A deferred delete queued in the same turn as a flush goes in with that flush's transaction.
TEST_F(StoreRowsTest, DeferredDeleteJoinsTheFlushOfTheSameTurn) {
  const DWORD lid = Add(NewRecord(1));
  ASSERT_TRUE(store_->FlushDataCenter());
  const DWORD added = Add(NewRecord(1));
  store_->DeleteItem(lid, TRUE, TRUE);
  // The loops have not run yet, so the queued delete can only have been applied by this flush,
  // together with the new row.
  ASSERT_TRUE(store_->FlushDataCenter());
  EXPECT_FALSE(RowRecord(db_, lid));
  EXPECT_TRUE(RowRecord(db_, added));
  // What the delete left queued on the loops still gets its turn. It must do no further harm: the
  // row added later stays.
  client().RunLoopsUntilIdle();
  EXPECT_EQ(1, RowCount(db_));
}

TEST_F(StoreRowsTest, AllItemsAreTheCachedRecordsInTheOrderAdded) {
  // Types 3, 0 and 1 are out of numeric order, so a list sorted by type would not match the order
  // of adding. The one with type 0 is what sets hasType0.
  CKWComPtr<IKWData> a = NewRecord(3), b = NewRecord(0), c = NewRecord(1);
  Add(a, 3);
  Add(b, 0);
  Add(c, 1);
  CKWComPtr<IKWArray> items;
  BOOL hasType0 = FALSE;
  ASSERT_EQ(S_OK, store_->GetAllItems(&items, &hasType0));
  EXPECT_TRUE(hasType0);
  ASSERT_EQ(3u, items->GetCount());
  // Plain pointers are compared, since the array has to hold the cached records themselves and not
  // equal copies.
  const IKWData* expected[] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    CKWComPtr<IKWData> item;
    items->GetData(i, &item);
    EXPECT_EQ(expected[i], item.get());
  }
  // The output pointer must be null on entry; a variable that already holds an array is refused,
  // so its reference is not overwritten. The copy in held takes no reference, and items still
  // releases its own.
  IKWArray* held = items.get();
  EXPECT_EQ(E_INVALIDARG, store_->GetAllItems(&held));
  EXPECT_EQ(E_INVALIDARG, store_->GetAllItems(nullptr));
}

}  // namespace
