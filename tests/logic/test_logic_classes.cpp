// The per-type logic classes' common frame, seen through the unknown-type logic: how the host
// starts them, how the manager finds them, forwarding to the default object, where they die.
#include <gtest/gtest.h>

#include <thread>

#include "client/basalt/KWModuleObject.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4Unknown.h"
#include "public/ITrovaryLogicProvider.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

namespace {

// Counts the destructions of its objects and the thread they ran on.
struct DeathRecord {
  int deaths = 0;
  std::thread::id thread;
};

// Stands in for a per-type logic so that its end can be observed. The record is borrowed, not
// owned: it must outlive the object, because the destructor writes through the pointer.
class CWatchedLogic : public CKWLogicClass<CWatchedLogic, 9> {
 public:
  static constexpr GUID kLogicIID = KWGuidLiteral("0D1C2B3A-4F5E-4D6C-8B7A-695847362510");
  explicit CWatchedLogic(DeathRecord* record) : record_(record) {}
  // Writes without a lock. The tests read the record only on the thread that runs the UI loop, and
  // after joining the worker.
  ~CWatchedLogic() override {
    ++record_->deaths;
    record_->thread = std::this_thread::get_id();
  }

 private:
  DeathRecord* record_;
};

// Builds a record whose kind has no logic and which carries a nested part under an unfamiliar key,
// so a test can tell a whole copy from one limited to known fields.
CKWComPtr<IKWData> UnknownKindRecord(const char16_t* cid) {
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  record->SetString(ServerKey::cid, cid);
  record->SetDWord(ServerKey::type, 99);  // a kind no table knows
  record->SetTime64(ServerKey::modify_time, 1700000000123ull);
  record->SetTime64(ServerKey::create_time, 1700000000000ull);
  CKWComPtr<IKWData> future;
  // Yields the child tree inside the record, so the string set on it next becomes part of the
  // record itself.
  record->GetOrCreateData("future_part", &future);
  future->SetString("what", u"only a newer client knows");
  return record;
}

class LogicClassTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Needs the core that the base SetUp provides, hence the base call first.
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), LogicSuiteClasses());
  }
  void TearDown() override {
    // Dropped while the client and its core still stand, the reverse of SetUp.
    classes_.reset();
    KWClientFixture::TearDown();
  }
  CKWComPtr<IKWCollectionLogic> NewUnknownLogic() {
    CKWComPtr<IKWCollectionLogic> logic;
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result. Callers check the pointer themselves where they need it.
    EXPECT_TRUE(CoreCreateObject(CLogic4Unknown::kCLSID, &logic));
    return logic;
  }
  // Asks for the provider in two steps: first the object's extension interface, then the provider
  // through it. An object without the extension gives a null result, not a failure.
  static CKWComPtr<ITrovaryLogicProvider> ProviderOf(IUnknown* object) {
    CKWComPtr<IKWExtension> extension;
    object->QueryInterface(KW_IID(IKWExtension), reinterpret_cast<void**>(&extension));
    CKWComPtr<ITrovaryLogicProvider> provider;
    if (extension)
      extension->GetExtension(KW_IID(ITrovaryLogicProvider), 0, 0, reinterpret_cast<void**>(&provider));
    return provider;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
};

// Checks the COM identity rule: whichever interface one starts from, asking for IUnknown must lead
// to the same pointer.
TEST_F(LogicClassTest, AnswersItsModuleExtensionAndLogicInterfacesAsOneObject) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  ASSERT_TRUE(logic);
  CKWComPtr<IUnknown> identity;
  ASSERT_EQ(S_OK, logic->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&identity)));
  for (const GUID& iid : {KW_IID(IKWExtension), KW_IID(IKWModuleObject), KW_IID(IKWCollectionLogic),
                          KW_IID(IKWLogic), CLogic4Unknown::kLogicIID}) {
    CKWComPtr<IUnknown> part;
    ASSERT_EQ(S_OK, logic->QueryInterface(iid, reinterpret_cast<void**>(&part)));
    CKWComPtr<IUnknown> same;
    part->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&same));
    EXPECT_EQ(identity.get(), same.get());
  }
}

