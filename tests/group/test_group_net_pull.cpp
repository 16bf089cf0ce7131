// A group's list pull against the loopback server's records: pages merged into the group store,
// the end announced once, the list times and the descending end kept, the reset code, items with
// drafts beside the server's version, changed items swapped in the window, keyword pages.
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "group/net/GroupProfile.h"
#include "tests/group/test_group_net_helpers.h"

namespace {

using namespace groupnettest;

constexpr UINT64 kNoTime = ~UINT64(0);

class GroupPullTest : public GroupNetTest {
 protected:
  void SetUp() override {
    GroupNetTest::SetUp();
    items_.ServeGroupsOn(protocol_);
  }
  bool WaitForUpdates(size_t count) {
    return PumpUntil([&] { return Events().updates.size() >= count; });
  }
  static std::vector<DWORD> Lids(IKWData* data) {
    std::vector<DWORD> out;
    CKWComPtr<IKWArray> lids;
    if (data && SUCCEEDED(data->GetArray("arrLids", &lids)) && lids)
      for (size_t i = 0; i < lids->GetCount(); ++i) out.push_back(lids->GetDWord(i));
    return out;
  }
};

TEST_F(GroupPullTest, ThreePagePullMergesEveryRecordOfTheGroupAndEndsOnce) {
  items_.AddTexts(120, "g-", kGroup);
  items_.AddTexts(5, "other-", 9);

  ASSERT_EQ(S_OK, net_->PullList(FALSE, kGroup, 0xFFFFFFFF, 0, u""));
  ASSERT_TRUE(WaitForUpdates(1));
  client().RunLoopsUntilIdle();

  const std::vector<KWDecodedCommand> pages = CommandsOf(20100);
  ASSERT_EQ(3u, pages.size());
  for (const KWDecodedCommand& p : pages) {
    EXPECT_EQ(kGroup, p.head.group_code());
    EXPECT_EQ(1u, p.body.reqmsg_body().group_getcollectionlistmsgreq_body().sync_policy());
  }
  EXPECT_EQ(kNoTime, pages[0].body.reqmsg_body().group_getcollectionlistmsgreq_body().start_time());
  EXPECT_EQ(120u, Mgr().Named("AddFromServer").size());
  for (int i = 0; i < 120; ++i) {
    const std::u16string cid = CKWStringW::FromUtf8("g-" + std::to_string(i)).c_str();
    EXPECT_NE(0u, LidOf(cid.c_str())) << i;
  }
  EXPECT_EQ(0u, LidOf(u"other-120"));

  ASSERT_EQ(1u, Events().updates.size());
  const grouptest::GroupEvent& done = Events().updates[0];
  EXPECT_EQ(kGroup, done.groupId);
  EXPECT_EQ(1, done.value);
  ASSERT_TRUE(done.data);
  EXPECT_TRUE(done.data->GetBool("bNoMore"));
  EXPECT_FALSE(done.data->GetBool("bAsc", true));
  EXPECT_EQ(120u, Lids(done.data).size());
  BOOL descEnd = FALSE;
  ASSERT_EQ(S_OK, store_->IsDescEnd(kGroup, &descEnd));
  EXPECT_TRUE(descEnd);
  UINT64 ascTime = 0;
  UINT64 descTime = 0;
  store_->GetListTimes(kGroup, &ascTime, &descTime);
  EXPECT_EQ(items_.NewestTime() - 5 * 1000, ascTime);
  EXPECT_EQ(items_.OldestTime(), descTime);
  // The pulled ids go to the manager's previews once, before the event.
  EXPECT_EQ(120u, Mgr().QueuedPreviews().size());
  EXPECT_FALSE(net_->FindPull(FALSE, kGroup));
}

TEST_F(GroupPullTest, SecondPullOfARunningGroupDirectionIsRefusedWhileOthersRun) {
  items_.AddTexts(3, "g-", kGroup);
  protocol_.QueueReply(20100, KWCommandReply::Ok().Held());
  ASSERT_EQ(S_OK, net_->PullList(FALSE, kGroup, 10, 0, u""));
  ASSERT_TRUE(server_.WaitForHeld(1));
  EXPECT_EQ(S_FALSE, net_->PullList(FALSE, kGroup, 10, 0, u""));
  // Another group is a pull of its own.
  EXPECT_EQ(S_OK, net_->PullList(FALSE, kGroup + 1, 10, 0, u""));
  ASSERT_TRUE(PumpUntilCompleted(1));
  server_.ReleaseHeld();
  ASSERT_TRUE(PumpUntilCompleted(2));
  EXPECT_EQ(2u, CommandsOf(20100).size());
}

TEST_F(GroupPullTest, ResetCodeSetsTheListTimesBackAndEndsThePullAsFailed) {
  store_->SetListTimes(kGroup, 500, 400);
  protocol_.QueueReply(20100, KWCommandReply::Retcode(190066));
  ASSERT_EQ(S_OK, net_->PullList(TRUE, kGroup, 10, 0, u""));
  ASSERT_TRUE(WaitForUpdates(1));
  EXPECT_EQ(2, Events().updates[0].value);
  UINT64 ascTime = 1;
  UINT64 descTime = 1;
  store_->GetListTimes(kGroup, &ascTime, &descTime);
  EXPECT_EQ(0u, ascTime);
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, descTime);
}

