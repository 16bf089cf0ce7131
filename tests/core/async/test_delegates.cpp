/*
 * Drives event, file and timer delegates, which take calls on an interface and forward them to
 * member functions of an owner object. A test creates a delegate for its owner, connects handlers,
 * calls through the interface, then compares the result and the recorded calls. Two failure
 * answers are kept apart: E_NOTIMPL means the owner is attached but the slot is empty, while
 * E_UNEXPECTED means the owner has released the delegate and somebody else still holds it. Tables
 * of operations let the same calls run against connected, empty and released delegates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/basalt/KWTimer.h"
#include "core/async/KWEventDelegates.h"
#include "core/base/KWModuleObjects.h"
#include "core/async/KWTimerDelegate.h"
#include "testing/client/KWClientFixture.h"

namespace {

// One handler call: the slot and its arguments as numbers (pointers by address).
struct Hit {
  size_t slot;
  std::vector<uint64_t> args;
  bool operator==(const Hit&) const = default;
};

// The step through int64_t sign-extends, so an int of -1 becomes 0xFFFFFFFFFFFFFFFF, while a
// 32-bit unsigned 0xFFFFFFFF stays 0xFFFFFFFF. Expected values in the tables have to match:
// compare OnRefleshFoldersInfo with OnRefleshFolder.
template <class A>
uint64_t AsNumber(A a) {
  if constexpr (std::is_pointer_v<A>)
    return reinterpret_cast<uintptr_t>(a);
  else
    return static_cast<uint64_t>(static_cast<int64_t>(a));
}

// Answers every slot with 0x100 + slot, so a test sees which handler produced the result.
class EventOwner {
 public:
  std::vector<Hit> hits;

  // The types in A are deduced when the method's address is matched to the signature a slot asks
  // for, so one template serves slots of differing signatures. Slot 27, for example, answers
  // 0x11B, which cannot be mistaken for S_OK, S_FALSE or an error code.
  template <size_t h, class... A>
  HRESULT On(A... a) {
    hits.push_back({h, {AsNumber(a)...}});
    return static_cast<HRESULT>(0x100 + h);
  }
};

// The slot number must be a compile-time constant because it selects the handler signature. The
// fold connects slots in turn: an index sequence of 10 connects 0 to 9.
template <class D, size_t... h>
void ConnectEverySlot(const CKWComPtr<D>& d, std::index_sequence<h...>) {
  (ConnectHandlerSlot<h>(d, &EventOwner::template On<h>), ...);
}

// One operation of an interface, called with distinctive arguments.
template <class I>
struct OpCase {
  const char* name;
  size_t slot;
  std::function<HRESULT(I*)> call;
  std::vector<uint64_t> args;
};

uint64_t Ptr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class DelegateTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
    Util::Data::CreateKWData(&tree_);
    Util::Data::CreateKWArray(&array_);
  }
  // Both objects are let go before the base TearDown; as members they would otherwise keep their
  // references until the fixture itself is destroyed.
  void TearDown() override {
    tree_.Release();
    array_.Release();
    KWClientFixture::TearDown();
  }

  std::vector<OpCase<ITrovaryEvents>> TrovaryOps() {
    // Raw pointers are taken first so that the [=] lambdas capture plain values; tree_ and array_
    // keep the objects alive while the table is in use.
    IKWData* t = tree_;
    IKWArray* a = array_;
    return {
        {"UpdateCollectionImages",
         0,
         [=](ITrovaryEvents* e) { return e->UpdateCollectionImages(11, a); },
         {11, Ptr(a)}},
        {"UploadFinish", 1, [](ITrovaryEvents* e) { return e->UploadFinish(12); }, {12}},
        {"CollectLocation", 2, [=](ITrovaryEvents* e) { return e->CollectLocation(t); }, {Ptr(t)}},
        {"NoDraftsTaskWhenCloseWnd", 6, [](ITrovaryEvents* e) { return e->NoDraftsTaskWhenCloseWnd(); }, {}},
        {"OpenTrovaryWnd", 7, [](ITrovaryEvents* e) { return e->OpenTrovaryWnd(); }, {}},
        {"CloseTrovaryWnd", 8, [](ITrovaryEvents* e) { return e->CloseTrovaryWnd(); }, {}},
        {"DestroyTrovaryWnd", 9, [](ITrovaryEvents* e) { return e->DestroyTrovaryWnd(); }, {}},
        {"CollectLink", 10, [=](ITrovaryEvents* e) { return e->CollectLink(t); }, {Ptr(t)}},
        {"CollectPath", 3, [=](ITrovaryEvents* e) { return e->CollectPath(t); }, {Ptr(t)}},
        {"CollectText", 4, [=](ITrovaryEvents* e) { return e->CollectText(t); }, {Ptr(t)}},
        {"CollectFrameImages", 5, [=](ITrovaryEvents* e) { return e->CollectFrameImages(t); }, {Ptr(t)}},
        {"ReservedEvent", 16, [](ITrovaryEvents* e) { return e->ReservedEvent(13); }, {13}},
        {"QueryServerConfig",
         17,
         [this](ITrovaryEvents* e) { return e->QueryServerConfig(&o1_, &o2_, &o3_); },
         {Ptr(&o1_), Ptr(&o2_), Ptr(&o3_)}},
        {"IncClickedCount", 18, [](ITrovaryEvents* e) { return e->IncClickedCount(14); }, {14}},
        {"IncShowedCount", 19, [](ITrovaryEvents* e) { return e->IncShowedCount(15); }, {15}},
        {"OnUITaskQueEvent",
         11,
         [=](ITrovaryEvents* e) { return e->OnUITaskQueEvent(eUITaskQue_FinishTask, t); },
         {3, Ptr(t)}},
        {"OnUpdateListEvent", 12, [=](ITrovaryEvents* e) { return e->OnUpdateListEvent(2, t); }, {2, Ptr(t)}},
        {"OnLoadDataEvent",
         13,
         [=](ITrovaryEvents* e) { return e->OnLoadDataEvent(eLoadData_Success, t); },
         {1, Ptr(t)}},
        {"OnDelCollectionResultEvent",
         14,
         [=](ITrovaryEvents* e) { return e->OnDelCollectionResultEvent(0, t); },
         {0, Ptr(t)}},
        {"OnSyncServerDataEvent",
         15,
         [=](ITrovaryEvents* e) { return e->OnSyncServerDataEvent(t); },
         {Ptr(t)}},
        {"OnRefleshFolder",
         20,
         [](ITrovaryEvents* e) { return e->OnRefleshFolder(TROVARY::FOLDERID_ALL); },
         {0xFFFFFFFFu}},
        {"OnRefleshFoldersInfo",
         21,
         [=](ITrovaryEvents* e) { return e->OnRefleshFoldersInfo(-1, a); },
         {static_cast<uint64_t>(-1), Ptr(a)}},
        {"OnAddFolder", 22, [=](ITrovaryEvents* e) { return e->OnAddFolder(215021, t); }, {215021, Ptr(t)}},
        {"OnModifyFolder", 23, [=](ITrovaryEvents* e) { return e->OnModifyFolder(16, t); }, {16, Ptr(t)}},
        {"OnDelFolder", 24, [=](ITrovaryEvents* e) { return e->OnDelFolder(1, t); }, {1, Ptr(t)}},
        {"OnMoveToFolder", 25, [=](ITrovaryEvents* e) { return e->OnMoveToFolder(1, t); }, {1, Ptr(t)}},
        {"OnMovements", 26, [=](ITrovaryEvents* e) { return e->OnMovements(a); }, {Ptr(a)}},
        {"SelectCollectionCategory", 27, [](ITrovaryEvents* e) { return e->SelectCollectionCategory(1024); }, {1024}},
    };
  }

  std::vector<OpCase<ITrovaryFileEvents>> FileOps() {
    return {
        {"OnAioFileDownLoadComplete",
         0,
         [](ITrovaryFileEvents* e) { return e->OnAioFileDownLoadComplete(1, 2, 3); },
         {1, 2, 3}},
        {"OnAioFileDownLoadProgress",
         1,
         [](ITrovaryFileEvents* e) { return e->OnAioFileDownLoadProgress(4, 5, 6, 7); },
         {4, 5, 6, 7}},
        {"OnFileDownLoadEvent",
         2,
         [](ITrovaryFileEvents* e) {
           // The expected 3 and 2 pin the numeric values of eFileDownLoad_Complete and
           // eResult_Failed_Local as well as their positions.
           return e->OnFileDownLoadEvent(8, eFileDownLoad_Complete, eResult_Failed_Local, 9, 100);
         },
         {8, 3, 2, 9, 100}},
        {"OnFileThumbnailsDownload",
         3,
         [](ITrovaryFileEvents* e) { return e->OnFileThumbnailsDownload(10, kThumbPath); },
         {10, Ptr(kThumbPath)}},
        {"OnMainWndClosed",
         4,
         [this](ITrovaryFileEvents* e) { return e->OnMainWndClosed(1, &b1_); },
         {1, Ptr(&b1_)}},
        {"OnItemDel", 5, [](ITrovaryFileEvents* e) { return e->OnItemDel(11); }, {11}},
        {"OnCheckMsgBoxMainWndClosed",
         6,
         [this](ITrovaryFileEvents* e) { return e->OnCheckMsgBoxMainWndClosed(12, &b2_); },
         {12, Ptr(&b2_)}},
        {"OnCallItemSelected", 7, [](ITrovaryFileEvents* e) { return e->OnCallItemSelected(13); }, {13}},
        {"OnBeNeedCancelFileDownLoad",
         8,
         [this](ITrovaryFileEvents* e) { return e->OnBeNeedCancelFileDownLoad(&b3_); },
         {Ptr(&b3_)}},
        {"ShowResultTip",
         9,
         [](ITrovaryFileEvents* e) { return e->ShowResultTip(0, kTipText, -5, 40); },
         {0, Ptr(kTipText), static_cast<uint64_t>(-5), 40}},
    };
  }

  // Strings are compared by address, so the call and the expected arguments have to name the same
  // pointer; two equal literals need not share one.
  static constexpr const char16_t* kThumbPath = u"/tmp/thumb.png";
  static constexpr const char16_t* kTipText = u"tip";
  CKWComPtr<IKWData> tree_;
  CKWComPtr<IKWArray> array_;
  // Only the addresses of these outputs matter: EventOwner records the pointers and never writes
  // through them. Separate variables give o1_ and o2_ distinct addresses, so swapped outputs would
  // show.
  DWORD o1_ = 0, o2_ = 0;
  BSTR o3_ = nullptr;
  BOOL b1_ = 0, b2_ = 0, b3_ = 0;
};

// Runs every operation of the table on a delegate, expecting `expect(slot)` as the answer and the
// owner's hits to be `hitsFor(case)`.
template <class D, class I>
void CheckEveryOperation(const CKWComPtr<D>& d, EventOwner& owner, const std::vector<OpCase<I>>& ops,
                         const std::function<HRESULT(size_t)>& expect, bool reachesOwner) {
  for (const OpCase<I>& op : ops) {
    // Cleared for each operation so that the comparison demands exactly one hit. UploadFinish(12),
    // for instance, must return 0x101 and leave {1, {12}} when connected; a second call or a
    // neighbouring slot fails.
    owner.hits.clear();
    EXPECT_EQ(expect(op.slot), op.call(d.get())) << op.name;
    if (reachesOwner)
      EXPECT_EQ((std::vector<Hit>{{op.slot, op.args}}), owner.hits) << op.name;
    else
      EXPECT_TRUE(owner.hits.empty()) << op.name;
  }
}

TEST_F(DelegateTest, EachTrovaryEventReachesItsHandlerWithItsArguments) {
  EventOwner owner;
  CKWComPtr<CKWDelegate27<EventOwner>> d;
  ASSERT_EQ(S_OK, CreateDelegate27(d, &owner));
  ConnectEverySlot(d, std::make_index_sequence<28>());
  // Twenty-eight operations match slots 0 to 27, so an entry dropped from the table is noticed
  // here instead of silently going unchecked.
  ASSERT_EQ(28u, TrovaryOps().size());
  CheckEveryOperation(
      d, owner, TrovaryOps(), [](size_t h) { return static_cast<HRESULT>(0x100 + h); }, true);
  DisconnectHandlers27(d);
  ReleaseDelegate(d);
}

TEST_F(DelegateTest, EachFileEventReachesItsHandlerWithItsArguments) {
  EventOwner owner;
  CKWComPtr<CKWDelegate10<EventOwner>> d;
  ASSERT_EQ(S_OK, CreateDelegate10(d, &owner));
  ConnectEverySlot(d, std::make_index_sequence<10>());
  CheckEveryOperation(
      d, owner, FileOps(), [](size_t h) { return static_cast<HRESULT>(0x100 + h); }, true);
  DisconnectHandlers10(d);
  ReleaseDelegate(d);
}

TEST_F(DelegateTest, UnboundHandlerAnswersNotImplemented) {
  EventOwner owner;
  CKWComPtr<CKWDelegate27<EventOwner>> d27;
  CKWComPtr<CKWDelegate10<EventOwner>> d10;
  CreateDelegate27(d27, &owner);
  CreateDelegate10(d10, &owner);
  CheckEveryOperation(
      d27, owner, TrovaryOps(), [](size_t) { return E_NOTIMPL; }, false);
  CheckEveryOperation(
      d10, owner, FileOps(), [](size_t) { return E_NOTIMPL; }, false);

  // Disconnecting empties every slot again.
  ConnectEverySlot(d27, std::make_index_sequence<27>());
  DisconnectHandlers(d27);
  // The delegate still has its owner after disconnecting, hence E_NOTIMPL and not the E_UNEXPECTED
  // given after a release.
  CheckEveryOperation(
      d27, owner, TrovaryOps(), [](size_t) { return E_NOTIMPL; }, false);
  ReleaseDelegate(d27);
  ReleaseDelegate(d10);
}

TEST_F(DelegateTest, DelegateReleasedByItsOwnerAnswersUnexpectedToOtherHolders) {
  EventOwner owner;
  CKWComPtr<CKWDelegate27<EventOwner>> d27;
  CKWComPtr<CKWDelegate10<EventOwner>> d10;
  CreateDelegate27(d27, &owner);
  CreateDelegate10(d10, &owner);
  ConnectEverySlot(d27, std::make_index_sequence<27>());
  ConnectEverySlot(d10, std::make_index_sequence<10>());
  CKWComPtr<ITrovaryEvents> client27(d27.get());  // e.g. the platform core's registration
  CKWComPtr<ITrovaryFileEvents> client10(d10.get());

  // Handlers are still connected at this point, so the answer below changes because the owner link
  // is cut. The release also nulls d27, while the objects live on through client27 and client10.
  ReleaseDelegate(d27);
  ReleaseDelegate(d10);
  EXPECT_TRUE(d27 == nullptr);

  for (const auto& op : TrovaryOps()) EXPECT_EQ(E_UNEXPECTED, op.call(client27)) << op.name;
  for (const auto& op : FileOps()) EXPECT_EQ(E_UNEXPECTED, op.call(client10)) << op.name;
  EXPECT_TRUE(owner.hits.empty());
}

class SecondHandlerOwner {
 public:
  std::vector<int> calls;
  HRESULT First(DWORD) {
    calls.push_back(1);
    return S_OK;
  }
  HRESULT Second(DWORD) {
    calls.push_back(2);
    return S_FALSE;
  }
};

TEST_F(DelegateTest, ConnectingASlotAgainReplacesTheFirstHandler) {
  SecondHandlerOwner owner;
  CKWComPtr<CKWDelegate27<SecondHandlerOwner>> d;
  CreateDelegate27(d, &owner);
  ConnectHandlerSlot<1>(d, &SecondHandlerOwner::First);
  // Both handlers fit this slot. UploadFinish(5) then gives S_FALSE and calls holds {2}; had the
  // first handler stayed bound as well, calls would contain 1 too.
  ConnectHandlerSlot<1>(d, &SecondHandlerOwner::Second);
  EXPECT_EQ(S_FALSE, d->UploadFinish(5));
  EXPECT_EQ(std::vector<int>{2}, owner.calls);
  ReleaseDelegate(d);
}

// Handlers of a base that sits at an offset inside the owner are called on that base.
class Padding {
 public:
  // A vtable pointer plus 24 bytes of data come first in a derived owner, which pushes the next
  // base away from the owner's own address.
  virtual ~Padding() = default;
  int64_t pad[3] = {};
};
class TimerBase {
 public:
  DWORD lastTimer = 0;
  const TimerBase* calledOn = nullptr;
  HRESULT OnTimer(DWORD id) {
    lastTimer = id;
    calledOn = this;
    return S_OK;
  }
};
class TimerOwner : public Padding, public TimerBase {};

TEST_F(DelegateTest, TimerDelegateCallsTheOwnersTimerMethodOnTheRightBase) {
  TimerOwner owner;
  // Guards the premise: if both addresses were equal, a delegate that skipped the pointer
  // adjustment would still pass.
  ASSERT_NE(static_cast<void*>(&owner), static_cast<void*>(static_cast<TimerBase*>(&owner)));
  CKWComPtr<CKWTimerDelegate<TimerOwner>> timer;
  ASSERT_EQ(S_OK, CreateTimerDelegate(timer, &owner));
  ConnectHandler(timer, &TimerBase::OnTimer);

  ASSERT_EQ(S_OK, KWTimer::SetTimeout(100, timer, 7));
  // One short of the timeout nothing has fired. lastTimer starts at 0, so the timer id has to be
  // non-zero for a call to show.
  client().Advance(99);
  EXPECT_EQ(0u, owner.lastTimer);
  client().Advance(1);
  EXPECT_EQ(7u, owner.lastTimer);
  EXPECT_EQ(static_cast<TimerBase*>(&owner), owner.calledOn);

  EXPECT_EQ(S_OK, timer->OnTimerReserved1());
  EXPECT_EQ(S_OK, timer->OnTimerReserved2());
  DisconnectHandlers1(timer);
  ReleaseDelegate(timer);
}

TEST_F(DelegateTest, TimerStillSetAfterTheOwnerLetGoReachesNobody) {
  TimerOwner owner;
  CKWComPtr<CKWTimerDelegate<TimerOwner>> timer;
  CreateTimerDelegate(timer, &owner);
  ConnectHandler(timer, &TimerBase::OnTimer);
  IKWTimerCallback* callback = timer;
  KWTimer::SetInterval(50, callback, 3);
  // The extra reference keeps the object alive for the direct call after ReleaseDelegate drops the
  // owner's one; the final Release gives it back.
  callback->AddRef();
  ReleaseDelegate(timer);

  client().Advance(200);
  EXPECT_EQ(0u, owner.lastTimer);
  EXPECT_EQ(E_UNEXPECTED, callback->OnTimer(3));
  // The interval is still set, so it is erased before the reference taken here is given up.
  KWTimer::EraseTimerCallback(callback, 3);
  callback->Release();
}

TEST_F(DelegateTest, QueryInterfaceAnswersIUnknownAndItsInterfaceOnly) {
  EventOwner owner;
  CKWComPtr<CKWDelegate10<EventOwner>> d;
  CreateDelegate10(d, &owner);
  void* p = nullptr;
  EXPECT_EQ(S_OK, d->QueryInterface(KW_IID(IUnknown), &p));
  // The address must equal the interface pointer itself. Each successful query hands out a
  // reference, which the Release that follows returns.
  EXPECT_EQ(static_cast<ITrovaryFileEvents*>(d.get()), p);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(S_OK, d->QueryInterface(KW_IID(ITrovaryFileEvents), &p));
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(E_NOINTERFACE, d->QueryInterface(KW_IID(ITrovaryEvents), &p));
  // Until this query p held the address from the previous one, so null shows that a failed query
  // clears the output.
  EXPECT_EQ(nullptr, p);
  ReleaseDelegate(d);
}

// A handler of the wrong signature does not compile against a slot, be it the owner's or a base's.
class SignatureBase {
 public:
  HRESULT Path(IKWData*) { return S_OK; }
};
class SignatureOwner : public Padding, public SignatureBase {
 public:
  HRESULT LoadData(int, IKWData*) { return S_OK; }
  HRESULT Folder(DWORD) { return S_OK; }
};
// Inside a requires expression an ill-formed call makes the concept false instead of stopping the
// build, which lets the rejected cases be asserted. That depends on the mismatch showing up in the
// declaration of ConnectHandlerSlot, since an error inside its body would still stop the build.
template <size_t h, class D, class M>
concept Connectable = requires(CKWComPtr<D> d, M m) {
  ConnectHandlerSlot<h>(d, m);
};
using Delegate27 = CKWDelegate27<SignatureOwner>;
// Slot 13 takes an int and a tree, slot 20 one DWORD, so each method fits one of them and is
// refused by the other.
static_assert(Connectable<13, Delegate27, decltype(&SignatureOwner::LoadData)>);
static_assert(!Connectable<13, Delegate27, decltype(&SignatureOwner::Folder)>);
static_assert(Connectable<20, Delegate27, decltype(&SignatureOwner::Folder)>);
static_assert(!Connectable<20, Delegate27, decltype(&SignatureOwner::LoadData)>);
static_assert(Connectable<3, Delegate27, decltype(&SignatureBase::Path)>);
static_assert(!Connectable<1, Delegate27, decltype(&SignatureBase::Path)>);

}  // namespace
