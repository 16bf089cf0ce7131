// The group store's folders, aliases and gc3.db: a first start, reopening, completing a file,
// replacing a file without a version, keeping a file that cannot be read, copying files in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "client/basalt/KWFileSystem.h"
#include "tests/group/test_group_helpers.h"

namespace {

using namespace grouptest;
namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, not as an error. Binary
// mode keeps line endings as they are, so results can be compared byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, because an ofstream does not create them, and replaces a file
// that is already there. The temporary stream closes at the end of its statement, so the bytes are
// in the file on return.
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the first column of each row. The set drops row order and duplicates, so queries need
// no ORDER BY.
std::set<std::string> Strings(CppSQLite3DB& db, const char* sql) {
  std::set<std::string> out;
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) out.insert(q.getStringField(0));
  return out;
}

std::vector<std::string> Columns(CppSQLite3DB& db, const std::string& table) {
  std::vector<std::string> out;
  for (CppSQLite3Query q = db.execQuery(("PRAGMA table_info(" + table + ");").c_str()); !q.eof(); q.nextRow())
    out.push_back(std::string(q.getStringField(1)) + " " + q.getStringField(2));
  return out;
}

using GroupStoreOpenTest = GroupStoreFixture;

TEST_F(GroupStoreOpenTest, FirstStartCreatesFoldersAliasesAndExactSchema) {
  CGroupDataCenter* store = GetGroupDataCenter();
  ASSERT_TRUE(store->Engine().IsStoreOpen());
  EXPECT_TRUE(store->Engine().AreFoldersMounted());
  const struct {
    const char16_t* alias;
    const char* folder;
  } kAliases[] = {
      {u"GroupCollection:", ""},
      {u"GroupCollectionImagePath:", "/Image"},
      {u"GroupCollectionAudioPath:", "/Audio"},
      {u"GroupCollectionHtmlPath:", "/Html"},
      {u"GroupCollectionTempPath:", "/Temp"},
      {u"GroupCollectionTempImagePath:", "/Temp/Image"},
  };
  for (const auto& a : kAliases) {
    EXPECT_TRUE(FS::IsFileSystemExist(a.alias)) << a.folder;
    EXPECT_TRUE(fs::is_directory(Root() + a.folder)) << a.folder;
  }

  // A second connection looks at the file itself while the store has it open, so the checks below
  // do not depend on the store's own view.
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ(8192, db.execScalar64("PRAGMA page_size;"));
  EXPECT_EQ((std::set<std::string>{"GroupCollectionCid2DataTable", "GroupCollectionVerTable",
                                   "GroupColletionListTimeTable"}),
            Strings(db, "SELECT name FROM sqlite_master WHERE type='table';"));
  EXPECT_EQ((std::vector<std::string>{"lid INTEGER", "cid TEXT", "groupID INTEGER", "type INTEGER",
                                      "localTime INTEGER", "serverTime INTEGER", "createTime INTEGER",
                                      "collectTime INTEGER", "srvStatus INTEGER", "authorType INTEGER",
                                      "authorNumId INTEGER", "authorGroupId INTEGER", "bid INTEGER",
                                      "appId INTEGER", "category INTEGER", "starMark INTEGER", "starTime INTEGER",
                                      "contentType INTEGER", "folder INTEGER", "draft BLOB", "data BLOB"}),
            Columns(db, "GroupCollectionCid2DataTable"));
  EXPECT_EQ((std::vector<std::string>{"groupId INTEGER", "ascTime INTEGER", "descTime INTEGER", "descEnd INITEGR"}),
            Columns(db, "GroupColletionListTimeTable"));
  EXPECT_EQ((std::vector<std::string>{"name TEXT", "ver INTEGER"}), Columns(db, "GroupCollectionVerTable"));
  // SQLite's automatic indexes for PRIMARY KEY and UNIQUE have a NULL sql column; the condition
  // leaves them out, so just the explicitly created indexes are compared.
  EXPECT_EQ((std::set<std::string>{"idx_groupID", "idx_type", "idx_serverTime", "idx_bid", "idx_appId",
                                   "idx_category", "idx_contentType", "idx_folder", "idx_cid", "idx_verName",
                                   "idx_groupScopedListOrder"}),
            Strings(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"));
  // Each row becomes "name=ver": one row for the whole file under 'db' and one for each of the
  // three tables, the version table included.
  std::set<std::string> versions;
  for (CppSQLite3Query q = db.execQuery("SELECT name, ver FROM GroupCollectionVerTable;"); !q.eof(); q.nextRow())
    versions.insert(std::string(q.getStringField(0)) + "=" + std::to_string(q.getInt64Field(1)));
  EXPECT_EQ((std::set<std::string>{"db=1", "GroupCollectionCid2DataTable=1", "GroupCollectionVerTable=1",
                                   "GroupColletionListTimeTable=1"}),
            versions);
}

TEST_F(GroupStoreOpenTest, ReopeningContinuesLocalIdsAfterTheHighestStored) {
  CGroupDataCenter* store = GetGroupDataCenter();
  store->FlushDataCenter();
  {
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    // The higher id goes in first, so that 58 can only come from the maximum: counting on from the
    // last inserted row would give 13, and from the number of rows 3.
    ASSERT_GE(db.execDML("INSERT INTO GroupCollectionCid2DataTable (lid, groupID) VALUES (57, 5);"), 0);
    ASSERT_GE(db.execDML("INSERT INTO GroupCollectionCid2DataTable (lid, groupID) VALUES (12, 5);"), 0);
  }
  RestartStore();
  CKWComPtr<IKWData> item = NewGroupItem(5, 1, ItemRecord::kNeverSynced);
  // AddItemToDc writes the new local id into the item passed in, which is where the next line
  // reads it.
  ASSERT_EQ(S_OK, GetGroupDataCenter()->AddItemToDc(1, item));
  EXPECT_EQ(58u, item->GetDWord(ItemKey::dwId));
}

TEST_F(GroupStoreOpenTest, StoreWithoutItsListTimeTableGetsItWithItsVersionRow) {
  // The first call creates a complete file and the restart lets go of it, so the block below can
  // take the table out before the next GetGroupDataCenter opens the store again.
  GetGroupDataCenter();
  RestartStore();
  {
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    // This row is the witness that the file is completed in place: a store that made a new file
    // instead would fail the row count at the end.
    ASSERT_GE(db.execDML("INSERT INTO GroupCollectionCid2DataTable (lid, groupID) VALUES (3, 5);"), 0);
    ASSERT_GE(db.execDML("DROP TABLE GroupColletionListTimeTable;"), 0);
    ASSERT_GE(db.execDML("DELETE FROM GroupCollectionVerTable WHERE name = 'GroupColletionListTimeTable';"), 0);
  }
  ASSERT_TRUE(GetGroupDataCenter()->Engine().IsStoreOpen());
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ(1, db.execScalar64("SELECT COUNT(*) FROM sqlite_master WHERE name = 'GroupColletionListTimeTable';"));
  EXPECT_EQ(1, db.execScalar64("SELECT ver FROM GroupCollectionVerTable WHERE name = 'GroupColletionListTimeTable';"));
  EXPECT_EQ(1, RowCount(db));
}

// A store whose 'db' version row reads as older than the layout is no store of ours: it and its
// folder go aside, a new one comes, and the old folder is removed 300 ms later.
TEST_F(GroupStoreOpenTest, StoreWithAnOlderVersionIsMovedAsideAndRemovedLater) {
  // SQLite creates a missing file but not a missing folder, so the root must exist before the
  // open.
  fs::create_directories(Root());
  {
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    ASSERT_GE(db.execDML("CREATE TABLE GroupCollectionVerTable (name TEXT, ver INTEGER, PRIMARY KEY(name));"), 0);
    // Version 0 lies below the layout's 1, and the row is readable, which is what sets this case
    // apart from a store with no version at all.
    ASSERT_GE(db.execDML("INSERT INTO GroupCollectionVerTable VALUES ('db', 0);"), 0);
  }
  WriteFile(Root() + "/Image/old.png", "png");
  CGroupDataCenter* store = GetGroupDataCenter();
  EXPECT_TRUE(store->Engine().IsStoreOpen());
  // The suffix is added to the root's own name, so the old folder waits beside the new root, not
  // inside it.
  EXPECT_TRUE(fs::exists(Root() + "ForDel"));
  EXPECT_FALSE(fs::exists(Root() + "/Image/old.png"));
  // The removal is timed: moving the clock makes it due and running the loops carries it out. The
  // folder has to be there before this step and gone after it.
  client().Advance(300);
  client().RunLoopsUntilIdle();
  EXPECT_FALSE(fs::exists(Root() + "ForDel"));
  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ(1, db.execScalar64("SELECT ver FROM GroupCollectionVerTable WHERE name = 'db';"));
}

// Nothing but a version row read as older says a store is too old: a file or folder without a
// readable version keeps what it holds, and the store writes its version row.
TEST_F(GroupStoreOpenTest, StoreWithoutAReadableVersionKeepsItsFilesAndIsRepaired) {
  const struct {
    const char* name;
    std::function<void(const std::string& root)> make;
  } kCases[] = {
      {"file without version table",
       [](const std::string& root) {
         fs::create_directories(root);
         CppSQLite3DB db;
         ASSERT_EQ(SQLITE_OK, db.open((root + "/gc3.db").c_str()));
         // An unrelated table makes this a valid database that has content but no version table,
         // so the version is missing and not old.
         ASSERT_GE(db.execDML("CREATE TABLE other (x INTEGER);"), 0);
         WriteFile(root + "/Image/old.png", "png");
       }},
      {"folder without its file", [](const std::string& root) { WriteFile(root + "/Image/old.png", "png"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.make(Root());
    CGroupDataCenter* store = GetGroupDataCenter();
    EXPECT_TRUE(store->Engine().IsStoreOpen());
    EXPECT_FALSE(fs::exists(Root() + "ForDel"));
    EXPECT_TRUE(fs::exists(Root() + "/Image/old.png"));
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    EXPECT_EQ(1, db.execScalar64("SELECT ver FROM GroupCollectionVerTable WHERE name = 'db';"));
    // The test's connection and the store both let go of the file before the root is deleted, and
    // the next case then starts from an empty place.
    db.close();
    RestartStore();
    fs::remove_all(Root());
  }
}

// A file that is busy or not a database may still be the user's store: it is never moved,
// replaced or written; the store says it could not open it and works from memory.
TEST_F(GroupStoreOpenTest, LockedOrGarbageFileIsLeftByteForByte) {
  // Puts a real store with an item on disk and closes it. Both cases use this one file in order:
  // the lock case needs a working database, so it must run before the garbage case overwrites it.
  GetGroupDataCenter()->AddItemToDc(1, NewGroupItem(5, 1, ItemRecord::kNeverSynced));
  RestartStore();
  const struct {
    const char* name;
    std::function<void(CppSQLite3DB&)> before;
  } kCases[] = {
      {"locked by another connection",
       [&](CppSQLite3DB& other) {
         // The connection belongs to the loop body and not to the lambda, so the exclusive
         // transaction stays open while the store tries to start and until the COMMIT at the end
         // of the round.
         ASSERT_EQ(SQLITE_OK, other.open(File().c_str()));
         ASSERT_GE(other.execDML("BEGIN EXCLUSIVE;"), 0);
       }},
      {"garbage bytes", [&](CppSQLite3DB&) { WriteFile(File(), std::string(8192, 'g')); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CppSQLite3DB other;
    c.before(other);
    // Taken after the case's preparation, so the garbage case compares with its 8192 'g' bytes and
    // not with the earlier database.
    const std::string bytes = ReadFile(File());
    CGroupDataCenter* store = GetGroupDataCenter();
    EXPECT_FALSE(store->Engine().IsStoreOpen());
    EXPECT_TRUE(store->Engine().IsStoreFileUnreadable());
    EXPECT_EQ(S_OK, store->AddItemToDc(1, NewGroupItem(5, 1, ItemRecord::kNeverSynced)));
    // Half a minute on the clock gives a delayed write its chance to run, and the restart does the
    // same for a write at shutdown. The item added above must reach the file by neither way.
    client().Advance(30000);
    RestartStore();
    EXPECT_FALSE(fs::exists(Root() + "ForDel"));
    EXPECT_EQ(bytes, ReadFile(File()));
    // The garbage case never opens this connection, so valid() is false there and no COMMIT is
    // sent.
    if (other.valid()) other.execDML("COMMIT;");
  }
}

TEST_F(GroupStoreOpenTest, TempAliasMountedEarlierStillGetsTempImageMounted) {
  // Mounts the temp alias on a foreign folder before the store starts. The store must accept that
  // alias and still mount the image alias below it, with the folder made under its own root.
  ASSERT_FALSE(FAILED(FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("elsewhere")),
                                        u"GroupCollectionTempPath:", 0, 0, 1)));
  CGroupDataCenter* store = GetGroupDataCenter();
  EXPECT_TRUE(store->Engine().AreFoldersMounted());
  EXPECT_TRUE(FS::IsFileSystemExist(u"GroupCollectionTempImagePath:"));
  EXPECT_TRUE(fs::is_directory(Root() + "/Temp/Image"));
}

TEST_F(GroupStoreOpenTest, StoreFilesGoIntoTheKindsFolderUnderNewNames) {
  CGroupDataCenter* store = GetGroupDataCenter();
  const std::string source = client().PathIn("in/voice.amr");
  WriteFile(source, "amr bytes");
  const std::string notAPicture = client().PathIn("in/broken.png");
  WriteFile(notAPicture, "not a picture");

  CKWStringW path;
  // 5 is not a kind the store knows. Here that gives S_OK with an empty path, while AddFileIntoDc
  // fails with E_FAIL, so a caller of GetStoreFilePath has to test the path as well as the result.
  EXPECT_EQ(S_OK, store->Engine().GetStoreFilePath(5, u"x.png", path));
  EXPECT_TRUE(path.IsEmpty());
  CKWStringW stored;
  EXPECT_EQ(E_FAIL, store->Engine().AddFileIntoDc(5, CKWStringW::FromUtf8(source), stored));

  ASSERT_EQ(S_OK, store->Engine().AddFileIntoDc(kStoreFileAudio, CKWStringW::FromUtf8(source), stored));
  // rfind with position 0 matches only at the start, so 0 means the path begins with the alias.
  // The stored path is an alias path and needs ConvertToPureFile before ordinary file functions
  // can read it.
  EXPECT_EQ(0, stored.ToUtf8().rfind("GroupCollectionAudioPath:", 0)) << stored.ToUtf8();
  EXPECT_EQ("amr bytes", ReadFile(FS::ConvertToPureFile(stored).ToUtf8()));
  // A picture the conversion cannot read is copied as it is.
  ASSERT_EQ(S_OK, store->Engine().AddFileIntoDc(kStoreFileImage, CKWStringW::FromUtf8(notAPicture), stored));
  EXPECT_EQ(0, stored.ToUtf8().rfind("GroupCollectionImagePath:", 0));
  EXPECT_EQ("not a picture", ReadFile(FS::ConvertToPureFile(stored).ToUtf8()));
}

}  // namespace
