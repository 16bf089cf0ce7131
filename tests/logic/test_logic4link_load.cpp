// Links posted by many plug-in clients at once to the local service, with the real link logic,
// the real store and the loopback collection server behind it: every link the service
// acknowledged is stored once and reaches the server once; one it refused is not stored.
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "integration/HttpServiceCodes.h"
#include "integration/TrovaryHttpServer.h"
#include "testing/client/LoopbackHttpClient.h"
#include "tests/logic/test_logic4link_fixture.h"

namespace {

using namespace linktest;

using Logic4LinkLoadTest = Logic4LinkTest;

// Eight threads post links over HTTP while the test thread pumps the loop, and three tallies are
// then compared: replies saying ret 0, items the manager announced, and AddLink requests the
// loopback server decoded. Every address carries its client and post number, such as 3/17, so no
// two posts share one and a lost or doubled link shows as a mismatch. The posters finish and the
// service stops before the stored and sent links are compared.
std::string LinkBody(const std::string& uri) {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
         R"("author":{"num_id":20002,"type":1}},"link_summary":{"uri":")" + uri + R"("}}}})";
}

TEST_F(Logic4LinkLoadTest, EveryLinkTheServiceAcknowledgesIsStoredAndReachesTheServerOnce) {
  constexpr int kClients = 8;
  constexpr int kPerClient = 60;
  AnswerCapacity(TRUE);
  std::atomic<int> served{0};
  protocol_.SetScript(TrovaryCmd::AddLink, [&served](const KWDecodedCommand&) {
    KWCommandReply r = KWCommandReply::Ok();
    // Counting atomically gives each reply its own cid (srv-1, srv-2 and so on) even if two
    // requests are answered together.
    r.body.mutable_addlinkcollectionmsgrsp_body()->set_cid("srv-" + std::to_string(++served));
    r.body.mutable_addlinkcollectionmsgrsp_body()->set_collect_time(1700000009000ull);
    return r;
  });
  // The manager hands a plug-in link to the link logic.
  mgr_->SetCollectItemHook([this](DWORD, IKWData* item, IKWCallback* callback) {
    return logic_->CollectFromClient(item, callback);
  });
  CTrovaryHttpServer service;
  ASSERT_TRUE(service.Start());

  std::atomic<int> acknowledged{0};
  std::atomic<int> refused{0};
  // Starts at the full count, so the wait below cannot take the time before a thread runs for the
  // end.
  std::atomic<int> running{kClients};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      for (int k = 0; k < kPerClient; ++k) {
        const std::string uri = "http://load.example/" + std::to_string(c) + "/" + std::to_string(k);
        const std::string body = LoopbackHttp::Post(service.GetPort(), "/?cmd=20004", "text/plain", LinkBody(uri)).body;
        if (body == R"({"ret":0})")
          ++acknowledged;
        else if (body == R"({"ret":190035})")
          ++refused;
        else
          ADD_FAILURE() << body;
      }
      --running;
    });
  auto added = [this] {
    std::vector<DWORD> lids;
    for (const RecordingTrovaryMgr::Call& call : mgr_->Named("NotifyItemAdded")) lids.push_back(call.kind);
    return lids;
  };
  const bool settled = loop_->PumpUntil(
      [&] {
        // The order matters: acknowledged is final only once no poster is left, and only then is
        // it compared with the added items.
        if (running.load() > 0 || added().size() != static_cast<size_t>(acknowledged.load()) || !Idle()) return false;
        for (DWORD lid : added())
          if (Status(lid) != ItemStatus_Synced) return false;
        return true;
      },
      std::chrono::seconds(60));
  // Join before the assertion: a failed ASSERT returns at once, and destroying a joinable thread
  // ends the process.
  for (std::thread& t : clients) t.join();
  ASSERT_TRUE(settled);
  service.Stop();

  EXPECT_EQ(acknowledged + refused, kClients * kPerClient);
  // If all 480 posts were refused, the comparisons below would hold on empty sets.
  EXPECT_GT(acknowledged.load(), 0);
  std::set<std::string> stored;
  for (DWORD lid : added()) {
    CKWComPtr<IKWData> item = Item(lid);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->GetString(ItemKey::uuidId).IsEmpty());
    stored.insert(Sub(item, ItemKey::Content)->GetString(ItemKey::strUrl).ToUtf8());
  }
  // A set drops repeats, so equal sizes mean no address was stored twice.
  EXPECT_EQ(stored.size(), static_cast<size_t>(acknowledged.load()));
  // A multiset keeps repeats, so a link sent twice breaks the equality.
  std::multiset<std::string> sent;
  for (const nimbra::AddLinkCollectionMsgReq_body& link : AddLinks()) sent.insert(link.link_summary().uri());
  EXPECT_EQ(std::multiset<std::string>(stored.begin(), stored.end()), sent);
}

}  // namespace
