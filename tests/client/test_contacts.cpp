/*
 * Tests the directory of users, groups and discussions, where the Directory functions store
 * entries and the getters of Util::Contact and Util::Group look them up by number. A lookup that
 * finds nothing gives an empty string or 0, while the query for roles returns E_FAIL. Groups can
 * be found by uin and by code, and several tests check that both directions agree after changes.
 * The last test writes and reads from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/granite/KWContact.h"

namespace {

class ContactDirectoryTest : public ::testing::Test {
 protected:
  // The directories are static and outlive a test, so they are cleared before it against leftovers
  // and after it for whoever runs next.
  void SetUp() override { ClearAll(); }
  void TearDown() override { ClearAll(); }
  static void ClearAll() {
    Util::Contact::Directory::Clear();
    Util::Group::Directory::Clear();
  }
};

TEST_F(ContactDirectoryTest, UsersByNumber) {
  Util::Contact::Directory::SetPublicName(1001, u"Alice");
  Util::Contact::Directory::SetStatus(1001, 20);
  Util::Contact::Directory::SetUserHeadFile(1001, u"/heads/1001.png");
  Util::Contact::Directory::SetPublicName(1002, u"Bob");
  Util::Contact::Directory::SetPublicName(1002, u"Bobby");  // replaced

  EXPECT_EQ(u"Alice", Util::Contact::GetPublicName(1001).str());
  EXPECT_EQ(u"Bobby", Util::Contact::GetPublicName(1002).str());
  EXPECT_EQ(20u, Util::Contact::GetStatus(1001));
  EXPECT_EQ(u"/heads/1001.png", Util::Contact::Head::GetUserHeadFile(1001).str());
  // Unknown users and unknown fields come back empty.
  EXPECT_TRUE(Util::Contact::GetPublicName(9).IsEmpty());
  // User 1002 has a name but no status or picture: each field is stored by itself, and an unset
  // one reads as 0 or empty even for a known user.
  EXPECT_EQ(0u, Util::Contact::GetStatus(1002));
  EXPECT_TRUE(Util::Contact::Head::GetUserHeadFile(1002).IsEmpty());

  Util::Contact::Directory::Clear();
  EXPECT_TRUE(Util::Contact::GetPublicName(1001).IsEmpty());
}

TEST_F(ContactDirectoryTest, GroupCodesAndNumbersBothWays) {
  Util::Group::Directory::AddGroup(5001, 7001, u"Hikers");
  Util::Group::Directory::AddGroup(5002, 7002, u"Cooks");
  const struct {
    DWORD uin, code;
  } cases[] = {{5001, 7001}, {5002, 7002}};
  for (const auto& c : cases) {
    // Two pairs of getters cover the same lookup, and both must give the same answer.
    EXPECT_EQ(c.uin, Util::Group::GetGroupUinByCode(c.code));
    EXPECT_EQ(c.code, Util::Group::GetGroupCodeByUin(c.uin));
    EXPECT_EQ(c.uin, Util::Group::GetUinByCode(c.code));
    EXPECT_EQ(c.code, Util::Group::GetCodeByUin(c.uin));
  }
  EXPECT_EQ(0u, Util::Group::GetGroupUinByCode(5001));  // a uin is not a code
  EXPECT_EQ(0u, Util::Group::GetGroupCodeByUin(7001));
  EXPECT_EQ(u"Hikers", Util::Group::GetGroupName(5001).str());
  // Names are found by uin, so the code 7001 finds nothing.
  EXPECT_TRUE(Util::Group::GetGroupName(7001).IsEmpty());
}

TEST_F(ContactDirectoryTest, ReaddedGroupDropsItsOldCode) {
  Util::Group::Directory::AddGroup(5001, 7001, u"Old");
  Util::Group::Directory::AddGroup(5001, 7009, u"New");
  // Adding 5001 again with code 7009 must also remove the way from 7001 back to 5001, or a stale
  // code would still find the group.
  EXPECT_EQ(0u, Util::Group::GetGroupUinByCode(7001));
  EXPECT_EQ(5001u, Util::Group::GetGroupUinByCode(7009));
  EXPECT_EQ(u"New", Util::Group::GetGroupName(5001).str());

  // A code handed to another group no longer names the first one.
  Util::Group::Directory::AddGroup(5002, 7009, u"Other");
  EXPECT_EQ(5002u, Util::Group::GetGroupUinByCode(7009));
  // Taking over 7009 for group 5002 clears it from 5001 too, so the two directions do not
  // contradict each other.
  EXPECT_EQ(0u, Util::Group::GetGroupCodeByUin(5001));

  // Zero numbers are not stored.
  Util::Group::Directory::AddGroup(0, 7100, u"x");
  // One zero is enough to refuse the entry, whichever of the two numbers it is.
  Util::Group::Directory::AddGroup(5100, 0, u"x");
  EXPECT_EQ(0u, Util::Group::GetGroupUinByCode(7100));
  EXPECT_TRUE(Util::Group::GetGroupName(5100).IsEmpty());
}

TEST_F(ContactDirectoryTest, MembersAndRoles) {
  Util::Group::Directory::AddGroup(5001, 7001, u"Hikers");
  Util::Group::Directory::SetGroupMember(5001, 1001, u"Card Alice", true, false);
  Util::Group::Directory::SetGroupMember(5001, 1002, u"Bob", false, true);
  Util::Group::Directory::SetGroupMember(5999, 1003, u"lost");  // unknown group: ignored

  EXPECT_EQ(u"Card Alice", Util::Group::GetGroupMemShowName(5001, 1001).str());
  EXPECT_TRUE(Util::Group::GetGroupMemShowName(5001, 1003).IsEmpty());
  EXPECT_TRUE(Util::Group::GetGroupMemShowName(5999, 1003).IsEmpty());

  const struct {
    DWORD group, user;
    HRESULT hr;
    BOOL admin, creator;
  } cases[] = {
      {5001, 1001, S_OK, TRUE, FALSE},
      {5001, 1002, S_OK, FALSE, TRUE},
      {5001, 1003, E_FAIL, FALSE, FALSE},
      {5999, 1001, E_FAIL, FALSE, FALSE},
  };
  for (const auto& c : cases) {
    // 7 is neither TRUE nor FALSE, so the checks prove that both outputs are written even when the
    // call returns E_FAIL.
    BOOL admin = 7, creator = 7;
    EXPECT_EQ(c.hr, Util::Group::GetIsUserAdminOrCreator(c.group, c.user, &admin, &creator));
    EXPECT_EQ(c.admin, admin);
    EXPECT_EQ(c.creator, creator);
  }
  BOOL admin = FALSE;
  // A caller interested in one role may pass null for the other and still gets its answer.
  EXPECT_EQ(S_OK, Util::Group::GetIsUserAdminOrCreator(5001, 1001, &admin, nullptr));
  EXPECT_TRUE(admin);
}

TEST_F(ContactDirectoryTest, DiscussionsAndTheirMembers) {
  Util::Group::Directory::AddDiscuss(3001, u"Trip plan");
  Util::Group::Directory::SetDiscussMember(3001, 1001, u"Al");
  // Discussion 3002 was not added, so its member is dropped and the discussion is not created on
  // the way.
  Util::Group::Directory::SetDiscussMember(3002, 1001, u"nobody");
  EXPECT_EQ(u"Trip plan", Util::Group::GetDiscussName(3001).str());
  EXPECT_EQ(u"Al", Util::Group::GetDiscussMemShowName(3001, 1001).str());
  EXPECT_TRUE(Util::Group::GetDiscussMemShowName(3001, 1002).IsEmpty());
  EXPECT_TRUE(Util::Group::GetDiscussMemShowName(3002, 1001).IsEmpty());
  // Discussion ids and group uins are separate spaces.
  EXPECT_TRUE(Util::Group::GetGroupName(3001).IsEmpty());
}

TEST_F(ContactDirectoryTest, ReadersAndWritersOnManyThreads) {
  Util::Group::Directory::AddGroup(5001, 7001, u"G");
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (DWORD i = 0; i < 500; ++i) {
        // Each thread has its own range, for example 102000 to 102499 for t = 2. No other thread
        // writes those users, so a reader knows exactly what to expect, while the containers
        // behind them are shared.
        DWORD uin = 100000 + t * 1000 + i;
        Util::Contact::Directory::SetPublicName(uin, u"n");
        Util::Group::Directory::SetGroupMember(5001, uin, u"m");
        if (Util::Contact::GetPublicName(uin) != u"n") wrong = true;
        if (Util::Group::GetGroupMemShowName(5001, uin) != u"m") wrong = true;
        if (Util::Group::GetGroupUinByCode(7001) != 5001) wrong = true;
      }
    });
  }
  // All threads must be finished before the flag is judged and before TearDown clears the
  // directories.
  for (auto& th : threads) th.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
