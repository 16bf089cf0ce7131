// Deleting items on the server against the loopback collection server: local items leave the
// store at once, synchronised ones go out in one request, and every outcome (all deleted, partly
// refused, refused, a reply without usable results, a request that never went out) ends in one
// OnDelCollectionResultEvent with a record per item; items whose delete failed get their status
// back.
#include <algorithm>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "tests/core/server/test_server_ops_helpers.h"

namespace {

using namespace serverops;

// The result recorded for a server id the reply gives no code for, or whose request never went
// out. It differs from 0, which means deleted, and from a code the server did give, such as the 17
// below.
constexpr DWORD kNoAnswer = 0xFFFFFFFFu;
// Used both to pick the delete errors out of the op reports and to check the cOpType byte of a
// single report.
constexpr DWORD kOpDelete = 2;
constexpr char16_t kReportDeleteOk[] = u"0x8003A06";
constexpr char16_t kReportDeleteFailed[] = u"0x8003A08";
constexpr char16_t kReportDeleteNotSent[] = u"0x8003C29";

// Builds a successful reply with one code per server id, matched to the ids by position. Calling
// it with {} still creates the delete body with an empty list, which is not the same reply as a
// bare KWCommandReply::Ok() that has no delete body.
KWCommandReply DeleteResults(std::vector<uint32_t> results) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::UInt32List* list = reply.body.mutable_delcollectionmsgrsp_body()->mutable_result_list();
  for (uint32_t r : results) list->add_item(r);
  return reply;
}

std::vector<std::string> CidsSent(const KWDecodedCommand& c) {
  std::vector<std::string> cids;
  for (const std::string& cid : c.body.reqmsg_body().delcollectionmsgreq_body().cid_list().item()) cids.push_back(cid);
  return cids;
}

class ServerDeleteTest : public ServerOpsTest {};

TEST_F(ServerDeleteTest, LocalItemsGoAtOnceAndSyncedOnesAfterTheServerDeletedThem) {
  // Local and synced items alternate so that the orders checked below stand out: the request keeps
  // the order of the call among the synced items, while the records put the local items first.
  const DWORD local1 = AddItem();
  const DWORD synced1 = AddItem(u"cid-1");
  const DWORD local2 = AddItem();
  const DWORD synced2 = AddItem(u"cid-2");
  const DWORD synced3 = AddItem(u"cid-3");
  ASSERT_EQ(5u, Total(TROVARY::FOLDERID_ALL));
  protocol_.QueueReply(TrovaryCmd::DelCollection, DeleteResults({0, 0, 0}));

  // The local part is done inside this call. The reply takes effect only when completions are
  // pumped, so the checks up to PumpCompletions see the state in between.
  Logic().DeleteItems(Lids({local1, synced1, local2, synced2, synced3}));

  // Before the reply: the local ones are gone, the others wait with status 7.
  EXPECT_FALSE(Stored(local1));
  EXPECT_FALSE(Stored(local2));
  EXPECT_EQ(2u, mgr_->Count("NotifyItemDeleted"));
  for (DWORD lid : {synced1, synced2, synced3}) EXPECT_EQ(ItemStatus_DeleteRequested, Status(lid)) << lid;
  // Five items less the two local ones: an item waiting for the server still counts in the total.
  EXPECT_EQ(3u, Total(TROVARY::FOLDERID_ALL));
  // The local deletes raise no event of their own; they are reported together with the server's
  // results.
  EXPECT_EQ(0u, events_->Count("OnDelCollectionResultEvent"));

  ASSERT_TRUE(PumpCompletions(1));
  const std::vector<KWDecodedCommand> sent = Sent(TrovaryCmd::DelCollection);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ((std::vector<std::string>{"cid-1", "cid-2", "cid-3"}), CidsSent(sent[0]));

  const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(1, done[0].Number(0));
  ASSERT_TRUE(done[0].Data(1));
  // The default 0xBAD makes a missing nRspCode fail the check instead of passing as code 0.
  EXPECT_EQ(0u, done[0].Data(1)->GetDWord("nRspCode", 0xBAD));
  EXPECT_EQ((ResultRecords{{local1, 0}, {local2, 0}, {synced1, 0}, {synced2, 0}, {synced3, 0}}),
            RecordsOf(done[0].Data(1)));
  for (DWORD lid : {synced1, synced2, synced3}) EXPECT_FALSE(Stored(lid)) << lid;
  // Two notices came from the local items before the reply, three more from the items the server
  // deleted.
  EXPECT_EQ(5u, mgr_->Count("NotifyItemDeleted"));
  EXPECT_EQ(0u, Total(TROVARY::FOLDERID_ALL));
  EXPECT_TRUE(Reported(kReportDeleteOk));
  EXPECT_TRUE(OpErrors(kOpDelete).empty());
}

