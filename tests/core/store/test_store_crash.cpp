// A process killed in the middle of a flush leaves a store file that opens, is sound, and holds
// what the flush before it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

constexpr DWORD kItems = 1000;
constexpr DWORD kKillAfterRows = 500;

// The child: a client of its own on the folder, one full flush of every item, then a second
// flush of every item changed, stopped for good after half of its rows; the parent kills it.
[[noreturn]] void RunChild(const std::string& folder, int signalFd) {
  KWTestClient client(folder);
  CKWCollectDataCenter* store = GetCollectDataCenter();
  std::vector<CKWComPtr<IKWData>> records;
  for (DWORD i = 0; i < kItems; ++i) {
    records.push_back(NewRecord(1, u"first flush"));
    store->AddItemToDc(1, records.back(), TRUE);
  }
  store->FlushDataCenter();
  for (auto& r : records) r->SetString(ItemKey::strTitle, u"second flush");
  DWORD rows = 0;
  CKWStoreEngine::SetFlushRowHook([&](DWORD) {
    if (++rows != kKillAfterRows) return;
    const char done = 1;
    if (write(signalFd, &done, 1) != 1) _exit(2);
    for (;;) pause();
  });
  store->FlushDataCenter();
  _exit(3);  // the parent should have killed us before
}

TEST(StoreCrashTest, KilledDuringFlushLeavesTheFileOfThePreviousFlush) {
  std::string folder = (std::filesystem::temp_directory_path() / "trovary-store-crash.XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    RunChild(folder, fds[1]);
  }
  close(fds[1]);
  char byte = 0;
  const ssize_t got = read(fds[0], &byte, 1);
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(1, got) << "the child ended before it reached the middle of its flush";
  ASSERT_TRUE(WIFSIGNALED(status));

  {
    CppSQLite3DB db;
    ASSERT_EQ(SQLITE_OK, db.open(StoreFile(folder).c_str()));
    EXPECT_STREQ("ok", db.execQuery("PRAGMA integrity_check;").getStringField(0));
    ASSERT_EQ(kItems, RowCount(db));
    for (DWORD lid = 1; lid <= kItems; ++lid) {
      CKWComPtr<IKWData> r = RowRecord(db, lid);
      ASSERT_TRUE(r) << lid;
      ASSERT_EQ(CKWStringW(u"first flush"), r->GetString(ItemKey::strTitle)) << lid;
    }
  }
  {
    // The store opens the file as its own, without replacing it.
    KWTestClient client(folder);
    CKWCollectDataCenter* store = GetCollectDataCenter();
    EXPECT_TRUE(store->IsStoreOpen());
    EXPECT_EQ(kItems, store->CountItemRows());
    CKWComPtr<IKWData> r = NewRecord(1);
    store->AddItemToDc(1, r, TRUE);
    EXPECT_EQ(kItems + 1, r->GetDWord(ItemKey::dwId));
  }
  EXPECT_FALSE(std::filesystem::exists(StoreRoot(folder) + "ForDel"));
  std::filesystem::remove_all(folder);
}

}  // namespace
