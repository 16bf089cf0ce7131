/*
 * Runs the CppSQLite3 classes against real files in the client's data folder. SQL goes in through
 * a connection, directly or as a compiled statement with bound parameters, and rows come back
 * through a query that already stands on its first row. Failures are not thrown at the caller:
 * they appear as -1, a default value or an ended query, with the SQLite code kept for a later
 * look. Other tests cover what carries over between calls, such as bindings, change counts and
 * locks, and how long a query stays readable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/granite/CppSQLite3.h"
#include "testing/client/KWClientFixture.h"

namespace {

// Reads in binary mode, so the comparison with what was written is byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using SqliteFileTest = KWClientFixture;

class SqliteWrapperTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    path_ = client().PathIn("store.db");
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can count
    // on an open connection.
    ASSERT_EQ(SQLITE_OK, db_.open(path_.c_str()));
  }
  void TearDown() override {
    // Closed before the base is torn down, the reverse of SetUp.
    db_.close();
    KWClientFixture::TearDown();
  }

  // The default of -1 tells a failed query from an empty table, which gives 0. The name goes into
  // the SQL unquoted, so pass only plain table names.
  int Count(const char* table) {
    CppSQLite3Buffer sql;
    return db_.execScalar(sql.format("SELECT COUNT(*) FROM %s;", table), -1);
  }

  std::string path_;
  CppSQLite3DB db_;
};

TEST_F(SqliteWrapperTest, EveryBindKindRoundTripsByIndexAndByName) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE t (id INTEGER, big INTEGER, u32 INTEGER, u64 INTEGER, name TEXT, "
                           "wide TEXT, wideObj TEXT, data BLOB, emptyBlob BLOB, nullBlob BLOB, f REAL);"));
  CppSQLite3Statement st = db_.compileStatement("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?,?);");
  ASSERT_TRUE(st.valid());
  // Zeros at the start and inside show that the length given decides, not a terminator.
  const unsigned char blob[] = {0x00, 0xFF, 0x10, 0x00, 0x7F};
  st.bind(1, 7);
  st.bind(2, static_cast<int64_t>(0x7FFFFFFFFFFFFFFFll));
  // Must be widened without a sign: it reads back as 4294967295, not -1.
  st.bind(3, static_cast<DWORD>(0xFFFFFFFFu));
  // SQLite's integers are signed 64-bit, so all bits set is stored as such and reads back as -1.
  st.bind(4, ~static_cast<UINT64>(0));
  st.bind(5, "Grüße");
  st.bind(6, u"宽文本 ü");
  // Wide text goes in as UTF-16 and is read back as UTF-8. The symbol in the next value lies
  // outside the 16-bit range and needs a surrogate pair.
  st.bind(7, CKWStringW(u"obj 𝄞"));
  st.bind(8, blob, static_cast<int>(sizeof blob));
  // A length of 0 with a valid pointer stores an empty blob, not NULL. Both read back with length
  // 0, so only fieldIsNull tells them apart.
  st.bindBlob(9, blob, 0);
  st.bindNull(10);
  st.bind(11, 2.5);
  EXPECT_EQ(1, st.execDML());
  EXPECT_EQ(1, db_.lastRowId());

  CppSQLite3Query q = db_.execQuery("SELECT * FROM t;");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(11, q.numFields());
  EXPECT_STREQ("wideObj", q.fieldName(6));
  // Parameters count from 1 and columns from 0, so the value bound at 7 is field 6. Names match in
  // any letter case.
  EXPECT_EQ(6, q.fieldIndex("WIDEOBJ"));
  EXPECT_EQ(7, q.getIntField(0));
  EXPECT_EQ(7, q.getIntField("id"));
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFll, q.getInt64Field("big"));
  EXPECT_EQ(4294967295ll, q.getInt64Field(2));
  EXPECT_EQ(-1, q.getInt64Field("u64"));
  EXPECT_STREQ("Grüße", q.getStringField("name"));
  EXPECT_EQ(std::string("宽文本 ü"), q.getStringField(5));
  EXPECT_EQ(std::string("obj 𝄞"), q.getStringField("wideObj"));
  int len = -1;
  const unsigned char* got = q.getBlobField("data", len);
  ASSERT_EQ(static_cast<int>(sizeof blob), len);
  EXPECT_EQ(0, std::memcmp(blob, got, sizeof blob));
  EXPECT_FALSE(q.fieldIsNull("emptyBlob"));
  q.getBlobField("emptyBlob", len);
  EXPECT_EQ(0, len);
  EXPECT_TRUE(q.fieldIsNull("nullBlob"));
  EXPECT_EQ(nullptr, q.getBlobField(9, len));
  EXPECT_EQ(0, len);
  EXPECT_DOUBLE_EQ(2.5, q.getFloatField("f"));

  // NULL, a column out of range and an unknown name give the caller's default.
  EXPECT_EQ(-5, q.getIntField("nullBlob", -5));
  EXPECT_EQ(-6, q.getIntField(99, -6));
  EXPECT_EQ(-7, q.getInt64Field("noSuchColumn", -7));
  EXPECT_STREQ("dflt", q.getStringField("nullBlob", "dflt"));
  EXPECT_STREQ("dflt", q.getStringField(-1, "dflt"));
  EXPECT_EQ(SQLITE_NULL, q.fieldDataType(42));

  q.nextRow();
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(SQLITE_OK, q.errorCode());
  // Past the last row the column still exists, but there is no value to read, so the default is
  // returned.
  EXPECT_EQ(-1, q.getIntField(0, -1));
}

TEST_F(SqliteWrapperTest, StatementRunsAgainWithNewBindingsAndClearedBindingsBindNull) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"));
  CppSQLite3Statement st = db_.compileStatement("REPLACE INTO t (k, v) VALUES (?, ?);");
  for (int i = 1; i <= 3; ++i) {
    // Binding works again straight after a run, with no reset by the caller. SQLite refuses to
    // bind on a statement still in mid-run, so execDML has to leave it reset.
    st.bind(1, i);
    st.bind(2, std::string("v") + std::to_string(i));
    EXPECT_EQ(1, st.execDML());
  }
  st.bind(1, 2);
  st.bind(2, "changed");
  // Key 2 exists, so REPLACE removes the old row and inserts a new one; SQLite counts only the
  // insert.
  EXPECT_EQ(1, st.execDML());
  // SQLite keeps bindings from run to run. Without this call row 4 would get "changed" from the
  // run before instead of NULL.
  st.clearBindings();
  st.bind(1, 4);
  EXPECT_EQ(1, st.execDML());

  CppSQLite3Statement sel = db_.compileStatement("SELECT v FROM t WHERE k = ?;");
  const struct {
    int k;
    const char* v;  // null: the value is NULL
  } rows[] = {{1, "v1"}, {2, "changed"}, {3, "v3"}, {4, nullptr}};
  for (const auto& r : rows) {
    sel.bind(1, r.k);
    // The query goes out of scope at the end of each round, before the statement is bound again.
    CppSQLite3Query q = sel.execQuery();
    ASSERT_FALSE(q.eof()) << r.k;
    if (r.v)
      EXPECT_STREQ(r.v, q.getStringField(0)) << r.k;
    else
      EXPECT_TRUE(q.fieldIsNull(0)) << r.k;
  }
  EXPECT_EQ(4, Count("t"));
}

TEST_F(SqliteWrapperTest, FailedBindWritesNothingAndIsReportedOnce) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE t (a INTEGER, b INTEGER);"));
  CppSQLite3Statement st = db_.compileStatement("INSERT INTO t VALUES (?, ?);");
  st.bind(1, 1);
  st.bind(2, 2);
  // The bind itself reports nothing here; the error is held until the statement is run.
  st.bind(3, 3);  // no such parameter
  // Parameters 1 and 2 were bound correctly, yet the statement is not run at all, so no row is
  // stored.
  EXPECT_EQ(-1, st.execDML());
  EXPECT_EQ(SQLITE_RANGE, st.errorCode());
  EXPECT_EQ(0, Count("t"));
  // The next row, fully bound, goes in.
  st.bind(1, 4);
  st.bind(2, 5);
  EXPECT_EQ(1, st.execDML());
  // The earlier report used the error up; it does not block later runs.
  EXPECT_EQ(SQLITE_OK, st.errorCode());
  EXPECT_EQ(1, Count("t"));
}

TEST_F(SqliteWrapperTest, FormatQuotesHostileTextSoItIsStoredNotRun) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (name TEXT);"));
  const char* hostile = "O'Brien'); DROP TABLE x;--";
  CppSQLite3Buffer sql;
  // %Q adds the outer quotes and doubles those inside, so the whole text stays one string literal
  // and its DROP TABLE is only data.
  EXPECT_STREQ("INSERT INTO x (name) VALUES ('O''Brien''); DROP TABLE x;--');",
               sql.format("INSERT INTO x (name) VALUES (%Q);", hostile));
  EXPECT_EQ(1, db_.execDML(sql));
  // %q doubles the quotes but adds none around the text, so the format has to supply them.
  EXPECT_EQ(1, db_.execDML(sql.format("INSERT INTO x (name) VALUES ('%q');", hostile)));
  // A null pointer with %Q becomes the bare word NULL, which the IS NULL count below finds.
  EXPECT_EQ(1, db_.execDML(sql.format("INSERT INTO x (name) VALUES (%Q);", static_cast<const char*>(nullptr))));

  CppSQLite3Query q = db_.execQuery(sql.format("SELECT COUNT(*) FROM x WHERE name = %Q;", hostile));
  // The %Q and the '%q' rows hold the same text; the NULL row equals nothing.
  EXPECT_EQ(2, q.getIntField(0));
  EXPECT_EQ(1, db_.execScalar("SELECT COUNT(*) FROM x WHERE name IS NULL;"));

  // The usual conversions follow SQLite's printf.
  EXPECT_STREQ("SELECT 4294967295, 18446744073709551615, -3, t;",
               sql.format("SELECT %u, %llu, %d, %s;", 0xFFFFFFFFu, ~0ull, -3, "t"));
}

TEST_F(SqliteWrapperTest, SecondStatementInOneCallIsRefusedAndNothingRuns) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  // Refused before the first statement runs, so the insert has no effect either, as the count of 0
  // confirms.
  EXPECT_EQ(-1, db_.execDML("INSERT INTO x VALUES (1); DROP TABLE x;"));
  EXPECT_EQ(SQLITE_MISUSE, db_.lastErrorCode());
  EXPECT_FALSE(db_.compileStatement("SELECT 1; SELECT 2;").valid());
  EXPECT_EQ(0, Count("x"));
  // Trailing blanks and comments are no statement.
  EXPECT_EQ(1, db_.execDML("INSERT INTO x VALUES (1);  -- the first row\n "));
  EXPECT_EQ(1, Count("x"));
}

TEST_F(SqliteWrapperTest, ChangesCountRowsOfTheStatementOnly) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, db_.execDML("INSERT INTO x VALUES (1);"));
  EXPECT_EQ(3, db_.execDML("UPDATE x SET a = 2;"));
  // Schema statements and transactions change no row, whatever ran before them.
  EXPECT_EQ(0, db_.execDML("CREATE INDEX IF NOT EXISTS idx_a ON x(a);"));
  EXPECT_EQ(0, db_.execDML("BEGIN TRANSACTION;"));
  EXPECT_EQ(3, db_.execDML("DELETE FROM x;"));
  EXPECT_EQ(0, db_.execDML("COMMIT TRANSACTION;"));
  // No row matched, which is a success with 0; a failure would be -1.
  EXPECT_EQ(0, db_.execDML("DELETE FROM x;"));
}

TEST_F(SqliteWrapperTest, FailuresOfStatementsAnswerErrorsNotRows) {
  CppSQLite3Query q = db_.execQuery("SELECT * FROM missing;");
  // A failed query looks like an empty one at first. Only errorCode separates them: an empty
  // result ends with SQLITE_OK.
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(SQLITE_ERROR, q.errorCode());
  EXPECT_NE(std::string::npos, q.errorMessage().find("missing"));
  EXPECT_EQ(SQLITE_ERROR, db_.lastErrorCode());
  EXPECT_EQ(-1, db_.execDML("INSERT INTO missing VALUES (1);"));
  EXPECT_EQ(9, db_.execScalar("SELECT a FROM missing;", 9));
  CppSQLite3Statement st = db_.compileStatement("SELEKT 1;");
  EXPECT_FALSE(st.valid());
  EXPECT_EQ(SQLITE_ERROR, st.errorCode());
  // Calls on a statement that did not compile are allowed: the bind does nothing visible, and
  // running it gives -1 or no rows.
  st.bind(1, 1);
  EXPECT_EQ(-1, st.execDML());
  EXPECT_TRUE(st.execQuery().eof());
  // A statement that fails while stepping ends its rows with the error.
  CppSQLite3Query bad = db_.execQuery("SELECT abs(-9223372036854775807 - 1);");
  EXPECT_TRUE(bad.eof());
  EXPECT_EQ(SQLITE_ERROR, bad.errorCode());
}

TEST_F(SqliteFileTest, FileThatIsNotADatabaseFailsAndStaysUnchanged) {
  const std::string path = client().PathIn("garbage.db");
  std::string garbage;
  // 300 times 35 characters gives 10500 bytes. The file must not be empty, since SQLite takes an
  // empty file for a new database.
  for (int i = 0; i < 300; ++i) garbage += "this is not a database file at all ";
  std::ofstream(path, std::ios::binary) << garbage;

  CppSQLite3DB db;
  // SQLite reads the file at the first statement, so the open itself goes through.
  ASSERT_EQ(SQLITE_OK, db.open(path.c_str()));
  CppSQLite3Query q = db.execQuery("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='x';");
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(SQLITE_NOTADB, q.errorCode());
  EXPECT_EQ(-1, db.execDML("CREATE TABLE x (a INTEGER);"));
  EXPECT_EQ(SQLITE_NOTADB, db.lastErrorCode());
  EXPECT_EQ(-1, db.execDML("INSERT INTO x VALUES (1);"));
  EXPECT_FALSE(db.compileStatement("INSERT INTO x VALUES (1);").valid());
  // Without a default given, a failed scalar reads as 0, which looks the same as a stored 0.
  EXPECT_EQ(0, db.execScalar("SELECT ver FROM VerTable WHERE name = 'db';"));
  db.close();
  // Compared after closing, so a write made by close would be noticed as well.
  EXPECT_EQ(garbage, ReadBytes(path));
}

TEST_F(SqliteFileTest, OpenFailureLeavesAClosedConnectionThatRefusesCalmly) {
  CppSQLite3DB db;
  // Opening may create the file but not the folders above it.
  EXPECT_EQ(SQLITE_CANTOPEN, db.open(client().PathIn("no/such/folder/x.db").c_str()));
  EXPECT_FALSE(db.valid());
  EXPECT_EQ(SQLITE_CANTOPEN, db.open(""));
  EXPECT_EQ(SQLITE_CANTOPEN, db.open(nullptr));
  EXPECT_EQ(-1, db.execDML("CREATE TABLE x (a);"));
  // The code now describes the call on a closed connection and has replaced the one from the
  // failed open.
  EXPECT_EQ(SQLITE_MISUSE, db.lastErrorCode());
  CppSQLite3Query q = db.execQuery("SELECT 1;");
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(0, q.numFields());
  CppSQLite3Statement st = db.compileStatement("SELECT ?;");
  EXPECT_FALSE(st.valid());
  st.bind(1, u"x");
  st.bindNull(1);
  EXPECT_EQ(-1, st.execDML());
  EXPECT_EQ(0, db.lastRowId());
  // Closing is allowed although no open succeeded.
  db.close();
}

TEST_F(SqliteFileTest, BackslashesInThePathAreSeparators) {
  // The folder has to exist first, as opening does not create it.
  std::filesystem::create_directories(client().PathIn("sub"));
  CppSQLite3DB db;
  // On systems where a backslash is an ordinary character in names, an unconverted path would not
  // reach the folder sub, and the check below would find no file there.
  ASSERT_EQ(SQLITE_OK, db.open((client().DataFolder() + "\\sub\\b.db").c_str()));
  EXPECT_EQ(0, db.execDML("CREATE TABLE x (a);"));
  db.close();
  EXPECT_TRUE(std::filesystem::is_regular_file(client().PathIn("sub/b.db")));
}

TEST_F(SqliteWrapperTest, WriteLockHeldByAnotherConnectionFailsBusyInsteadOfWaiting) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  CppSQLite3DB other;
  // A second connection to the same file is needed, because a connection is not blocked by its own
  // lock.
  ASSERT_EQ(SQLITE_OK, other.open(path_.c_str()));
  // EXCLUSIVE shuts out readers as well as writers here, which is why the SELECT below fails too.
  ASSERT_EQ(0, other.execDML("BEGIN EXCLUSIVE;"));

  db_.setBusyTimeout(5);
  EXPECT_EQ(-1, db_.execDML("INSERT INTO x VALUES (1);"));
  EXPECT_EQ(SQLITE_BUSY, db_.lastErrorCode());
  CppSQLite3Statement st = db_.compileStatement("INSERT INTO x VALUES (?);");
  st.bind(1, 2);
  EXPECT_EQ(-1, st.execDML());
  EXPECT_EQ(SQLITE_BUSY, st.errorCode());
  CppSQLite3Query q = db_.execQuery("SELECT COUNT(*) FROM x;");
  EXPECT_TRUE(q.eof());
  EXPECT_EQ(SQLITE_BUSY, q.errorCode());

  ASSERT_EQ(0, other.execDML("COMMIT;"));
  // Nothing is bound again: the value 2 survived the failed run, so the caller can simply repeat
  // it once the lock is gone.
  EXPECT_EQ(1, st.execDML());
  EXPECT_EQ(1, Count("x"));
}

TEST_F(SqliteWrapperTest, QueryOutlivesItsStatementAndTheConnection) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  for (int i = 1; i <= 3; ++i) {
    CppSQLite3Buffer sql;
    ASSERT_EQ(1, db_.execDML(sql.format("INSERT INTO x VALUES (%d);", i)));
  }
  CppSQLite3Query q;
  {
    CppSQLite3Statement st = db_.compileStatement("SELECT a FROM x ORDER BY a;");
    // The statement goes out of scope right after this, so the query must keep alive what it needs
    // to step on.
    q = st.execQuery();
  }
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(1, q.getIntField(0));
  db_.close();
  // The row is fetched after close, not served from an earlier read, so an open query must also
  // keep the database usable.
  q.nextRow();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(2, q.getIntField(0));
  q.finalize();
  EXPECT_TRUE(q.eof());
  // Row 3 was never read, but finalize drops the rest, and reads fall back to the default 0.
  EXPECT_EQ(0, q.getIntField(0));
}

TEST_F(SqliteWrapperTest, RunningTheStatementAgainEndsTheRowsOfItsEarlierQuery) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  ASSERT_EQ(1, db_.execDML("INSERT INTO x VALUES (1);"));
  ASSERT_EQ(1, db_.execDML("INSERT INTO x VALUES (2);"));
  CppSQLite3Statement st = db_.compileStatement("SELECT a FROM x ORDER BY a;");
  CppSQLite3Query first = st.execQuery();
  ASSERT_FALSE(first.eof());
  // Both queries share one compiled statement. Running it again starts it from the first row, so
  // the earlier query loses its place.
  CppSQLite3Query second = st.execQuery();
  ASSERT_FALSE(second.eof());
  EXPECT_EQ(1, second.getIntField(0));
  // The overtaken query neither reads the new run's rows nor disturbs them.
  EXPECT_EQ(-1, first.getIntField(0, -1));
  // Must not step the shared statement: that would move the second query on, and its next row
  // would no longer be 2.
  first.nextRow();
  EXPECT_TRUE(first.eof());
  // Must not reset it either, or the second query would start again at row 1.
  first.finalize();
  second.nextRow();
  ASSERT_FALSE(second.eof());
  EXPECT_EQ(2, second.getIntField(0));
}

TEST_F(SqliteWrapperTest, OneConnectionServesTwoThreadsAtOnce) {
  ASSERT_EQ(0, db_.execDML("CREATE TABLE x (a INTEGER);"));
  constexpr int kRows = 200;
  // Both threads only count failures; the verdict comes after the join.
  std::atomic<int> failures{0};
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    CppSQLite3Statement st = db_.compileStatement("INSERT INTO x VALUES (?);");
    for (int i = 0; i < kRows; ++i) {
      st.bind(1, i);
      // The change count has to belong to this insert, even while the other thread uses the same
      // connection.
      if (st.execDML() != 1) ++failures;
    }
    writing = false;
  });
  int lastSeen = 0;
  int reads = 0;
  // The second condition ensures at least one read if the writer is done before the loop starts.
  while (writing || reads == 0) {
    CppSQLite3Query q = db_.execQuery("SELECT COUNT(*), MAX(a) FROM x;");
    if (q.eof() || q.errorCode() != SQLITE_OK) ++failures;
    const int n = q.getIntField(0, -1);
    // Rows are only added, so the count may not fall. A failed read gives -1 and, on a first read,
    // is caught here as well.
    if (n < lastSeen) ++failures;
    lastSeen = n;
    ++reads;
  }
  // The writer uses the fixture's connection, so it has to end before the final count and before
  // TearDown closes it.
  writer.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(kRows, Count("x"));
}

}  // namespace