TEST_F(ServerDeleteTest, FailedEntriesKeepTheirItemsWithTheStatusTheyHadBefore) {
  struct Case {
    const char* name;
    KWCommandReply reply;
    DWORD rspCode;
    // Lines up with sentLids below, so the local item has no entry here.
    std::vector<DWORD> results;  // per server id, in request order
    std::vector<DWORD> opErrors;
  };
  // Codes match ids by position. {0} for three ids deletes the first and leaves the other two at
  // kNoAnswer; in {0, 0, 0, 9} the 9 has no id and changes nothing. However many ids fail, an
  // accepted reply adds a single 500005, and the refused item's own 17 shows up only in its
  // record.
  const Case cases[] = {
      {"fewer results than ids", DeleteResults({0}), 0, {0, kNoAnswer, kNoAnswer}, {500005}},
      {"one refused", DeleteResults({0, 17, 0}), 0, {0, 17, 0}, {500005}},
      {"more results than ids", DeleteResults({0, 0, 0, 9}), 0, {0, 0, 0}, {}},
      {"empty result list", DeleteResults({}), 0, {kNoAnswer, kNoAnswer, kNoAnswer}, {500005}},
      {"no delete body", KWCommandReply::Ok(), 0, {kNoAnswer, kNoAnswer, kNoAnswer}, {500005}},
      {"body that does not parse",
       BrokenBody(TrovaryCmd::DelCollection),
       0,
       {kNoAnswer, kNoAnswer, kNoAnswer},
       {500005}},
      // The handler and the reply dispatch both report the refusal.
      {"request refused", KWCommandReply::Retcode(5), 5, {5, 5, 5}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Op errors pile up over the cases, so only those past this count belong to the current one.
    const size_t opErrorsBefore = OpErrors(kOpDelete).size();
    events_->Clear();
    mgr_->Clear();
    const DWORD local = AddItem();
    const DWORD synced = AddItem(u"cid-a");
    // The three server items start with different statuses, so giving them all one fixed status
    // back would fail the check against before.
    const DWORD changed = AddItem(u"cid-b", TROVARY::FOLDERID_UNFOLDED, ItemStatus_ChangedSinceUpload);
    const DWORD draft = AddItem(u"cid-c", TROVARY::FOLDERID_UNFOLDED, ItemStatus_DraftSaved);
    const std::vector<DWORD> sentLids{synced, changed, draft};
    const std::vector<DWORD> before{ItemStatus_Synced, ItemStatus_ChangedSinceUpload, ItemStatus_DraftSaved};
    protocol_.QueueReply(TrovaryCmd::DelCollection, c.reply);

    Logic().DeleteItems(Lids({local, synced, changed, draft}));
    ASSERT_TRUE(PumpCompletions(1));

    const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
    ASSERT_EQ(1u, done.size());
    bool allDeleted = true;
    // The local item comes first with result 0 in each case, even when the server refuses the
    // whole request.
    ResultRecords expected{{local, 0}};
    for (size_t i = 0; i < sentLids.size(); ++i) {
      expected.emplace_back(sentLids[i], c.results[i]);
      if (c.results[i] == 0) {
        EXPECT_FALSE(Stored(sentLids[i])) << i;
      } else {
        allDeleted = false;
        EXPECT_EQ(before[i], Status(sentLids[i])) << i;
        // The next case adds items with the same server ids again, so an item that survived must
        // leave the store first.
        store_->DeleteItem(sentLids[i], TRUE, FALSE);
      }
    }
    EXPECT_EQ(allDeleted ? 1 : 0, done[0].Number(0));
    // A refused item leaves this code at 0; only a refused request puts its own code here, 5 in
    // the last case.
    EXPECT_EQ(c.rspCode, done[0].Data(1)->GetDWord("nRspCode", 0xBAD));
    EXPECT_EQ(expected, RecordsOf(done[0].Data(1)));
    EXPECT_EQ(allDeleted ? kReportDeleteOk : kReportDeleteFailed, DataReports().back());
    const std::vector<DWORD> opErrors = OpErrors(kOpDelete);
    EXPECT_EQ(c.opErrors, std::vector<DWORD>(opErrors.begin() + opErrorsBefore, opErrors.end()));
    // The window redraws each item that got its status back.
    EXPECT_EQ(static_cast<size_t>(std::count_if(c.results.begin(), c.results.end(), [](DWORD r) { return r != 0; })),
              mgr_->Count("RefreshItem"));
  }
}

TEST_F(ServerDeleteTest, OnlyLocalOrUnknownItemsSendNothingAndSucceedAtOnce) {
  const DWORD local = AddItem();
  // An id the store has never seen counts as deleted, since nothing is left to do for it.
  const DWORD unknown = 4242;
  Logic().DeleteItem(local);
  Logic().DeleteItems(Lids({unknown, unknown}));

  EXPECT_FALSE(Stored(local));
  // Both calls finish before they return, so the events are there without pumping completions.
  EXPECT_EQ(0u, Logic().RunningRequestCount());
  EXPECT_TRUE(Sent(TrovaryCmd::DelCollection).empty());
  const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
  ASSERT_EQ(2u, done.size());
  EXPECT_EQ(1, done[0].Number(0));
  // No server was asked, so the field is absent rather than 0; a reader must not take a missing
  // code for an accepted request.
  EXPECT_FALSE(done[0].Data(1)->HasField("nRspCode"));
  EXPECT_EQ((ResultRecords{{local, 0}}), RecordsOf(done[0].Data(1)));
  // A repeated id is the same item.
  EXPECT_EQ((ResultRecords{{unknown, 0}}), RecordsOf(done[1].Data(1)));
  // Only the stored item is announced; the unknown id gets a result record but no notice.
  EXPECT_EQ(1u, mgr_->Count("NotifyItemDeleted"));
}

TEST_F(ServerDeleteTest, RequestThatDoesNotGoOutFailsEveryServerIdAndGivesTheStatusBack) {
  const DWORD local = AddItem();
  const DWORD synced = AddItem(u"cid-1", TROVARY::FOLDERID_UNFOLDED, ItemStatus_ChangedSinceUpload);
  // With the command address set like this the request does not start, and DeleteItems runs the
  // failure path before it returns.
  KWStringTable::Set(u"URL_Trovary_CMD", u"");

  Logic().DeleteItems(Lids({local, synced}));

  EXPECT_EQ(0u, Logic().RunningRequestCount());
  const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(0, done[0].Number(0));
  EXPECT_FALSE(done[0].Data(1)->HasField("nRspCode"));
  EXPECT_EQ((ResultRecords{{local, 0}, {synced, kNoAnswer}}), RecordsOf(done[0].Data(1)));
  // The local delete is not undone when the request for the other item fails.
  EXPECT_FALSE(Stored(local));
  EXPECT_EQ(ItemStatus_ChangedSinceUpload, Status(synced));
  EXPECT_TRUE(Reported(kReportDeleteNotSent));
  const std::vector<KWOpReportRecord> reports = OpReports();
  ASSERT_EQ(1u, reports.size());
  ASSERT_TRUE(reports[0].decoded);
  EXPECT_EQ(kOpDelete, reports[0].decoded->GetByte("cOpType"));
  EXPECT_EQ(2u, reports[0].decoded->GetByte("cErrType"));
  // A request that did not start is reported with 500001, not with the 500005 of a reply that
  // leaves ids unanswered.
  EXPECT_EQ(500001u, reports[0].decoded->GetDWord("dwErrCode"));
}

TEST_F(ServerDeleteTest, FailureStepEndsTheJobWithItsCodeForEveryId) {
  // A delete in flight, as the failure path finds it when the transfer failed: the context holds
  // the local item's record, the custom data the sent server id and its status before.
  const DWORD local = 77;
  const DWORD synced = AddItem(u"cid-1", TROVARY::FOLDERID_UNFOLDED, ItemStatus_DeleteRequested);
  CKWComPtr<IKWArray> results;
  Util::Data::CreateKWArray(&results);
  CKWComPtr<IKWData> first;
  results->AddNewData(&first);
  first->SetDWord("dwID", local);
  first->SetDWord("dwResult", 0);
  RequestContext context = NewRequestContext();
  context->pData = results.get();
  CKWComPtr<IKWData> custom;
  Util::Data::CreateKWData(&custom);
  CKWComPtr<IKWArray> cids;
  custom->GetOrCreateArray("arrCid", &cids);
  cids->AddString(u"cid-1");
  CKWComPtr<IKWArray> previous;
  custom->GetOrCreateArray("arrPrevStatus", &previous);
  // Entry i belongs to entry i of arrCid. It differs from the status in the store, so the check
  // after the call shows that it was written back.
  previous->AddDWord(ItemStatus_ChangedSinceUpload);

  // The 7 becomes nRspCode and kNoAnswer the result of each id in arrCid. The custom data names
  // the item by server id only, so the step has to look up its local id for the record.
  Logic().FailDelCollection(context.get(), custom, 7, kNoAnswer);

  const std::vector<KWRecordedEvent> done = events_->Named("OnDelCollectionResultEvent");
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(0, done[0].Number(0));
  EXPECT_EQ(7u, done[0].Data(1)->GetDWord("nRspCode"));
  EXPECT_EQ((ResultRecords{{local, 0}, {synced, kNoAnswer}}), RecordsOf(done[0].Data(1)));
  EXPECT_EQ(ItemStatus_ChangedSinceUpload, Status(synced));
  EXPECT_TRUE(Stored(synced));
  // The context stays the caller's: the logic base neither holds nor freed it.
  EXPECT_FALSE(Logic().IsContextPending(context.get()));
  EXPECT_EQ(results.get(), context->GetResults().get());
}

}  // namespace
