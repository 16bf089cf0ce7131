// The request table's ownership: a context goes once, never while a request still refers to it,
// and the table frees only what it was handed.
#include <gtest/gtest.h>

#include <memory>

#include "core/server/RequestTable.h"
#include "testing/client/KWClientFixture.h"

namespace {

class CCountingCallback : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()

  explicit CCountingCallback(std::shared_ptr<int> destroyed) : destroyed_(std::move(destroyed)) {}
  ~CCountingCallback() override { ++*destroyed_; }
  HRESULT Invoke(int, int, IKWData*) override { return S_OK; }

 private:
  std::shared_ptr<int> destroyed_;
};

// A context whose callback counts its own end, so the test sees when the context went.
RequestContext TracedContext(const std::shared_ptr<int>& destroyed) {
  CKWObject<CCountingCallback>* callback = nullptr;
  CKWObject<CCountingCallback>::Create(&callback, destroyed);
  RequestContext context = NewRequestContext(7, callback);
  callback->Release();
  return context;
}

class RequestTableTest : public KWClientFixture {};

TEST_F(RequestTableTest, SharedContextGoesOnlyAfterItsLastRequestAndTheReleaseThatFollows) {
  auto destroyed = std::make_shared<int>(0);
  CKWRequestTable table;
  PendingRequest* held = table.Hold(TracedContext(destroyed));
  ASSERT_TRUE(held);
  CKWHttpDownload* first = table.AddRunning(std::make_unique<CKWHttpDownload>());
  CKWHttpDownload* second = table.AddRunning(std::make_unique<CKWHttpDownload>());
  table.Link(first, held);
  table.Link(second, held);
  EXPECT_EQ(2u, table.PendingCount());

  EXPECT_EQ(held, table.Take(first));
  PendingRequest* release = held;
  EXPECT_FALSE(table.Release(release));
  EXPECT_EQ(held, release);
  EXPECT_TRUE(table.IsPending(held));

  // The second request completes without its handler taking the context: it goes with it.
  table.Delete(first);
  table.Delete(second);
  EXPECT_EQ(1, *destroyed);
  EXPECT_EQ(0u, table.PendingCount());
  EXPECT_EQ(0u, table.RunningCount());
}

TEST_F(RequestTableTest, OnlyHeldContextsAreLinkedOrFreed) {
  auto destroyed = std::make_shared<int>(0);
  CKWRequestTable table;
  RequestContext own = TracedContext(destroyed);
  PendingRequest* raw = own.get();
  CKWHttpDownload* request = table.AddRunning(std::make_unique<CKWHttpDownload>());
  table.Link(request, raw);
  EXPECT_EQ(0u, table.PendingCount());
  EXPECT_EQ(nullptr, table.Take(request));
  EXPECT_FALSE(table.Release(raw));
  EXPECT_EQ(own.get(), raw);
  table.Delete(request);
  EXPECT_EQ(0, *destroyed);
  own.reset();
  EXPECT_EQ(1, *destroyed);
  EXPECT_EQ(nullptr, table.Hold(nullptr));
}

TEST_F(RequestTableTest, TeardownFreesHeldContextsOnceAndDeletesRunningTransfers) {
  auto destroyed = std::make_shared<int>(0);
  {
    CKWRequestTable table;
    PendingRequest* linked = table.Hold(TracedContext(destroyed));
    table.Hold(TracedContext(destroyed));
    CKWHttpDownload* request = table.AddRunning(std::make_unique<CKWHttpDownload>());
    table.Link(request, linked);
    // Linking again replaces the reference instead of counting it twice.
    table.Link(request, linked);
    EXPECT_EQ(1u, table.PendingCount());
    EXPECT_EQ(1u, table.RunningCount());
  }
  EXPECT_EQ(2, *destroyed);
}

}  // namespace