TEST_F(LogicClassTest, ProviderHandsOutTheOutermostLogicOnlyBetweenInitAndUninit) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  ASSERT_TRUE(logic);
  CKWComPtr<IKWModuleObject> module = logic.As<IKWModuleObject>();
  ASSERT_TRUE(module);

  CKWComPtr<ITrovaryLogicProvider> first = ProviderOf(logic);
  CKWComPtr<ITrovaryLogicProvider> second = ProviderOf(logic);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get()) << "one delegate, handed out with a reference each time";

  // A value no answer here produces, so the later 0 proves that the call wrote it.
  DWORD type = 77;
  // A raw pointer on purpose: Invoke hands over no reference, and a smart pointer would release
  // one it never received.
  IKWCollectionLogic* provided = nullptr;
  EXPECT_EQ(E_NOTIMPL, first->Invoke(&type, &provided)) << "no handler before Init";

  ASSERT_EQ(S_OK, module->Init());
  ASSERT_EQ(S_OK, first->Invoke(&type, &provided));
  EXPECT_EQ(0u, type);
  EXPECT_EQ(logic.get(), provided) << "the class's own interface, not the inner default object";
  // No reference came with it: one AddRef/Release pair shows the count unchanged.
  const ULONG before = logic->AddRef();
  logic->Release();
  ASSERT_EQ(S_OK, first->Invoke(&type, &provided));
  // AddRef returns the count including the new reference. Had Invoke added one, this would be one
  // more than before.
  const ULONG after = logic->AddRef();
  logic->Release();
  EXPECT_EQ(before, after);

  ASSERT_EQ(S_OK, module->Uninit());
  // The delegate is still held and callable after Uninit; only its handler is gone, so the answer
  // is the same as before Init.
  EXPECT_EQ(E_NOTIMPL, first->Invoke(&type, &provided));
}

TEST_F(LogicClassTest, ExtensionAnswersOnlyTheProviderInterface) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  CKWComPtr<IKWExtension> extension = logic.As<IKWExtension>();
  ASSERT_TRUE(extension);
  // Starts as a non-null pointer, so that even clearing it on refusal would be noticed.
  void* out = this;
  EXPECT_EQ(E_NOTIMPL, extension->GetExtension(KW_IID(IKWCollectionLogic), 0, 0, &out));
  EXPECT_EQ(static_cast<void*>(this), out) << "out argument untouched";
}

TEST_F(LogicClassTest, ProviderDelegateOutlivingItsObjectAnswersUnexpected) {
  CKWComPtr<ITrovaryLogicProvider> provider;
  {
    CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
    // Init puts the handler in place first. The later answer therefore comes from the object's
    // death and not from a handler that was never set.
    logic.As<IKWModuleObject>()->Init();
    provider = ProviderOf(logic);
  }
  DWORD type = 0;
  IKWCollectionLogic* provided = nullptr;
  // The logic's last reference went with the block above, while the delegate lives on through the
  // test's own. It must notice the loss instead of calling into the dead object.
  EXPECT_EQ(E_UNEXPECTED, provider->Invoke(&type, &provided));
}

TEST_F(LogicClassTest, UnknownKindIsStoredAsTypeZeroWithTheWholeRecord) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  ASSERT_TRUE(logic);
  CKWComPtr<IKWData> record = UnknownKindRecord(u"srv-unknown");
  ASSERT_EQ(S_OK, logic->AddFromServer(record, 0));

  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD lid = 0;
  ASSERT_EQ(S_OK, store->GetLidByCid(u"srv-unknown", &lid));
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, store->GetItemData(lid, &item));
  // The fallback of 99 differs from the expected type, so a missing field fails too.
  EXPECT_EQ(ItemType_Unknown, item->GetDWord(ItemKey::dwItemType, 99));
  // Ends in 123 like modify_time, whereas create_time ends in 000: the server time comes from the
  // modification.
  EXPECT_EQ(1700000000123ull, item->GetTime64(ItemKey::u64ServerTime));
  CKWComPtr<IKWData> status;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::Status, &status));
  EXPECT_EQ(3u, status->GetDWord(ItemKey::dwStatus));
  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::OriginalData, &original));
  CKWComPtr<IKWData> future;
  ASSERT_EQ(S_OK, original->GetData("future_part", &future));
  EXPECT_EQ(u"only a newer client knows", future->GetString("what").str());
  // The item itself is filed as type 0, but the kept record still names kind 99.
  EXPECT_EQ(99u, original->GetDWord(ServerKey::type));
}

