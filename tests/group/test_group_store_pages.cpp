// Page loads of a group's list: pages on the logic loop, the group and keyword filter, the
// whole-key paging over equal server times, a newer load replacing an older one, and a load
// without a logic loop.
#include <gtest/gtest.h>

#include <set>

#include "tests/group/test_group_helpers.h"

namespace {

using namespace grouptest;

using GroupStorePagesTest = GroupStoreFixture;

constexpr DWORD kKeywordBit = 0x80000000u;

// `count` links of the group, newest (highest server time) added last, every `needleEvery`th
// titled with the needle.
void AddItems(DWORD groupId, int count, bool synced, int needleEvery = 0) {
  CGroupDataCenter* store = GetGroupDataCenter();
  for (int i = 0; i < count; ++i) {
    const bool needle = needleEvery > 0 && i % needleEvery == 0;
    CKWComPtr<IKWData> item = NewGroupItem(groupId, ItemType_Link, synced ? 1000 + static_cast<UINT64>(i) : ItemRecord::kNeverSynced,
                                           needle ? u"a needle here" : u"hay");
    store->AddItemToDc(ItemType_Link, item);
  }
  store->FlushDataCenter();
}

TEST_F(GroupStorePagesTest, FirstPageGivesTheNewestHundredAndMoreFollows) {
  AddItems(5, 250, true);
  AddItems(6, 20, true);
  CGroupDataCenter* store = GetGroupDataCenter();
  ASSERT_EQ(S_OK, store->LoadData(5, 0, CKWStringW()));
  EXPECT_EQ(E_FAIL, store->LoadMore());
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, Events().loads.size());
  const LoadEvent first = Events().loads[0];
  EXPECT_EQ(5u, first.groupId);
  EXPECT_EQ(1, first.result);
  EXPECT_TRUE(first.reload);
  EXPECT_FALSE(first.noMore);
  ASSERT_EQ(100u, first.lids.size());
  EXPECT_EQ(250u, first.lids.front());
  EXPECT_EQ(151u, first.lids.back());

  std::set<DWORD> seen(first.lids.begin(), first.lids.end());
  while (!Events().loads.back().noMore) {
    ASSERT_EQ(S_OK, store->LoadMore());
    client().RunLoopsUntilIdle();
    EXPECT_FALSE(Events().loads.back().reload);
    for (DWORD lid : Events().loads.back().lids) EXPECT_TRUE(seen.insert(lid).second) << lid;
  }
  EXPECT_EQ(250u, seen.size());
  EXPECT_EQ(1u, *seen.begin());
  EXPECT_EQ(250u, *seen.rbegin());
}

TEST_F(GroupStorePagesTest, KeywordReadsEveryPageAndGivesOnlyItsMatches) {
  AddItems(5, 250, true, 63);  // items 0, 63, 126, 189
  ASSERT_EQ(S_OK, GetGroupDataCenter()->LoadData(5, kKeywordBit, u"needle"));
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, Events().loads.size());
  EXPECT_EQ((std::vector<DWORD>{190, 127, 64, 1}), Events().loads[0].lids);
  EXPECT_TRUE(Events().loads[0].noMore);
}

// Every unsynced item shares one server time: paging below that time alone would stop after the
// first page.
TEST_F(GroupStorePagesTest, UnsyncedItemsAllComeBackOverThePagesNoneTwice) {
  AddItems(5, 150, false);
  CGroupDataCenter* store = GetGroupDataCenter();
  store->LoadData(5, 0, CKWStringW());
  client().RunLoopsUntilIdle();
  std::multiset<DWORD> seen;
  for (;;) {
    ASSERT_FALSE(Events().loads.empty());
    for (DWORD lid : Events().loads.back().lids) seen.insert(lid);
    if (Events().loads.back().noMore) break;
    ASSERT_EQ(S_OK, store->LoadMore());
    client().RunLoopsUntilIdle();
  }
  EXPECT_EQ(150u, seen.size());
  EXPECT_EQ(150u, std::set<DWORD>(seen.begin(), seen.end()).size());
}

TEST_F(GroupStorePagesTest, NewerLoadReplacesTheOneUnderWay) {
  AddItems(5, 3, true);
  AddItems(7, 2, true);
  CGroupDataCenter* store = GetGroupDataCenter();
  store->LoadData(5, 0, CKWStringW());
  store->LoadData(7, 0, CKWStringW());
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, Events().loads.size());
  EXPECT_EQ(7u, Events().loads[0].groupId);
  EXPECT_EQ((std::vector<DWORD>{5, 4}), Events().loads[0].lids);
  EXPECT_TRUE(Events().loads[0].noMore);
}

// A load whose task has no loop to run on ends at once with an empty page, so the window is not
// left waiting and the next load is not refused.
TEST_F(GroupStorePagesTest, LoadWithoutLogicLoopEndsEmptyAndLeavesLoadingOff) {
  AddItems(5, 3, true);
  CGroupDataCenter* store = GetGroupDataCenter();
  Relay::MessageLoop* mainLoop = Util::Misc::GetMainThreadLoop();
  Relay::MessageLoop* logicLoop = Util::Misc::GetLogicThreadLoop();
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  EXPECT_EQ(S_OK, store->LoadData(5, 0, CKWStringW()));
  EXPECT_EQ(0u, store->IsLoading());
  ASSERT_EQ(1u, Events().loads.size());
  EXPECT_TRUE(Events().loads[0].lids.empty());
  EXPECT_TRUE(Events().loads[0].noMore);
  EXPECT_EQ(S_OK, store->LoadMore());
  EXPECT_EQ(0u, store->IsLoading());
  Util::Misc::SetAsyncMsgLoops(mainLoop, logicLoop);
}

TEST_F(GroupStorePagesTest, FilterClauseNamesTheGroupTimeAndTypes) {
  const struct {
    BOOL noTimeBound;
    DWORD bits;
    const char* where;
  } kCases[] = {
      {TRUE, 0x5, "WHERE groupID = 5 AND (type = 1 OR type = 6 OR type = 7 )"},
      {FALSE, 0, "WHERE groupID = 5 AND serverTime < 900 "},
      {TRUE, 0x80000000u, "WHERE groupID = 5 "},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.where, BuildGroupItemFilterWhere(c.noTimeBound, 5, c.bits, 900).str());
}

}  // namespace
