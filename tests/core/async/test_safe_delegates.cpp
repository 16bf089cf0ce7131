/*
 * Exercises delegates that pass a callback on to one member function of an owner. The two-argument
 * kind is reached as IKWCallback and the three-argument kind as IKWLogicCallback. The handler can
 * be connected, replaced or removed while callers keep their interface pointer; they get E_NOTIMPL
 * without a handler and E_UNEXPECTED once the owner has released the delegate. The last test calls
 * from two threads to check that handler runs are serialised and references counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/base/KWModuleObjects.h"
#include "core/async/KWSafeDelegate.h"
#include "testing/client/KWClientFixture.h"

namespace {

class CallbackOwner {
 public:
  struct Call {
    int a;
    // Tells the handlers apart: 0 from OnCallback, -1 from OnOtherCallback, and the kind argument
    // from OnResult.
    int b;
    IKWData* data;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;

  HRESULT OnCallback(int code, IKWData* data) {
    calls.push_back({code, 0, data});
    return S_OK;
  }
  HRESULT OnOtherCallback(int code, IKWData* data) {
    calls.push_back({code, -1, data});
    return S_FALSE;
  }
  HRESULT OnResult(int result, int kind, IKWData* data) {
    calls.push_back({result, kind, data});
    return S_OK;
  }
};

class SafeDelegateTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
  }
};

TEST_F(SafeDelegateTest, TwoArgumentDelegateCallsItsHandlerAsIKWCallback) {
  CallbackOwner owner;
  CKWComPtr<CKWSafeDelegate<CallbackOwner>> d;
  ASSERT_EQ(S_OK, CreateSafeDelegate(d, &owner));
  CKWComPtr<IKWCallback> cb = d.As<IKWCallback>();
  ASSERT_TRUE(cb != nullptr);
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);

  // Without a handler nothing is recorded, so the expected list further down holds just the two
  // connected calls.
  EXPECT_EQ(E_NOTIMPL, cb->Invoke(-2, tree));
  ConnectSafeHandler(d, &CallbackOwner::OnCallback);
  EXPECT_EQ(S_OK, cb->Invoke(-2, tree));
  ConnectSafeHandler(d, &CallbackOwner::OnOtherCallback);
  EXPECT_EQ(S_FALSE, cb->Invoke(-3, nullptr));
  EXPECT_EQ((std::vector<CallbackOwner::Call>{{-2, 0, tree.get()}, {-3, -1, nullptr}}), owner.calls);

  DisconnectSafeHandler(d);
  EXPECT_EQ(E_NOTIMPL, cb->Invoke(-2, tree));
  ReleaseSafeDelegate(d);
}

TEST_F(SafeDelegateTest, ThreeArgumentDelegateCallsItsHandlerAsLogicCallback) {
  CallbackOwner owner;
  CKWComPtr<CKWSafeDelegate1x3<CallbackOwner>> d;
  ASSERT_EQ(S_OK, CreateSafeDelegate1x3(d, &owner));
  ConnectSafeHandler(d, &CallbackOwner::OnResult);
  CKWComPtr<IKWLogicCallback> cb = d.As<IKWLogicCallback>();
  ASSERT_TRUE(cb != nullptr);
  // Asking for the interface of the other delegate kind yields null.
  EXPECT_TRUE(d.As<IKWCallback>() == nullptr);

  EXPECT_EQ(S_OK, cb->Invoke(-1, 2, nullptr));
  EXPECT_EQ((std::vector<CallbackOwner::Call>{{-1, 2, nullptr}}), owner.calls);
  DisconnectSafeHandler(d);
  ReleaseSafeDelegate(d);
}

TEST_F(SafeDelegateTest, CallAfterTheOwnerLetGoAnswersUnexpected) {
  CallbackOwner owner;
  CKWComPtr<CKWSafeDelegate1x3<CallbackOwner>> d;
  CreateSafeDelegate1x3(d, &owner);
  ConnectSafeHandler(d, &CallbackOwner::OnResult);
  CKWComPtr<IKWLogicCallback> held(d.get());  // e.g. a pending request of the logic base

  // The handler is still connected, so E_UNEXPECTED is due to the released owner alone; held keeps
  // the delegate itself alive.
  ReleaseSafeDelegate(d);
  EXPECT_TRUE(d == nullptr);
  EXPECT_EQ(E_UNEXPECTED, held->Invoke(0, 1, nullptr));
  EXPECT_TRUE(owner.calls.empty());
}

// The handler may be a method of a base that sits at an offset inside the owner.
class Padding {
 public:
  virtual ~Padding() = default;
  int64_t pad[3] = {};
};
class ResultBase {
 public:
  const ResultBase* calledOn = nullptr;
  HRESULT OnResult(int, int, IKWData*) {
    calledOn = this;
    return S_OK;
  }
};
class OffsetOwner : public Padding, public ResultBase {};

TEST_F(SafeDelegateTest, HandlerOfABaseAtAnOffsetIsCalledOnThatBase) {
  OffsetOwner owner;
  CKWComPtr<CKWSafeDelegate1x3<OffsetOwner>> d;
  CreateSafeDelegate1x3(d, &owner);
  ConnectSafeHandler(d, &ResultBase::OnResult);
  EXPECT_EQ(S_OK, d->Invoke(0, 1, nullptr));
  // OffsetOwner puts Padding first, so an unadjusted owner pointer would give another address
  // here.
  EXPECT_EQ(static_cast<ResultBase*>(&owner), owner.calledOn);
  DisconnectSafeHandler(d);
  ReleaseSafeDelegate(d);
}

// Calls from two threads never run the handler at the same time.
class CountingOwner {
 public:
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int total = 0;  // unguarded on purpose: the delegate's lock guards it
  HRESULT OnResult(int, int, IKWData*) {
    // fetch_add returns the earlier value, so anything but 0 means the other thread is still
    // inside the handler.
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++total;
    inside.fetch_sub(1);
    return S_OK;
  }
};

// Each call is made through a reference of its own, as a pending request holds one, so the
// delegate's count is changed from both threads too.
TEST_F(SafeDelegateTest, CallsAndReferencesFromTwoThreadsAreSerialisedAndCounted) {
  CountingOwner owner;
  CKWComPtr<CKWSafeDelegate1x3<CountingOwner>> d;
  CreateSafeDelegate1x3(d, &owner);
  ConnectSafeHandler(d, &CountingOwner::OnResult);
  IKWLogicCallback* shared = d;
  constexpr int kCalls = 5000;
  auto work = [shared] {
    // The temporary takes a reference and drops it at the end of the statement, giving 5000 such
    // pairs per thread.
    for (int i = 0; i < kCalls; ++i) CKWComPtr<IKWLogicCallback>(shared)->Invoke(0, 1, nullptr);
  };
  std::thread other(work);
  work();
  // Joining first lets total, which is not atomic, be read below without a race.
  other.join();
  EXPECT_FALSE(owner.overlapped);
  EXPECT_EQ(2 * kCalls, owner.total);
  // AddRef returns the new count: the one held by d plus this one makes 2. A lost update from
  // either thread would give another number, and the Release below undoes the probe.
  EXPECT_EQ(2u, d->AddRef()) << "only the holder's reference is left";
  d->Release();
  DisconnectSafeHandler(d);
  ReleaseSafeDelegate(d);
}

}  // namespace
