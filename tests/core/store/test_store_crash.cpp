// A process killed at any point of a flush leaves a store file that opens, is sound, and holds
// either all of that flush or all of the flush before it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

constexpr DWORD kItems = 200;
// Kill points over the second flush's statements (its rows and what frames them), and a few
// past its end, where the child finishes on its own.
constexpr int kKillPoints = 50;
constexpr int kStatementSpan = static_cast<int>(kItems) + 10;

int g_statements = 0;
int g_killAt = 0;

// Counts the connection's own statements; at the chosen one the process dies as by kill -9.
int KillAtStatement(unsigned, void*, void*, void*) {
  if (++g_statements == g_killAt) raise(SIGKILL);
  return 0;
}

// The child: a client of its own on the folder, one full flush of every item, then a second
// flush of every item changed, killed by itself at its `killAt`-th statement.
[[noreturn]] void RunChild(const std::string& folder, int killAt) {
  KWTestClient client(folder);
  CKWCollectDataCenter* store = GetCollectDataCenter();
  std::vector<CKWComPtr<IKWData>> records;
  for (DWORD i = 0; i < kItems; ++i) {
    records.push_back(NewRecord(1, u"first flush"));
    store->AddItemToDc(1, records.back(), TRUE);
  }
  store->FlushDataCenter();
  for (auto& r : records) r->SetString(ItemKey::strTitle, u"second flush");
  g_killAt = killAt;
  sqlite3_trace_v2(store->Engine().Db().getDB(), SQLITE_TRACE_STMT, &KillAtStatement, nullptr);
  store->FlushDataCenter();
  sqlite3_trace_v2(store->Engine().Db().getDB(), 0, nullptr, nullptr);
  _exit(0);
}

// The file as a fresh connection finds it: sound, every row of one flush. "" when it is not.
std::string CheckStoreFile(const std::string& folder) {
  CppSQLite3DB db;
  if (db.open(StoreFile(folder).c_str()) != SQLITE_OK) return "the file does not open";
  if (std::string("ok") != db.execQuery("PRAGMA integrity_check;").getStringField(0)) return "not sound";
  if (RowCount(db) != kItems) return "rows lost: " + std::to_string(RowCount(db));
  CKWStringW title;
  for (DWORD lid = 1; lid <= kItems; ++lid) {
    CKWComPtr<IKWData> r = RowRecord(db, lid);
    if (!r) return "row " + std::to_string(lid) + " unreadable";
    if (lid == 1) title = r->GetString(ItemKey::strTitle);
    if (r->GetString(ItemKey::strTitle) != title) return "half a flush at row " + std::to_string(lid);
  }
  if (title != CKWStringW(u"first flush") && title != CKWStringW(u"second flush")) return "foreign rows";
  return std::string();
}

TEST(StoreCrashTest, KilledAtAnyStatementOfAFlushLeavesOneWholeFlush) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> point(1, kStatementSpan);
  int killed = 0;
  for (int i = 0; i < kKillPoints; ++i) {
    const int killAt = point(random);
    SCOPED_TRACE("killed at statement " + std::to_string(killAt));
    std::string folder = (std::filesystem::temp_directory_path() / "trovary-store-crash.XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunChild(folder, killAt);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(SIGKILL, WTERMSIG(status));
      ++killed;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed on its own";
    }

    ASSERT_EQ("", CheckStoreFile(folder));
    {
      // The store opens the file as its own, without replacing it.
      KWTestClient client(folder);
      CKWCollectDataCenter* store = GetCollectDataCenter();
      ASSERT_TRUE(store->IsStoreOpen());
      ASSERT_EQ(kItems, store->CountItemRows());
      CKWComPtr<IKWData> r = NewRecord(1);
      store->AddItemToDc(1, r, TRUE);
      EXPECT_EQ(kItems + 1, r->GetDWord(ItemKey::dwId));
    }
    EXPECT_FALSE(std::filesystem::exists(StoreRoot(folder) + "ForDel"));
    std::filesystem::remove_all(folder);
  }
  // The points must mostly fall inside the flush, or the loop proves little.
  EXPECT_GE(killed, kKillPoints / 2);
}

}  // namespace
