// The service's life: its port range, the same port while it runs, loopback only, the idle stop
// on the test clock, a restart, and Start and Stop racing from two threads.
#include <thread>

#include "integration/HttpServiceCodes.h"
#include "tests/integration/http_service_fixture.h"

namespace httptest {
namespace {

using HttpServerLife = HttpServiceTest;

TEST_F(HttpServerLife, RunsOnOnePortOfItsRangeOnLoopbackOnly) {
  EXPECT_GE(port_, HttpService::kFirstPort);
  EXPECT_LE(port_, HttpService::kLastPort);
  // Start on a running service succeeds and keeps the port.
  EXPECT_TRUE(server_->Start());
  EXPECT_EQ(server_->GetPort(), port_);
  EXPECT_TRUE(LoopbackHttp::CanConnect(port_, "127.0.0.1"));
  EXPECT_FALSE(LoopbackHttp::CanConnect(port_, "127.0.0.2"));
}

TEST_F(HttpServerLife, StopsAtTheFirstCheckWithoutARequestAndStartsAgain) {
  // One millisecond short of the check the service still runs; the next one sets it off, and no
  // request has come.
  client().Advance(HttpService::kIdleCheckIntervalMs - 1);
  EXPECT_TRUE(server_->IsRunning());
  client().Advance(1);
  EXPECT_FALSE(server_->IsRunning());
  EXPECT_FALSE(LoopbackHttp::CanConnect(port_, "127.0.0.1"));
  EXPECT_EQ(server_->GetPort(), port_);

  ASSERT_TRUE(server_->Start());
  EXPECT_TRUE(server_->IsRunning());
  // Read again, because the restarted service may hold another port than port_.
  const uint16_t again = server_->GetPort();
  // The request falls halfway through the interval, so the first check finds it and keeps the
  // service. The following full interval has none, and its check stops it.
  client().Advance(HttpService::kIdleCheckIntervalMs / 2);
  EXPECT_EQ(LoopbackHttp::Post(again, "/?cmd=20004", "text/plain", LinkBody("http://r.example/")).status, 200);
  client().Advance(HttpService::kIdleCheckIntervalMs / 2);
  EXPECT_TRUE(server_->IsRunning()) << "a request came 300 s before the check";
  client().Advance(HttpService::kIdleCheckIntervalMs);
  EXPECT_FALSE(server_->IsRunning());
}

TEST_F(HttpServerLife, OtherTimerIdsChangeNothing) {
  server_->OnIdleTimer(HttpService::kIdleTimerId + 1);
  EXPECT_TRUE(server_->IsRunning());
}

TEST_F(HttpServerLife, StartAndStopFromTwoThreadsAtOnceStayClean) {
  // Whichever call comes last decides the state after the race, so the test starts the service
  // itself before it posts.
  std::thread starter([&] {
    for (int i = 0; i < 30; ++i) server_->Start();
  });
  std::thread stopper([&] {
    for (int i = 0; i < 30; ++i) server_->Stop();
  });
  starter.join();
  stopper.join();
  ASSERT_TRUE(server_->Start());
  EXPECT_EQ(LoopbackHttp::Post(server_->GetPort(), "/?cmd=20004", "text/plain", LinkBody("http://t.example/")).status,
            200);
}

}  // namespace
}  // namespace httptest
