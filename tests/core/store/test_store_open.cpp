// The personal store's folders, aliases and file: a first start, upgrades, replacing a store
// that is too old, keeping a file that cannot be read, copying files in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWTimer.h"
#include "core/codes/LogLevels.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf8(const CKWStringW& s) { return s.ToUtf8(); }

class StoreOpenTest : public KWClientFixture {
 protected:
  std::string Root() { return StoreRoot(client().DataFolder()); }
  std::string File() { return StoreFile(client().DataFolder()); }
  // A new store folder whose file holds three items (lids 1 to 3), the store closed again.
  void StartOverWithThreeStoredItems() {
    fs::remove_all(Root());
    FS::RemoveAllFileSystems();
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (int i = 0; i < 3; ++i) store->AddItemToDc(1, NewRecord(1), TRUE);
    store->FlushDataCenter();
    RestartStore(client());
  }
  // A file made before the store starts, by a connection of the test's own.
  void MakeFile(const std::vector<const char*>& statements) {
    fs::create_directories(Root());
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    for (const char* sql : statements) ASSERT_GE(db.execDML(sql), 0) << sql;
  }
};

TEST_F(StoreOpenTest, FirstStartCreatesFoldersAliasesAndExactSchema) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  ASSERT_TRUE(store->IsStoreOpen());
  EXPECT_TRUE(store->Engine().AreFoldersMounted());

  const struct {
    const char16_t* alias;
    const char* folder;
  } kAliases[] = {
      {u"Trovary:", ""},
      {u"TrovaryImagePath:", "/Image"},
      {u"TrovaryAudioPath:", "/Audio"},
      {u"TrovaryHtmlPath:", "/Html"},
      {u"TrovaryTempPath:", "/Temp"},
      {u"TrovaryTempImagePath:", "/Temp/Image"},
  };
  for (const auto& a : kAliases) {
    EXPECT_TRUE(fs::is_directory(Root() + a.folder)) << a.folder;
    EXPECT_EQ(fs::path(Root() + a.folder), fs::path(Utf8(FS::GetFileSystemDirectory(a.alias))))
        << Utf8(CKWStringW(a.alias));
  }

  CppSQLite3DB db;
  ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
  EXPECT_EQ((std::set<std::string>{"Cid2DataTable", "VerTable", "FolderTable"}),
            Column(db, "SELECT name FROM sqlite_master WHERE type='table';"));
  EXPECT_EQ((std::set<std::string>{"idx_type", "idx_serverTime", "idx_bid", "idx_appId", "idx_category",
                                   "idx_contentType", "idx_folder", "idx_verName", "idx_folderModifyTime",
                                   "idx_listOrder", "idx_folderListOrder", "idx_cid"}),
            Column(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"));
  EXPECT_EQ((std::map<std::string, long long>{
                {"db", 3}, {"Cid2DataTable", 4}, {"VerTable", 3}, {"FolderTable", 3}}),
            VersionRows(db));
  EXPECT_EQ(8192, db.execScalar("PRAGMA page_size;"));
  EXPECT_EQ(std::string("CREATE TABLE Cid2DataTable (lid INTEGER, cid TEXT, type INTEGER, localTime INTEGER, "
                        "serverTime INTEGER, createTime INTEGER, collectTime INTEGER, srvStatus INTEGER, "
                        "authorType INTEGER, authorNumId INTEGER, authorGroupId INTEGER, bid INTEGER, appId "
                        "INTEGER, category INTEGER, starMark INTEGER, starTime INTEGER, contentType INTEGER, "
                        "folder INTEGER, draft BLOB, data BLOB, PRIMARY KEY(lid))"),
            db.execQuery("SELECT sql FROM sqlite_master WHERE name='Cid2DataTable';").getStringField(0));
  EXPECT_EQ(std::string("CREATE INDEX idx_serverTime ON Cid2DataTable(serverTime DESC)"),
            db.execQuery("SELECT sql FROM sqlite_master WHERE name='idx_serverTime';").getStringField(0));

  EXPECT_TRUE(KWTimer::IsTimerSet(store->GetStoreTimerCallback(), CKWCollectDataCenter::kTimerFlush));
  EXPECT_TRUE(KWTimer::IsTimerSet(store->GetStoreTimerCallback(), CKWCollectDataCenter::kTimerGuideItem));
  EXPECT_EQ(0u, store->CountItemRows());
  EXPECT_EQ(3u, store->Engine().GetTableVersion("db"));
}

// An older Cid2DataTable (version 3, no folder column) gains the column with default 0; a table
// already at 4 is left alone.
TEST_F(StoreOpenTest, UpgradeAddsFolderColumnOnlyToAnOlderItemTable) {
  const struct {
    DWORD itemVersion;
    const char* create;
  } kCases[] = {
      {3,
       "CREATE TABLE Cid2DataTable (lid INTEGER, cid TEXT, type INTEGER, localTime INTEGER, serverTime "
       "INTEGER, "
       "bid INTEGER, appId INTEGER, category INTEGER, contentType INTEGER, draft BLOB, data BLOB, "
       "PRIMARY KEY(lid));"},
      {4,
       "CREATE TABLE Cid2DataTable (lid INTEGER, cid TEXT, type INTEGER, localTime INTEGER, serverTime "
       "INTEGER, "
       "bid INTEGER, appId INTEGER, category INTEGER, contentType INTEGER, folder INTEGER, draft BLOB, "
       "data BLOB, extra INTEGER, PRIMARY KEY(lid));"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.itemVersion);
    fs::remove_all(Root());
    FS::RemoveAllFileSystems();
    CppSQLite3Buffer versionRow;
    versionRow.format("INSERT INTO VerTable VALUES ('Cid2DataTable', %u);", c.itemVersion);
    MakeFile({c.create, "INSERT INTO Cid2DataTable (lid, cid, type) VALUES (7, 'c7', 1);",
              "CREATE TABLE VerTable (name TEXT, ver INTEGER, PRIMARY KEY(name));",
              "INSERT INTO VerTable VALUES ('db', 3);", versionRow,
              "INSERT INTO VerTable VALUES ('VerTable', 3);",
              "CREATE TABLE FolderTable (id INTEGER, name TEXT, createTime INTEGER, modifyTime INTEGER, "
              "total INTEGER, PRIMARY KEY(id));",
              "INSERT INTO VerTable VALUES ('FolderTable', 3);"});

    CKWCollectDataCenter* store = GetCollectDataCenter();
    ASSERT_TRUE(store->IsStoreOpen());
    EXPECT_FALSE(fs::exists(Root() + "ForDel"));
    EXPECT_EQ(4u, store->Engine().GetTableVersion("Cid2DataTable"));
    EXPECT_EQ(1u, store->CountItemRows());
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    // The added column gives old rows folder 0; the untouched table keeps its NULL.
    EXPECT_EQ(c.itemVersion == 3 ? 0 : -1,
              db.execScalar("SELECT folder FROM Cid2DataTable WHERE lid = 7;", -1));
    // Only the 4 case had the extra column: an upgrade that rebuilt the table would lose it.
    EXPECT_EQ(c.itemVersion == 4 ? 1 : 0,
              db.execScalar("SELECT COUNT(*) FROM pragma_table_info('Cid2DataTable') WHERE name='extra';"));
    EXPECT_EQ(1,
              db.execScalar("SELECT COUNT(*) FROM pragma_table_info('Cid2DataTable') WHERE name='folder';"));
    db.close();
    RestartStore(client());
  }
}

// A store file whose 'db' version row reads as older than the current layout: the whole folder
// goes aside and is removed in the background at once, with no time passing; a new empty store
// takes its place at once.
TEST_F(StoreOpenTest, PositivelyOldStoreIsMovedAsideAndRemovedInTheBackground) {
  const std::vector<std::vector<const char*>> kOldFiles = {
      {"CREATE TABLE VerTable (name TEXT, ver INTEGER, PRIMARY KEY(name));",
       "INSERT INTO VerTable VALUES ('db', 2);"},
      {"CREATE TABLE VerTable (name TEXT, ver INTEGER, PRIMARY KEY(name));",
       "INSERT INTO VerTable VALUES ('db', 0);", "CREATE TABLE Foo (x INTEGER);"},
  };
  for (size_t i = 0; i < kOldFiles.size(); ++i) {
    SCOPED_TRACE(i);
    fs::remove_all(Root());
    FS::RemoveAllFileSystems();
    MakeFile(kOldFiles[i]);
    WriteFile(Root() + "/Image/old.png", "old picture");

    CKWCollectDataCenter* store = GetCollectDataCenter();
    ASSERT_TRUE(store->IsStoreOpen());
    EXPECT_EQ(3u, store->Engine().GetTableVersion("db"));
    EXPECT_FALSE(fs::exists(Root() + "/Image/old.png"));
    const std::string moved = Root() + "ForDel";
    EXPECT_EQ(fs::path(moved), fs::path(Utf8(FS::ConvertToPureFile(store->Engine().GetOldStorePath()))));
    EXPECT_EQ("old picture", ReadFile(moved + "/Image/old.png"));

    client().RunLoopsUntilIdle();
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_TRUE(fs::exists(File()));
    RestartStore(client());
  }
}

// Nothing but a version row read as older says a store is too old: a store whose 'db' row is
// missing or unreadable keeps its rows and files, and gets the row written again.
TEST_F(StoreOpenTest, StoreWithoutAReadableVersionRowIsKeptAndRepaired) {
  const struct {
    const char* name;
    std::vector<const char*> damage;
  } kCases[] = {
      {"row deleted", {"DELETE FROM VerTable WHERE name = 'db';"}},
      {"row without a value", {"UPDATE VerTable SET ver = NULL WHERE name = 'db';"}},
      {"row with text", {"UPDATE VerTable SET ver = 'three' WHERE name = 'db';"}},
      {"version table gone", {"DROP TABLE VerTable;"}},
      {"only foreign tables", {"DROP TABLE VerTable;", "DROP TABLE Cid2DataTable;", "DROP TABLE FolderTable;",
                               "CREATE TABLE Foo (x INTEGER);"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartOverWithThreeStoredItems();
    const long long rows = std::string(c.name) == "only foreign tables" ? 0 : 3;
    {
      CppSQLite3DB db;
      ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
      for (const char* sql : c.damage) ASSERT_GE(db.execDML(sql), 0) << sql;
    }
    WriteFile(Root() + "/Image/kept.png", "a picture");

    CKWCollectDataCenter* store = GetCollectDataCenter();
    ASSERT_TRUE(store->IsStoreOpen());
    EXPECT_EQ(3u, store->Engine().GetTableVersion("db"));
    client().Advance(1000);
    EXPECT_FALSE(fs::exists(Root() + "ForDel"));
    EXPECT_EQ("a picture", ReadFile(Root() + "/Image/kept.png"));
    RestartStore(client());
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    if (rows) {
      EXPECT_EQ(rows, RowCount(db));
    }
    EXPECT_EQ(3, VersionRows(db)["db"]);
    EXPECT_EQ(4, VersionRows(db)["Cid2DataTable"]);
  }
}

// A new item of the next run takes the lid after the largest stored one, however the opening
// read the file: whole, repaired without its version table, or with rows written by another
// connection since the last run; an empty table starts at 1.
TEST_F(StoreOpenTest, NextRunsNewItemTakesTheLidAfterTheLargestStored) {
  const struct {
    const char* name;
    std::vector<const char*> change;
    DWORD expected;
  } kCases[] = {
      {"as the store left it", {}, 4},
      {"version table gone", {"DROP TABLE VerTable;"}, 4},
      {"row added by another connection", {"INSERT INTO Cid2DataTable (lid, type) VALUES (900, 1);"}, 901},
      {"largest row deleted", {"DELETE FROM Cid2DataTable WHERE lid = 3;"}, 3},
      {"every row deleted", {"DELETE FROM Cid2DataTable;"}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartOverWithThreeStoredItems();
    {
      CppSQLite3DB db;
      ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
      for (const char* sql : c.change) ASSERT_GE(db.execDML(sql), 0) << sql;
    }
    CKWCollectDataCenter* store = GetCollectDataCenter();
    ASSERT_TRUE(store->IsStoreOpen());
    CKWComPtr<IKWData> record = NewRecord(1);
    ASSERT_EQ(S_OK, store->AddItemToDc(1, record, TRUE));
    EXPECT_EQ(c.expected, record->GetDWord(ItemKey::dwId));
    RestartStore(client());
  }
}

// A folder moved aside and not removed yet, by this run or an earlier one, neither blocks the
// store nor stays: a leftover is replaced by the next move, a run that ends at once (no time
// passing) still removes what it moved aside, and one left by an earlier run goes at the next
// start.
TEST_F(StoreOpenTest, LeftoverMovedAsideFolderNeverBlocksTheStoreAndGoesInAnyRun) {
  const std::string moved = Root() + "ForDel";
  const std::vector<const char*> kOldStore = {"CREATE TABLE VerTable (name TEXT, ver INTEGER, PRIMARY KEY(name));",
                                              "INSERT INTO VerTable VALUES ('db', 2);"};
  WriteFile(moved + "/Image/leftover.png", "an earlier run's");
  MakeFile(kOldStore);
  WriteFile(Root() + "/Image/old.png", "old picture");

  CKWCollectDataCenter* store = GetCollectDataCenter();
  ASSERT_TRUE(store->IsStoreOpen());
  EXPECT_EQ(3u, store->Engine().GetTableVersion("db"));
  EXPECT_EQ("old picture", ReadFile(moved + "/Image/old.png"));
  EXPECT_FALSE(fs::exists(moved + "/Image/leftover.png"));
  // The run ends at once: the folder goes all the same.
  RestartStore(client());
  EXPECT_FALSE(fs::exists(moved));

  // A leftover of an earlier run that could not remove it goes at the next start.
  WriteFile(moved + "/Image/leftover.png", "an earlier run's");
  store = GetCollectDataCenter();
  EXPECT_TRUE(store->IsStoreOpen());
  client().RunLoopsUntilIdle();
  EXPECT_FALSE(fs::exists(moved));
  EXPECT_TRUE(fs::exists(File()));
}

// A file that cannot be read may still be the user's store: it is neither moved nor deleted nor
// written, and the store works without it.
TEST_F(StoreOpenTest, UnreadableStoreFileIsKeptUntouched) {
  // Rows of a real store first.
  {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (int i = 0; i < 3; ++i) store->AddItemToDc(1, NewRecord(1), TRUE);
    store->FlushDataCenter();
    RestartStore(client());
  }
  const std::string stored = ReadFile(File());

  struct Case {
    const char* name;
    const char* reason;  // SQLite's message
    std::function<void(CppSQLite3DB&)> before;  // makes the file unreadable
    std::function<void(CppSQLite3DB&)> after;   // makes it readable again
  };
  const Case kCases[] = {
      {"locked by another connection", "database is locked",
       [&](CppSQLite3DB& other) {
         ASSERT_EQ(SQLITE_OK, other.open(File().c_str()));
         ASSERT_GE(other.execDML("BEGIN EXCLUSIVE;"), 0);
       },
       [](CppSQLite3DB& other) { other.execDML("COMMIT;"); }},
      {"garbage bytes", "file is not a database", [&](CppSQLite3DB&) { WriteFile(File(), std::string(8192, 'x')); },
       [&](CppSQLite3DB&) { WriteFile(File(), stored); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    client().ClearLog();
    CppSQLite3DB other;
    c.before(other);
    const std::string unreadable = ReadFile(File());

    CKWCollectDataCenter* store = GetCollectDataCenter();
    EXPECT_FALSE(store->IsStoreOpen());
    EXPECT_TRUE(store->Engine().IsStoreFileUnreadable());
    EXPECT_TRUE(client().HasLogLine("store file unreadable")) << c.name;
    // At the error level, with the file and SQLite's own words.
    bool told = false;
    for (const KWLogLine& line : client().LogLines())
      if (line.text.find("store file unreadable") != std::string::npos)
        told = line.record.level == kLogError && line.text.find("ty3.db") != std::string::npos &&
               line.text.find(std::string(c.reason)) != std::string::npos;
    EXPECT_TRUE(told) << c.name;
    // The store still takes items, in memory.
    ASSERT_EQ(S_OK, store->AddItemToDc(1, NewRecord(1), TRUE));
    client().Advance(30000);
    EXPECT_FALSE(fs::exists(Root() + "ForDel"));
    EXPECT_EQ(unreadable, ReadFile(File()));
    RestartStore(client());
    EXPECT_EQ(unreadable, ReadFile(File()));

    c.after(other);
    other.close();
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(File().c_str()));
    EXPECT_EQ(3, RowCount(db));
    EXPECT_TRUE(RowRecord(db, 3));
  }
}

// Creating the tables is all or nothing: a statement that fails undoes the ones before it.
TEST_F(StoreOpenTest, TableCreationThatFailsLeavesNoTableBehind) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  ASSERT_TRUE(store->IsStoreOpen());
  // FolderTable stays, so that its CREATE, the last one, fails.
  ASSERT_GE(store->Engine().Db().execDML("DROP TABLE Cid2DataTable;"), 0);
  ASSERT_GE(store->Engine().Db().execDML("DROP TABLE VerTable;"), 0);
  EXPECT_FALSE(store->CreateStoreTables());
  EXPECT_TRUE(client().HasLogLine("CreateStoreTables!failed"));
  EXPECT_EQ((std::set<std::string>{"FolderTable"}),
            Column(store->Engine().Db(), "SELECT name FROM sqlite_master WHERE type='table';"));
  EXPECT_TRUE(sqlite3_get_autocommit(store->Engine().Db().getDB()));
}

TEST_F(StoreOpenTest, TempAliasMountedEarlierLeavesTempImageUnmounted) {
  ASSERT_FALSE(
      FAILED(FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("elsewhere")), u"TrovaryTempPath:")));
  CKWCollectDataCenter* store = GetCollectDataCenter();
  EXPECT_TRUE(store->Engine().AreFoldersMounted());
  EXPECT_FALSE(FS::IsFileSystemExist(u"TrovaryTempImagePath:"));
  EXPECT_TRUE(FS::IsFileSystemExist(u"TrovaryHtmlPath:"));
}

TEST_F(StoreOpenTest, AddFileIntoDcCopiesUnderAFreshNameOfTheKindsFolder) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  const struct {
    DWORD kind;
    const char* source;
    const char16_t* alias;
    const char* suffix;  // null: the copy fails
  } kCases[] = {
      {3, "voice.amr", u"TrovaryAudioPath:", ".amr"},
      {3, "voice", u"TrovaryAudioPath:", ""},
      {4, "page.html", u"TrovaryHtmlPath:", ".html"},
      {2, "not-a-picture.png", u"TrovaryImagePath:", ".png"},  // undecodable: a plain copy
      {5, "other.bin", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    const std::string source = client().PathIn(std::string("in/") + c.source);
    WriteFile(source, std::string("bytes of ") + c.source);
    CKWStringW stored = u"untouched";
    const HRESULT hr = store->AddFileIntoDc(c.kind, CKWStringW::FromUtf8(source), stored);
    if (!c.suffix) {
      EXPECT_EQ(E_FAIL, hr);
      EXPECT_EQ(CKWStringW(u"untouched"), stored);
      continue;
    }
    ASSERT_EQ(S_OK, hr);
    ASSERT_TRUE(stored.StartsWith(c.alias)) << Utf8(stored);
    const CKWStringW name = stored.Mid(CKWStringW(c.alias).GetLength());
    EXPECT_EQ(std::string(c.suffix).empty() ? -1 : name.GetLength() - int(strlen(c.suffix)), name.Find(u'.'));
    EXPECT_TRUE(name.EndsWith(CKWStringW::FromUtf8(c.suffix)));
    EXPECT_EQ(std::string("bytes of ") + c.source, ReadFile(Utf8(FS::ConvertToPureFile(stored))));
  }
}

TEST_F(StoreOpenTest, ClosedConnectionAnswersZeroCounts) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  store->AddItemToDc(1, NewRecord(1), TRUE);
  store->FlushDataCenter();
  store->Engine().Db().close();
  EXPECT_EQ(0u, store->CountItemRows());
  EXPECT_EQ(0u, store->Engine().GetTableVersion("db"));
}

}  // namespace