TEST_F(LogicClassTest, UnknownKindUpdateMergesIntoTheStoredItemAndIgnoresUnknownIds) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  ASSERT_EQ(S_OK, logic->AddFromServer(UnknownKindRecord(u"srv-u2"), 0));
  CKWCollectDataCenter* store = GetCollectDataCenter();
  DWORD lid = 0;
  ASSERT_EQ(S_OK, store->GetLidByCid(u"srv-u2", &lid));

  CKWComPtr<IKWData> newer = UnknownKindRecord(u"srv-u2");
  newer->SetTime64(ServerKey::modify_time, 1700000009999ull);
  // The same cid with a later modify_time: both the item's server time and its kept record must
  // move on to 1700000009999.
  ASSERT_EQ(S_OK, logic->UpdateFromServer(lid, newer));
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, store->GetItemData(lid, &item));
  EXPECT_EQ(lid, item->GetDWord(ItemKey::dwId)) << "what the record does not carry stays";
  EXPECT_EQ(1700000009999ull, item->GetTime64(ItemKey::u64ServerTime));
  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, item->GetData(ItemKey::OriginalData, &original));
  EXPECT_EQ(1700000009999ull, original->GetTime64(ServerKey::modify_time));

  DWORD count = 0;
  store->GetItemCount(&count);
  // No item has this lid. The call still answers S_OK, and the equal counts show that it did not
  // add one.
  EXPECT_EQ(S_OK, logic->UpdateFromServer(lid + 1000, newer));
  DWORD after = 0;
  store->GetItemCount(&after);
  EXPECT_EQ(count, after);
}

TEST_F(LogicClassTest, OtherOperationsBehaveAsTheDefaultObject) {
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  CKWComPtr<IKWData> item;
  // These answers come from the default object behind the wrapper, which implements none of the
  // three.
  EXPECT_EQ(E_NOTIMPL, logic->HandData(UnknownKindRecord(u"x"), &item));
  EXPECT_EQ(E_NOTIMPL, logic->DecodeServerHead(UnknownKindRecord(u"x"), &item));
  EXPECT_EQ(E_NOTIMPL, logic->ReUpload(5));
}

TEST_F(LogicClassTest, WithoutDefaultObjectForwardedOperationsFailAndOwnOnesWork) {
  // Taken away before the logic is created, so the logic has no default object to forward to.
  client().Core()->UnregisterClassFactory(KW_IID(IKWCollectionLogic));
  CKWComPtr<IKWCollectionLogic> logic = NewUnknownLogic();
  ASSERT_TRUE(logic);
  EXPECT_EQ(E_FAIL, logic->ReUpload(5));
  EXPECT_EQ(E_FAIL, logic->FetchFolders());
  // Storing an unknown kind is the class's own work and needs no default object.
  EXPECT_EQ(S_OK, logic->AddFromServer(UnknownKindRecord(u"srv-own"), 0));
  DWORD lid = 0;
  EXPECT_EQ(S_OK, GetCollectDataCenter()->GetLidByCid(u"srv-own", &lid));
}

TEST_F(LogicClassTest, LastReleaseOffTheUiThreadDestroysTheObjectOnTheUiLoop) {
  DeathRecord record;
  // Create leaves one reference in this raw pointer, and nothing here releases it automatically.
  // The test must give it back exactly once, here from the worker.
  CKWObject<CWatchedLogic, KWModuleCounterTag>* raw = nullptr;
  ASSERT_EQ(S_OK, (CKWObject<CWatchedLogic, KWModuleCounterTag>::Create(&raw, &record)));
  std::thread worker([raw] { raw->Release(); });
  worker.join();
  // Joining first makes this read well defined. The destruction now waits for the UI loop, which
  // runs only when the test pumps it below.
  EXPECT_EQ(0, record.deaths) << "not on the worker thread";
  client().RunLoopsUntilIdle();
  EXPECT_EQ(1, record.deaths);
  // The test's own thread is the UI thread, as it is the one that runs the loops.
  EXPECT_EQ(std::this_thread::get_id(), record.thread);

  // Released on the UI thread itself, it goes at once.
  ASSERT_EQ(S_OK, (CKWObject<CWatchedLogic, KWModuleCounterTag>::Create(&raw, &record)));
  raw->Release();
  // Counts on from the first object's death, with no loop run in between.
  EXPECT_EQ(2, record.deaths);
}

}  // namespace
