// Deleting group items: items never on the server go at once, the others in one request whose
// every outcome (per-id answers, a short answer list, a body or packet that cannot be read, a
// failed transfer) ends in one OnDelCollectionResultEvent that names every item.
#include <map>

#include "core/codes/ItemStatuses.h"
#include "core/records/ItemRecord.h"
#include "tests/group/test_group_net_helpers.h"

namespace {

using namespace groupnettest;

// Runs deletes against the loopback server with items_ answering the group commands from the
// records put into it. A test that needs a malformed or refusing answer queues its own reply for
// command 20102 before it calls the delete.
class GroupDeleteTest : public GroupNetTest {
 protected:
  void SetUp() override {
    GroupNetTest::SetUp();
    items_.ServeGroupsOn(protocol_);
  }
  // Keeps the order given, which the short-answer test relies on: results are matched to ids by
  // position.
  CKWComPtr<IKWArray> LidArray(std::initializer_list<DWORD> lids) {
    CKWComPtr<IKWArray> a;
    Util::Data::CreateKWArray(&a);
    for (DWORD lid : lids) a->AddDWord(lid);
    return a;
  }
  bool WaitForDeletes(size_t count) {
    return PumpUntil([&] { return Events().deletes.size() >= count; });
  }
  // dwID -> dwResult of a result event.
  static std::map<DWORD, DWORD> Results(const grouptest::GroupEvent& e) {
    // A missing arrResult gives an empty map, so comparing with the expected map fails on lost or
    // extra ids as well as on wrong codes. The order of results is not checked, and a repeated
    // dwID would keep its last result.
    std::map<DWORD, DWORD> out;
    CKWComPtr<IKWArray> results;
    if (e.data && SUCCEEDED(e.data->GetArray("arrResult", &results)) && results)
      for (size_t i = 0; i < results->GetCount(); ++i) {
        CKWComPtr<IKWData> r;
        results->GetData(i, &r);
        out[r->GetDWord("dwID")] = r->GetDWord("dwResult");
      }
    return out;
  }
  void PutServerRecord(const std::string& cid) {
    KWServerRecord r;
    r.cid = cid;
    r.groupCode = kGroup;
    items_.Put(r);
  }
};

TEST_F(GroupDeleteTest, DeletingOnlyNeverSyncedItemsSendsNothingAndSucceedsAtOnce) {
  // An empty server id with server time 0 makes an item the server has never seen.
  const DWORD a = StoreItem(u"", 0);
  const DWORD b = StoreItem(u"", 0);
  // 999 is an id this test never stored; it still gets a result of 0.
  ASSERT_EQ(S_OK, net_->DeleteItems(kGroup, LidArray({a, b, 999})));
  EXPECT_TRUE(protocol_.Commands().empty());
  // Nothing pumps the loop before this check, so the event has to be raised inside DeleteItems
  // itself.
  ASSERT_EQ(1u, Events().deletes.size());
  EXPECT_EQ(1, Events().deletes[0].value);
  EXPECT_EQ((std::map<DWORD, DWORD>{{a, 0}, {b, 0}, {999, 0}}), Results(Events().deletes[0]));
  EXPECT_FALSE(Item(a));
  EXPECT_FALSE(Item(b));
}

TEST_F(GroupDeleteTest, MixedDeleteGivesEachItemItsOwnResult) {
  const DWORD local = StoreItem(u"", 0);
  const DWORD first = StoreItem(u"g-a", 5);
  const DWORD second = StoreItem(u"g-b", 5);
  // Has a server id but no server record below, so it is sent and comes back as kUnknownItem.
  const DWORD unknown = StoreItem(u"g-unknown", 5);
  PutServerRecord("g-a");
  PutServerRecord("g-b");
  ASSERT_EQ(S_OK, net_->DeleteItems(kGroup, LidArray({local, first, second, unknown})));
  // Sent items wait at status 7 for the answer.
  CKWComPtr<IKWData> status;
  // Must be read before the loop is pumped: once the answer is handled, this item is gone from the
  // store.
  ASSERT_EQ(S_OK, store_->GetItemStatus(first, &status));
  EXPECT_EQ(DWORD(ItemStatus_DeleteRequested), status->GetDWord(ItemKey::dwStatus));
  ASSERT_TRUE(WaitForDeletes(1));

  const std::vector<KWDecodedCommand> sent = CommandsOf(20102);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(kGroup, sent[0].head.group_code());
  // Three of the four ids travel; local has no server id and is settled without the server.
  EXPECT_EQ(3, sent[0].body.reqmsg_body().group_delcollectionmsgreq_body().cid_list().item_size());
  // One failed id is enough to make the overall value 0, although the other three succeeded.
  EXPECT_EQ(0, Events().deletes[0].value);
  EXPECT_EQ((std::map<DWORD, DWORD>{{local, 0}, {first, 0}, {second, 0}, {unknown, KWServerItems::kUnknownItem}}),
            Results(Events().deletes[0]));
  EXPECT_FALSE(Item(first));
  EXPECT_FALSE(Item(second));
  // An item the server did not confirm as deleted stays in the store.
  EXPECT_TRUE(Item(unknown));
  // One call for each item removed: local, first and second, but not unknown.
  EXPECT_EQ(3u, Mgr().Named("RemoveItemFromGroupWindow").size());
}

// An answer list shorter than the ids sent is read no further than it goes; the ids it leaves
// out are unconfirmed.
TEST_F(GroupDeleteTest, ShortAnswerListLeavesTheUnansweredIdsUnconfirmed) {
  const DWORD first = StoreItem(u"g-a", 5);
  const DWORD second = StoreItem(u"g-b", 5);
  KWCommandReply reply = KWCommandReply::Ok();
  // One result for two ids: the 0 goes to first, and second, with no entry of its own, gets
  // 0xFFFFFFFF.
  reply.body.mutable_group_delcollectionmsgrsp_body()->mutable_result_list()->add_item(0);
  protocol_.QueueReply(20102, reply);
  ASSERT_EQ(S_OK, net_->DeleteItems(kGroup, LidArray({first, second})));
  ASSERT_TRUE(WaitForDeletes(1));
  EXPECT_EQ(0, Events().deletes[0].value);
  EXPECT_EQ((std::map<DWORD, DWORD>{{first, 0}, {second, 0xFFFFFFFF}}), Results(Events().deletes[0]));
  EXPECT_FALSE(Item(first));
  EXPECT_TRUE(Item(second));
}

// Whatever comes back, the delete ends with every sent item failed rather than waiting at 7.
TEST_F(GroupDeleteTest, UnreadableAnswerFailsEveryId) {
  struct Case {
    const char* name;
    KWCommandReply reply;
  };
  const Case cases[] = {
      {"reply without the delete body", KWCommandReply::Ok()},
      {"garbage instead of a packet", KWCommandReply::Raw("not a packet at all")},
      {"failed transfer", KWCommandReply::HttpStatus(503)},
  };
  for (const Case& c : cases) {
    const DWORD first = StoreItem(u"g-a", 5);
    const DWORD second = StoreItem(u"g-b", 5);
    protocol_.QueueReply(20102, c.reply);
    // Without this, the event of the previous case would satisfy WaitForDeletes(1) at once.
    Events().deletes.clear();
    ASSERT_EQ(S_OK, net_->DeleteItems(kGroup, LidArray({first, second}))) << c.name;
    ASSERT_TRUE(WaitForDeletes(1)) << c.name;
    EXPECT_EQ(0, Events().deletes[0].value) << c.name;
    EXPECT_EQ((std::map<DWORD, DWORD>{{first, 0xFFFFFFFF}, {second, 0xFFFFFFFF}}), Results(Events().deletes[0]))
        << c.name;
    EXPECT_EQ(0u, net_->PendingRequestCount()) << c.name;
    // The failed delete left both items stored; they are removed here so that the next case can
    // store the same server ids afresh.
    store_->DeleteItem(first, 0, FALSE);
    store_->DeleteItem(second, 0, FALSE);
  }
}

TEST_F(GroupDeleteTest, RefusedDeleteGivesEveryItemTheServersCode) {
  const DWORD first = StoreItem(u"g-a", 5);
  // The refusal covers the whole request and holds no per-id results, so its code becomes the
  // result of the item, not 0xFFFFFFFF.
  protocol_.QueueReply(20102, KWCommandReply::Retcode(215099));
  // The single-item call ends in the same command and the same kind of event as a list.
  ASSERT_EQ(S_OK, net_->DeleteItem(first));
  ASSERT_TRUE(WaitForDeletes(1));
  EXPECT_EQ(0, Events().deletes[0].value);
  EXPECT_EQ((std::map<DWORD, DWORD>{{first, 215099}}), Results(Events().deletes[0]));
  EXPECT_EQ(215099u, Events().deletes[0].data->GetDWord("nRspCode"));
}

}  // namespace
