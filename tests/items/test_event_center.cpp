// The window-local event centre: keys kept apart, subscription order, duplicates, removal during
// a fire, and the instance's life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"
#include "core/base/KWModuleContext.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/client/KWUiFixture.h"

namespace {

// Exercises the event centre, which keeps a list of handlers for each window key and calls them
// when that key is fired. Handler logs its calls to g_calls as name:event:p2:p3, plus :data if a
// tree came along, and can change the centre from inside a call. The fixture points g_calls at its
// own vector, creates handlers a, b and c, and uses two windows' handles as keys. The centre is a
// shared instance, so TearDown removes both keys; otherwise one test's handlers would stay
// subscribed in the next.
std::vector<std::string>* g_calls = nullptr;

// Logs its calls; may remove a key, subscribe another handler or fire while it runs.
class Handler : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  explicit Handler(std::string name) : name_(std::move(name)) {}
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override {
    g_calls->push_back(name_ + ":" + std::to_string(eventId) + ":" + std::to_string(p2) + ":" +
                       CKWStringW(p3).ToUtf8() + (data ? ":data" : ""));
    // removeKey is a pointer so that null can mean no removal, whatever value a key has. Both
    // changes come after the log entry, so the call is recorded first.
    if (removeKey) CKWEventCenter::GetInstance()->RemoveKey(*removeKey);
    if (subscribe) CKWEventCenter::GetInstance()->Subscribe(subscribeKey, subscribe);
    // A failure must neither stop the sequence nor show in the result: Fire still answers S_OK and
    // the next handler is called.
    return E_FAIL;  // ignored
  }
  const DWORD* removeKey = nullptr;
  IKWEventHandler* subscribe = nullptr;
  DWORD subscribeKey = 0;

 private:
  std::string name_;
};

class EventCenterTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    g_calls = &calls_;
    for (const char* name : {"a", "b", "c"}) {
      CKWObject<Handler>* raw = nullptr;
      ASSERT_EQ(CKWObject<Handler>::Create(&raw, name), S_OK);
      handlers_.emplace_back();
      // Takes over the reference that Create gave, so handlers_ holds exactly one for each
      // handler.
      handlers_.back().Attach(raw);
    }
    // Two windows' handles, as their elements answer them.
    for (int i = 0; i < 2; ++i) {
      CKWComPtr<IPWWindow> w;
      ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &w), S_OK);
      w->GetHWND(&keys_[i]);
      windows_.push_back(w);
    }
    center_ = CKWEventCenter::GetInstance();
  }
  void TearDown() override {
    // The centre lets go of its references before the fixture clears its own, so the handlers end
    // here, while g_calls is still set.
    center_->RemoveKey(keys_[0]);
    center_->RemoveKey(keys_[1]);
    handlers_.clear();
    windows_.clear();
    g_calls = nullptr;
    KWUiFixture::TearDown();
  }
  // Gives a borrowed pointer: 0, 1 and 2 are a, b and c. The index is not checked.
  Handler* H(int i) { return handlers_[i].get(); }
  std::vector<std::string> calls_;
  std::vector<CKWComPtr<CKWObject<Handler>>> handlers_;
  std::vector<CKWComPtr<IPWWindow>> windows_;
  DWORD keys_[2] = {0, 0};
  CKWEventCenter* center_ = nullptr;
};

TEST_F(EventCenterTest, EachWindowsHandlersHearOnlyItsEventsInSubscriptionOrder) {
  ASSERT_NE(keys_[0], keys_[1]);
  // b is subscribed before a, so the expected order can come only from subscription and not from
  // name or creation. c, under the other key, must stay silent.
  center_->Subscribe(keys_[0], H(1));
  center_->Subscribe(keys_[0], H(0));
  center_->Subscribe(keys_[1], H(2));
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  EXPECT_EQ(center_->Fire(keys_[0], kUiSearchKeyword, 7, u"uuid", data), S_OK);
  EXPECT_EQ(calls_, (std::vector<std::string>{"b:27:7:uuid:data", "a:27:7:uuid:data"}));
  calls_.clear();
  center_->Fire(keys_[1], kUiReloadList, 0, u"", nullptr);  // an empty p3 and no tree are fine
  EXPECT_EQ(calls_, (std::vector<std::string>{"c:16:0:"}));
}

