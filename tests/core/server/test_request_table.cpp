// The request table's ownership: a context goes once, never while a request still refers to it,
// and the table frees only what it was handed.
#include <gtest/gtest.h>

#include <memory>

#include "core/server/RequestTable.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/LogicBaseTestHelpers.h"

namespace {

using logictest::TracedContext;

class RequestTableTest : public KWClientFixture {};

TEST_F(RequestTableTest, SharedContextGoesOnlyAfterItsLastRequestAndTheReleaseThatFollows) {
  TracedContext traced(7);
  CKWRequestTable table;
  PendingRequest* held = table.Hold(std::move(traced.context));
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
  EXPECT_FALSE(traced.Freed());
  table.Delete(second);
  EXPECT_EQ(1, traced.Frees());
  EXPECT_EQ(0u, table.PendingCount());
  EXPECT_EQ(0u, table.RunningCount());
}

TEST_F(RequestTableTest, OnlyHeldContextsAreLinkedOrFreed) {
  TracedContext traced(7);
  CKWRequestTable table;
  PendingRequest* raw = traced.context.get();
  CKWHttpDownload* request = table.AddRunning(std::make_unique<CKWHttpDownload>());
  table.Link(request, raw);
  EXPECT_EQ(0u, table.PendingCount());
  EXPECT_EQ(nullptr, table.Take(request));
  EXPECT_FALSE(table.Release(raw));
  EXPECT_EQ(traced.context.get(), raw);
  table.Delete(request);
  EXPECT_FALSE(traced.Freed());
  traced.context.reset();
  EXPECT_EQ(1, traced.Frees());
  EXPECT_EQ(nullptr, table.Hold(nullptr));
}

TEST_F(RequestTableTest, TeardownFreesHeldContextsOnceAndDeletesRunningTransfers) {
  TracedContext linkedTrace(1);
  TracedContext idleTrace(2);
  {
    CKWRequestTable table;
    PendingRequest* linked = table.Hold(std::move(linkedTrace.context));
    table.Hold(std::move(idleTrace.context));
    CKWHttpDownload* request = table.AddRunning(std::make_unique<CKWHttpDownload>());
    table.Link(request, linked);
    // Linking again replaces the reference instead of counting it twice.
    table.Link(request, linked);
    EXPECT_EQ(1u, table.PendingCount());
    EXPECT_EQ(1u, table.RunningCount());
  }
  EXPECT_EQ(1, linkedTrace.Frees());
  EXPECT_EQ(1, idleTrace.Frees());
}

}  // namespace