TEST_F(GroupPullTest, PageReplyThatNoPullWaitsForAnnouncesNothingButItsGroup) {
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(S_OK, net_->BuildGetListRequest(0, 0, 0, &packet, kGroup));
  RequestContext none;
  ASSERT_TRUE(net_->SendCommand(packet, none, nullptr));
  ASSERT_TRUE(WaitForUpdates(1));
  EXPECT_EQ(kGroup, Events().updates[0].groupId);
  EXPECT_EQ(0, Events().updates[0].value);
  EXPECT_FALSE(Events().updates[0].data);
}

// A server version of an item the user is editing: the local copy stays as an unsynced draft and
// gives up the server id, so that the id leads to the server's version alone.
TEST_F(GroupPullTest, ItemChangedOnTheServerWhileItHoldsADraftKeepsTheDraftBesideTheNewVersion) {
  const DWORD draft = StoreItem(u"g-0", 1, true);
  items_.AddTexts(1, "g-", kGroup);
  store_->SetListTimes(kGroup, 1, 1);
  ASSERT_EQ(S_OK, net_->PullList(TRUE, kGroup, 10, 0, u""));
  ASSERT_TRUE(WaitForUpdates(1));

  const DWORD server = LidOf(u"g-0");
  ASSERT_NE(0u, server);
  EXPECT_NE(draft, server);
  CKWComPtr<IKWData> local = Item(draft);
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->GetString(ItemKey::uuidId).IsEmpty());
  EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, local->GetTime64(ItemKey::u64ServerTime));
  CKWComPtr<IKWData> drafts;
  ASSERT_EQ(S_OK, local->GetData(ItemKey::Drafts, &drafts));
  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, drafts->GetData(ItemKey::originalUIAndTransData, &original));
  EXPECT_TRUE(original->GetString(ItemKey::uuidId).IsEmpty());
  EXPECT_TRUE(Mgr().Named("ForwardToGroupWindow").empty());
}

// The old copy leaves before the new one comes, so the window swaps the row for the new item.
TEST_F(GroupPullTest, ItemChangedOnTheServerIsSwappedForTheNewVersionInTheWindow) {
  const DWORD old = StoreItem(u"g-0", 1);
  items_.AddTexts(1, "g-", kGroup);
  store_->SetListTimes(kGroup, 1, 1);
  ASSERT_EQ(S_OK, net_->PullList(TRUE, kGroup, 10, 0, u""));
  ASSERT_TRUE(WaitForUpdates(1));

  const DWORD now = LidOf(u"g-0");
  ASSERT_NE(0u, now);
  EXPECT_NE(old, now);
  EXPECT_FALSE(Item(old));
  const std::vector<KWGroupMgrCall> swaps = Mgr().Named("ForwardToGroupWindow");
  ASSERT_EQ(1u, swaps.size());
  EXPECT_EQ((std::vector<DWORD>{kGroup, old, now}), swaps[0].values);
}

TEST_F(GroupPullTest, DeletedRecordRemovesTheRowAndAKeywordPullFiltersItsPagesOnTheLogicLoop) {
  const DWORD gone = StoreItem(u"gone", 1);
  KWServerRecord deleted;
  deleted.cid = "gone";
  deleted.status = 3;
  deleted.groupCode = kGroup;
  items_.Put(deleted);
  items_.AddTexts(4, "g-", kGroup);
  store_->SetListTimes(kGroup, 1, 1);
  // The texts' briefs are "item 1" to "item 4".
  ASSERT_EQ(S_OK, net_->PullList(TRUE, kGroup, 10, ItemFilter::kKeywordSearch, u"item 3"));
  ASSERT_TRUE(WaitForUpdates(1));
  EXPECT_FALSE(Item(gone));
  const std::vector<KWGroupMgrCall> removed = Mgr().Named("RemoveItemFromGroupWindow");
  ASSERT_EQ(1u, removed.size());
  EXPECT_EQ((std::vector<DWORD>{kGroup, gone}), removed[0].values);
  EXPECT_EQ(1, Events().updates[0].value);
  const std::vector<DWORD> found = Lids(Events().updates[0].data);
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(found[0], LidOf(u"g-3"));
  EXPECT_EQ(u"item 3", std::u16string(Events().updates[0].data->GetString("strKeyword").c_str()));
}

// The filter of a search page runs on the logic loop while the UI loop changes the store: it
// gets copies, never the store's own trees, and ids the group store does not hold are skipped.
TEST_F(GroupPullTest, ItemsOfAPageAreCopiesInOrderAndUnknownIdsAreSkipped) {
  const DWORD lid = StoreItem(u"g-copy", 5);
  CKWComPtr<IKWArray> cids;
  Util::Data::CreateKWArray(&cids);
  cids->AddString(u"unknown");
  cids->AddString(u"g-copy");
  CKWComPtr<IKWArray> items;
  ASSERT_EQ(S_OK, CKWListPull::ItemsByCids(GroupCollectStore(), cids, &items));
  ASSERT_EQ(1u, items->GetCount());
  CKWComPtr<IKWData> copy;
  items->GetData(0, &copy);
  EXPECT_EQ(lid, copy->GetDWord(ItemKey::dwId));
  CKWComPtr<IKWData> stored = Item(lid);
  EXPECT_NE(stored.get(), copy.get());
  copy->SetString(ItemKey::uuidId, u"changed");
  EXPECT_EQ(u"g-copy", std::u16string(Item(lid)->GetString(ItemKey::uuidId).c_str()));
}

}  // namespace