TEST_F(EventCenterTest, AHandlerSubscribedTwiceHearsEachEventTwice) {
  // Nothing filters duplicates: two subscriptions give two entries and two calls, so a caller that
  // wants one call must subscribe once.
  center_->Subscribe(keys_[0], H(0));
  center_->Subscribe(keys_[0], H(0));
  center_->Fire(keys_[0], kUiListCleared, 0, nullptr, nullptr);
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(center_->HandlerCount(keys_[0]), 2u);
}

TEST_F(EventCenterTest, RemovingTheKeyDuringItsFireFinishesTheRunningSequence) {
  center_->Subscribe(keys_[0], H(0));
  // Held by the centre only: the fire must keep it alive after the key is gone.
  CKWObject<Handler>* only = nullptr;
  ASSERT_EQ(CKWObject<Handler>::Create(&only, "x"), S_OK);
  center_->Subscribe(keys_[0], only);
  // Drops the test's own reference; from here the centre's is the only one. The raw pointer must
  // not be used again, since x may be freed once the fire is over.
  only->Release();
  center_->Subscribe(keys_[0], H(2));
  // a runs first and removes the key, but x and c are still called because the running fire keeps
  // its own hold on the handlers. Afterwards the count is 0 and a second fire logs nothing.
  H(0)->removeKey = &keys_[0];
  center_->Fire(keys_[0], kUiMainWndCreated, 0, u"", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a:22:0:", "x:22:0:", "c:22:0:"}));
  EXPECT_EQ(center_->HandlerCount(keys_[0]), 0u);
  calls_.clear();
  center_->Fire(keys_[0], kUiMainWndCreated, 0, u"", nullptr);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(EventCenterTest, AHandlerSubscribedDuringAFireHearsOnlyLaterFires) {
  center_->Subscribe(keys_[0], H(0));
  // a subscribes b from inside the first fire, whose set of handlers is already fixed, so only a
  // is logged. The second fire logs a, then b.
  H(0)->subscribe = H(1);
  H(0)->subscribeKey = keys_[0];
  center_->Fire(keys_[0], kUiSyncClicked, 0, u"", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a:20:0:"}));
  // Otherwise a would subscribe b once more during the second fire.
  H(0)->subscribe = nullptr;
  calls_.clear();
  center_->Fire(keys_[0], kUiSyncClicked, 0, u"", nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a:20:0:", "b:20:0:"}));
}

TEST_F(EventCenterTest, UnknownKeysDoNothingAndRemoveKeyReleasesTheHandlers) {
  // No handler was subscribed under 0x1234. Firing or removing such a key counts as success, so
  // callers need not check for handlers first.
  EXPECT_EQ(center_->Fire(0x1234, kUiListCleared, 0, u"", nullptr), S_OK);
  EXPECT_EQ(center_->RemoveKey(0x1234), S_OK);
  center_->Subscribe(keys_[0], H(0));
  H(0)->AddRef();
  // AddRef and Release together only read the count. It includes the centre's reference, so after
  // RemoveKey it must be exactly one lower.
  ULONG refs = H(0)->Release();
  center_->RemoveKey(keys_[0]);
  H(0)->AddRef();
  EXPECT_EQ(H(0)->Release(), refs - 1);
}

TEST_F(EventCenterTest, TheShutdownQueueForgetsTheInstance) {
  center_->Subscribe(keys_[0], H(0));
  // The instance has put exactly one entry into the shutdown queue; running the queue is what
  // drops it.
  EXPECT_EQ(Util::Misc::GetDeadQueueSize(kTrovaryDeadQueueId), 1u);
  Util::Misc::RunDeadQueue();
  // The old pointer is stale once the queue has run, so it has to be fetched again, also for
  // TearDown, which uses center_. The new instance knows nothing of a's subscription.
  center_ = CKWEventCenter::GetInstance();
  EXPECT_EQ(center_->HandlerCount(keys_[0]), 0u);
  center_->Fire(keys_[0], kUiListCleared, 0, u"", nullptr);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
